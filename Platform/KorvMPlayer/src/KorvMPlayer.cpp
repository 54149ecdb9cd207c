#include "KorvMPlayer.h"

#include "DecoderPlugins.h"

#include <QByteArray>
#include <QDebug>

#include <cstdlib>

namespace korv {

namespace {

// The answer LUMORA_KORV_FORCE sets for a slot ("2=-1,9=0"), if it names that slot.
bool forcedAnswer(int slot, int *answer)
{
    const char *text = std::getenv("LUMORA_KORV_FORCE");
    if (!text || !*text)
        return false;
    while (*text) {
        char *end = nullptr;
        const long named = std::strtol(text, &end, 10);
        if (end == text || *end != '=')
            return false;
        text = end + 1;
        const long value = std::strtol(text, &end, 10);
        if (end == text)
            return false;
        if (named == slot) {
            *answer = int(value);
            return true;
        }
        text = *end == ',' ? end + 1 : end;
        if (*end != ',')
            return false;
    }
    return false;
}

} // namespace

// One second of 16-bit audio at the highest rate taken.
constexpr int maxCaptureFrameBytes = 96000;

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
    freeAllPorts();
    CloseAudioCapture();
    return 1;
}

void KorvMPlayer::freeAllPorts()
{
    std::array<std::shared_ptr<PlayerPort>, KORV_MAX_PORTS> ports;
    {
        std::lock_guard<std::mutex> lock(m_portsMutex);
        ports.swap(m_ports);
    }
    for (const auto &port : ports) {
        if (port)
            port->close();
    }
}

std::shared_ptr<PlayerPort> KorvMPlayer::port(int number) const
{
    if (number < 0 || number >= KORV_MAX_PORTS)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_portsMutex);
    return m_ports[size_t(number)];
}

PortStats KorvMPlayer::portStats(int number) const
{
    const auto held = port(number);
    return held ? held->stats() : PortStats();
}

int KorvMPlayer::GetPort(int streamType, int, int, int)
{
    int answer = 0;
    if (forcedAnswer(2, &answer))
        return answer;
    std::lock_guard<std::mutex> lock(m_portsMutex);
    for (int number = 0; number < KORV_MAX_PORTS; ++number) {
        if (!m_ports[size_t(number)]) {
            m_ports[size_t(number)] = std::make_shared<PlayerPort>(number, streamType, pluginDecoders());
            return number;
        }
    }
    qDebug("----KorvMPlayer::GetPort---- all %d ports are taken", KORV_MAX_PORTS);
    return -1;
}

int KorvMPlayer::FreePort(int number)
{
    std::shared_ptr<PlayerPort> held;
    if (number >= 0 && number < KORV_MAX_PORTS) {
        std::lock_guard<std::mutex> lock(m_portsMutex);
        held.swap(m_ports[size_t(number)]);
    }
    if (!held)
        return 0;
    // Outside the table's lock: closing waits for the port's worker.
    held->close();
    return 1;
}

int KorvMPlayer::OpenStream(int number, int mode, int bufferSize, int flag)
{
    int answer = 0;
    if (forcedAnswer(4, &answer))
        return answer;
    const auto held = port(number);
    return held ? held->openStream(mode, bufferSize, flag) : 0;
}

int KorvMPlayer::CloseStream(int number)
{
    const auto held = port(number);
    return held ? held->closeStream() : 0;
}

int KorvMPlayer::OpenFile(int number, const char *path, KorvFileCallback onEvent,
                          void *eventUser, KorvFileCallback onEnd, void *endUser)
{
    int answer = 0;
    if (forcedAnswer(6, &answer))
        return answer;
    const auto held = port(number);
    return held ? held->openFile(path, onEvent, eventUser, onEnd, endUser) : 0;
}

int KorvMPlayer::CloseFile(int number)
{
    const auto held = port(number);
    return held ? held->closeFile() : 0;
}

int KorvMPlayer::InputData(int number, const void *data, int, int length)
{
    int answer = 0;
    if (forcedAnswer(9, &answer))
        return answer;
    const auto held = port(number);
    return held ? held->inputData(data, length) : 0;
}

int KorvMPlayer::Play(int number, int window, int)
{
    int answer = 0;
    if (forcedAnswer(11, &answer))
        return answer;
    const auto held = port(number);
    return held ? held->play(window) : 0;
}

int KorvMPlayer::Stop(int number)
{
    const auto held = port(number);
    return held ? held->stop() : 0;
}

int KorvMPlayer::Fast(int number, int *level)
{
    const auto held = port(number);
    return held ? held->fast(level) : 0;
}

