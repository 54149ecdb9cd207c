#pragma once

#include <QWidget>

class Label;
class OnlineDeviceTable;
class QLabel;
class QLineEdit;
class QPushButton;

// The LAN search panel of a device page: the devices found on the local network and the
// default account they are registered with.
class OnlineDeviceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OnlineDeviceWidget(QWidget *parent = nullptr);
    ~OnlineDeviceWidget() override;

    void setDeviceClass(int deviceClass);
    int deviceClass() const { return m_deviceClass; }

    // The password the default account starts with ("config.ini", never logged).
    static QString defaultPassword();

    OnlineDeviceTable *table() const { return m_table; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *addSelectedButton() const { return m_addSelected; }
    QPushButton *refreshButton() const { return m_refresh; }

public slots:
    void refreshSuccessfulSlot();
    void slotBnClickedRefresh();
    void slotBnClickedAddSel();

private:
    int m_deviceClass = 0;
    Label *m_caption;
    QLabel *m_accountLabel;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_addSelected;
    QPushButton *m_refresh;
    OnlineDeviceTable *m_table;
};
