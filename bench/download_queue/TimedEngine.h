/*
 * Wraps an ICoreEngine and forwards its calls unchanged, stepping in only at Init, where it puts
 * its own callback between the engine and the caller. Messages then run through relay, which
 * stamps download reports in a map under a mutex and passes every message on. The receiver later
 * asks sentAt for the stamp, using the same three values as key. Init has to run before any
 * message arrives, since relay calls the callback stored there. The wrapped engine is not owned,
 * so whoever deletes the wrapper must also dispose of inner().
 */
#pragma once

// The real logic engine behind a thin layer that notes when each download position (512)
// leaves the engine, so the bench can time the road from there to the row's bar.

#include "ICoreEngine.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

// The inner engine holds this object's address as its user pointer from Init on, so the object
// must stay in place and outlive the last message.
class TimedEngine : public ICoreEngine
{
public:
    // Channel (0-based), span start and percent of a report.
    using Report = std::tuple<int, int64_t, int>;

    explicit TimedEngine(ICoreEngine *inner) : m_inner(inner) {}
    // The bench's destroy function needs this to hand the wrapped engine to DestroyCoreEngine
    // before it deletes the wrapper.
    ICoreEngine *inner() const { return m_inner; }

    int Init(EngineMessageCallback callback, void *user) override
    {
        // Both are stored before the inner Init, so a message sent during that call already finds
        // its receiver.
        m_callback = callback;
        m_user = user;
        return m_inner->Init(&TimedEngine::relay, this);
    }
    // When the report left the engine; false for one never seen.
    bool sentAt(const Report &report, std::chrono::steady_clock::time_point &at)
    {
        // relay may insert on an engine thread while the GUI thread looks up, and a std::map can't
        // take both at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        // All three fields must match exactly: a stamp for 40 percent is not found when asking for
        // 41. When nothing matches, the caller's time point is left as it was.
        const auto it = m_sent.find(report);
        if (it == m_sent.end())
            return false;
        at = it->second;
        return true;
    }

