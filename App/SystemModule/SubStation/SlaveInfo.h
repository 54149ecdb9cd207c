#pragma once

#include <QWidget>

struct SlaveStationInfo;
class QLabel;
class QLineEdit;
class QPushButton;

// The wizard's first step: the sub-station's name, address, port, credentials and remark,
// and the login test with its status.
class SlaveInfo : public QWidget
{
    Q_OBJECT

public:
    explicit SlaveInfo(QWidget *parent = nullptr);

    // Writes valid input into the record and returns true; shows the refusal and returns
    // false otherwise, the record unchanged. In add mode the record gets the next free id.
    bool readInput(SlaveStationInfo &record);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *portEdit() const { return m_port; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *signInButton() const { return m_signIn; }

signals:
    void signalLogin();

public slots:
    void signIn();
    void onDeviceNotice(void *notice);

private:
    QLineEdit *m_name;
    QLineEdit *m_address;
    QLineEdit *m_port;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_remark;
    QLabel *m_status;
    QPushButton *m_signIn;
};
