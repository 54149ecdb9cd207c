#include "AudioDevice.h"

#include <SDL.h>

#include <QDebug>

#include <algorithm>
#include <cstdlib>

namespace korv {

namespace {

constexpr int fullVolume = 65535;
// More queued than this many seconds means the device does not keep up: newer audio waits.
constexpr int maxQueuedSeconds = 2;

// SDL's audio subsystem is counted by SDL; the lock keeps its start and end in one order.
std::mutex &sdlMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Opens and starts a device; 0 when SDL has no audio or no such device. SDL converts to
// exactly what was asked.
uint32_t openDevice(const SDL_AudioSpec &want, bool capture, const char *what)
{
    // The first SDL start would install SDL's signal handlers, which swallow SIGINT and
    // SIGTERM of the process that loaded the player.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        qWarning("----KorvMPlayer---- no audio: %s", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec have{};
    const uint32_t device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (!device) {
        qWarning("----KorvMPlayer---- %s not opened: %s", what, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

// Returns once SDL's thread has left the device's callback.
void closeDevice(uint32_t *device)
{
    if (!*device)
        return;
    SDL_CloseAudioDevice(*device);
    *device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

int scaleSamples(int16_t *samples, size_t count, int volume)
{
    const int64_t gain = std::clamp(volume, 0, fullVolume);
    int peak = 0;
    for (size_t i = 0; i < count; ++i) {
        const int scaled = int(int64_t(samples[i]) * gain / fullVolume);
        samples[i] = int16_t(scaled);
        peak = std::max(peak, std::abs(scaled));
    }
    return peak;
}

AudioOutput::~AudioOutput()
{
    close();
}

bool AudioOutput::open(int sampleRate)
{
    std::lock_guard<std::mutex> lock(sdlMutex());
    if (m_device)
        return true;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 512;
    m_device = openDevice(want, false, "audio output");
    m_sampleRate = sampleRate;
    return m_device != 0;
}

void AudioOutput::close()
{
    std::lock_guard<std::mutex> lock(sdlMutex());
    closeDevice(&m_device);
}

bool AudioOutput::play(const int16_t *samples, size_t count)
{
    if (!m_device || count == 0)
        return false;
    if (SDL_GetQueuedAudioSize(m_device) > uint32_t(m_sampleRate * 2 * maxQueuedSeconds))
        return false;
    return SDL_QueueAudio(m_device, samples, uint32_t(count * sizeof(int16_t))) == 0;
}

AudioCapture::~AudioCapture()
{
    close();
}

bool AudioCapture::open(int bitsPerSample, int sampleRate, int frameBytes,
                        FrameCallback callback)
{
    std::lock_guard<std::mutex> lock(sdlMutex());
    if (m_device)
        return false;
    {
        std::lock_guard<std::mutex> frameLock(m_mutex);
        m_frameBytes = frameBytes;
        m_frame.clear();
        m_frame.reserve(frameBytes);
        m_callback = std::move(callback);
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 256;
    want.callback = &AudioCapture::captured;
    want.userdata = this;
    m_device = openDevice(want, true, "microphone");
    return m_device != 0;
}

void AudioCapture::close()
{
    std::lock_guard<std::mutex> lock(sdlMutex());
    closeDevice(&m_device);
    std::lock_guard<std::mutex> frameLock(m_mutex);
    m_callback = nullptr;
    m_frame.clear();
}

void AudioCapture::captured(void *self, uint8_t *data, int length)
{
    auto *capture = static_cast<AudioCapture *>(self);
    std::lock_guard<std::mutex> lock(capture->m_mutex);
    while (length > 0 && capture->m_callback) {
        const int take = std::min(length, capture->m_frameBytes - int(capture->m_frame.size()));
        capture->m_frame.append(reinterpret_cast<const char *>(data), take);
        data += take;
        length -= take;
        if (capture->m_frame.size() == capture->m_frameBytes) {
            capture->m_callback(capture->m_frame.constData(), capture->m_frameBytes);
            capture->m_frame.clear();
        }
    }
}

} // namespace korv
