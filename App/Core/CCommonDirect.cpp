// Engine operations answered at once on the caller's thread.

#include "CCommon.h"

#include "ICoreEngine.h"

#include <QDebug>

#include <cstring>

namespace {

// Layout of the block: the action as a 32-bit integer at 0, the name in bytes 8 to 23 and the
// password in bytes 24 to 55. The rest up to 912 stays zero.
constexpr int kNvrUserBlock = 912;
constexpr int kNvrUserNameAt = 8;
constexpr int kNvrUserNameSize = 16;
constexpr int kNvrPasswordAt = 24;
constexpr int kNvrPasswordSize = 32;
constexpr int kSoundOwnerText = 64;

// The engine takes device numbers as text. The returned array is a temporary that lives until the
// end of the calling statement, so its constData may be used within that call only.
QByteArray idText(int deviceId)
{
    return QByteArray::number(deviceId);
}

} // namespace

// A result of -1 means the device is offline. 0 says only that the request went through here: the
// engine's own result is dropped, and a missing engine gives 0 as well. Channels count from 1 on
// this side and from 0 in the engine.
int CCommon::OpenSound(const int &deviceId, const int &channel, const int &playId)
{
    if (!isOnline(deviceId))
        return -1;
    if (m_engine)
        m_engine->OpenSound(idText(deviceId).constData(), channel - 1, playId);
    return 0;
}

int CCommon::CloseSound()
{
    return m_engine ? m_engine->CloseSound() : -1;
}

// Reports like OpenSound: -1 for an offline device, otherwise 0 whatever the engine answered.
int CCommon::SetVolume(const int &deviceId, const int &channel, const int &playId,
                       const int &volume)
{
    if (!isOnline(deviceId))
        return -1;
    if (m_engine)
        m_engine->SetVolume(idText(deviceId).constData(), channel - 1, playId, volume);
    return 0;
}

// Without an engine the volume keeps the caller's value, so it should be preset.
void CCommon::GetVolume(const int &deviceId, const int &channel, const int &playId, int &volume)
{
    if (m_engine)
        m_engine->GetVolume(idText(deviceId).constData(), channel - 1, playId, &volume);
}

// Passes the engine's own result on; -1 stands in when there is no engine. The playback and
// local-file controls that follow do the same.
int CCommon::PlaybackFast(int playId)
{
    return m_engine ? m_engine->PlaybackFast(playId) : -1;
}

int CCommon::PlaybackSlow(int playId)
{
    return m_engine ? m_engine->PlaybackSlow(playId) : -1;
}

int CCommon::PlaybackNormal(int playId)
{
    return m_engine ? m_engine->PlaybackNormal(playId) : -1;
}

int CCommon::PlaybackFrameStep(int playId, int direction)
{
    return m_engine ? m_engine->PlaybackStep(playId, direction) : -1;
}

// The path goes out in the local 8-bit encoding, so characters that this encoding lacks do not
// survive. The window number addresses the file in the later local-file calls.
int CCommon::OpenPlayFile(int fileType, const QString &path, int window)
{
    return m_engine ? m_engine->OpenLocalFile(fileType, path.toLocal8Bit().constData(), window)
                    : -1;
}

int CCommon::ClosePlayFile(int window)
{
    return m_engine ? m_engine->CloseLocalFile(window) : -1;
}

int CCommon::PausePlayFile(int window)
{
    return m_engine ? m_engine->LocalFilePause(window) : -1;
}

int CCommon::PlayFileFast(int window)
{
    return m_engine ? m_engine->LocalFileFast(window) : -1;
}

int CCommon::PlayFileSlow(int window)
{
    return m_engine ? m_engine->LocalFileSlow(window) : -1;
}

int CCommon::PlayFileNormal(int window)
{
    return m_engine ? m_engine->LocalFileNormal(window) : -1;
}

