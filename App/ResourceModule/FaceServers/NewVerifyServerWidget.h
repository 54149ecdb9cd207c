#pragma once

#include "Records/VerifyServerInfo.h"

#include <QWidget>

#include <cstdint>

class QDialog;
class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class TickTimer;

// The dialog in which the operator enters a face-verification server or changes a stored one,
// tests its login and saves it into the face-server store.
class NewVerifyServerWidget : public QWidget
{
    Q_OBJECT

public:
    enum Mode { AddMode = 0, ModifyMode = 1 };
    // A login test without an answer gives up after this long (a refused request is only
    // logged by the manager, never answered).
    static constexpr int kLoginWaitMs = 30000;

    explicit NewVerifyServerWidget(QWidget *parent = nullptr);
    ~NewVerifyServerWidget() override;

    void loadServer(const VerifyServerInfo &server);
    void setEditMode(int mode);
    int editMode() const { return m_mode; }
    VerifyServerInfo server() const { return m_server; }

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *portEdit() const { return m_port; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *markEdit() const { return m_mark; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QDialog *busyIndicator() const { return m_busy; }
    TickTimer *loginWaitTimer() const { return m_loginWait; }

signals:
    void signalSavedVerifyServer();

public slots:
    void onSlotServerOnlineStatus(QString ip, int port, bool online);

private slots:
    void onSlotLoginFunc();
    void onSlotSaveFunc();
    void onSlotCancelFunc();
    void onSlotLoginWaitTick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *addRow(class QGridLayout *form, int row, const QString &caption, bool required);
    // Copies the edits into the record; false, leaving it as it was, when one is missing or
    // the port is no port.
    bool collectFields();
    void showResult(bool ok);
    void showBusy();
    void hideBusy();

    VerifyServerInfo m_server;
    int m_mode = AddMode;
    QLabel *m_title;
    QPushButton *m_close;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_mark = nullptr;
    QPushButton *m_login;
    QLabel *m_status;
    QPushButton *m_cancel;
    QPushButton *m_save;
    QDialog *m_busy;
    QLabel *m_busyPicture;
    QMovie *m_busyMovie;
    TickTimer *m_loginWait;
    int64_t m_loginStartMs = 0;
};
