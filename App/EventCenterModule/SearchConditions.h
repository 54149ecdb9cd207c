#pragma once

#include <QDateTime>
#include <QString>

struct SearchLogDBInfo;

// What the search panel of the "Event Processing" window decides without a window.
namespace searchpanel {

// Which of the two time edits is at fault, if either.
enum class TimeCheck { Valid, BeginInvalid, EndInvalid, EndBeforeBegin };
TimeCheck checkTimes(const QDateTime &begin, const QDateTime &end);

// The event-type combo row of a stored alarm type, 0 ("All") when it has none.
int alarmTypeRow(int alarmType);
// The dispose combo row of a stored dispose result, 0 ("All") when it has none.
int disposeRow(int dealType);

// True when the pinyin initials of `name`, lower-cased, contain `key` as plain text,
// ignoring case.
bool historyMatches(const QString &name, const QString &key);

// A remembered time, or an invalid QDateTime when the text is none.
QDateTime storedTime(const char *text, size_t capacity);

} // namespace searchpanel