int KorvMPlayer::Slow(int number, int *level)
{
    const auto held = port(number);
    return held ? held->slow(level) : 0;
}

int KorvMPlayer::Pause(int number, unsigned char pause)
{
    const auto held = port(number);
    return held ? held->pause(pause != 0) : 0;
}

int KorvMPlayer::SetPosition(int number, float position)
{
    const auto held = port(number);
    return held ? held->setPosition(position) : 0;
}

float KorvMPlayer::GetPosition(int number)
{
    const auto held = port(number);
    return held ? held->position() : -1.0f;
}

int KorvMPlayer::OneByOne(int number)
{
    const auto held = port(number);
    return held ? held->oneByOne() : 0;
}

int KorvMPlayer::PlaySound(int number)
{
    const auto held = port(number);
    return held ? held->soundOn(true) : 0;
}

int KorvMPlayer::StopSound(int number)
{
    const auto held = port(number);
    return held ? held->soundOn(false) : 0;
}

int KorvMPlayer::StartTalkAudio(int number)
{
    const auto held = port(number);
    return held ? held->startTalkAudio() : 0;
}

int KorvMPlayer::StopTalkAudio(int number)
{
    const auto held = port(number);
    return held ? held->stopTalkAudio() : 0;
}

int KorvMPlayer::Capture(int number, const char *path, int format)
{
    const auto held = port(number);
    return held ? held->capture(path, format) : 0;
}

int KorvMPlayer::GetColor(int number, int *brightness, int *contrast, int *saturation,
                          int *hue)
{
    const auto held = port(number);
    return held ? held->getColor(brightness, contrast, saturation, hue) : 0;
}

int KorvMPlayer::SetColor(int number, int brightness, int contrast, int saturation, int hue)
{
    const auto held = port(number);
    return held ? held->setColor(brightness, contrast, saturation, hue) : 0;
}

int KorvMPlayer::GetVolume(int number)
{
    const auto held = port(number);
    return held ? held->volume() : 0;
}

int KorvMPlayer::SetVolume(int number, int volume)
{
    const auto held = port(number);
    return held ? held->setVolume(volume) : 0;
}

// One region per port: the region number is not needed to tell regions apart.
int KorvMPlayer::SetDisplayRegion(int number, int, int left, int top, int right, int bottom,
                                  unsigned char enable)
{
    const auto held = port(number);
    return held ? held->setDisplayRegion(left, top, right, bottom, enable != 0) : 0;
}

int KorvMPlayer::GetPictureSize(int number, int *width, int *height)
{
    const auto held = port(number);
    return held ? held->pictureSize(width, height) : 0;
}

int KorvMPlayer::GetPlayedTime(int number)
{
    const auto held = port(number);
    return held ? held->playedSeconds() : -1;
}

int64_t KorvMPlayer::GetPlayedTimeEx(int number)
{
    const auto held = port(number);
    return held ? held->shownSeconds() : 0;
}

int KorvMPlayer::GetFileTotalTime(int number)
{
    const auto held = port(number);
    return held ? held->totalSeconds() : -1;
}
int KorvMPlayer::OpenAudioCapture(KorvCaptureCallback callback, int bitsPerSample,
                                  int sampleRate, int frameBytes, int, void *user)
{
    // Vendors that take no talk audio ask for nothing: there is nothing to open.
    if (bitsPerSample == 0 && sampleRate == 0 && frameBytes == 0)
        return 1;
    const int sampleBytes = bitsPerSample / 8;
    if (!callback || (bitsPerSample != 8 && bitsPerSample != 16) || sampleRate < 1000
        || sampleRate > 48000 || frameBytes <= 0 || frameBytes > maxCaptureFrameBytes
        || frameBytes % sampleBytes != 0) {
        qDebug("----KorvMPlayer::OpenAudioCapture---- %d bits, %d Hz, frames of %d bytes "
               "refused",
               bitsPerSample, sampleRate, frameBytes);
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (m_capture.isOpen()) {
        qDebug("----KorvMPlayer::OpenAudioCapture---- the microphone is already open");
        return 0;
    }
    return m_capture.open(bitsPerSample, sampleRate, frameBytes,
                          [callback, user](const char *data, int length) {
                              callback(data, length, user);
                          })
               ? 1
               : 0;
}

int KorvMPlayer::CloseAudioCapture()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    m_capture.close();
    return 1;
}

int KorvMPlayer::RegisterDrawCallback(int number, KorvDrawCallback callback, void *user)
{
    const auto held = port(number);
    return held ? held->registerDraw(callback, user) : 0;
}

} // namespace korv
