/*
 * Sorts out the search panel's times, stored codes and history names in free functions that keep
 * no state between calls.
 */
#include "SearchConditions.h"

#include "PinyinInitials.h"

#include "Database/StoreCommon.h"

namespace searchpanel {

// The end is tested first, so two invalid times give EndInvalid. Equal times pass as Valid.
TimeCheck checkTimes(const QDateTime &begin, const QDateTime &end)
{
    if (!end.isValid())
        return TimeCheck::EndInvalid;
    if (!begin.isValid())
        return TimeCheck::BeginInvalid;
    if (end < begin)
        return TimeCheck::EndBeforeBegin;
    return TimeCheck::Valid;
}

int alarmTypeRow(int alarmType)
{
    switch (alarmType) {
    case 4: return 1;
    case 2: return 2;
    case 3: return 3;
    case 5: return 4;
    case 20: return 5;
    case 21: return 6;
    case 22: return 7;
    default: return 0;
    }
}

int disposeRow(int dealType)
{
    switch (dealType) {
    case 0: return 1;
    case 100: return 2;
    case 1001: return 3;
    case 1002: return 4;
    default: return 0;
    }
}

bool historyMatches(const QString &name, const QString &key)
{
    // Only the name is reduced to initials. The key is compared as typed, and an empty key matches
    // every name.
    return pinyinInitials(name).toLower().contains(key, Qt::CaseInsensitive);
}

QDateTime storedTime(const char *text, size_t capacity)
{
    return QDateTime::fromString(store::fieldText(text, capacity),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace searchpanel
