// The push thread's own worker while the GUI thread queues and removes pushes and the decoder's
// replies arrive, for a bounded two seconds of real time: every request is answered, the stop
// returns, and (under the thread sanitizer) no access races.

#include "RegistryTestSupport.h"
#include "TvWallTestSupport.h"
#include "WallPushTestSupport.h"

#include "Database/SqlDeviceDatabase.h"
#include "NodeKey.h"
#include "lumora/Clock.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace registrytest;
using namespace pushtest;

namespace {

const int kWall = 7;
const int kDecoder = 3;

// Counts of the requests answered with success. The main loop runs on until plays is above 0.
struct Answered
{
    int opens = 0;
    int plays = 0;
};

// Answers what the worker posted so far; a window number per open.
void answerTaken(Answered &answered, int &window)
{
    // Requests are told apart by id and, for the open request, by result: 1 asks for a new window
    // and gets the next number, while the same id with another result gets its own param2 back and
    // is not counted.
    for (const Korv_Proto_t &r : engine()->takePosted()) {
        if (r.id == LOT_Decode_OpenDecodeWindow && r.result == 1) {
            deliver(replyTo(r, 0, window++));
            ++answered.opens;
        } else if (r.id == LOT_Decode_ControlDecodeWinPlay) {
            deliver(replyTo(r, 0, 0));
            ++answered.plays;
        } else if (r.id == LOT_Decode_OpenDecodeWindow) {
            deliver(replyTo(r, 0, r.param2));
        }
    }
}

} // namespace

class WallAlarmPushThreadTest : public QObject
{
    Q_OBJECT

private slots:
    // The calls below run on the GUI thread while the started worker runs its own cycles, so
    // queueing, removing, forgetting and answering overlap with it in an order that differs from
    // run to run.
    void workerBesideTheGuiThread()
    {
        installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        lumora::ScopedManualClock clock(1767600000);
        SqlDeviceDatabase::release();
        removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        CDevManager *registry = CDevManager::instance();
        DeviceInfo camera = device(1, QStringLiteral("Camera"), 0, 16);
        registry->addDevice(camera, true);
        DeviceInfo decoder = device(kDecoder, QStringLiteral("Decoder"), 0, 0, 0);
        decoder.devclass = 2;
        decoder.devstyle = QStringLiteral("VDU4470");
        registry->addDevice(decoder, true);
        walltest::freshStore();
        {
            storetest::RawFile raw(walltest::file());
            walltest::addWall(raw, kWall, QStringLiteral("Hall"), kDecoder);
            walltest::addScreen(raw, 1, kWall, QStringLiteral("S1"));
        }
        TvWallManage::instance()->reloadCaches();

        auto *push = new TvWallPushLinkAlarmThread(nullptr);
        push->start();
        Answered answered;
        // Numbering starts at 1025, so the removals of 1025 to 1029 below aim at the first windows
        // handed out.
        int window = 1025;
        QElapsedTimer bound;
        bound.start();
        // Both conditions must be met before the loop ends: two seconds have passed and at least
        // one play was answered. The check at the end of the body bounds a run that never plays.
        for (int round = 0; bound.elapsed() < 2000 || answered.plays == 0; ++round) {
            // The remainders spread the pushes over levels 0 to 3, elapses 1 to 3 and 16 keys.
            // Round 6 queues at level 2 with elapse 1.
            push->addPushTask(round % 4, kWall, 1 + round % 3, {nodeKey(1, 1 + round % 16, 1)});
            if (round % 7 == 6)
                push->removeWindowTasks(kDecoder, QStringLiteral("S1"), 1025 + round % 5);
            // The periods 7, 29 and 13 share no factor, so the three kinds of removal meet in
            // changing combinations.
            if (round % 29 == 28)
                push->removeWindowTasks(kDecoder, QStringLiteral("S1"), 0);
            if (round % 13 == 12)
                push->forgetOpenWindows();
            answerTaken(answered, window);
            (*clock).advanceMs(TvWallPushLinkAlarmThread::kCycleMs);
            QCoreApplication::processEvents();
            QVERIFY2(bound.elapsed() < 120000, "the worker never played a push");
        }
        // The worker has to be finished before its lists are checked and the object is deleted.
        push->stopThread();
        QVERIFY(push->isFinished());
        answerTaken(answered, window); // the blocks of the last requests come back
        QVERIFY(answered.opens > 0);
        QVERIFY(push->openWindows().isEmpty());
        // Levels 0 to 3 are the ones that round % 4 filled.
        for (int level = 0; level < 4; ++level)
            QVERIFY(push->tasksOfLevel(level).isEmpty());
        delete push;

        TvWallManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

QTEST_MAIN(WallAlarmPushThreadTest)
#include "tst_wallalarmpush_thread.moc"
