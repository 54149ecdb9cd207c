// How long the GUI thread waits in the push thread's addPushTask and removeWindowTasks while
// the worker runs its loop, over 1,000 pushes of four plan levels to 8 walls of 4 screens,
// against an engine that answers every window and play request at once; beside the cost of one
// worker pass over the same queues.

#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "FakeCoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "Managers/TvWallPushLinkAlarmThread.h"
#include "NodeKey.h"
#include "Records/DeviceInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPushes = 1000;
constexpr int kWalls = 8;
constexpr int kScreensPerWall = 4;
constexpr int kCameras = 16;

// Answers each window and play request as a decoder would, from the fake's own thread.
class AnsweringEngine : public facadetest::FakeCoreEngine
{
public:
    // The reply starts as a copy of the request, so the fields that tell which request it belongs
    // to come back unchanged. The request's own result value travels in count, since result now
    // carries 0. An open request with value 1 also gets a fresh window number in param2: 1025,
    // then 1026 and so on.
    int PostRequest(const Korv_Proto_t *request, int sync) override
    {
        const int result = FakeCoreEngine::PostRequest(request, sync);
        if (request->id == LOT_Decode_OpenDecodeWindow
            || request->id == LOT_Decode_ControlDecodeWinPlay) {
            Korv_Proto_t reply = *request;
            reply.result = 0;
            reply.count = request->result;
            if (request->id == LOT_Decode_OpenDecodeWindow && request->result == 1)
                reply.param2 = m_window++;
            deliver(reply);
        }
        clearPosted();
        return result;
    }

private:
    // Atomic, so that no number is handed out twice if requests are posted from several threads.
    std::atomic<int> m_window{1025};
};

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void fillStores()
{
    CDevManager *registry = CDevManager::instance();
    for (int id = 1; id <= kCameras; ++id) {
        DeviceInfo camera;
        camera.deviceId = id;
        camera.name = QStringLiteral("Camera %1").arg(id);
        camera.ip = QStringLiteral("127.0.0.1");
        camera.port = 37000 + id;
        camera.user = QStringLiteral("admin");
        camera.passwd = QStringLiteral("bench");
        camera.devclass = 1;
        camera.videoInNum = 4;
        registry->addDevice(camera, true);
    }
    for (int wall = 1; wall <= kWalls; ++wall) {
        DeviceInfo decoder;
        // Decoders take ids 101 to 108, clear of the cameras' 1 to 16. The same 100 + wall is
        // written to the wall's row below and used again by the removals in main().
        decoder.deviceId = 100 + wall;
        decoder.name = QStringLiteral("Decoder %1").arg(wall);
        decoder.devclass = 2;
        decoder.devstyle = QStringLiteral("VDU4470");
        registry->addDevice(decoder, true);
    }
    // Creates the manager before the raw connection writes, as the inserts below need its tables
    // to exist.
    TvWallManage::instance();
    {
        // The connection and query live in a block of their own: Qt requires both to be gone
        // before removeDatabase() is called on their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(QStringLiteral("db_tvwall.db"));
        db.open();
        QSqlQuery query(db);
        int screenId = 1;
        for (int wall = 1; wall <= kWalls; ++wall) {
            query.prepare(QStringLiteral("insert into tvwall values (?, ?, 1, 2, 2, 1, '', ?)"));
            query.addBindValue(wall);
            query.addBindValue(QStringLiteral("Wall %1").arg(wall));
            query.addBindValue(100 + wall);
            query.exec();
            // screenId runs on across walls, so wall 1 has screens 1 to 4, wall 2 has 5 to 8 and
            // wall 8 ends at 32.
            for (int s = 0; s < kScreensPerWall; ++s, ++screenId) {
                query.prepare(QStringLiteral("insert into virtualScreen values (?, ?, ?, ?, 0, 0, "
                                             "1920, 1080, '#000', '')"));
                query.addBindValue(screenId);
                query.addBindValue(QStringLiteral("screen %1").arg(screenId));
                query.addBindValue(QString::number(screenId));
                query.addBindValue(wall);
                query.exec();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    // The rows were written behind the manager's back, so its caches must be read again before any
    // push looks up a wall.
    TvWallManage::instance()->reloadCaches();
}

// Collects the length of single calls in nanoseconds and prints them in microseconds. print()
// sorts the list in place and needs at least one sample.
struct Waits
{
    std::vector<qint64> ns;
    void print(const char *what)
    {
        std::sort(ns.begin(), ns.end());
        // Picks the sample at that share of the sorted list, held to the last index. With 1,000
        // samples the 99th percentile is index 990; with the 100 removals it is index 99, which is
        // also the longest.
        const auto at = [this](double share) {
            return double(ns[std::min(ns.size() - 1, size_t(share * double(ns.size())))]) / 1e3;
        };
        std::printf("%-20s %6zu calls  median %.1f us  99th %.1f us  longest %.1f us\n", what,
                    ns.size(), at(0.5), at(0.99), double(ns.back()) / 1e3);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    qInstallMessageHandler(quietMessages);
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * { return new AnsweringEngine; };
    factory.destroy = [](ICoreEngine *e) { delete e; return 0; };
    factory.uninit = [] { return 0; };
    // The factory must be in place before the first CCommon::instance(), or the facade would not
    // be built on the answering engine.
    CCommon::setEngineFactory(factory);
    CDevManager::setLogoutPauseMs(0);
    CCommon *facade = CCommon::instance();
    fillStores();

    auto *push = new TvWallPushLinkAlarmThread(nullptr);
    push->start();
    Waits adds;
    Waits removes;
    QElapsedTimer run;
    run.start();
    for (int i = 0; i < kPushes; ++i) {
        const int wall = i % kWalls + 1;
        QElapsedTimer wait;
        wait.start();
        // Only the call itself is timed. For example, i = 9 pushes to wall 2 with first argument
        // 1, third argument 1 and camera 10.
        push->addPushTask(i % 4, wall, 1 + i % 3, {nodeKey(i % kCameras + 1, i % 4 + 1, 1)});
        adds.ns.push_back(wait.nsecsElapsed());
        // Every tenth push is followed by a removal, 100 in all. At i = 9 it names decoder 102,
        // screen "1" and window 1034.
        if (i % 10 == 9) {
            wait.restart();
            push->removeWindowTasks(100 + wall, QStringLiteral("1"), 1025 + i % 50);
            removes.ns.push_back(wait.nsecsElapsed());
        }
        // The engine's answers are taken here on the GUI thread, outside the timed calls, as are
        // queued events.
        facade->drainRawMessage();
        QCoreApplication::processEvents();
        QThread::usleep(2000); // pushes arrive over about two seconds of the worker's loop
    }
    // Read before the thread is stopped, so waiting for it to end does not count.
    const qint64 elapsed = run.elapsed();
    push->stopThread();
    facade->drainRawMessage();

    // One pass of the loop over the same queues, on an object of its own.
    auto *alone = new TvWallPushLinkAlarmThread(nullptr);
    // This object is never started, so its passes run on the calling thread and no worker touches
    // its queues. The 1,000 tasks give 125 to each wall.
    for (int i = 0; i < kPushes; ++i)
        alone->addPushTask(i % 4, i % kWalls + 1, 3600, {nodeKey(i % kCameras + 1, 1, 1)});
    Waits passes;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer pass;
        pass.start();
        alone->runCycle();
        // Recorded before the drain, so handling the answers is not charged to the pass.
        passes.ns.push_back(pass.nsecsElapsed());
        facade->drainRawMessage();
    }

    std::printf("%d pushes over %d walls of %d screens in %lld ms, the worker pausing %d ms "
                "between passes\n", kPushes, kWalls, kScreensPerWall, elapsed,
                TvWallPushLinkAlarmThread::kCycleMs);
    adds.print("addPushTask");
    removes.print("removeWindowTasks");
    passes.print("worker pass");
    // The push objects go before the singletons, and the facade, made first, goes last.
    delete alone;
    delete push;
    facade->drainRawMessage();
    CDevManager::destroyInstance();
    TvWallManage::destroyInstance();
    CCommon::destroyInstance();
    return 0;
}
