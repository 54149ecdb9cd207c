/*
 * Connects the status bar to the main window through one table of signal and slot signatures, so
 * link() and allClicks() cannot disagree about which clicks exist.
 */
#include "Widgets/StatusBarLinks.h"

#include "Widgets/BottomWidget.h"

#include <QMetaObject>

namespace StatusBarLinks {

namespace {

struct Link
{
    Click click;
    const char *signal;
    const char *slot;
};

// The one table of the bar's signals and the main window's slots.
const Link kLinks[] = {
    {Total, SIGNAL(onClickedTotal()), SLOT(onSlotClickedTotal())},
    {Alarm, SIGNAL(onClickedAlarm()), SLOT(onSlotClickedAlarm())},
    {Important, SIGNAL(onClickedImportant()), SLOT(onSlotClickedImportant())},
    {Normal, SIGNAL(onClickedNormal()), SLOT(onSlotClickedNormal())},
    {Notice, SIGNAL(onClickedNotice()), SLOT(onSlotClickedNotice())},
    {ShutSound, SIGNAL(onClickedShutSound()), SLOT(onSlotClickedShutSound())},
    {ShutPopup, SIGNAL(onClickedShutPopup()), SLOT(onSlotClickedShutPopup())},
};

} // namespace

QList<Click> allClicks()
{
    QList<Click> clicks;
    for (const Link &link : kLinks)
        clicks << link.click;
    return clicks;
}

// Walks the table rather than the list, so a click listed twice is still linked once. Calling this
// again for the same pair adds second connections, and a click then runs its slot twice.
int link(BottomWidget *bar, QObject *receiver, const QList<Click> &clicks)
{
    if (!bar || !receiver)
        return 0;
    const QMetaObject *meta = receiver->metaObject();
    int linked = 0;
    for (const Link &link : kLinks) {
        if (!clicks.contains(link.click))
            continue;
        // SLOT() prefixes the signature with a digit.
        const QByteArray slot = QMetaObject::normalizedSignature(link.slot + 1);
        // Looked up first, so a receiver without this slot is skipped quietly instead of drawing a
        // connect warning.
        if (meta->indexOfSlot(slot.constData()) < 0)
            continue;
        if (QObject::connect(bar, link.signal, receiver, link.slot, Qt::QueuedConnection))
            ++linked;
    }
    return linked;
}

} // namespace StatusBarLinks
