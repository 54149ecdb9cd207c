#pragma once

#include "Records/SlaveUserData.h"

#include <QPointer>
#include <QTableWidget>

class SlaveSetAddUserWidget;

// The users of the sub-station being edited: number, name, remark and the row's "Delete" and
// "Modify". Every change goes to the registry's working user list as well.
class SlaveSetUserTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit SlaveSetUserTable(QWidget *parent);

    void addUserRow(const QString &name, const QString &remark, int id);
    // The row showing that user's id; -1 for none.
    int rowOfUser(int id) const;
    // The form a "Modify" opened, while it is open.
    SlaveSetAddUserWidget *openForm() const;

public slots:
    void onDeleteUser(int id);
    void onModifyUser(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onModifiedUserSaved();
    void fitColumns();

    SlaveUserData m_scratch;
    QPointer<SlaveSetAddUserWidget> m_form;
};
