#pragma once

#include <QDialog>
#include <QPalette>
#include <QPoint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal login dialog of the start-up: checks a user against the user store, remembers the
// last user and the two choices in "loginconfig.txt", and can log the remembered user in
// without showing itself.
class LoginWindow : public QDialog
{
    Q_OBJECT

public:
    explicit LoginWindow(QWidget *parent = nullptr);

    // Reads the remembered login and fills the dialog; logs in at once when Auto Login applies
    // to a remembered user. 1 when that login succeeded, else 0.
    int autoLogin();

signals:
    void loginSuccess();
    void closeWnd();
    void minimizedWnd();

public slots:
    void usernameTextChanged(const QString &text);
    void passwdTextChanged(const QString &text);
    void posChanged(int oldPos, int newPos);
    void closeWindow();
    void minWindow();
    bool loginRightNow();
    void closeLoginWnd();
    void stateChangedSlot(int state);
    void rememberChangedSlot(int state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setRemembered(const QString &name);
    void leaveRemembered();
    void onPasswordEdited(const QString &text);
    void failLogin(const QString &name, bool userExists);

    QLineEdit *m_userName;
    QLineEdit *m_password;
    QLabel *m_userLabel;
    QLabel *m_passwordLabel;
    QCheckBox *m_keepPassword;
    QCheckBox *m_autoLogin;
    QPushButton *m_loginButton;
    QPushButton *m_closeButton;
    QPushButton *m_minButton;
    QPalette m_grayPalette;

    bool m_pressed = false;
    QPoint m_pressGlobal;
    QPoint m_pressPos;

    // The remembered state: the password field stands for the remembered user's password.
    bool m_remembered = false;
    QString m_rememberedName;
    bool m_checking = false;
};
