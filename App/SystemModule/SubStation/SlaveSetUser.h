#pragma once

#include "Records/SlaveUserData.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class SlaveSetAddUserWidget;
class SlaveSetUserTable;

// The wizard's third step: the users to be set up on the sub-station and "Add User".
class SlaveSetUser : public QWidget
{
    Q_OBJECT

public:
    explicit SlaveSetUser(QWidget *parent = nullptr);

    SlaveSetUserTable *table() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    // The form "Add User" opened, while it is open.
    SlaveSetAddUserWidget *openForm() const;

public slots:
    void addUser();
    void onUserSaved();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SlaveSetUserTable *m_table;
    QPushButton *m_add;
    SlaveUserData m_scratch;
    QPointer<SlaveSetAddUserWidget> m_form;
};
