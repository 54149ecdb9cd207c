#pragma once

#include <QList>

class BottomWidget;
class QObject;

// Links the alarm status bar's click signals to the main window's slots of the same names
// with the prefix onSlot ("onClickedTotal()" to "onSlotClickedTotal()"). The core does not
// know the shell, so the slots are reached by name, and queued, so a click is served once
// the event loop turns.
namespace StatusBarLinks {

enum Click { Total, Alarm, Important, Normal, Notice, ShutSound, ShutPopup };

// Every click the bar has, in the bar's order.
QList<Click> allClicks();

// Links the listed clicks whose slot the receiver has; returns how many were linked.
int link(BottomWidget *bar, QObject *receiver, const QList<Click> &clicks);

} // namespace StatusBarLinks