int CCommon::PlayFileFrameStep(int window, int direction)
{
    return m_engine ? m_engine->LocalFileStep(window, direction) : -1;
}

int CCommon::GetDeviceStatus(const int &deviceId, int &online, int &live, int &playback,
                             int &recording, int &alarmVideo)
{
    // Zeroed first, so that a missing engine leaves defined values beside the -1.
    online = live = playback = recording = alarmVideo = 0;
    if (!m_engine)
        return -1;
    return m_engine->GetDeviceState(idText(deviceId).constData(), &online, &live, &playback,
                                    &recording, &alarmVideo);
}

// Unlike GetDeviceStatus this zeroes nothing: without an engine the caller's values stay, so they
// have to be preset, as onPreviewTimer does.
void CCommon::GetChannelStatus(const int &deviceId, int channel, int stream, int &live,
                               int &playback, int &recording, int &alarmVideo)
{
    if (m_engine)
        m_engine->GetChannelState(idText(deviceId).constData(), channel - 1, stream, &live,
                                  &playback, &recording, &alarmVideo);
}

int CCommon::GetPlayState(int kind, int id, int &playing, int &paused, int &stepping,
                          int &frameRate, int &extra, int &stream)
{
    // The engine writes nothing for a window it does not play: callers read zeros then.
    playing = paused = stepping = frameRate = extra = stream = 0;
    return m_engine ? m_engine->GetPlayState(kind, id, &playing, &paused, &stepping, &frameRate,
                                             &extra, &stream)
                    : -1;
}

int CCommon::GetSoundOwner(int &open, int &other, int &known, int &deviceId, int &channel,
                           int &playId, int &stream)
{
    char owner[kSoundOwnerText] = {};
    // Defaults for the case that there is no engine or that it leaves a value unwritten.
    open = other = known = channel = playId = stream = 0;
    const int result = m_engine ? m_engine->GetSoundOwner(&open, &other, &known, owner,
                                                          &channel, &playId, &stream)
                                : -1;
    // The last byte is forced to zero, since QByteArray reads up to the first zero and would
    // otherwise run past the buffer when the text fills it.
    owner[kSoundOwnerText - 1] = '\0';
    bool ok = false;
    const int id = QByteArray(owner).toInt(&ok, 10);
    // The owner comes as text; one that is not a decimal number gives device 0.
    deviceId = ok ? id : 0;
    // Back from the engine's count to the one used here: its channel 0 is reported as 1.
    channel += 1;
    return result;
}

int CCommon::GetVideoSize(int window, const int &kind, int &width, int &height)
{
    // The engine wants a pointer, so it gets a copy and the caller's value cannot change.
    int kindCopy = kind;
    return m_engine ? m_engine->GetVideoSize(window, &kindCopy, &width, &height) : -1;
}

// The channel is passed on as it is, without the step down by 1 that GetChannelStatus makes.
int CCommon::GetBitRate(int window, int deviceId, int channel, int &stream, int &flux)
{
    return m_engine ? m_engine->GetStreamFlux(window, idText(deviceId).constData(), channel,
                                              &stream, &flux)
                    : -1;
}

// Returns what the engine gives as its feature size; a missing engine gives 0 here, not -1.
int CCommon::FaceCompareReserved()
{
    return m_engine ? m_engine->GetFeatureSize() : 0;
}

// Compares nothing itself: the engine extracts a feature from the picture and writes it to the
// caller's buffer, which must be large enough for it.
int CCommon::CompareFacePicture(const char *picturePath, const char *pictureData, int x, int y,
                                int width, int height, int byteCount, float *feature)
{
    return m_engine ? m_engine->ExtractFeature(picturePath, pictureData, x, y, width, height,
                                               byteCount, feature)
                    : -1;
}

void CCommon::SaveFacePicture(const int &serverId, const char *picture, FaceTargetInfo *record)
{
    // Without a picture there is nothing to save and no call is made; the record is passed on
    // unchecked.
    if (m_engine && picture)
        m_engine->SaveFacePicture(serverId, picture, record);
}

