/*
 * Finds a channel's recording on a device and works out which stretches of a time range hold
 * recorded data. Both lookups start a search, receive a token, and page through results with a
 * shared helper that ends the search on the device afterwards. A callback filters each result,
 * because the pages mix wanted and unwanted elements. For segments the callback gathers on/off
 * changes, which are sorted and paired only after the search has completed. The recording token
 * found by the first lookup is what the second one takes.
 */
#include "RecordSearch.h"

#include "OmniDeviceSDK.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace odsdk {

namespace {

// On failure seconds is left untouched. Whitespace around the XML text is trimmed before parsing.
bool readTime(const QString &text, int64_t &seconds)
{
    const QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!time.isValid())
        return false;
    seconds = time.toSecsSinceEpoch();
    return true;
}

QString timeText(int64_t seconds)
{
    // Written in UTC, so 0 gives "1970-01-01T00:00:00Z" whatever the local zone.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// Pages a search's results until it completes, then ends it; `each` sees every result.
template <typename Each>
int pageResults(Device &device, const QString &action, const QString &token, int timeoutMs,
                Each each)
{
    QElapsedTimer timer;
    timer.start();
    int code = 0;
    for (;;) {
        // The limit is tested before each request, so a time-out of 0 fails without asking for a
        // page, and a request already under way is not cut short by it.
        if (timer.elapsed() >= timeoutMs) {
            qWarning("----OmniDeviceSDK::QueryRecord---- the search did not complete in time");
            code = OD_ERR_NO_ANSWER;
            break;
        }
        XmlNode reply;
        // The action fills both the opening and closing tag. The two-argument arg() replaces in
        // one pass, so a "%1" inside the token would not be substituted again.
        code = device.call(device.search,
                           QStringLiteral("<tse:%1><tse:SearchToken>%2</tse:SearchToken>"
                                          "<tse:MinResults>1</tse:MinResults><tse:MaxResults>100"
                                          "</tse:MaxResults><tse:WaitTime>PT1S</tse:WaitTime>"
                                          "</tse:%1>")
                               .arg(action, xmlEscape(token)),
                           reply);
        const XmlNode *list = reply.child(QStringLiteral("ResultList"));
        // An answer without a list is turned into an error here, which keeps the null pointer from
        // the loop below.
        if (code == 0 && !list)
            code = OD_ERR_DEVICE;
        if (code != 0)
            break;
        // Every child is passed on, SearchState included, so the callback must check the element's
        // name.
        for (const XmlNode &result : list->children)
            each(result);
        // Tested after the results are handed over, because the page that says "Completed" may
        // carry results too.
        if (list->textAt(QStringLiteral("SearchState")) == QLatin1String("Completed"))
            break;
    }
    XmlNode ended;
    // Sent after success, failure and time-out alike. Its own result is ignored so that the caller
    // gets the code of the paging.
    device.call(device.search,
                QStringLiteral("<tse:EndSearch><tse:SearchToken>%1</tse:SearchToken>"
                               "</tse:EndSearch>").arg(xmlEscape(token)),
                ended);
    return code;
}

// Success means a non-empty token: a reply without one becomes OD_ERR_DEVICE.
int startSearch(Device &device, const QString &body, QString &token)
{
    XmlNode reply;
    const int code = device.call(device.search, body, reply);
    if (code != 0)
        return code;
    token = reply.textAt(QStringLiteral("SearchToken"));
    return token.isEmpty() ? OD_ERR_DEVICE : 0;
}

} // namespace

int findRecording(Device &device, int channel, QString &token, int64_t &earliest)
{
    if (device.search.isEmpty()) {
        qWarning("----OmniDeviceSDK---- login %d offers no recording search", device.handle());
        return OD_ERR_UNSUPPORTED;
    }
    // Must precede the sources()[channel] access below, which does not check the index itself.
    if (channel < 0 || channel >= device.channels())
        return OD_ERR_ARGUMENT;
    QString search;
    int code = startSearch(device,
                           QStringLiteral("<tse:FindRecordings><tse:Scope/><tse:KeepAliveTime>"
                                          "PT10S</tse:KeepAliveTime></tse:FindRecordings>"),
                           search);
    if (code != 0)
        return code;
    // An empty token is the callback's mark for "nothing found yet"; one left over from the caller
    // would make it skip every result.
    token.clear();
    const QString source = device.sources()[channel];
    code = pageResults(device, QStringLiteral("GetRecordingSearchResults"), search,
                       soapTimeoutMs(), [&](const XmlNode &result) {
                           // The first match is kept; later results are still paged through, since
                           // the callback cannot end the search.
                           if (result.name != QLatin1String("RecordingInformation")
                               || result.textAt(QStringLiteral("Source/SourceId")) != source
                               || !token.isEmpty())
                               return;
                           int64_t from = 0;
                           // A recording whose earliest time cannot be read is passed over, so a
                           // later one of the same source may be taken.
                           if (!readTime(result.textAt(QStringLiteral("EarliestRecording")), from))
                               return;
                           token = result.textAt(QStringLiteral("RecordingToken"));
                           earliest = from;
                       });
    // Separates a completed search without a match from a failed one. If paging fails after a
    // match, token is already set, so callers must go by the returned code.
    if (code == 0 && token.isEmpty()) {
        qWarning("----OmniDeviceSDK---- channel %d of login %d has no recording", channel,
                 device.handle());
        code = OD_ERR_ARGUMENT;
    }
    return code;
}

