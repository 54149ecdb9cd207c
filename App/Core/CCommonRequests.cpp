// The request wrappers: one zeroed record per operation, posted to the engine.

#include "CCommon.h"

#include "DEVICENOTICE.h"
#include "Managers/CDevManager.h"
#include "Managers/LiveScreenManager.h"

#include "ICoreEngine.h"
#include "lumora/TextUtil.h"

#include <QDateTime>
#include <QDebug>

#include <cstring>

namespace {

// Length in bytes of the block that modeBlock allocates. It must stay at least eight, because two
// int32_t values are copied to its front.
constexpr int kDecoderModeBlock = 132;
// Equal to the code DecoderSplitCode gives for one window; the full-screen request differs from a
// split into one by also naming a window in the block's second value.
constexpr int kModeBlockFullScreen = 1;

// Every record starts here. Zeroing all of it means a member a wrapper does not set reaches the
// engine as 0 or null, and putWhole relies on it for the NUL that ends its text.
Korv_Proto_t blank(int id)
{
    Korv_Proto_t record;
    std::memset(&record, 0, sizeof record);
    record.id = id;
    return record;
}

// The device id travels as decimal text, so 17 becomes "17". N is deduced from the array, so
// passing a bare pointer does not compile.
template <size_t N>
void putDevice(char (&field)[N], int deviceId)
{
    lumora::copyText(field, QByteArray::number(deviceId).constData());
}

// Whole bytes or nothing: a text that leaves no room for its NUL is refused.
template <size_t N>
bool putWhole(char (&field)[N], const QByteArray &bytes, const char *wrapper)
{
    // The comparison keeps one byte free for the NUL: a field of 64 bytes takes 63 bytes of text
    // and refuses 64.
    if (bytes.size() >= int(N)) {
        qDebug().noquote() << QStringLiteral("CCommon::%1 text of %2 bytes does not fit %3")
                                  .arg(QLatin1String(wrapper)).arg(bytes.size()).arg(N);
        return false;
    }
    // No NUL is written here. The text ends properly only because the field is still zeroed from
    // blank, so do not use this on a field that already holds longer text.
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Bytes after an embedded NUL are kept and counted against the field, unlike in putPath.
template <size_t N>
bool putLocal(char (&field)[N], const QString &text, const char *wrapper)
{
    return putWhole(field, text.toLocal8Bit(), wrapper);
}

// The path as the engine opens it: the local bytes up to the first NUL. (Reading them as
// GB18030 and encoding again only ever gives the same bytes or, on a UTF-8 system, another
// path.)
template <size_t N>
bool putPath(char (&field)[N], const QString &path, const char *wrapper)
{
    QByteArray bytes = path.toLocal8Bit();
    // The cut at the NUL comes before the size check, so only the part the engine will open has to
    // fit the field.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return putWhole(field, bytes, wrapper);
}

// Cut to 255 bytes, never inside a UTF-8 character.
QByteArray cutBytes(QByteArray bytes)
{
    constexpr int kMax = 255;
    if (bytes.size() <= kMax)
        return bytes;
    // At this point the text has at least 256 bytes, so reading the byte at index 255 is within
    // range.
    int cut = kMax;
    // A byte of the form 10xxxxxx continues a UTF-8 character. While the first byte to be dropped
    // is such a byte, the cut moves back. With a character on bytes 254 to 256, the cut goes from
    // 255 to 254 and the whole character is left out.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// Unlike putWhole, a long text is shortened and the request still goes out, so use this where a
// shortened value is acceptable and not for paths.
template <size_t N>
void putBounded(char (&field)[N], const QString &text)
{
    lumora::copyText(field, cutBytes(text.toLocal8Bit()).constData());
}

// Same limit as putBounded, but the bytes are UTF-8 whatever the system's local encoding is.
template <size_t N>
void putUtf8(char (&field)[N], const QString &text)
{
    lumora::copyText(field, cutBytes(text.toUtf8()).constData());
}

// The text is read as local time and turned into seconds since 1970. Text that does not match the
// format, including an empty one, gives an invalid QDateTime, whose toTime_t value becomes -1
// here.
int32_t timeValue(const QString &text)
{
    return int32_t(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toTime_t());
}

// The decoder blocks of the decoder mode requests travel with the request.
char *modeBlock(int32_t first, int32_t second)
{
    // The trailing parentheses zero the block. The first value then fills bytes 0 to 3, the second
    // bytes 4 to 7, and the rest stays zero. Whoever calls this owns the block until the engine
    // has queued it.
    char *block = new char[kDecoderModeBlock]();
    std::memcpy(block, &first, sizeof first);
    std::memcpy(block + sizeof first, &second, sizeof second);
    return block;
}

// The playback requests named by channel, window and playback index.
Korv_Proto_t playbackRecord(int id, int channel, int window, int playbackIndex, int deviceId)
{
    Korv_Proto_t r = blank(id);
    r.result = channel - 1;
    r.param1 = window;
    r.param2 = playbackIndex;
    putDevice(r.text1, deviceId);
    return r;
}

} // namespace

// Only the value 1 counts as online. The variable starts at 0, so a device whose status is left
// untouched is treated as offline; the other four outputs are required by the call and dropped.
bool CCommon::isOnline(int deviceId)
{
    int online = 0, live = 0, playback = 0, recording = 0, alarmVideo = 0;
    GetDeviceStatus(deviceId, online, live, playback, recording, alarmVideo);
    return online == 1;
}

// Without an engine this returns 0, which a caller testing for a negative result cannot tell from
// a queued request. Callers that hand over a block therefore test m_engine themselves first.
int CCommon::post(const Korv_Proto_t &record, int sync)
{
    return m_engine ? m_engine->PostRequest(&record, sync) : 0;
}

// Returns -1 when there is no play data or the device is offline, and 0 otherwise. The result of
// the post is not looked at, so 0 means the request was handed over, not that video is running.
int CCommon::StartRealPlay(PLAYDATA *play, int streamType, int channel, int deviceId,
                           int gridFlag, int groupId)
{
    Q_UNUSED(gridFlag);
    if (!play || !isOnline(deviceId))
        return -1;
    Korv_Proto_t r = blank(LOT_Real_StartPlay);
    r.result = streamType;
    r.count = channel - 1;
    r.param1 = play->hwnd;
    putDevice(r.text1, deviceId);
    post(r, 0);
    // The window is registered with the caller's channel, counted from 1, although the record
    // above carries it counted from 0.
    LiveScreenManager::instance()->addOpenedVideo(play->hwnd, channel, streamType, deviceId,
                                                  groupId);
    return 0;
}

// There is no online test, so a window can still be stopped and forgotten after its device has
// dropped out. A nonzero keep leaves the window registered with LiveScreenManager.
int CCommon::StopRealPlay(int hwnd, int streamType, int channel, int deviceId, int keep)
{
    Korv_Proto_t r = blank(LOT_Real_StopPlay);
    r.result = streamType;
    r.count = channel - 1;
    r.param1 = hwnd;
    putDevice(r.text1, deviceId);
    post(r, 1);
    if (!keep)
        LiveScreenManager::instance()->removeOpenedVideo(hwnd);
    return 0;
}

// Returns -1, with nothing posted, if the device is offline or the directory does not fit its
// field whole.
int CCommon::StartRealRecord(const int &channel, const int &stream, const int &deviceId,
                             const QString &directory, const int &length, int sync)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r = blank(LOT_Real_StartRecord);
    r.result = channel - 1;
    r.param1 = stream;
    r.param2 = length;
    putDevice(r.text1, deviceId);
    if (!putPath(r.text2, directory, "StartRealRecord"))
        return -1;
    post(r, sync);
    return 0;
}

// Unlike the start, this does not ask whether the device is online, so a stop is posted for an
// offline device too.
int CCommon::StopRealRecord(const int &channel, const int &stream, const int &deviceId,
                            int sync)
{
    Korv_Proto_t r = blank(LOT_Real_StopRecord);
    r.result = channel - 1;
    r.param1 = stream;
    putDevice(r.text1, deviceId);
    post(r, sync);
    return 0;
}

// Channel and stream sit in result and count here; StartRealPlay uses the same two members the
// other way round. Keep the order of each request when copying code between them.
int CCommon::CapturePicture(const int &channel, const int &stream, const PLAYDATA &play,
                            const int &deviceId, const QString &path)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r = blank(LOT_Real_CapturePicture);
    r.result = channel - 1;
    r.count = stream;
    r.param1 = play.hwnd;
    putDevice(r.text1, deviceId);
    if (!putPath(r.text2, path, "CapturePicture"))
        return -1;
    post(r, 0);
    return 0;
}