    // Leaves the stored callback and the stamps alone, so sentAt still answers afterwards.
    int Uninit() override { return m_inner->Uninit(); }
    // The caller's function and user pointer go straight to the engine, so draw calls don't pass
    // through relay and gain no extra step.
    int SetDrawCallback(EngineDrawCallback callback, void *user) override
    {
        return m_inner->SetDrawCallback(callback, user);
    }
    int SetAuxCallback(void *callback, void *user) override
    {
        return m_inner->SetAuxCallback(callback, user);
    }
    // Requests are not timed; the stamps come only from the messages that travel the other way.
    int PostRequest(const Korv_Proto_t *request, int sync) override
    {
        return m_inner->PostRequest(request, sync);
    }
    int SetVideoColor(const char *deviceId, int channel, int brightness, int contrast,
                      int saturation, int hue) override
    {
        return m_inner->SetVideoColor(deviceId, channel, brightness, contrast, saturation, hue);
    }
    // The output pointers are handed on as received and never read here, so the engine writes
    // directly into the caller's variables. The other getters do the same.
    int GetVideoColor(const char *deviceId, int channel, int *brightness, int *contrast,
                      int *saturation, int *hue) override
    {
        return m_inner->GetVideoColor(deviceId, channel, brightness, contrast, saturation, hue);
    }
    int OpenSound(const char *deviceId, int channel, int playId) override
    {
        return m_inner->OpenSound(deviceId, channel, playId);
    }
    int CloseSound() override { return m_inner->CloseSound(); }
    int SetVolume(const char *deviceId, int channel, int playId, int volume) override
    {
        return m_inner->SetVolume(deviceId, channel, playId, volume);
    }
    int GetVolume(const char *deviceId, int channel, int playId, int *volume) override
    {
        return m_inner->GetVolume(deviceId, channel, playId, volume);
    }
    int PlaybackFast(int playId) override { return m_inner->PlaybackFast(playId); }
    int PlaybackSlow(int playId) override { return m_inner->PlaybackSlow(playId); }
    int PlaybackNormal(int playId) override { return m_inner->PlaybackNormal(playId); }
    int PlaybackStep(int playId, int direction) override
    {
        return m_inner->PlaybackStep(playId, direction);
    }
    int GetPlaybackFrameRate(int playId) override { return m_inner->GetPlaybackFrameRate(playId); }
    int OpenLocalFile(int fileType, const char *path, int window) override
    {
        return m_inner->OpenLocalFile(fileType, path, window);
    }
    int CloseLocalFile(int window) override { return m_inner->CloseLocalFile(window); }
    int LocalFilePause(int window) override { return m_inner->LocalFilePause(window); }
    int LocalFileFast(int window) override { return m_inner->LocalFileFast(window); }
    int LocalFileSlow(int window) override { return m_inner->LocalFileSlow(window); }
    int LocalFileNormal(int window) override { return m_inner->LocalFileNormal(window); }
    int LocalFileStep(int window, int direction) override
    {
        return m_inner->LocalFileStep(window, direction);
    }
    // The five outputs share one type, so two swapped arguments would still compile and silently
    // report the wrong state. Keep the order equal to the declaration.
    int GetDeviceState(const char *deviceId, int *online, int *liveOpen, int *playbackOpen,
                       int *recording, int *talking) override
    {
        return m_inner->GetDeviceState(deviceId, online, liveOpen, playbackOpen, recording,
                                       talking);
    }
    int GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                        int *playbackOpen, int *recording, int *talking) override
    {
        return m_inner->GetChannelState(deviceId, channel, stream, liveOpen, playbackOpen,
                                        recording, talking);
    }
    int GetPlayState(int kind, int id, int *playing, int *paused, int *stepping, int *frameRate,
                     int *soundOn, int *stream) override
    {
        return m_inner->GetPlayState(kind, id, playing, paused, stepping, frameRate, soundOn,
                                     stream);
    }
    // deviceId is an output buffer here, unlike the const char pointers elsewhere. Its size is not
    // passed along, so the caller must provide what the engine expects.
    int GetSoundOwner(int *soundOpen, int *talking, int *ownerKnown, char *deviceId, int *channel,
                      int *playId, int *stream) override
    {
        return m_inner->GetSoundOwner(soundOpen, talking, ownerKnown, deviceId, channel, playId,
                                      stream);
    }
    int GetVideoSize(int window, int *kind, int *width, int *height) override
    {
        return m_inner->GetVideoSize(window, kind, width, height);
    }
    int GetStreamFlux(int window, const char *deviceId, int channel, int *stream,
                      int *flux) override
    {
        return m_inner->GetStreamFlux(window, deviceId, channel, stream, flux);
    }
    // Three paths of the same type, where only the order tells the engine which folder is which.
    int SetStoragePaths(const char *alarmPictureDir, const char *alarmVideoDir,
                        const char *faceCompareDir) override
    {
        return m_inner->SetStoragePaths(alarmPictureDir, alarmVideoDir, faceCompareDir);
    }
    int InitStorageSpace(int64_t quotaBytes) override
    {
        return m_inner->InitStorageSpace(quotaBytes);
    }
    int GetFeatureSize() override { return m_inner->GetFeatureSize(); }
    int ExtractFeature(const char *picturePath, const char *pictureData, int x, int y, int width,
                       int height, int byteCount, float *feature) override
    {
        return m_inner->ExtractFeature(picturePath, pictureData, x, y, width, height, byteCount,
                                       feature);
    }
    int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit) override
    {
        return m_inner->SaveFacePicture(session, faceId, hit);
    }
    // The untyped pointers are passed through without a look at what they point to.
    int ForwardBridge33(void *a, void *b, void *c) override
    {
        return m_inner->ForwardBridge33(a, b, c);
    }
    int ForwardBridge34(void *a, void *b, void *c, void *d) override
    {
        return m_inner->ForwardBridge34(a, b, c, d);
    }
    int SetNvrConfig(const char *deviceId, void *config) override
    {
        return m_inner->SetNvrConfig(deviceId, config);
    }
    int CreateNvrUser(const char *deviceId, void *user) override
    {
        return m_inner->CreateNvrUser(deviceId, user);
    }
    bool SeekLocalFile(int window, float position) override
    {
        return m_inner->SeekLocalFile(window, position);
    }
    float GetLocalFilePos(int window) override { return m_inner->GetLocalFilePos(window); }
    int GetLocalFileTotalTime(int window) override
    {
        return m_inner->GetLocalFileTotalTime(window);
    }
    int GetLocalFilePlayedTime(int window) override
    {
        return m_inner->GetLocalFilePlayedTime(window);
    }
    int SetLocalFileParam(int window, int value) override
    {
        return m_inner->SetLocalFileParam(window, value);
    }
    int SetAlarmVideoLocalAbility(const char *deviceId, int enable) override
    {
        return m_inner->SetAlarmVideoLocalAbility(deviceId, enable);
    }
    int PauseAlarmVideo(const char *deviceId, int channel, int *pause) override
    {
        return m_inner->PauseAlarmVideo(deviceId, channel, pause);
    }

private:
    // Static because the callback is a plain function pointer and can't carry an object; the
    // wrapper comes back through user. It runs on whichever thread the engine calls from.
    static void relay(const EngineMessage *message, void *user)
    {
        auto *self = static_cast<TimedEngine *>(user);
        // The null test guards only the stamping; a null message is still passed on below.
        if (message && message->proto.id == LOT_PlayBack_DownloadProgress) {
            // The key has to be built from the same values that the bench reads back from the
            // notice: channel, span start and percent. Channel index 2 at 40 percent gives {2,
            // start, 40}.
            const Report report{message->proto.count, message->proto.param1, message->proto.result};
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // emplace keeps the first stamp when a report repeats: with 40 percent sent at 0 ms
            // and again at 100 ms, the delay counts from 0 ms. Entries are never erased, but the
            // bench's two runs use spans an hour apart, so their keys don't collide.
            self->m_sent.emplace(report, std::chrono::steady_clock::now());
        }
        // Called after the lock has been released, so a receiver that asks sentAt at once doesn't
        // block on the non-recursive mutex. The stamp is already in place by then.
        self->m_callback(message, self->m_user);
    }

    ICoreEngine *m_inner;
    EngineMessageCallback m_callback = nullptr;
    void *m_user = nullptr;
    // Guards m_sent only; the callback and its user pointer are set in Init before the engine
    // learns of relay.
    std::mutex m_mutex;
    std::map<Report, std::chrono::steady_clock::time_point> m_sent;
};
