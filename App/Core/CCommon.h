#pragma once

#include "Records/EventDBInfo.h"

#include <QObject>

// The program's switchboard: the one object that carries application-wide signals to any
// window that listens. Made on first use on the GUI thread.
class CCommon : public QObject
{
    Q_OBJECT

public:
    static CCommon *instance();
    // Deletes the facade; the next instance() makes a new one.
    static void destroyInstance();

    // An event was changed in the event store. Moves the per-level counters (a disposed or
    // ignored event leaves its level; a raised one moves up by one) and hands a copy of the
    // event to the listeners.
    void NotifyEventChanged(const EventDBInfo *event, bool levelRaised);

signals:
    void signalEventChanged(EventDBInfo info);
    void signalUpdateLevelStatistic(int level, int count);

private:
    CCommon();
    ~CCommon() override = default;
};