int CCommon::SetNvrConfig(int deviceId, void *config)
{
    return m_engine ? m_engine->SetNvrConfig(idText(deviceId).constData(), config) : -1;
}

namespace {

// The sub-station user block; false when the name or the password does not fit its field.
bool fillNvrUser(char (&block)[kNvrUserBlock], int32_t action, const QString &user,
                 const QString &password)
{
    const QByteArray name = user.toUtf8();
    const QByteArray secret = password.toUtf8();
    // Sizes are UTF-8 bytes, not characters: eight two-byte letters are 16 bytes and are refused,
    // while 15 bytes fit. The limit leaves at least one zero byte behind each text, provided the
    // caller zeroed the block.
    if (name.size() >= kNvrUserNameSize || secret.size() >= kNvrPasswordSize) {
        qDebug() << "CCommon: sub-station user refused, name or password too long";
        return false;
    }
    // Copied bytewise, as a char array promises no alignment for an integer. Bytes 4 to 7 keep
    // their zeros.
    std::memcpy(block, &action, sizeof action);
    std::memcpy(block + kNvrUserNameAt, name.constData(), size_t(name.size()));
    std::memcpy(block + kNvrPasswordAt, secret.constData(), size_t(secret.size()));
    return true;
}

} // namespace

int CCommon::CreateNvrUser(int deviceId, const QString &user, const QString &password)
{
    // Has to be zeroed here: fillNvrUser writes only the used bytes and relies on zeros to end the
    // two texts.
    char block[kNvrUserBlock] = {};
    if (!fillNvrUser(block, 0, user, password))
        return -1;
    return m_engine ? m_engine->CreateNvrUser(idText(deviceId).constData(), block) : -1;
}

// Uses the same engine call as creating a user; only the action 1 in the block, instead of 0,
// makes it a deletion.
int CCommon::DeleteNvrUser(int deviceId, const QString &user, const QString &password)
{
    char block[kNvrUserBlock] = {};
    if (!fillNvrUser(block, 1, user, password))
        return -1;
    return m_engine ? m_engine->CreateNvrUser(idText(deviceId).constData(), block) : -1;
}

// A missing engine gives false, the same answer as a seek the engine refused.
bool CCommon::SeekPlayFile(int window, float position)
{
    return m_engine ? m_engine->SeekLocalFile(window, position) : false;
}

// A missing engine gives -1, which lies outside the positions a file can have.
float CCommon::GetPlayFilePos(int window)
{
    return m_engine ? m_engine->GetLocalFilePos(window) : -1.0f;
}

int CCommon::GetPlayFileTotalTime(int window)
{
    return m_engine ? m_engine->GetLocalFileTotalTime(window) : -1;
}

int CCommon::GetPlayFilePlayedTime(int window)
{
    return m_engine ? m_engine->GetLocalFilePlayedTime(window) : -1;
}

// Takes the device number as text, so the check is for an empty string and not for a number out of
// range.
void CCommon::SetAlarmVideoLocalAbility(const QString &deviceId, bool enable)
{
    if (deviceId.isEmpty()) {
        qDebug() << "------CCommon::SetAlarmVideoLocalAbility------invalid devId";
        return;
    }
    if (m_engine)
        m_engine->SetAlarmVideoLocalAbility(deviceId.toLocal8Bit().constData(), enable ? 1 : 0);
}

void CCommon::PauseAlarmVideo(const QString &deviceId, int channel, int pause)
{
    if (deviceId.isEmpty() || channel < 0) {
        qDebug() << "------CCommon::SetAlarmVideoLocalAbility------invalid devId";
        return;
    }
    // The engine takes the state by pointer, so it gets a local copy.
    int state = pause;
    if (m_engine)
        m_engine->PauseAlarmVideo(deviceId.toLocal8Bit().constData(), channel - 1, &state);
}
