#pragma once

#include "Widgets/ShadowPop.h"

class QLineEdit;
class QPushButton;

// The dialog that makes the first account of a fresh installation: an administrator role and
// one user with every right. It ends accepted once the account exists; its close button ends
// it rejected.
class FirstRun : public ShadowPop
{
    Q_OBJECT

public:
    explicit FirstRun(QWidget *parent = nullptr);

    void onConfirm();

private:
    // The id of the administrator role, made when it does not exist yet; 0 when neither works.
    static int administratorRole();

    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_passwordAgain;
    QPushButton *m_confirm;
};