int CCommon::SetDisplayRegion(const int &first, const int &second, const int &deviceId,
                              const int &window, const int &fourth, const CUS_RECT *rect,
                              int playbackMode, int ignored)
{
    Q_UNUSED(ignored);
    if (!isOnline(deviceId))
        return -1;
    // Only the exact value 1 selects the playback request; any other mode goes to live view.
    Korv_Proto_t r = blank(playbackMode == 1 ? LOT_PlayBack_SetDisplayRegion
                                             : LOT_Real_SetDisplayRegion);
    r.result = first;
    r.count = second;
    r.param1 = window;
    r.param2 = fourth;
    putDevice(r.text1, deviceId);
    // Without an engine the call ends before anything is allocated and still reports 0.
    if (!m_engine)
        return 0;
    // A missing rectangle travels as an empty one.
    char *copy = new char[sizeof(CUS_RECT)]();
    // The engine gets a pointer to this copy and not to the caller's rectangle, so the release
    // below touches nothing the caller owns.
    if (rect)
        std::memcpy(copy, rect, sizeof(CUS_RECT));
    r.rects = copy;
    post(r, 1);
    // Both modules have read the rectangle when the synchronous post returns. A 515 error
    // reply echoes the pointer, but a successful one sends no reply at all, so the block is
    // freed here and never through the reply.
    releaseNoticeData(copy);
    return 0;
}