std::vector<Segment> pairSegments(std::vector<std::pair<int64_t, bool>> changes, int64_t start,
                                  int64_t end)
{
    // Stability matters for equal times: with data present, (100, false) then (100, true) closes
    // and reopens. Swapped, the true would be ignored and the false would end the segment for
    // good.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Segment> segments;
    bool open = false;
    int64_t from = 0;
    for (const auto &change : changes) {
        // Repeated states are ignored, so a second true does not move the start. For the range 100
        // to 200, the changes (50, true), (120, false), (150, true) give {100, 120} and {150,
        // 200}.
        if (change.second && !open) {
            open = true;
            from = change.first;
        } else if (!change.second && open) {
            open = false;
            const int64_t a = std::max(from, start);
            const int64_t b = std::min(change.first, end);
            // Drops stretches outside the range: data from 40 to 90 against a start of 100 gives a
            // = 100 and b = 90.
            if (a < b)
                segments.push_back({a, b});
        }
    }
    // Data still present after the last change is taken to last until the end of the range, unless
    // it began at or after that end.
    if (open && std::max(from, start) < end)
        segments.push_back({std::max(from, start), end});
    return segments;
}

int findSegments(Device &device, const QString &recording, int64_t start, int64_t end,
                 int timeoutSeconds, std::vector<Segment> &segments)
{
    QString search;
    // The start state is requested as well, so that data already present at the start point can
    // open a segment without a change inside the range.
    int code = startSearch(
        device,
        QStringLiteral("<tse:FindEvents><tse:StartPoint>%1</tse:StartPoint><tse:EndPoint>%2"
                       "</tse:EndPoint><tse:Scope><tt:IncludedRecordings>%3"
                       "</tt:IncludedRecordings></tse:Scope><tse:SearchFilter>"
                       "<tt:TopicExpression Dialect=\"http://www.onvif.org/ver10/tev/"
                       "topicExpression/ConcreteSet\">tns1:RecordingHistory/Track/DataPresent"
                       "</tt:TopicExpression></tse:SearchFilter><tse:IncludeStartState>true"
                       "</tse:IncludeStartState><tse:KeepAliveTime>PT10S</tse:KeepAliveTime>"
                       "</tse:FindEvents>")
            .arg(timeText(start), timeText(end), xmlEscape(recording)),
        search);
    if (code != 0)
        return code;
    std::vector<std::pair<int64_t, bool>> changes;
    // A negative time-out is raised to 0, which makes the paging fail at its first check; the
    // search just started is still ended.
    code = pageResults(device, QStringLiteral("GetEventSearchResults"), search,
                       std::max(0, timeoutSeconds) * 1000, [&](const XmlNode &result) {
                           int64_t time = 0;
                           // The time is read last, only for results of this recording; one with
                           // an unreadable time is skipped.
                           if (result.name != QLatin1String("Result")
                               || result.textAt(QStringLiteral("RecordingToken")) != recording
                               || !readTime(result.textAt(QStringLiteral("Time")), time))
                               return;
                           const XmlNode *data = result.find(QStringLiteral("Data"));
                           if (!data)
                               return;
                           for (const XmlNode *item : data->all(QStringLiteral("SimpleItem")))
                               if (item->attribute(QStringLiteral("Name")) == QLatin1String("State"))
                                   changes.emplace_back(time, item->attribute(QStringLiteral("Value"))
                                                                  == QLatin1String("true"));
                       });
    // The caller's segments are replaced only after a complete search; changes gathered before a
    // failure are discarded.
    if (code == 0)
        segments = pairSegments(changes, start, end);
    return code;
}

} // namespace odsdk
