// Cost of the engine's message pipeline beside its 10 ms pacing, and the CPU a started,
// idle engine uses. Prints figures; judges nothing.

#include "CoreEngine.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename F>
double microsecondsPer(int count, F &&step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        step(i);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(elapsed).count() / count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 3;

    engine::CoreEngine engine;
    if (engine.Init([](const EngineMessage *, void *) {}, nullptr) != 0) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    Korv_Proto_t request;
    std::memset(&request, 0, sizeof request);
    std::snprintf(request.text1, sizeof request.text1, "%d", 1001);

    // An id no module handles: the cost is the copy, the routing and eight module offers.
    request.id = 999;
    const double syncUs = microsecondsPer(count, [&](int i) {
        request.value = i;
        engine.PostRequest(&request, 1);
    });
    const double queueUs = microsecondsPer(count, [&](int i) {
        request.value = i;
        engine.PostRequest(&request, 0);
    });
    const int backlog = engine.ReceiverQueued();
    engine.Uninit();

    std::printf("records                       %d\n", count);
    std::printf("synchronous route per record  %.2f us\n", syncUs);
    std::printf("queued post per record        %.2f us\n", queueUs);
    std::printf("pacing per record             %.0f us (100 records a second per queue)\n",
                1e6 / 100);
    std::printf("routing cost / pacing         %.5f\n", syncUs / 1e4);
    std::printf("backlog after the burst       %d records (%.1f s to drain)\n", backlog,
                backlog / 100.0);

    engine::CoreEngine idle;
    idle.Init([](const EngineMessage *, void *) {}, nullptr);
    const double cpuBefore = cpuSeconds();
    QThread::sleep(idleSeconds);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    idle.Uninit();
    std::printf("idle engine CPU               %.3f %% of one core over %d s\n",
                100.0 * cpuUsed / idleSeconds, idleSeconds);
    return 0;
}
