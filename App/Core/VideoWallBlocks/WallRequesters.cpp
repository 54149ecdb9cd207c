/*
 * Issues request tags from one running counter and keeps the set of those still in use, both under
 * one mutex. A tag leaves the set through release(), which the owner's destroyed signal also
 * calls. The notice receiver asks isGone() about each reply's tag and frees the block only when
 * the tag was once issued and is no longer live.
 */
#include "VideoWallBlocks/WallRequesters.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "VideoWallBlocks/WallBlocks.h"

#include <QDebug>

namespace {

// Values count down from far below zero: user-space addresses are positive, and the small
// numbers other requesters use stay clear as well.
constexpr intptr_t kFirstValue = -(intptr_t(1) << 48);

intptr_t valueOf(int64_t n)
{
    return kFirstValue - intptr_t(n);
}

} // namespace

WallRequesters *WallRequesters::instance()
{
    static WallRequesters *registry = new WallRequesters;
    // A facade made anew (tests do so) gets the receiver again.
    CCommon *facade = CCommon::instance();
    // m_facade is a QPointer and turns null when the facade is destroyed, so a new facade differs
    // from it even at the old address.
    if (registry->m_facade != facade) {
        registry->m_facade = facade;
        connect(facade, &CCommon::signalDeviceNotice, registry,
                &WallRequesters::onSlotReceiveNoticeFunc);
    }
    return registry;
}

WallRequesters::WallRequesters() = default;

intptr_t WallRequesters::take(QObject *owner)
{
    intptr_t value = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        value = valueOf(m_issued++);
        m_live.insert(value);
    }
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, value] { release(value); });
    return value;
}

void WallRequesters::release(intptr_t value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_live.erase(value);
}

bool WallRequesters::isLive(intptr_t value) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_live.count(value) != 0;
}

bool WallRequesters::isGone(intptr_t value) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Issued values run from valueOf(0) down to valueOf(m_issued - 1). With m_issued at 2,
    // kFirstValue and kFirstValue - 1 pass, while kFirstValue - 2 is still to be issued and is
    // refused.
    if (value > kFirstValue || value <= valueOf(m_issued))
        return false;
    return m_live.count(value) == 0;
}

void WallRequesters::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    if (isGone(notice->requestValue)
        && wallblocks::replyBlockOf(*notice) == wallblocks::ReplyBlock::Requester) {
        qDebug() << "WallRequesters::onSlotReceiveNoticeFunc: freed the block of reply"
                 << notice->type << "to a requester that is gone";
        releaseNoticeData(notice->takeData());
        notice->data = nullptr;
    }
    notice->Release();
}
