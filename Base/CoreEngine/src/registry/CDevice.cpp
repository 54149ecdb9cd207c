/*
 * Keeps what is known of one device and carries its login, logout and operations to the transport.
 * LoginAs stores the login record, asks the transport for a handle and, unless the login is quiet,
 * reads the description that marks the device online; the later operations pass that handle on.
 * Logout releases the channels of an encoder, tells the transport and clears the online flag. The
 * fields are shared between threads under m_fieldMutex, which is held for copying and not across
 * transport calls.
 */
#include "CDevice.h"

#include "CoreEngine.h"
#include "EngineRecords.h"
#include "INetBridge.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDateTime>

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

std::atomic<int> g_deviceCount{0};

// Copies a login text only when it fits the device's field whole.
template <size_t N>
void copyWhenFits(char (&target)[N], const char *source, size_t sourceCapacity)
{
    // A text that does not fit leaves the old value in place instead of a cut one: for a 64-byte
    // field, 63 characters are copied and 64 are not.
    if (lumora::boundedLength(source, sourceCapacity) < N)
        lumora::copyText(target, source);
}

} // namespace

CDevice::CDevice(CoreEngine &engine, int deviceClass) : m_engine(engine)
{
    m_fields.deviceClass = deviceClass;
    ++g_deviceCount;
}

CDevice::~CDevice()
{
    // Freed without logging out: the channels go with the device.
    m_alarm.ReleaseAll();
    m_talk.ReleaseAll();
    m_live.ReleaseAll();
    m_playback.ReleaseAll();
    m_download.ReleaseAll();
    --g_deviceCount;
}

int CDevice::InstanceCount()
{
    return g_deviceCount.load();
}

INetBridge *CDevice::Bridge() const
{
    return m_engine.Bridge();
}

DeviceFields CDevice::Fields() const
{
    // One lock covers the whole copy, so its values belong together; separate getter calls may
    // straddle a login or logout.
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields;
}

int CDevice::DeviceClass() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields.deviceClass;
}

int CDevice::LoginResult() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields.loginResult;
}

int CDevice::Session() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields.session;
}

void CDevice::SetSession(int session)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_fields.session = session;
}

bool CDevice::IsOnline() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields.online != 0;
}

bool CDevice::IsLoggedIn() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    // Both halves are needed, because the login handle stays positive after a logout or an offline
    // event and only the flag drops.
    return m_fields.online != 0 && m_fields.loginResult > 0;
}

bool CDevice::HasId(const char *deviceId) const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    // The compare is bounded by the field size; the argument must not be null.
    return std::strncmp(m_fields.deviceId, deviceId, sizeof m_fields.deviceId) == 0;
}

bool CDevice::HasAddress(const char *address, int port) const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields.port == port
        && std::strncmp(m_fields.address, address, sizeof m_fields.address) == 0;
}

bool CDevice::HasIdentity2(const char *identity) const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    // Session 0, the state with no session open, still matches; only a negative session rules the
    // device out.
    return m_fields.session >= 0
        && std::strncmp(m_fields.identity2, identity, sizeof m_fields.identity2) == 0;
}

void CDevice::MarkOffline()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_fields.online = 0;
}

// Merges the record into the fields: a mode or port that is not positive keeps the earlier value,
// so a repeated login may leave them out.
void CDevice::TakeLoginRecord(const DeviceLoginInfo &login, int deviceClass)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    DeviceFields &f = m_fields;
    copyWhenFits(f.deviceId, login.deviceId, sizeof login.deviceId);
    if (login.addingMode > 0)
        f.addingMode = login.addingMode;
    copyWhenFits(f.address, login.address, sizeof login.address);
    if (login.port > 0)
        f.port = login.port;
    f.vendorKind = uint8_t(login.vendorKind & 0xff);
    copyWhenFits(f.userName, login.userName, sizeof login.userName);
    copyWhenFits(f.password, login.password, sizeof login.password);
    // The second address, its text, port and value are taken as a group, or not at all when either
    // number is not positive.
    if (login.port2 > 0 && login.value3 > 0) {
        lumora::copyText(f.address2, sizeof f.address2, login.address2);
        lumora::copyText(f.text3, sizeof f.text3, login.text3);
        f.port2 = login.port2;
        f.value3 = login.value3;
    }
    f.deviceClass = deviceClass;
}

