// bench_camera_restart_soak [RESTARTS] [AWAY_MS]: a camera of an in-process devsim shown live
// in an offscreen window through the SDK stand-in, the transport and the engine, restarted
// through the control port RESTARTS times (100 by default), each time staying away AWAY_MS
// (100 by default). After each restart the window must paint pictures stamped after the camera
// came back. Prints, every ten restarts, how many restarts the live picture resumed after, the
// resident memory and the open descriptors (both should stay flat), and at the end resumed/total
// with the mean time from the camera's return to its first new picture.

#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <cstdio>
#include <mutex>
#include <vector>
#include <unistd.h>

namespace {

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

// Waits for `done`, serving the GUI meanwhile; false after timeoutMs.
template <class Done>
bool waitFor(Done done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// The login states the engine reports, and nothing else, so the soak's own bookkeeping does
// not grow with the run.
struct LoginStates
{
    std::mutex mutex;
    std::vector<int> states;

    static void callback(const EngineMessage *record, void *user)
    {
        if (record->proto.id != LOT_Device_Login || record->proto.value != 0)
            return;
        auto *self = static_cast<LoginStates *>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->states.push_back(record->proto.result);
    }
    std::vector<int> since(size_t skip)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::vector<int>(states.begin() + std::min(skip, states.size()), states.end());
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states.size();
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "3000");
    if (!qEnvironmentVariableIsSet("BRQNET_RELOGIN_INTERVAL_MS"))
        qputenv("BRQNET_RELOGIN_INTERVAL_MS", "200");
    QApplication app(argc, argv);
    const int restarts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int awayMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 100;

    testing::SiteFixture site;
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]";
    if (!site.start(testing::siteJson(testing::deviceJson("cam", "secret-pw", streams)))) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(site.error));
        return 1;
    }
    LoginStates log;
    engine::CoreEngine core;
    if (core.Init(&LoginStates::callback, &log) != 0)
        return 1;
    const Korv_Proto_t login =
        loginRequest(LOT_Device_Login, "5", site.port("cam"), "admin", "secret-pw");
    core.PostRequest(&login, 1);

    nativewindow::VideoSurface surface;
    surface.resize(320, 180);
    surface.show();
    Korv_Proto_t live = makeRequest(LOT_Real_StartPlay, 0x61);
    live.count = 1;
    live.param1 = surface.handle();
    lumora::copyText(live.text1, "5");
    core.PostRequest(&live, 1);
    if (!waitFor([&] { return surface.paintedFrames() >= 10; }, 10000)) {
        std::fprintf(stderr, "the live window paints nothing\n");
        return 1;
    }
    const long startKiB = residentKiB();
    const int startFds = openDescriptors();
    std::printf("start: resident %ld KiB, %d descriptors\n", startKiB, startFds);
    int resumed = 0;
    double returnToPictureMs = 0;
    QElapsedTimer total;
    total.start();
    for (int round = 1; round <= restarts; ++round) {
        const size_t skip = log.size();
        QElapsedTimer away;
        away.start();
        site.command("restart cam " + QByteArray::number(awayMs));
        const bool back = waitFor(
            [&] {
                const std::vector<int> seen = log.since(skip);
                return seen.size() >= 2 && seen.front() < 0 && seen.back() == 0;
            },
            awayMs + 10000);
        const int64_t backSecond = lumora::clock().wallSeconds();
        const int painted = surface.paintedFrames();
        const bool paints = back && waitFor(
                                        [&] {
                                            const nativewindow::FramePtr shown =
                                                surface.currentFrame();
                                            return surface.paintedFrames() > painted
                                                   && shown && shown->timeMs / 1000 >= backSecond;
                                        },
                                        5000);
        if (paints) {
            ++resumed;
            returnToPictureMs += double(std::max<qint64>(0, away.elapsed() - awayMs));
        }
        if (round % 10 == 0 || round == restarts)
            std::printf("after %3d restarts: live resumed %3d times, resident %ld KiB (%+ld), "
                        "%d descriptors (%+d)\n",
                        round, resumed, residentKiB(), residentKiB() - startKiB,
                        openDescriptors(), openDescriptors() - startFds);
        std::fflush(stdout);
    }
    std::printf("away %d ms: resumed %d/%d, %.1f s a restart, first new picture %.1f s after "
                "the camera was back\n",
                awayMs, resumed, restarts, total.elapsed() / 1000.0 / restarts,
                resumed ? returnToPictureMs / resumed / 1000.0 : 0.0);
    live.id = LOT_Real_StopPlay;
    core.PostRequest(&live, 1);
    core.Uninit();
    return resumed == restarts ? 0 : 2;
}
