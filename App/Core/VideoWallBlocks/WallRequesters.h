#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <mutex>
#include <unordered_set>

// The requester values of the wall and plan widgets that post decoder requests. A widget takes
// its value when it is made and sends it as its tag; replies are matched by requestValue. A
// value is unique in the process, never an address and never handed out again, so a late
// reply cannot reach another widget made at the same address. When the widget goes, the
// registry's receiver frees the block of every late reply to it that the requester would have
// freed (see wallblocks::replyBlockOf); blocks the facade or the notice frees are left alone.
class WallRequesters : public QObject
{
    Q_OBJECT

public:
    static WallRequesters *instance();

    // A new value for `owner`, forgotten when the owner is destroyed.
    intptr_t take(QObject *owner);
    // Forgets a value at once (the owner is going).
    void release(intptr_t value);
    bool isLive(intptr_t value) const;
    // A value this registry handed out whose owner is gone.
    bool isGone(intptr_t value) const;

public slots:
    // Frees the requester's block of a reply whose requester is gone.
    void onSlotReceiveNoticeFunc(void *notice);

private:
    WallRequesters();

    QPointer<QObject> m_facade;
    mutable std::mutex m_lock;
    std::unordered_set<intptr_t> m_live;
    int64_t m_issued = 0;
};
