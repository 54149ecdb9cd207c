#pragma once

#include <QWidget>

struct SlaveUserData;
class QLineEdit;
class QPushButton;
class RightTree;

// The form of one sub-station user: name, password, the rights (shown, not editable) and a
// remark. It edits the record its opener binds and writes it only when every check passes.
class SlaveSetAddUserWidget : public QWidget
{
    Q_OBJECT

public:
    SlaveSetAddUserWidget();

    // The record stays the opener's and must outlive the form.
    void setUser(SlaveUserData *user);
    // Shows the form centred over the opener's window.
    void showOver(QWidget *opener);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *remarkEdit() const { return m_remark; }
    RightTree *rightTree() const { return m_rights; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void signalSave();

public slots:
    void onSave();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SlaveUserData *m_user = nullptr;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_remark;
    RightTree *m_rights;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
