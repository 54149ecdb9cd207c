// Arbitrary bytes as a request record: short inputs are zero-extended, the sync flag comes
// from the input. Routing must stay within the record whatever the texts and ids hold.

#include "CDataCenter.h"
#include "CoreEngine.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Held here rather than in a function static, so the teardown can stop it before exit.
std::unique_ptr<engine::CoreEngine> g_engine;

engine::CoreEngine *startedEngine()
{
    if (!g_engine) {
        g_engine = [] {
            auto started = std::make_unique<engine::CoreEngine>();
            started->Init([](const EngineMessage *, void *) {}, nullptr);
            // Reads every text the way a handler does.
            started->DataCenter()->SetTestHandler([](engine::CoreEngine &,
                                                     const EngineMessage &record) {
                volatile size_t total = std::strlen(record.proto.text1) +
                                        std::strlen(record.proto.text2) +
                                        std::strlen(record.proto.text3);
                (void)total;
                return 0;
            });
            return started;
        }();
    }
    return g_engine.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Korv_Proto_t request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(&request, data, size < sizeof request ? size : sizeof request);
    // Pointers of outside bytes are never followed by routing; keep them null.
    request.rects = request.faces = request.hits = nullptr;
    startedEngine()->PostRequest(&request, 1);

    Korv_Proto_t copy = request;
    engine::ForceTextsTerminated(copy);
    if (std::strlen(copy.text1) > 255 || std::strlen(copy.text3) > 767)
        __builtin_trap();
    return 0;
}

extern "C" void LumoraFuzzTeardown()
{
    g_engine.reset();
}