namespace {

// 401 and 402: user NUL password in the second text, the device id in the third.
bool fillLogin(Korv_Proto_t &r, const DeviceInfo &device, const char *wrapper)
{
    r.result = device.addingMode;
    r.count = device.port;
    r.param1 = device.manufactory;
    r.param2 = device.devclass;
    if (!putLocal(r.text1, device.ip, wrapper))
        return false;
    const QByteArray user = device.user.toLocal8Bit();
    const QByteArray password = device.passwd.toLocal8Bit();
    // Both parts share one field, and a reader finds the password after the first NUL. A user of 5
    // bytes and a password of 8 need 14 bytes plus the closing NUL. putWhole is needed because a C
    // string copy would stop at the separator.
    if (!putWhole(r.text2, user + '\0' + password, wrapper))
        return false;
    putDevice(r.text3, device.deviceId);
    return true;
}

} // namespace

void CCommon::LoginDevice(const DeviceInfo &device, bool flag)
{
    Korv_Proto_t r = blank(LOT_Device_Login);
    if (!fillLogin(r, device, "LoginDevice"))
        return;
    // The flag is sent inverted: true travels as 0 and false as 1.
    r.param3 = flag ? 0 : 1;
    post(r, 0);
}

// Uses the same layout as LoginDevice under another request id, with param3 left at 0.
void CCommon::ModifyDevice(const DeviceInfo &device)
{
    Korv_Proto_t r = blank(LOT_Device_Modify);
    if (!fillLogin(r, device, "ModifyDevice"))
        return;
    post(r, 0);
}

// The device id goes into the second text here, not the first as in most other device requests.
void CCommon::LogoutDevice(int deviceId, int deviceClass)
{
    Korv_Proto_t r = blank(LOT_Device_Logout);
    r.result = deviceClass;
    putDevice(r.text2, deviceId);
    post(r, 0);
}

// Works on its own map, filled by the device manager, and posts one request per device, offline
// ones included. An empty map posts nothing.
void CCommon::DevVerifyTime()
{
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        Korv_Proto_t r = blank(LOT_Device_SyncTime);
        putDevice(r.text1, it.key());
        post(r, 0);
    }
}

// Returns true only when a search was posted. Without an engine no reply could come to clear the
// flag, so the call ends before setting it.
bool CCommon::StartDeviceSearch(const int &vendorKind)
{
    // One LAN search at a time; the 414 reply clears the flag.
    if (m_deviceSearchRunning || !m_engine)
        return false;
    Korv_Proto_t r = blank(LOT_Device_Search);
    r.result = vendorKind;
    post(r, 0);
    m_deviceSearchRunning = true;
    return true;
}

// The begin and end texts must have the form timeValue reads. This wrapper passes on a refusal by
// the engine as -1; with no engine at all it returns 0.
int CCommon::QueryRecordFile(const int &first, const int &second, const int &channel,
                             const QString &begin, const QString &end, const int &deviceId,
                             const QString &text, int flag)
{
    Korv_Proto_t r = blank(LOT_PlayBack_QueryRecord);
    // Two numbers share one member: first 2 and second 5 give 131077. The second must stay within
    // 0 to 65535, or it changes the upper half.
    r.result = first * 65536 + second;
    r.count = channel - 1;
    r.param1 = timeValue(begin);
    r.param2 = timeValue(end);
    r.param3 = flag > 0 ? 1 : 0;
    putDevice(r.text1, deviceId);
    putBounded(r.text2, text);
    // A query the engine refuses is never answered: the caller must know.
    return post(r, 0) < 0 ? -1 : 0;
}

// Returns the engine's own result and does not ask whether the device is online. The playback
// index travels in param1 here, while playbackRecord puts it in param2.
int CCommon::ClosePlayback(const int &deviceId, const int &channel, int playbackIndex)
{
    Korv_Proto_t r = blank(LOT_PlayBack_CloseQuery);
    r.result = channel - 1;
    r.param1 = playbackIndex;
    putDevice(r.text1, deviceId);
    return post(r, 1);
}

int CCommon::StartPlayback(const int &window, const int &channel, const int &deviceId,
                           const RecordAttribute &segment, int playbackIndex)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r =
            playbackRecord(LOT_PlayBack_StartByTime, channel, window, playbackIndex, deviceId);
    // Three members are overwritten whatever the caller set, so the change is made on a copy and
    // the caller's segment stays as it was.
    RecordAttribute copy = segment;
    copy.mode = 2;
    copy.kind = 1;
    copy.recordType = 1;
    // The field carries the raw bytes of the structure, not text. RecordAttribute must therefore
    // stay trivially copyable and no larger than text3.
    std::memcpy(r.text3, &copy, sizeof copy);
    post(r, 0);
    return 0;
}

int CCommon::PausePlayback(const int &channel, const int &window, const int &deviceId,
                           int playbackIndex)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r = playbackRecord(LOT_PlayBack_Pause, channel, window, playbackIndex, deviceId);
    post(r, 1);
    return 0;
}