// Asks the transport without holding the lock, then stores the answer in one locked step. A
// negative answer leaves the fields and the online flag as they were.
int CDevice::ReadDescription(void *sequence, bool encoder)
{
    INetBridge *bridge = Bridge();
    const int handle = LoginResult();
    if (!bridge)
        return -1;
    char identity1[128] = {};
    char identity2[64] = {};
    int countA = 0, countB = 0, countC = 0, configValue = 0;
    // The transport fills at most 64 bytes of each text.
    const int result = bridge->GetDevInfo(handle, sequence, identity1, &countA, &countB,
                                          identity2, &configValue, &countC);
    if (result < 0)
        return result;
    // Ends both texts whatever the transport wrote, since the copies below read up to a
    // terminator.
    identity1[sizeof identity1 - 1] = '\0';
    identity2[sizeof identity2 - 1] = '\0';
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    DeviceFields &f = m_fields;
    lumora::copyText(f.identity1, identity1);
    lumora::copyText(f.identity2, identity2);
    if (encoder) {
        // Counts A and B replace the stored ones only when positive, while count C is taken as it
        // comes, zero included.
        if (countA > 0)
            f.countA = countA;
        if (countB > 0)
            f.countB = countB;
        f.countC = countC;
    } else if (countA > 0) {
        f.countD = countA;
    }
    f.configValue = configValue;
    f.online = 1;
    return result;
}

int CDevice::CloseSessionHandle()
{
    INetBridge *bridge = Bridge();
    const int session = Session();
    // When the transport refuses, the session number is kept; it becomes 0 only after a successful
    // close.
    if (!bridge || bridge->CloseDeviceSession(session) < 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_fields.session = 0;
    return 0;
}

// Takes the channels down before the device itself: alarm and talk first, then live, playback and
// download, then the session, and last the transport's device handle.
int CDevice::EncoderLogout(void *sequence)
{
    if (LoginResult() > 0) {
        m_alarm.ReleaseAll();
        m_talk.ReleaseAll();
        // Live streams end here, on the logout's thread, not wherever a stream callback
        // happens to drop the last reference.
        QList<CChannel *> live;
        // Returning null keeps the walk going, so it gathers the live channels instead of finding
        // one. The extra reference keeps each channel alive until its OnClose below, which then
        // runs outside the walk.
        m_live.FindThrough<CChannel>([&](CChannel &channel) -> CChannel * {
            channel.AddRef();
            live.append(&channel);
            return nullptr;
        });
        for (CChannel *channel : live) {
            channel->OnClose();
            channel->Release();
        }
        m_live.ReleaseAll();
        m_playback.ReleaseAll();
        m_download.ReleaseAll();
        CloseSessionHandle();
    }
    // Runs without a positive login handle too, so a device whose login failed is also deleted at
    // the transport and marked offline.
    DecoderLogout(sequence);
    CloseSessionHandle();
    return 0;
}

int CDevice::LoginAs(DeviceLoginInfo *login, void *sequence, int deviceClass)
{
    if (!login)
        return -1;
    // Stored before the transport answers, so a failed login leaves the new address and user in
    // the fields as well.
    TakeLoginRecord(*login, deviceClass);
    INetBridge *bridge = Bridge();
    const int result = bridge ? bridge->AddDevice(login, sequence) : -1;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_fields.loginResult = result;
        // Logout needs the SDK's device handle, which is not the login handle: the one
        // written back wins, the login handle serves only when none came back.
        m_fields.deviceHandle = login->deviceHandle > 0 ? login->deviceHandle
                                : result > 0            ? result
                                                        : login->deviceHandle;
    }
    // Zero counts as a failure too; the code itself stays readable through LoginResult.
    if (result <= 0)
        return -1;
    if (login->quiet >= 1)
        return 0;
    // The result is not passed on: the login stands even if the description cannot be read, and
    // the online flag is then left unchanged.
    ReadDescription(sequence, deviceClass == DEVICE_CLASS_ENCODER);
    return 0;
}

