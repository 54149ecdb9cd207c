#include "ExitSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes to: [0] read by the notifier, [1] written by the handler.
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds an exit request; the byte may be dropped.
    ssize_t written = ::write(g_pipe[1], &number, 1);
    (void)written;
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("----ExitSignals---- no pipe for the exit signals: %s", strerror(errno));
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::onReadable);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on, so that a signal never fails a read or write elsewhere.
    action.sa_flags = SA_RESTART;
    for (const int signal : kExitSignals)
        ::sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals()
{
    if (!m_notifier)
        return;
    for (const int signal : kExitSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ExitSignals::onReadable()
{
    unsigned char buffer[16];
    ssize_t got = 0;
    while ((got = ::read(g_pipe[0], buffer, sizeof buffer)) > 0)
        m_received = buffer[got - 1];
    if (m_received == 0)
        return;
    qDebug("----ExitSignals---- signal %d: the program ends", m_received);
    // Queued, so that whatever the GUI thread is doing finishes first; exit() ends every
    // event loop, a dialog's included.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