// For an offline device this returns -1 and posts nothing; the caller chooses through sync whether
// to wait.
int CCommon::StopPlayback(int deviceId, int channel, int window, int sync, int playbackIndex)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r = playbackRecord(LOT_PlayBack_Stop, channel, window, playbackIndex, deviceId);
    post(r, sync);
    return 0;
}

int CCommon::SeekPlayback(const int &deviceId, const int &window, const int &channel,
                          const int &position)
{
    if (!isOnline(deviceId))
        return -1;
    // The position takes the place where the other playback requests carry the playback index, so
    // this request names its playback by device, channel and window only.
    Korv_Proto_t r = playbackRecord(LOT_PlayBack_Sync, channel, window, position, deviceId);
    post(r, 0);
    return 0;
}

// The playback is named by its handle, so no device id is sent and the path takes the first text.
// A path that does not fit cancels the request, with only a debug line to show for it.
void CCommon::SavePlaybackAs(int playHandle, int value, const QString &path)
{
    Korv_Proto_t r = blank(LOT_PlayBack_StartRecord);
    r.param1 = playHandle;
    r.param2 = value;
    if (!putPath(r.text1, path, "SavePlaybackAs"))
        return;
    post(r, 0);
}

void CCommon::StopSavePlayback(int playHandle)
{
    Korv_Proto_t r = blank(LOT_PlayBack_StopRecord);
    r.param1 = playHandle;
    post(r, 0);
}

// The segment is sent as the caller filled it, unlike in StartPlayback, and no online test is
// made.
void CCommon::DownloadByTime(const int &deviceId, int channel, const RecordAttribute &segment,
                             const QString &path, int value)
{
    Korv_Proto_t r = blank(LOT_PlayBack_StartDownload);
    r.count = channel - 1;
    r.param1 = value;
    putDevice(r.text1, deviceId);
    if (!putPath(r.text2, path, "DownloadByTime"))
        return;
    std::memcpy(r.text3, &segment, sizeof segment);
    post(r, 0);
}

// The stop carries no path: device, channel and segment describe the download, so pass the same
// values that started it.
void CCommon::StopRecordDownload(const int &deviceId, const int &channel,
                                 const RecordAttribute &segment)
{
    Korv_Proto_t r = blank(LOT_PlayBack_StopDownload);
    r.count = channel - 1;
    putDevice(r.text1, deviceId);
    std::memcpy(r.text3, &segment, sizeof segment);
    post(r, 1);
}

int CCommon::CapturePlaybackPicture(const int &deviceId, const int &channel, const int &window,
                                    const QString &path, int playbackIndex)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r =
            playbackRecord(LOT_PlayBack_CapturePicture, channel, window, playbackIndex, deviceId);
    // playbackRecord has already put the device id into the first text, so the path goes into the
    // second.
    if (!putPath(r.text2, path, "CapturePlaybackPicture"))
        return -1;
    post(r, 0);
    return 0;
}

// Returns the engine's result, with no online test before it; 0 is also what comes back when there
// is no engine.
int CCommon::PtzControl(const int &deviceId, const int &command, const int &channel,
                        const int &speed, int start)
{
    Korv_Proto_t r = blank(LOT_PTZ_Direction);
    r.result = command;
    r.count = channel - 1;
    r.param1 = speed;
    r.param2 = start;
    putDevice(r.text1, deviceId);
    return post(r, 0);
}

void CCommon::PtzControlEx(const int &deviceId, const int &channel, const int &command,
                           const int &first, const int &second, int64_t value)
{
    Korv_Proto_t r = blank(LOT_PTZ_Lens);
    r.result = command;
    r.count = channel - 1;
    r.param1 = first;
    r.param2 = second;
    r.param3 = value;
    putDevice(r.text1, deviceId);
    post(r, 0);
}

// A name too long for its field cancels the whole request, so the command and number are not sent
// without it.
void CCommon::GotoPreset(const int &deviceId, const int &channel, const int &command,
                         const QString &name, const int &number)
{
    Korv_Proto_t r = blank(LOT_PTZ_Preset);
    r.result = command;
    r.count = channel - 1;
    r.param1 = number;
    putDevice(r.text1, deviceId);
    if (!putLocal(r.text2, name, "GotoPreset"))
        return;
    post(r, 0);
}

void CCommon::Ptz3DPosition(const int &deviceId, int channel, int value, int first, int second)
{
    Korv_Proto_t r = blank(LOT_PTZ_Position3D);
    r.result = value;
    r.count = channel - 1;
    r.param1 = first;
    r.param2 = second;
    putDevice(r.text1, deviceId);
    post(r, 0);
}

void CCommon::PtzLineScan(const int &deviceId, int channel, int command, bool flag)
{
    Korv_Proto_t r = blank(LOT_PTZ_LineScan);
    r.result = command;
    r.count = channel - 1;
    // Inverted like the flag of LoginDevice: true is sent as 0, false as 1. PtzLocus does the
    // same.
    r.param1 = flag ? 0 : 1;
    putDevice(r.text1, deviceId);
    post(r, 0);
}

