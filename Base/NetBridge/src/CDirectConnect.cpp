/*
 * Holds the single connector object and passes calls and results between the engine and the device
 * SDK. Operations check their handles, call the matching SDK function and return its result, with
 * login codes first translated into the engine's own. In the other direction the SDK calls static
 * functions that have no object pointer, so they look up the live connector under g_instanceMutex,
 * copy its callback set and call the engine from that copy after the locks are released. startSdk
 * registers these functions, and until setCallbacks has stored a set, whatever arrives is dropped.
 */
#include "CDirectConnect.h"

#include "NetBridgeEvents.h"

#include "lumora/TextUtil.h"

#include <cstring>

namespace netbridge {

namespace {
// Guards g_instance itself, while the callback set has its own m_mutex. currentCallbacks takes
// this one first and m_mutex second; taking them in the opposite order elsewhere could deadlock.
std::mutex g_instanceMutex;
CDirectConnect *g_instance = nullptr;

// Words of an SDK status record, counted from 0.
int32_t recordWord(const void *record, int index)
{
    // Copied rather than read through an int32_t pointer, so the record needs no particular
    // alignment. Index 3 reads bytes 12 to 15.
    int32_t word;
    std::memcpy(&word, static_cast<const char *>(record) + 4 * index, sizeof word);
    return word;
}
} // namespace

// Called from the destructor while release() still holds g_instanceMutex, so a hook must not call
// instance(), release() or anything that looks up the callbacks.
void (*CDirectConnect::destroyHook)() = nullptr;

// The returned pointer is good only until release(); callers should fetch it again rather than
// keep it.
CDirectConnect *CDirectConnect::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new CDirectConnect;
    return g_instance;
}

void CDirectConnect::release()
{
    // Held across the delete, so a callback lookup sees either the whole connector or none.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

CDirectConnect::~CDirectConnect()
{
    if (destroyHook)
        destroyHook();
}

int CDirectConnect::startSdk()
{
    // {worker threads, retry passes}
    static const int32_t config[2] = {8, 3};
    // onMessage fills two of the SDK's callback slots, so both kinds of call end in the same
    // dispatch by message type.
    if (BRQNET_Init(config, &CDirectConnect::onMessage, &CDirectConnect::onMessage,
                    &CDirectConnect::onAlarmData) < 0)
        return -1;
    if (BRQNET_SetCallBack(&CDirectConnect::onStatus, 0) < 0)
        return -1;
    return 0;
}

void CDirectConnect::setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                                  DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData,
                                  void *user)
{
    // An incomplete set is ignored as a whole and the earlier one stays in force. onAlarm alone
    // may be null; messages routed to it are then dropped.
    if (!onEvent || !onAlarm2 || !onAlarmData)
        return;
    // All five fields change under one lock, so a reader never gets a new function paired with an
    // old user pointer.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callbacks.onEvent = onEvent;
    m_callbacks.onAlarm = onAlarm;
    m_callbacks.onAlarm2 = onAlarm2;
    m_callbacks.onAlarmData = onAlarmData;
    m_callbacks.user = user;
}

CDirectConnect::Callbacks CDirectConnect::callbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

CDirectConnect::Callbacks CDirectConnect::currentCallbacks()
{
    // Returns a copy, so the engine is called with no lock held and may itself use the connector
    // from inside a callback. Without a connector the copy has null members.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_instance ? g_instance->callbacks() : Callbacks();
}

// The data is a block on the caller's stack, so the engine must copy whatever it wants to keep
// before its callback returns.
void CDirectConnect::sendEvent(const Callbacks &callbacks, int kind, void *data, int64_t length)
{
    if (callbacks.onEvent)
        callbacks.onEvent(kind, 1, 0, data, length, callbacks.user);
}

// Used for the direct result of login() and for the later login status in onStatus, so the engine
// sees one set of codes in both. A wrong user and a wrong password both give -9998.
int CDirectConnect::mapLoginCode(int sdkCode)
{
    switch (sdkCode) {
    case BRQNET_ERR_TIMEOUT:
        return -9997;
    case BRQNET_ERR_WRONG_PASSWORD:
    case BRQNET_ERR_WRONG_USER:
        return -9998;
    case BRQNET_ERR_LOCKED:
        return -9996;
    case BRQNET_ERR_BLACKLISTED:
        return -9995;
    case BRQNET_ERR_BUSY:
        return -9994;
    default:
        return sdkCode;
    }
}

const char *CDirectConnect::vendorText(int vendorKind)
{
    static const char *const texts[] = {"tq", "dahua", "hik", "xm", "tvt", "onvif", "lg"};
    // Kinds count from 1 and the table from 0: kind 6 reads texts[5], "onvif", while 0 and 8 give
    // the empty text, which searchDevices takes as a reason to refuse.
    if (vendorKind < 1 || vendorKind > 7)
        return "";
    return texts[vendorKind - 1];
}

namespace {
// Copies a fixed text field into a field no wider, so the copy never reads past the source
// even when it fills its array without a NUL.
template <size_t Target, size_t Source>
void copyField(char (&target)[Target], const char (&source)[Source])
{
    static_assert(Target <= Source, "the source field must be at least as wide");
    lumora::copyText(target, Target, source);
}
} // namespace

