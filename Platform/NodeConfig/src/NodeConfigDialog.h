#pragma once

#include <QDialog>

class QLabel;
class QTcpSocket;
class QTimer;

// The dialog of one remote configuration: the device's address, port and user, and whether it
// answers there. The answer comes from one TCP connection, closed at once, or from the 3 s
// time-out, whichever comes first.
class NodeConfigDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kCheckTimeoutMs = 3000;

    NodeConfigDialog(const QString &address, int port, const QString &user, QWidget *parent);

    void startCheck();
    bool answered() const { return m_answered; }
    bool checkDone() const { return m_done; }
    void setCloseWhenChecked(bool on) { m_closeWhenChecked = on; }

signals:
    void checkFinished(bool answered);

private:
    void finishCheck(bool answered);

    QString m_address;
    int m_port;
    QLabel *m_stateLabel;
    QTcpSocket *m_socket;
    QTimer *m_timeout;
    bool m_answered = false;
    bool m_done = false;
    bool m_closeWhenChecked = false;
};
