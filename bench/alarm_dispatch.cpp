// How long one batch of 1,000 alarm notices holds the GUI thread on its way through the
// dispatch to six subscribers, beside the bare subscriber calls of the same notices.

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "GlobalDataCenter.h"
#include "Managers/MessageCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kNotices = 1000;
constexpr int kRounds = 20;

// Does a mere addition per notice, so the batch time is mostly the cost of the route to the
// subscribers.
class Subscriber : public MessageDispatcher
{
public:
    // kind is inherited, so it is assigned in the body; a base-class member cannot be named in the
    // initialiser list.
    explicit Subscriber(int subscriberKind) { kind = subscriberKind; }
    void dispatch(DEVICENOTICE *notice) override { sum += notice->code + notice->channel; }
    long long sum = 0;
};

// Each notice comes with one reference taken by AddRef. The bare pass in main gives it back with
// Release, while the batch pass hands the notices to the pending queue. Channels run from 1 to 16
// and device ids from 1 to 50: notice 999 gets channel 8 and device "50".
QList<DEVICENOTICE *> makeNotices()
{
    QList<DEVICENOTICE *> notices;
    for (int i = 0; i < kNotices; ++i) {
        auto *notice = new DEVICENOTICE;
        notice->AddRef();
        notice->code = 3;
        notice->channel = i % 16 + 1;
        notice->deviceId = QString::number(i % 50 + 1);
        notice->state = 1;
        notices.append(notice);
    }
    return notices;
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The sound lookup opens config.ini in the working folder: keep it out of the caller's.
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    // The per-notice debug line goes nowhere, as in a run without the log handler.
    qInstallMessageHandler(quietMessages);
    // The center is given pointers into this array, which lives until main returns and so outlasts
    // destroyInstance() below.
    Subscriber subscribers[] = {Subscriber(2), Subscriber(1), Subscriber(4), Subscriber(0),
                                Subscriber(0), Subscriber(0)};
    MessageCenter *center = MessageCenter::instance();
    // The empty player lets sound stay switched on without playing anything through it.
    center->setSoundPlayer([](const QString &) {});
    center->setSound(true);
    for (Subscriber &subscriber : subscribers)
        center->addDispatcher(&subscriber);

    qint64 batchBest = -1, batchTotal = 0, bareBest = -1, bareTotal = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Notices are built and queued before the timer starts, so their allocation is not
        // measured.
        for (DEVICENOTICE *notice : makeNotices())
            CCommon::instance()->AppendPendingNotice(notice);
        QElapsedTimer timer;
        timer.start();
        // Called directly, since main never enters the event loop.
        center->dispatchTick();
        const qint64 batch = timer.nsecsElapsed();

        // A second set with the same values, built before the restart and released after the
        // reading, so the bare time covers the calls alone.
        const QList<DEVICENOTICE *> notices = makeNotices();
        timer.restart();
        for (DEVICENOTICE *notice : notices) {
            for (Subscriber &subscriber : subscribers)
                subscriber.dispatch(notice);
        }
        const qint64 bare = timer.nsecsElapsed();
        for (DEVICENOTICE *notice : notices)
            notice->Release();

        batchTotal += batch;
        bareTotal += bare;
        // -1 means no round has been timed yet. Taking the first time as it is matters, because
        // qMin against -1 would keep -1 for good.
        batchBest = batchBest < 0 ? batch : qMin(batchBest, batch);
        bareBest = bareBest < 0 ? bare : qMin(bareBest, bare);
    }
    std::printf("alarm_dispatch: %d notices x 6 subscribers, %d rounds\n", kNotices, kRounds);
    // Times are in nanoseconds, so dividing by 1e6 gives milliseconds: 2,500,000 prints as 2.500.
    // The mean is also divided by the number of rounds.
    std::printf("  batch through MessageCenter: best %.3f ms, mean %.3f ms\n",
                batchBest / 1e6, batchTotal / 1e6 / kRounds);
    std::printf("  bare subscriber calls:       best %.3f ms, mean %.3f ms\n",
                bareBest / 1e6, bareTotal / 1e6 / kRounds);
    MessageCenter::destroyInstance();
    CCommon::destroyInstance();
    GlobalDataCenter::destroyInstance();
    return 0;
}
