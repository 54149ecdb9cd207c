#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program through its ordinary exit when SIGTERM, SIGINT or SIGHUP arrives (a kill,
// a desktop logout, Ctrl+C in a terminal). The handler only writes the signal's number to a
// pipe; a notifier on the GUI thread reads it and queues the exit of the event loops, so the
// main window is torn down in its usual order and the program returns 0. One object at a
// time, on the GUI thread, after the application object; its destructor restores the
// default handlers.
class ExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

    bool installed() const { return m_notifier != nullptr; }
    // The last signal that asked for the exit; 0 for none yet.
    int received() const { return m_received; }

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};