// The handle is copied out first so that the lock is free during the transport call; the mutex is
// not recursive, and the getters take it too. The transport's answer does not matter: the device
// goes offline either way.
int CDevice::DecoderLogout(void *sequence)
{
    int deviceHandle;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        deviceHandle = m_fields.deviceHandle;
    }
    if (INetBridge *bridge = Bridge())
        bridge->DelDevice(deviceHandle, sequence);
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_fields.online = 0;
    // Without its identity texts the device is no longer found by its old identity, and an encoder
    // cannot open a session until a description is read again.
    std::memset(m_fields.identity1, 0, sizeof m_fields.identity1);
    std::memset(m_fields.identity2, 0, sizeof m_fields.identity2);
    return 0;
}

int CDevice::Reboot()
{
    const int handle = LoginResult();
    INetBridge *bridge = Bridge();
    if (handle <= 0 || !bridge)
        return -1;
    return bridge->RebootDev(handle);
}

int CDevice::GetTime(char *text)
{
    const int handle = LoginResult();
    INetBridge *bridge = Bridge();
    if (handle <= 0 || !text || !bridge)
        return -1;
    int64_t seconds = 0;
    const int result = bridge->GetDeviceTime(handle, &seconds);
    // Cleared even when the transport fails, so the caller never reads stale text; the early
    // return above leaves the buffer untouched.
    std::memset(text, 0, 64);
    if (seconds != 0) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
        const QDate date = local.date();
        const QTime time = local.time();
        std::snprintf(text, 64, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                      date.day(), time.hour(), time.minute(), time.second());
    }
    return result;
}

int CDevice::SetTime()
{
    const int handle = LoginResult();
    INetBridge *bridge = Bridge();
    if (handle <= 0 || !bridge)
        return -1;
    // Sends this computer's wall clock in seconds, with no conversion to local time.
    return bridge->SetDeviceTime(handle, lumora::clock().wallSeconds());
}

int CDevice::SetNvrConfig(void *config)
{
    const int handle = LoginResult();
    INetBridge *bridge = Bridge();
    if (!config || handle <= 0 || !bridge)
        return -1;
    return bridge->SetNvrConfig(handle, config);
}

int CDevice::CreateNvrUser(void *user)
{
    const int handle = LoginResult();
    INetBridge *bridge = Bridge();
    if (!user || handle <= 0 || !bridge)
        return -1;
    return bridge->CreateNvrUser(handle, user);
}

void CDevice::SetAlarmVideoLocalAbility(int enable)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_fields.alarmVideoLocalAbility = enable;
}

int CDevice::AlarmVideoLocalAbility() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_fields.alarmVideoLocalAbility;
}

// For the whole device, an entry on the list is enough; for one channel the stream must match and
// the play handle be positive. A channel listed but not yet playing is thus open to the first
// question and not to the second.
bool CDevice::LiveOpen(int channel, int stream) const
{
    if (channel < 0)
        return !m_live.IsEmpty();
    return m_live.Any([=](const CChannel &c) {
        return c.Channel() == channel && c.Stream() == stream && c.PlayHandle() > 0;
    });
}

bool CDevice::PlaybackOpen(int channel, int stream) const
{
    if (channel < 0)
        return !m_playback.IsEmpty();
    return m_playback.Any([=](const CChannel &c) {
        return c.Channel() == channel && c.Stream() == stream && c.PlayHandle() > 0;
    });
}

// Looks at the live list alone, and a listed channel counts only while it is recording, also when
// asked for the whole device.
bool CDevice::Recording(int channel, int stream) const
{
    if (channel < 0)
        return m_live.Any([](const CChannel &c) { return c.IsRecording(); });
    return m_live.Any([=](const CChannel &c) {
        return c.Channel() == channel && c.Stream() == stream && c.IsRecording();
    });
}

bool CDevice::Talking(int channel) const
{
    if (channel < 0)
        return !m_talk.IsEmpty();
    // Being on the talk list is enough here; no handle is checked, unlike in LiveOpen.
    return m_talk.Any(ChannelMatch::ByChannel(channel));
}

bool CDevice::AnyTalk() const
{
    return !m_talk.IsEmpty();
}

} // namespace engine
