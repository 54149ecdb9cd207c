/*
 * Reads the plan view id out of key text and thins a list of channel bindings to one per window
 * and per channel, keeping the earlier ones.
 */
#include "PlanViewBindings.h"

namespace planviewbindings {

int planViewOfKey(const QString &key)
{
    constexpr int kIdDigits = 6;
    // The seventh character is the kind digit: "0000123" passes and gives 12, while "0000122"
    // fails here.
    if (key.size() != kIdDigits + 1 || key.at(kIdDigits) != QLatin1Char('0' + kPlanViewKind))
        return 0;
    for (int i = 0; i < kIdDigits; ++i) {
        if (key.at(i) < QLatin1Char('0') || key.at(i) > QLatin1Char('9'))
            return 0;
    }
    return key.left(kIdDigits).toInt();
}

QList<ChannelBindDBInfo> oneChannelPerWindow(const QList<ChannelBindDBInfo> &binds)
{
    QList<ChannelBindDBInfo> kept;
    for (const ChannelBindDBInfo &bind : binds) {
        bool taken = false;
        for (const ChannelBindDBInfo &earlier : qAsConst(kept)) {
            if (earlier.wndIndex == bind.wndIndex
                || (earlier.deviceId == bind.deviceId && earlier.waynum == bind.waynum)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            kept.append(bind);
    }
    return kept;
}

} // namespace planviewbindings