void CCommon::PtzLocus(const int &deviceId, int channel, int command, const QString &name,
                       const int &number, bool flag)
{
    Korv_Proto_t r = blank(LOT_PTZ_Track);
    r.result = command;
    r.count = channel - 1;
    r.param1 = flag ? 0 : 1;
    r.param2 = number;
    putDevice(r.text1, deviceId);
    if (!putLocal(r.text2, name, "PtzLocus"))
        return;
    post(r, 0);
}

// Starting needs an online device and reports 0 once posted, whereas StopTalk skips that test and
// returns the engine's result.
int CCommon::StartTalk(const int &deviceId, const int &value, const int &channel)
{
    if (!isOnline(deviceId))
        return -1;
    Korv_Proto_t r = blank(LOT_Talk_Start);
    r.result = value;
    r.count = channel - 1;
    putDevice(r.text1, deviceId);
    post(r, 0);
    return 0;
}

int CCommon::StopTalk(const int &deviceId, const int &channel)
{
    Korv_Proto_t r = blank(LOT_Talk_Stop);
    r.count = channel - 1;
    putDevice(r.text1, deviceId);
    return post(r, 0);
}

// Outputs are counted from 1 by the caller and from 0 in the record, so output 3 is sent as 2.
int CCommon::ControlAlarmOutput(int output, int value, int deviceId)
{
    Korv_Proto_t r = blank(LOT_Alarm_ControlOutput);
    r.result = output - 1;
    r.count = value;
    putDevice(r.text1, deviceId);
    return post(r, 0);
}

int CCommon::QueryIntelCompare(const int &server, const QString &text, const QString &begin,
                               const QString &end, const int &first, const int &second,
                               const int &third, int sync)
{
    // Only empty times are refused here; other text goes on to timeValue.
    if (begin.isEmpty() || end.isEmpty())
        return -1;
    qDebug() << "----CCommon::QueryIntelCompare----" << server << begin << end << first << second
             << third;
    Korv_Proto_t r = blank(LOT_Alarm_QueryIntelCompare);
    // The server sits in the upper half and a fixed 1 in the lower: server 3 gives 196609.
    r.result = server * 65536 + 1;
    // The later argument goes into the upper half: first 20 and second 2 give 131092.
    r.count = second * 65536 + first;
    r.param1 = timeValue(begin);
    r.param2 = timeValue(end);
    r.param3 = 1;
    r.param4 = third;
    putBounded(r.text2, text);
    post(r, sync);
    return 0;
}

// Posts the LOT_Alarm_FreeIntelCompare request with the block and its index. Index 0 is accepted;
// a negative index or a null block sends nothing.
void CCommon::FetchCompareHistory(const int &index, void *block)
{
    if (index < 0 || !block)
        return;
    Korv_Proto_t r = blank(LOT_Alarm_FreeIntelCompare);
    r.rects = block;
    r.param1 = index;
    post(r, 0);
}

void CCommon::StartAlarmRecord(const QString &deviceId, int channel, int window,
                               const RecordAttribute &segment, intptr_t tag)
{
    // Channel and window start at 1. A channel of 0 would become -1 in the record, so it is
    // refused here.
    if (deviceId.isEmpty() || channel <= 0 || window <= 0) {
        qDebug() << "------CCommon::StartAlarmRecord------ Invalid param!!!";
        return;
    }
    Korv_Proto_t r = blank(LOT_Alarm_StartAlarmRecord);
    r.value = tag;
    r.result = channel - 1;
    r.param1 = window;
    // This device id is already text, so it is copied with putBounded instead of being formatted
    // by putDevice.
    putBounded(r.text1, deviceId);
    std::memcpy(r.text3, &segment, sizeof segment);
    post(r, 0);
}

void CCommon::StopAlarmRecord(const QString &deviceId, int channel, int window, intptr_t tag)
{
    Korv_Proto_t r = blank(LOT_Alarm_StopAlarmRecord);
    r.value = tag;
    r.result = channel - 1;
    r.param1 = window;
    putBounded(r.text1, deviceId);
    post(r, 0);
    qDebug() << "------CCommon::StopAlarmRecord------" << window << deviceId << channel;
}

// Only the pointer goes into the record and the post is asynchronous, so the block has to stay
// alive after this call returns.
void CCommon::AddFacePerson(int value, void *block)
{
    Korv_Proto_t r = blank(LOT_FaceLib_AddFeature);
    r.result = value;
    r.count = 1;
    r.rects = block;
    post(r, 0);
}

void CCommon::IdentifyFace(int deviceId, float *feature, int value, int secondValue,
                           intptr_t requestValue)
{
    // The engine reads the array; a missing one is not sent.
    if (!feature)
        return;
    Korv_Proto_t r = blank(LOT_FaceLib_Compare);
    r.value = requestValue;
    r.result = deviceId;
    r.count = value;
    r.rects = feature;
    r.param1 = secondValue;
    r.param2 = 1;
    post(r, 0);
}

