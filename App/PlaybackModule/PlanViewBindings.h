#pragma once

#include "Records/ChannelBindDBInfo.h"

#include <QList>
#include <QString>

// How the playback page reads a plan view for its search.
namespace planviewbindings {

constexpr int kPlanViewKind = 3;

// The plan view of a key: six decimal digits of the id and the kind digit 3. 0 for any other
// text and for id 0, which the store would read as every plan view.
int planViewOfKey(const QString &key);
// The bindings in order, without one whose window or whose device channel an earlier kept
// binding already has: each window shows one channel and each channel one window.
QList<ChannelBindDBInfo> oneChannelPerWindow(const QList<ChannelBindDBInfo> &binds);

} // namespace planviewbindings