void CDirectConnect::fillLoginRecord(const DeviceLoginInfo &login, BRQNET_LoginRecord &record)
{
    std::memset(&record, 0, sizeof record);
    record.size = int32_t(sizeof record);
    lumora::copyText(record.vendor, vendorText(login.vendorKind));
    copyField(record.address, login.address);
    record.port = uint16_t(login.port);
    copyField(record.userName, login.userName);
    copyField(record.password, login.password);
    record.quiet = login.quiet;
    copyField(record.address2, login.address2);
    record.port2 = uint16_t(login.port2);
    copyField(record.text3, login.text3);
    record.value3 = uint16_t(login.value3);
    record.one = 1;
}

int CDirectConnect::login(DeviceLoginInfo *login)
{
    if (!login)
        return -1;
    BRQNET_LoginRecord record;
    fillLoginRecord(*login, record);
    // The connector is passed as the SDK's user value, while the static callbacks here find it
    // through g_instance instead.
    const int result = BRQNET_AddDevice(&record, this);
    // The password leaves the stack copy as soon as the SDK has it.
    std::memset(record.password, 0, sizeof record.password);
    // Written on failure too; the record was zeroed beforehand, so the handle is 0 unless the SDK
    // filled it in.
    login->deviceHandle = record.deviceHandle;
    return mapLoginCode(result);
}

int CDirectConnect::logout(int deviceHandle)
{
    if (deviceHandle <= 0)
        return -1;
    BRQNET_DelDevice(deviceHandle);
    return 0;
}

// Makes two independent queries, and a failed one leaves its outputs untouched, so callers should
// preset them. Both text buffers must hold 64 bytes. identityText1 is required, the other outputs
// may be null.
void CDirectConnect::readDeviceInfo(int loginHandle, char *identityText1, int *countA,
                                    int *countB, char *identityText2, int *configValue,
                                    int *countC)
{
    if (loginHandle <= 0 || !identityText1)
        return;
    BRQNET_DevConfig config;
    std::memset(&config, 0, sizeof config);
    if (BRQNET_GetDevConfig(loginHandle, &config, int(sizeof config), 0, 0) >= 0) {
        // The SDK's arrays may be full without a NUL, so they are terminated before being copied
        // as text.
        lumora::forceTerminated(config.identity1);
        lumora::forceTerminated(config.identity2);
        lumora::copyText(identityText1, 64, config.identity1);
        if (identityText2)
            lumora::copyText(identityText2, 64, config.identity2);
        if (configValue)
            *configValue = config.configValue;
    }
    BRQNET_DevInfo info;
    std::memset(&info, 0, sizeof info);
    if (BRQNET_GetDevInfo(loginHandle, &info, 0) >= 0) {
        if (countA)
            *countA = info.countA;
        if (countB)
            *countB = info.countB;
        if (countC)
            *countC = info.countC;
    }
}

int CDirectConnect::reboot(int loginHandle)
{
    return loginHandle <= 0 ? -1 : BRQNET_RebootDev(loginHandle);
}

int CDirectConnect::deviceTime(int loginHandle, int64_t *seconds)
{
    return loginHandle <= 0 ? -1 : BRQNET_GetDeviceTime(loginHandle, seconds);
}

int CDirectConnect::setDeviceTime(int loginHandle, int64_t seconds)
{
    return loginHandle <= 0 ? -1 : BRQNET_SetDeviceTime(loginHandle, seconds);
}

int CDirectConnect::ptzControl(int loginHandle, int channel, int command, int value1,
                               int value2, int value3, int value4)
{
    // Channel 0 is valid because channels count from 0; only negative ones are refused.
    if (loginHandle <= 0 || channel < 0)
        return -1;
    return BRQNET_PtzControl(loginHandle, channel, command, value1, value2, value3, value4);
}

int CDirectConnect::controlIo(int loginHandle, int output, int value)
{
    if (loginHandle <= 0 || output < 0)
        return -1;
    return BRQNET_ControlIOData(loginHandle, output, value);
}

void CDirectConnect::onStatus(int type, void *record, intptr_t)
{
    if (!record)
        return;
    // One snapshot serves the whole call, so the check for onEvent and the later send use the same
    // set.
    const Callbacks callbacks = currentCallbacks();
    if (!callbacks.onEvent)
        return;
    switch (type) {
    case BRQNET_STATUS_ALARM:
        sendDeviceAlarm(callbacks, record);
        return;
    case BRQNET_STATUS_TALK:
        onTalkData(record);
        return;
    case BRQNET_STATUS_LOGIN: {
        // Word 1 says what kind of state the record holds; only 1 is a login state.
        if (recordWord(record, 1) != 1)
            return;
        DeviceStateEvent event;
        std::memset(&event, 0, sizeof event);
        // Word 4 is the login handle and word 3 the SDK's code, which is mapped just as in
        // login(). The fields not set here stay 0 from the memset.
        event.word0 = recordWord(record, 4);
        event.value = mapLoginCode(recordWord(record, 3));
        sendEvent(callbacks, DEVICE_EVENT_LOGIN_STATE, &event, sizeof event);
        return;
    }
    default:
        // Device alarms are raised by the SDK once it carries them.
        return;
    }
}

} // namespace netbridge