// One entry for two requests. Mode 0 sends the block and reads the text as a number; mode 1 sends
// the text itself. Refused arguments give -1, and 0 comes back after posting whatever the engine
// answered.
int CCommon::ManuIntelCompare(int first, void *block, int count, const QString &text, int mode,
                              int sync)
{
    qDebug() << "----CCommon::ManuIntelCompare----" << first << count << text << mode;
    if (first < 0 || mode < 0 || mode > 1 || text.isEmpty())
        return -1;
    // Only mode 0 depends on the block, so mode 1 may be called with a null block and a count of
    // 0.
    if (mode == 0 && (!block || count < 1))
        return -1;
    Korv_Proto_t r = blank(mode == 0 ? LOT_FServer_IdentifyFace : LOT_FaceLib_ComparePicture);
    r.result = first;
    r.rects = block;
    r.param1 = count;
    // toInt gives 0 for text that is not a number, so such text is sent as 0 and not refused.
    if (mode == 0)
        r.param2 = text.toInt();
    else
        putUtf8(r.text1, text);
    post(r, sync);
    return 0;
}

// Address, user and password each have their own field and are cut to fit, whereas fillLogin packs
// user and password together and refuses what does not fit.
void CCommon::LoginFaceServer(const QString &address, int port, const QString &user,
                              const QString &password, intptr_t tag)
{
    Korv_Proto_t r = blank(LOT_FServer_Login);
    r.value = tag;
    r.result = port;
    putBounded(r.text1, address);
    putBounded(r.text2, user);
    putBounded(r.text3, password);
    post(r, 0);
}

void CCommon::LogoutFaceServer(int serverHandle, intptr_t tag)
{
    Korv_Proto_t r = blank(LOT_FServer_Logout);
    r.value = tag;
    r.param1 = serverHandle;
    post(r, 0);
}

namespace {

// One layout for the searches, the analyze requests and the capacity query. Requests without a
// block or paging values pass null and 0, which equals what blank left there. The tag travels in
// value and the server handle in param1.
Korv_Proto_t faceSearch(int id, int first, int second, void *block, const QString &text,
                        int serverHandle, intptr_t tag)
{
    Korv_Proto_t r = blank(id);
    r.value = tag;
    r.result = first;
    r.count = second;
    r.rects = block;
    r.param1 = serverHandle;
    putBounded(r.text1, text);
    return r;
}

} // namespace

void CCommon::SearchGroups(int first, int second, void *block, const QString &text,
                           int serverHandle, intptr_t tag)
{
    post(faceSearch(LOT_FServer_SearchGroups, first, second, block, text, serverHandle, tag), 0);
}

void CCommon::SearchPersons(int first, int second, void *block, const QString &text,
                            int serverHandle, intptr_t tag)
{
    post(faceSearch(LOT_FServer_SearchPersons, first, second, block, text, serverHandle, tag),
         0);
}

void CCommon::SearchFaces(int first, int second, void *block, const QString &text,
                          int serverHandle, intptr_t tag)
{
    post(faceSearch(LOT_FServer_SearchFaces, first, second, block, text, serverHandle, tag), 0);
}

void CCommon::AddDevToServer(FaceServer_Device *block, int first, const QString &text,
                             int serverHandle, intptr_t tag)
{
    if (!block)
        return;
    // The channel is changed in the caller's own block, from counting at 1 to counting at 0.
    // Channel 4 becomes 3, and posting the same block again would send 2, so set channel_no afresh
    // before each call.
    block->channel_no -= 1;
    Korv_Proto_t r = blank(LOT_FServer_AddDevToServer);
    r.value = tag;
    r.result = first;
    r.rects = block;
    r.param1 = serverHandle;
    putBounded(r.text1, text);
    post(r, 0);
}

// There is no block here: address, port and channel name the device, and the channel is lowered
// only in the record.
void CCommon::DelDevToServer(const QString &address, int port, int channel, int mode,
                             const QString &secondText, int serverHandle, intptr_t tag)
{
    Korv_Proto_t r = blank(LOT_FServer_DelDevToServer);
    r.value = tag;
    r.result = mode;
    r.count = port;
    r.param1 = serverHandle;
    r.param2 = channel - 1;
    putBounded(r.text1, address);
    putBounded(r.text2, secondText);
    post(r, 0);
}

void CCommon::GetDevsFromServer(int first, void *block, int serverHandle, intptr_t tag)
{
    Korv_Proto_t r = blank(LOT_FServer_GetDevsFromServer);
    r.value = tag;
    r.result = first;
    r.rects = block;
    r.param1 = serverHandle;
    post(r, 0);
}

void CCommon::StartAnalyze(const QString &text, int serverHandle, intptr_t tag)
{
    post(faceSearch(LOT_FServer_StartAnalyze, 0, 0, nullptr, text, serverHandle, tag), 0);
}

void CCommon::StopAnalyze(const QString &text, int serverHandle, intptr_t tag)
{
    post(faceSearch(LOT_FServer_StopAnalyze, 0, 0, nullptr, text, serverHandle, tag), 0);
}

