/*
 * Tries one TCP connection to the device and shows whether it succeeded. startCheck either fails
 * at once on unusable input or starts the time-out and the connection; the socket's signals and
 * the timer all lead to finishCheck, where the first to come settles the result. The result stays
 * in the dialog, to be read after it closes.
 */
#include "NodeConfigDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

NodeConfigDialog::NodeConfigDialog(const QString &address, int port, const QString &user,
                                   QWidget *parent)
    : QDialog(parent), m_address(address), m_port(port), m_stateLabel(new QLabel(this)),
      m_socket(new QTcpSocket(this)), m_timeout(new QTimer(this))
{
    setWindowTitle(tr("Remote Config"));
    setModal(true);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(tr("Address:"), new QLabel(address, this));
    form->addRow(tr("Port:"), new QLabel(QString::number(port), this));
    form->addRow(tr("User:"), new QLabel(user, this));
    form->addRow(tr("State:"), m_stateLabel);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    m_stateLabel->setWordWrap(true);
    m_stateLabel->setText(tr("Checking the device..."));
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(kCheckTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, [this] { finishCheck(false); });
    connect(m_socket, &QTcpSocket::connected, this, [this] { finishCheck(true); });
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { finishCheck(false); });
}

void NodeConfigDialog::startCheck()
{
    // Checked before the cast to quint16, which would wrap: 65616 would become 80 and another port
    // would be tried.
    if (m_port <= 0 || m_port > 65535 || m_address.isEmpty()) {
        finishCheck(false);
        return;
    }
    m_timeout->start();
    // Asynchronous, name look-up included, so the dialog stays live and the time-out holds.
    m_socket->connectToHost(m_address, quint16(m_port));
}

void NodeConfigDialog::finishCheck(bool answered)
{
    if (m_done)
        return;
    // Set before abort(), so whatever the socket or timer still reports returns above and cannot
    // overturn the first result.
    m_done = true;
    m_answered = answered;
    m_timeout->stop();
    m_socket->abort();
    m_stateLabel->setText(answered ? tr("The device answers at this address.")
                                   : tr("The device does not answer at this address."));
    adjustSize();
    emit checkFinished(answered);
    // Queued, because port 0 finishes inside startCheck, before Init reaches exec(): an accept()
    // made there would be lost and the dialog would stay open.
    if (m_closeWhenChecked)
        QTimer::singleShot(0, this, &QDialog::accept);
}
