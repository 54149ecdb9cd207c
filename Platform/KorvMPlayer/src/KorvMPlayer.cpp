#include "KorvMPlayer.h"

#include <QByteArray>
#include <QDebug>

namespace korv {

KorvMPlayer::KorvMPlayer() = default;

KorvMPlayer::~KorvMPlayer()
{
    Shutdown();
}

int KorvMPlayer::Initialize()
{
    // A test control: the engine must refuse to start when the player cannot.
    if (qEnvironmentVariableIntValue("LUMORA_KORV_FAIL_INIT") == 1) {
        qDebug("----KorvMPlayer::Initialize---- refused by LUMORA_KORV_FAIL_INIT");
        return 0;
    }
    m_initialised = true;
    return 1;
}

int KorvMPlayer::Shutdown()
{
    m_initialised = false;
    return 1;
}

// No port exists yet, so every port operation reports the player's failure value.
int KorvMPlayer::GetPort(int, int, int, int) { return -1; }
int KorvMPlayer::FreePort(int) { return 0; }
int KorvMPlayer::OpenStream(int, int, int, int) { return 0; }
int KorvMPlayer::CloseStream(int) { return 0; }
int KorvMPlayer::OpenFile(int, const char *, KorvFileCallback, void *, KorvFileCallback, void *)
{
    return 0;
}
int KorvMPlayer::CloseFile(int) { return 0; }
int KorvMPlayer::InputData(int, const void *, int, int) { return 0; }
int KorvMPlayer::Play(int, int, int) { return 0; }
int KorvMPlayer::Stop(int) { return 0; }
int KorvMPlayer::Fast(int, int *) { return 0; }
int KorvMPlayer::Slow(int, int *) { return 0; }
int KorvMPlayer::Pause(int, unsigned char) { return 0; }
int KorvMPlayer::SetPosition(int, float) { return 0; }
float KorvMPlayer::GetPosition(int) { return -1.0f; }
int KorvMPlayer::OneByOne(int) { return 0; }
int KorvMPlayer::PlaySound(int) { return 0; }
int KorvMPlayer::StopSound(int) { return 0; }
int KorvMPlayer::StartTalkAudio(int) { return 0; }
int KorvMPlayer::StopTalkAudio(int) { return 0; }
int KorvMPlayer::Capture(int, const char *, int) { return 0; }
int KorvMPlayer::GetColor(int, int *, int *, int *, int *) { return 0; }
int KorvMPlayer::SetColor(int, int, int, int, int) { return 0; }
int KorvMPlayer::GetVolume(int) { return 0; }
int KorvMPlayer::SetVolume(int, int) { return 0; }
int KorvMPlayer::SetDisplayRegion(int, int, int, int, int, int, unsigned char) { return 0; }
int KorvMPlayer::GetPictureSize(int, int *, int *) { return 0; }
int KorvMPlayer::GetPlayedTime(int) { return -1; }
int64_t KorvMPlayer::GetPlayedTimeEx(int) { return 0; }
int KorvMPlayer::GetFileTotalTime(int) { return -1; }
int KorvMPlayer::OpenAudioCapture(KorvCaptureCallback, int, int, int, int, void *) { return 0; }
int KorvMPlayer::CloseAudioCapture() { return 0; }
int KorvMPlayer::RegisterDrawCallback(int, KorvDrawCallback, void *) { return 0; }

} // namespace korv