void CCommon::GetFaceServerCapacity(int serverHandle, intptr_t tag)
{
    post(faceSearch(LOT_FServer_GetResource, 0, 0, nullptr, QString(), serverHandle, tag), 0);
}

namespace {

// Several requests share one id and are told apart by the sub-command in result: 3 and 4 under
// LOT_Decode_GetDECState, 5, 6 and 7 under LOT_Decode_ControlDECPlay.
Korv_Proto_t decoderRecord(int id, int subCommand, void *block, int first, int second,
                           int deviceId)
{
    Korv_Proto_t r = blank(id);
    r.result = subCommand;
    r.rects = block;
    r.param1 = first;
    r.param2 = second;
    putDevice(r.text1, deviceId);
    return r;
}

} // namespace

void CCommon::GetDecoderState(int first, int second, int deviceId)
{
    post(decoderRecord(LOT_Decode_GetDECState, 3, nullptr, first, second, deviceId), 0);
}

void CCommon::GetDecoderWindowState(int first, int second, int deviceId)
{
    post(decoderRecord(LOT_Decode_GetDECState, 4, nullptr, first, second, deviceId), 0);
}

// Turns a window count into the layout code the decoder request carries; the code is not the
// count. Without roundUp an unlisted count gives 0; with it the next larger layout is taken. Ten
// windows give 0 in the first case and 10, the code for 16, in the second.
int CCommon::DecoderSplitCode(int windowCount, bool roundUp)
{
    if (!roundUp) {
        switch (windowCount) {
        case 1: return 1;
        case 4: return 2;
        case 6: return 3;
        case 8: return 5;
        case 9: return 6;
        case 16: return 10;
        case 25: return 12;
        case 36: return 13;
        default: return 0;
        }
    }
    // The tests run upwards and the first match wins, so their order must be kept. Seven windows
    // pass the first three and get 5, the code for eight.
    if (windowCount == 1)
        return 1;
    // Zero and negative counts also end up here when rounding up, and get the code for four
    // windows.
    if (windowCount <= 4)
        return 2;
    if (windowCount <= 6)
        return 3;
    if (windowCount <= 8)
        return 5;
    if (windowCount == 9)
        return 6;
    if (windowCount <= 16)
        return 10;
    if (windowCount <= 25)
        return 12;
    // Counts from 26 up get the code for 36 windows, including counts above 36.
    return 13;
}

void CCommon::SetDecoderSplitMode(int value, int windowCount, int deviceId, bool roundUp)
{
    // Has to come before the block is allocated: without an engine post returns 0, not a negative
    // value, so the release below would not run and the block would leak.
    if (!m_engine)
        return;
    Korv_Proto_t r = blank(LOT_Decode_SetDECMode);
    r.rects = modeBlock(DecoderSplitCode(windowCount, roundUp), 0);
    r.param1 = value;
    putDevice(r.text1, deviceId);
    // A negative result means the request was not queued, so the block still belongs to this
    // method. After any other result it must not be touched here.
    if (post(r, 0) < 0)
        releaseNoticeData(r.rects);
}

// Uses the same request id and block layout as SetDecoderSplitMode, with the window as the second
// value where a split sends 0.
void CCommon::SetDecoderFullScreen(int value, int window, int deviceId)
{
    if (!m_engine)
        return;
    Korv_Proto_t r = blank(LOT_Decode_SetDECMode);
    r.rects = modeBlock(kModeBlockFullScreen, window);
    r.param1 = value;
    putDevice(r.text1, deviceId);
    if (post(r, 0) < 0)
        releaseNoticeData(r.rects);
}

// The caller gives the block away whatever happens: it is either queued or released here, so it
// must not be used or freed afterwards. It has to be a block that releaseNoticeData can release.
void CCommon::DecoderPlayWindow(void *block, int deviceId, int first, int second)
{
    // The block is the engine's once queued; one never queued is still ours.
    if (!m_engine || post(decoderRecord(LOT_Decode_ControlDECPlay, 5, block, first, second,
                                        deviceId), 0) < 0)
        releaseNoticeData(block);
}

void CCommon::DecoderPlayBatch(void *block, int deviceId)
{
    // The engine is tested first because post would answer 0 without one, which looks like a
    // queued request and would leave the block unreleased.
    if (!m_engine
        || post(decoderRecord(LOT_Decode_ControlDECPlay, 6, block, 0, 0, deviceId), 0) < 0)
        releaseNoticeData(block);
}

void CCommon::DecoderStopWindow(int first, int second, int deviceId)
{
    post(decoderRecord(LOT_Decode_ControlDECPlay, 7, nullptr, first, second, deviceId), 0);
}

// Sends the same sub-command as DecoderStopWindow, with -1 in both places standing for every
// window.
void CCommon::DecoderStopAll(int deviceId)
{
    post(decoderRecord(LOT_Decode_ControlDECPlay, 7, nullptr, -1, -1, deviceId), 0);
}

