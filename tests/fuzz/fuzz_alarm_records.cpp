// What the alarm module reads of the transport's alarm callbacks, over arbitrary bytes: the
// first byte picks the callback and code, the second the size passed, the rest is the record.
// Array pointers point at items the engine may read (the transport vouches for them); counts
// and lengths are the input's. The module must refuse or cut what does not fit.

#include "CAlarmProcessor.h"
#include "CoreEngine.h"
#include "FakeNetBridge.h"
#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"

#include "lumora/TextUtil.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Held here rather than in a function static, so the teardown can stop it before exit.
std::unique_ptr<engine::CoreEngine> g_engine;

constexpr int kHandle = 5;
constexpr int kCodes[] = {10, 11, 12, 13, 14, 15, 21, 22, 23, 24, 25, 26, 27};
constexpr int kCodeCount = int(sizeof kCodes / sizeof kCodes[0]);

// Items enough for the most a record may claim once cut.
struct Items
{
    AlarmRectItem rects[64];
    FaceDetectItem faces[64];
    FaceTargetInfo hits[64];
    uint8_t block[kCompareBlockSize];
};

engine::CoreEngine *engineWithDevice()
{
    if (!g_engine) {
        g_engine = [] {
            auto started = std::make_unique<engine::CoreEngine>();
            started->SetTransportFactory({&FakeNetBridge::factoryInit, &FakeNetBridge::factoryCreate,
                                          &FakeNetBridge::factoryDestroy,
                                          &FakeNetBridge::factoryUninit});
            started->Init([](const EngineMessage *, void *) {}, nullptr);
            static_cast<FakeNetBridge *>(started->Bridge())->setResult("AddDevice", kHandle);
            Korv_Proto_t login;
            std::memset(&login, 0, sizeof login);
            login.id = LOT_Device_Login;
            login.result = 1;
            login.count = 8000;
            login.param1 = VENDOR_HIK;
            login.param2 = 1;
            lumora::copyText(login.text1, "127.0.0.1");
            std::memcpy(login.text2, "admin\0pw", 9);
            lumora::copyText(login.text3, "17");
            started->PostRequest(&login, 1);
            char dir[] = "/tmp/fuzz_alarm_records_XXXXXX";
            if (mkdtemp(dir)) {
                started->SetStoragePaths((std::string(dir) + "/").c_str(), "", nullptr);
                static const QString folder = QString::fromLocal8Bit(dir);
                std::atexit([] { QDir(folder).removeRecursively(); });
            }
            // Stopped, events are handed on at once and dropped instead of queueing up.
            started->Uninit();
            return started;
        }();
    }
    return g_engine.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    engine::CoreEngine *engine = engineWithDevice();
    engine::CAlarmProcessor *alarm = engine->Alarm();
    const int selector = data[0] % (kCodeCount + 2);
    // Room for the largest record, the behaviour record.
    const size_t fullSize = std::max(sizeof(IntelligentAlarmRecord), sizeof(BehaviourAlarmRecord));
    const int code = selector < kCodeCount ? kCodes[selector] : 0;
    const bool picture = code == 15 || code == 24 || code == 27;
    // A picture's bytes follow its record.
    const size_t taken = std::min(size - 2, picture ? sizeof(AlarmPictureRecord) : fullSize);
    alignas(8) uint8_t record[fullSize] = {};
    std::memcpy(record, data + 2, taken);
    static Items items;
    const uint8_t *rest = data + 2 + taken;
    const int restLength = int(data + size - rest);

    if (selector == kCodeCount) {
        alarm->OnDeviceEvent(DEVICE_EVENT_ALARM, 1, 0, record,
                             data[1] & 1 ? sizeof(DeviceStateEvent) : data[1]);
        return 0;
    }
    if (selector == kCodeCount + 1) {
        int32_t words[3];
        std::memcpy(words, record, sizeof words);
        const char *time = reinterpret_cast<const char *>(record + 12);
        record[fullSize - 1] = 0;
        alarm->OnAlarmData(kHandle, 0, words[0], intptr_t(time), words[1] & 1,
                           intptr_t(rest), std::min(words[2], restLength));
        return 0;
    }
    int recordSize = 0;
    if (picture) {
        auto *picture = reinterpret_cast<AlarmPictureRecord *>(record);
        picture->data = picture->length != 0 ? rest : nullptr;
        if (picture->length > restLength)
            picture->length = restLength;
        recordSize = int(sizeof(AlarmPictureRecord));
    } else if (code == 11 || code == 12) {
        recordSize = int(sizeof(BehaviourAlarmRecord));
    } else if (code == 13 || code == 23) {
        auto *compare = reinterpret_cast<CompareAlarmRecord *>(record);
        compare->block = compare->blockCount > 0 ? items.block : nullptr;
        compare->hits = items.hits;
        recordSize = int(sizeof(CompareAlarmRecord));
    } else {
        auto *intelligent = reinterpret_cast<IntelligentAlarmRecord *>(record);
        intelligent->rects = items.rects;
        intelligent->faces = items.faces;
        intelligent->hits = items.hits;
        recordSize = int(sizeof(IntelligentAlarmRecord));
    }
    // Odd second bytes pass a size of their own: short records must be refused.
    const int passed = data[1] & 1 ? data[1] : recordSize;
    alarm->OnDeviceAlarm(code, data[1] & 2 ? 0 : kHandle, record, passed);
    return 0;
}

extern "C" void LumoraFuzzTeardown()
{
    g_engine.reset();
}
