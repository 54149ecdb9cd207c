// The memory a successful virtual-matrix write of 32 screens holds while the facade clears the
// plans of its screens: peak resident memory above the idle process, beside the size of one
// cleared plan and what 32 plans held at once would take. The engine answers every cleared
// plan at once, from its own thread, as a decoder would.

#include "CCommon.h"
#include "DecoderBlocks.h"
#include "FakeCoreEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kScreens = 32;
constexpr double kPlanBytes = 15270552.0;
constexpr double kMiB = 1024.0 * 1024.0;

// Answers every cleared plan as the decoder does, handing its block back with the reply.
class AnsweringEngine : public facadetest::FakeCoreEngine
{
public:
    int PostRequest(const Korv_Proto_t *request, int sync) override
    {
        const int result = FakeCoreEngine::PostRequest(request, sync);
        if (request->id == LOT_Decode_ControlDecodePlanPlay) {
            Korv_Proto_t reply = *request;
            reply.result = 0;
            reply.count = request->result;
            deliver(reply);
            ++answered;
        }
        clearPosted();
        return result;
    }

    std::atomic<int> answered{0};
};

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Lets the peak resident figure start again from the current one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    qInstallMessageHandler(quietMessages);
    static AnsweringEngine *engine = nullptr;
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * { return engine = new AnsweringEngine; };
    factory.destroy = [](ICoreEngine *e) { delete e; return 0; };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
    CCommon *facade = CCommon::instance();
    if (!engine) {
        std::fprintf(stderr, "bench_wall_matrix_write: no engine\n");
        return 1;
    }

    auto *block = new char[sizeof(NvdVirtualMatrix)]();
    auto *matrix = reinterpret_cast<NvdVirtualMatrix *>(block);
    matrix->screenCount = kScreens;
    for (int i = 0; i < kScreens; ++i)
        std::snprintf(matrix->screens[i].screenID, sizeof matrix->screens[i].screenID, "%d",
                      i + 1);
    Korv_Proto_t written = facadetest::record(LOT_Decode_SetVirtualMatrix);
    std::strcpy(written.text1, "42");
    written.rects = block;

    const long idleKb = statusKb("VmRSS");
    resetPeak();
    engine->deliver(written);
    // Each answer is drained on a later tick; the next plan goes once it is.
    for (int tick = 0; tick < 10 * kScreens && engine->answered < kScreens; ++tick) {
        engine->waitIdle();
        facade->onNoticeTimer();
    }
    engine->waitIdle();
    for (int tick = 0; tick < 4; ++tick)
        facade->onNoticeTimer();
    const long peakKb = statusKb("VmHWM");

    std::printf("cleared plans answered: %d of %d\n", int(engine->answered), kScreens);
    std::printf("one cleared plan: %.1f MiB\n", kPlanBytes / kMiB);
    std::printf("%d plans held at once would be: %.1f MiB\n", kScreens,
                kScreens * kPlanBytes / kMiB);
    std::printf("peak resident above idle during the write: %.1f MiB (idle %.1f MiB)\n",
                (peakKb - idleKb) / 1024.0, idleKb / 1024.0);
    CCommon::destroyInstance();
    return 0;
}