namespace {

// The nodes of a decoder cluster: tag, first value, block and the decoder's id text.
Korv_Proto_t nodeRecord(int id, int first, void *block, const QString &deviceText,
                        intptr_t tag)
{
    Korv_Proto_t r = blank(id);
    r.value = tag;
    r.result = first;
    r.rects = block;
    putBounded(r.text1, deviceText);
    return r;
}

} // namespace

// For the node requests -1 can mean that an argument was refused before anything was posted;
// otherwise the result is the engine's, or 0 without an engine.
int CCommon::SearchDecodeNode(int first, void *block, const QString &text, intptr_t tag,
                              int sync)
{
    if (!block)
        return -1;
    return post(nodeRecord(LOT_Decode_SearchDecodeNode, first, block, text, tag), sync);
}

int CCommon::ModifyNVDecoder(int action, void *value, const QString &text,
                             const QString &master, intptr_t tag, int sync)
{
    if (action == 1 && !value)
        return -1;
    // The pointer is sent only for action 1 and the second text only for action 2, so other
    // actions carry just the master text, the action and the tag.
    Korv_Proto_t r = nodeRecord(LOT_Decode_ControlDecodeNode, action,
                                action == 1 ? value : nullptr, master, tag);
    if (action == 2)
        putBounded(r.text2, text);
    const int result = post(r, sync);
    qDebug().noquote() << QStringLiteral("CCommon::ModifyNVDecoder master=%1 action=%2")
                              .arg(master).arg(action);
    return result;
}

int CCommon::GetNodeState(void *block, const QString &deviceId, intptr_t tag, int sync)
{
    if (!block)
        return -1;
    return post(nodeRecord(LOT_Decode_GetNodeState, 0, block, deviceId, tag), sync);
}

int CCommon::VideoOutShowName(int value, const QString &text, const QString &secondText,
                              intptr_t tag, int sync)
{
    // The order of the texts is swapped on the way: secondText goes into the first field and text
    // into the second. The other node requests with two texts do the same.
    Korv_Proto_t r = nodeRecord(LOT_Decode_VideoOutShowName, 0, nullptr, secondText, tag);
    r.param1 = value;
    putBounded(r.text2, text);
    return post(r, sync);
}

int CCommon::GetVideoOutCfg(void *block, const QString &deviceId, intptr_t tag, int sync)
{
    if (!block)
        return -1;
    return post(nodeRecord(LOT_Decode_GetVideoOutCfg, 0, block, deviceId, tag), sync);
}

int CCommon::SetVirtualMatrix(int first, void *block, const QString &deviceId, intptr_t tag,
                              int sync)
{
    if (!block)
        return -1;
    return post(nodeRecord(LOT_Decode_SetVirtualMatrix, first, block, deviceId, tag), sync);
}

int CCommon::GetVirtualMatrix(int first, void *block, const QString &deviceId, intptr_t tag,
                              int sync)
{
    if (!block)
        return -1;
    return post(nodeRecord(LOT_Decode_GetVirtualMatrix, first, block, deviceId, tag), sync);
}

int CCommon::OpenDecodeWindow(int action, void *value, int window, int fourth,
                              const QString &text, const QString &secondText, intptr_t tag,
                              int sync)
{
    // Each check applies to one action only: action 1 needs the value and action 2 a positive
    // fourth number. Unlike in ModifyNVDecoder, the pointer is passed on for every action.
    if ((action == 1 && !value) || (action == 2 && fourth <= 0))
        return -1;
    Korv_Proto_t r = nodeRecord(LOT_Decode_OpenDecodeWindow, action, value, secondText, tag);
    r.param1 = window;
    r.param2 = fourth;
    putBounded(r.text2, text);
    return post(r, sync);
}

int CCommon::SetTopWindow(int window, const QString &text, const QString &secondText,
                          intptr_t tag, int sync)
{
    // Windows start at 1, and the number is sent unchanged, in contrast to ControlDecodeWinPlay.
    if (window <= 0)
        return -1;
    Korv_Proto_t r = nodeRecord(LOT_Decode_SetTopWindow, 0, nullptr, secondText, tag);
    r.param1 = window;
    putBounded(r.text2, text);
    return post(r, sync);
}

int CCommon::ControlDecodeWinPlay(int action, int window, void *value, const QString &text,
                                  const QString &secondText, intptr_t tag, int sync)
{
    if (!value)
        return -1;
    Korv_Proto_t r = nodeRecord(LOT_Decode_ControlDecodeWinPlay, action, value, secondText, tag);
    // This request counts windows from 0, so window 1 is sent as 0.
    r.param1 = window - 1;
    putBounded(r.text2, text);
    return post(r, sync);
}

// The value is required for every action, so even an action that has no use for it must pass a
// non-null pointer.
int CCommon::ControlScenePlay(int action, void *value, const QString &text,
                              const QString &secondText, intptr_t tag, int sync)
{
    if (!value)
        return -1;
    Korv_Proto_t r = nodeRecord(LOT_Decode_ControlScenePlay, action, value, secondText, tag);
    putBounded(r.text2, text);
    return post(r, sync);
}
