#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// The device record panel's checks of its input, in the order the operator meets them. A
// refused input names its message and the edits that take the focus.
class RecordSearchCheck
{
    Q_DECLARE_TR_FUNCTIONS(DeviceVideoWidget)

public:
    static constexpr int kMaxChannels = 36;
    static constexpr int kMaxPlanViewDays = 10;

    struct Result
    {
        QString message;    // empty when the input passes
        bool focusStart = false;
        bool focusStop = false;
        bool passed() const { return message.isEmpty(); }
    };

    // The condition of a search: the channels (channel mode only), then the times.
    static Result condition(bool channelMode, int checkedChannels, const QDateTime &start,
                            const QDateTime &stop);
    // A search of the current plan view: the view, then the times and the 10-day limit.
    static Result planView(bool hasView, const QDateTime &start, const QDateTime &stop);

private:
    // Both times fit the condition and the stop comes after the start.
    static Result times(const QDateTime &start, const QDateTime &stop,
                        const QString &notAfterStart);
};
