#pragma once

#include <QTimer>

#include <cstdint>

// The cruise timer of one channel: its ticks carry the channel's node key. timeoutSlot() is
// the tick seam: the timer's own timeout reaches it, tests call it directly, and a tick counts
// only once the shared clock has moved on by the interval since the last one.
class CruiseTimer : public QTimer
{
    Q_OBJECT

public:
    explicit CruiseTimer(QObject *parent = nullptr);

    void setChannelKey(int nodeKey) { m_nodeKey = nodeKey; }
    int channelKey() const { return m_nodeKey; }
    // Starts (or starts again) with the first tick due after ms.
    void restart(int ms);

signals:
    void timeout(int nodeKey);

public slots:
    void timeoutSlot();

private:
    int m_nodeKey = 0;
    int64_t m_lastTickMs = 0;
};
