#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace korv {

// Samples of PCM 16-bit little-endian mono scaled by a volume of 0 to 65535, in place; the
// largest magnitude after scaling.
int scaleSamples(int16_t *samples, size_t count, int volume);

// One SDL playback device for PCM 16-bit mono (talk audio); what is played is queued.
class AudioOutput
{
public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    bool open(int sampleRate);
    void close();
    bool isOpen() const { return m_device != 0; }
    // Queues the samples; false when the device is closed or already holds too much.
    bool play(const int16_t *samples, size_t count);

private:
    uint32_t m_device = 0;
    int m_sampleRate = 0;
};

// The microphone through SDL: frames of a fixed size handed to a callback from SDL's thread.
class AudioCapture
{
public:
    using FrameCallback = std::function<void(const char *data, int length)>;

    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // bits 8 (unsigned) or 16 (signed little-endian), mono.
    bool open(int bitsPerSample, int sampleRate, int frameBytes, FrameCallback callback);
    void close();
    bool isOpen() const { return m_device != 0; }

private:
    static void captured(void *self, uint8_t *data, int length);

    uint32_t m_device = 0;
    std::mutex m_mutex; // the frame being filled, between SDL's thread and close
    int m_frameBytes = 0;
    QByteArray m_frame;
    FrameCallback m_callback;
};

} // namespace korv
