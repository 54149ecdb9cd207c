#pragma once

// The playback model of the tests: the facade's fake engine answering what the playback
// page, the event players and the download queue ask of a recording device. Record queries
// (501) are answered in pages of at most 100 records and one count-0 final reply; a refused
// query or an offline device gets only the final reply. Stops (505) and closes (502) are taken
// at once, as synchronous posts are; a stop ends the window's play and is answered with a
// 505 carrying the window handle. Play states per window handle answer GetPlayState.
// A start (503) makes its window play at level 0 and is answered with a 503 for the handle;
// pause (504 and the local pause) toggles; a frame step holds the play stepping until normal
// speed; faster and slower move the level within -4..4 (frame rates 1 to 125). One sound owner
// at a time; reportProgress delivers the play times (507) the facade keeps per handle.
// Downloads by time: a start (510) opens the file the engine writes (the folder and
// "dev_chanIndex_start_stop", no extension) and is answered with its path, or refused with
// 0x81000001 for a span that already downloads; the stop (511) is taken at once, gives the
// partial file its ".dav" name and is answered, with 0x81000005 when nothing downloads;
// reportDownload delivers a position (512) as the engine's output thread does.

#include "CCommon.h"
#include "FakeCoreEngine.h"

#include "EngineRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace playbacktest {

constexpr int kPageSize = 100;
constexpr int kResultNotOnline = int(0x81000009);

// The frame rate of a speed level, -4..4.
inline int frameRateOfLevel(int level)
{
    static const int rates[] = {1, 3, 6, 12, 25, 50, 75, 100, 125};
    return rates[std::max(-4, std::min(4, level)) + 4];
}

inline RecordAttribute recordAt(int64_t start, int64_t stop, int recordType = 0)
{
    RecordAttribute record;
    std::memset(&record, 0, sizeof record);
    record.kind = 2;
    record.recordType = recordType;
    record.startTime = start;
    record.stopTime = stop;
    std::snprintf(record.fileName, sizeof record.fileName, "rec_%lld",
                  static_cast<long long>(start));
    return record;
}

class PlaybackEngine : public facadetest::FakeCoreEngine
{
public:
    struct PlayState
    {
        int playing = 0;
        int paused = 0;
        int stepping = 0;
        int frameRate = 25;
        int soundOn = 0;
        int stream = 0;
        // 0 answers both kinds; 1 only device playback, 2 only a local file.
        int kind = 0;
        int level = 0;
        int deviceId = 0; // of a started device playback
        int channel = 0;  // 1-based
    };
    // Who the sound belongs to: 2 device playback, 3 local file; 0 when it is closed.
    struct SoundOwner
    {
        int kind = 0;
        int deviceId = 0;
        int channel = 0; // 1-based
        int playId = 0;
    };

    // The recordings of a device channel (1-based), answered to every query that overlaps.
    void setRecords(int deviceId, int channel, std::vector<RecordAttribute> records)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_records[{deviceId, channel}] = std::move(records);
    }
    // `count` recordings of `length` seconds, one every `every` seconds from `first`.
    void setRecordsEvery(int deviceId, int channel, int64_t first, int64_t length,
                         int64_t every, int count)
    {
        std::vector<RecordAttribute> records;
        for (int i = 0; i < count; ++i)
            records.push_back(recordAt(first + i * every, first + i * every + length));
        setRecords(deviceId, channel, std::move(records));
    }
    void setOffline(int deviceId, bool offline = true)
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (offline)
            m_offline.insert(deviceId);
        else
            m_offline.erase(deviceId);
    }
    // Queries of the device are answered by the final reply alone, as a refusal is.
    void setRefusing(int deviceId)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_refusing.insert(deviceId);
    }
    // While held, record queries wait; holdReplies(false) answers them in order.
    void holdReplies(bool hold)
    {
        std::vector<Korv_Proto_t> held;
        {
            std::lock_guard<std::mutex> lock(m_state);
            m_holding = hold;
            if (!hold)
                held.swap(m_held);
        }
        for (const Korv_Proto_t &query : held)
            answerQuery(query);
    }
    void setPlayState(int hwnd, const PlayState &state)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_plays[hwnd] = state;
    }
    void endPlay(int hwnd)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_plays.erase(hwnd);
    }
    void clearPlayStates()
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_plays.clear();
    }
    // A playback open on the device channel (1-based) and stream, as GetChannelState says.
    void setPlaybackOpen(int deviceId, int channel, int stream, bool open)
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (open)
            m_openPlaybacks.insert({deviceId, channel, stream});
        else
            m_openPlaybacks.erase({deviceId, channel, stream});
    }

    // Starts (503) are taken but not answered while held; holdStarts(false) answers them.
    void holdStarts(bool hold)
    {
        std::vector<Korv_Proto_t> held;
        {
            std::lock_guard<std::mutex> lock(m_state);
            m_holdingStarts = hold;
            if (!hold)
                held.swap(m_heldStarts);
        }
        for (const Korv_Proto_t &start : held)
            answerStart(start);
    }
    // Runs on the caller's thread right after each start (503) was taken.
    void setAfterStart(std::function<void(int hwnd)> after)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_afterStart = std::move(after);
    }
    // A local file playing in a window, with its position (0..1) and times in seconds.
    void playLocalFile(int hwnd, int level, float position = 0, int played = 0, int total = 0)
    {
        std::lock_guard<std::mutex> lock(m_state);
        PlayState play;
        play.playing = 1;
        play.kind = 2;
        play.level = level;
        play.frameRate = frameRateOfLevel(level);
        m_plays[hwnd] = play;
        m_filePositions[hwnd] = {position, played, total};
    }
    // A play-progress record (507) of a handle, delivered as the engine's output thread does.
    void reportProgress(int hwnd, int64_t seconds)
    {
        Korv_Proto_t record;
        std::memset(&record, 0, sizeof record);
        record.id = LOT_PlayBack_Progress;
        record.param1 = hwnd;
        record.param2 = seconds;
        ++m_undelivered;
        deliver(record);
    }
    PlayState playOf(int hwnd)
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_plays.find(hwnd);
        return it == m_plays.end() ? PlayState() : it->second;
    }
    SoundOwner soundOwner()
    {
        std::lock_guard<std::mutex> lock(m_state);
        return m_sound;
    }
    int volumeOf(int playId)
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_volumes.find(playId);
        return it == m_volumes.end() ? -1 : it->second;
    }
    // The direct operations called, as "name hwnd[ argument]", in order.
    std::vector<QString> directCalls()
    {
        std::lock_guard<std::mutex> lock(m_state);
        return m_directCalls;
    }
    void clearDirectCalls()
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_directCalls.clear();
    }

    int PlaybackFast(int hwnd) override { return changeLevel("PlaybackFast", hwnd, 1); }
    int PlaybackSlow(int hwnd) override { return changeLevel("PlaybackSlow", hwnd, -1); }
    int PlaybackNormal(int hwnd) override { return normal("PlaybackNormal", hwnd); }
    int PlaybackStep(int hwnd, int direction) override
    {
        return step("PlaybackStep", hwnd, direction);
    }
    int LocalFilePause(int hwnd) override { return togglePause("LocalFilePause", hwnd); }
    int LocalFileFast(int hwnd) override { return changeLevel("LocalFileFast", hwnd, 1); }
    int LocalFileSlow(int hwnd) override { return changeLevel("LocalFileSlow", hwnd, -1); }
    int LocalFileNormal(int hwnd) override { return normal("LocalFileNormal", hwnd); }
    int LocalFileStep(int hwnd, int direction) override
    {
        return step("LocalFileStep", hwnd, direction);
    }
    float GetLocalFilePos(int hwnd) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_filePositions.find(hwnd);
        return it == m_filePositions.end() ? -1 : std::get<0>(it->second);
    }
    int GetLocalFilePlayedTime(int hwnd) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_filePositions.find(hwnd);
        return it == m_filePositions.end() ? -1 : std::get<1>(it->second);
    }
    int GetLocalFileTotalTime(int hwnd) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_filePositions.find(hwnd);
        return it == m_filePositions.end() ? -1 : std::get<2>(it->second);
    }
    int OpenSound(const char *deviceId, int channel, int playId) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_directCalls.push_back(QStringLiteral("OpenSound %1").arg(playId));
        const auto it = m_plays.find(playId);
        if (it == m_plays.end())
            return -1;
        if (m_sound.kind != 0) {
            const auto old = m_plays.find(m_sound.playId);
            if (old != m_plays.end())
                old->second.soundOn = 0;
        }
        it->second.soundOn = 1;
        m_sound.kind = it->second.kind == 2 ? 3 : 2;
        m_sound.deviceId = m_sound.kind == 2 ? QByteArray(deviceId).toInt() : 0;
        m_sound.channel = m_sound.kind == 2 ? channel + 1 : 0;
        m_sound.playId = playId;
        return 0;
    }
    int CloseSound() override
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_directCalls.push_back(QStringLiteral("CloseSound"));
        const auto it = m_plays.find(m_sound.playId);
        if (it != m_plays.end())
            it->second.soundOn = 0;
        m_sound = SoundOwner();
        return 0;
    }
    // Gives the owner of the sound: as the engine, its kind in the first output.
    void setSoundOwner(const SoundOwner &owner)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_sound = owner;
    }
    int GetSoundOwner(int *kind, int *, int *known, char *deviceId, int *channel, int *playId,
                      int *) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (m_sound.kind == 0)
            return -1;
        *kind = m_sound.kind;
        *known = 1;
        std::snprintf(deviceId, 64, "%d", m_sound.deviceId);
        *channel = m_sound.channel - 1;
        *playId = m_sound.playId;
        return 0;
    }
    int SetVolume(const char *, int, int playId, int volume) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_directCalls.push_back(QStringLiteral("SetVolume %1 %2").arg(playId).arg(volume));
        m_volumes[playId] = volume;
        return 0;
    }
    int GetVolume(const char *, int, int playId, int *volume) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_volumes.find(playId);
        *volume = it == m_volumes.end() ? 0 : it->second;
        return 0;
    }

    int PostRequest(const Korv_Proto_t *request, int sync) override
    {
        const int result = FakeCoreEngine::PostRequest(request, sync);
        if (result < 0)
            return result;
        switch (request->id) {
        case LOT_PlayBack_StartByTime: {
            {
                std::lock_guard<std::mutex> lock(m_state);
                if (m_holdingStarts) {
                    m_heldStarts.push_back(*request);
                    return result;
                }
            }
            answerStart(*request);
            std::function<void(int)> after;
            {
                std::lock_guard<std::mutex> lock(m_state);
                after = m_afterStart;
            }
            if (after)
                after(int(request->param1));
            return result;
        }
        case LOT_PlayBack_Pause:
            togglePause("Pause", int(request->param1));
            return result;
        case LOT_PlayBack_QueryRecord: {
            std::lock_guard<std::mutex> lock(m_state);
            if (m_holding) {
                m_held.push_back(*request);
                return result;
            }
            break;
        }
        case LOT_PlayBack_Stop:
            stopPlay(*request);
            return result;
        case LOT_PlayBack_StartDownload:
            startDownload(*request);
            return result;
        case LOT_PlayBack_StopDownload:
            stopDownload(*request);
            return result;
        default:
            return result;
        }
        answerQuery(*request);
        return result;
    }

    int GetDeviceState(const char *id, int *online, int *, int *, int *, int *) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        *online = m_offline.count(QByteArray(id).toInt()) ? 0 : 1;
        return 0;
    }
    int GetChannelState(const char *id, int channel, int stream, int *, int *playback, int *,
                        int *) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        *playback = m_openPlaybacks.count({QByteArray(id).toInt(), channel + 1, stream}) ? 1 : 0;
        return 0;
    }
    int GetPlayState(int kind, int hwnd, int *playing, int *paused, int *stepping,
                     int *frameRate, int *soundOn, int *stream) override
    {
        if (kind != 1 && kind != 2)
            return -1;
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_plays.find(hwnd);
        if (it == m_plays.end() || (it->second.kind != 0 && it->second.kind != kind))
            return -1;
        *playing = it->second.playing;
        *paused = it->second.paused;
        *stepping = it->second.stepping;
        *frameRate = it->second.frameRate;
        *soundOn = it->second.soundOn;
        *stream = it->second.stream;
        return 0;
    }

    // A local file closes at once; its window's play ends.
    int CloseLocalFile(int hwnd) override
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_closedFiles.push_back(hwnd);
        m_filePositions.erase(hwnd);
        return m_plays.erase(hwnd) ? 0 : -1;
    }
    std::vector<int> closedFiles()
    {
        std::lock_guard<std::mutex> lock(m_state);
        return m_closedFiles;
    }

    // Waits for every delivery, then lets the facade turn each into a notice on this thread.
    void drainNotices()
    {
        for (int round = 0; round < 4; ++round) {
            waitIdle();
            const int count = m_undelivered.exchange(0);
            for (int i = 0; i < count; ++i)
                CCommon::instance()->drainRawMessage();
        }
    }

    // A download running: device, channel (1-based), start and stop in seconds since 1970.
    using DownloadSpan = std::tuple<int, int, int64_t, int64_t>;
    static DownloadSpan spanOf(int deviceId, int channel, const QDateTime &start,
                               const QDateTime &stop)
    {
        return DownloadSpan{deviceId, channel, start.toSecsSinceEpoch(),
                            stop.toSecsSinceEpoch()};
    }
    // The file a running download writes, without extension; empty when none runs.
    QString downloadPath(const DownloadSpan &span)
    {
        std::lock_guard<std::mutex> lock(m_state);
        const auto it = m_downloads.find(span);
        return it == m_downloads.end() ? QString() : it->second;
    }
    int downloadsRunning()
    {
        std::lock_guard<std::mutex> lock(m_state);
        return int(m_downloads.size());
    }
    // A download position (512) for the span, with the running download's path unless one
    // is given; delivered also for a span that runs nothing, as a late report would be.
    void reportDownload(const DownloadSpan &span, int percent, const QString &path = QString())
    {
        Korv_Proto_t record;
        std::memset(&record, 0, sizeof record);
        record.id = LOT_PlayBack_DownloadProgress;
        record.result = percent;
        record.count = std::get<1>(span) - 1;
        record.param1 = std::get<2>(span);
        record.param2 = std::get<3>(span);
        std::snprintf(record.text1, sizeof record.text1, "%d", std::get<0>(span));
        const QByteArray written = (path.isNull() ? downloadPath(span) : path).toUtf8();
        std::snprintf(record.text2, sizeof record.text2, "%s", written.constData());
        {
            std::lock_guard<std::mutex> lock(m_state);
            ++m_replies[record.id];
        }
        ++m_undelivered;
        deliver(record);
    }

    // Replies delivered so far, by message id.
    int repliesOf(int id)
    {
        std::lock_guard<std::mutex> lock(m_state);
        return m_replies[id];
    }

private:
    void answerStart(const Korv_Proto_t &request)
    {
        const int hwnd = int(request.param1);
        {
            std::lock_guard<std::mutex> lock(m_state);
            PlayState play;
            play.playing = 1;
            play.kind = 1;
            play.stream = int(request.param2);
            play.deviceId = QByteArray(request.text1).toInt();
            play.channel = request.result + 1;
            m_plays[hwnd] = play;
            m_openPlaybacks.insert({QByteArray(request.text1).toInt(), request.result + 1,
                                    int(request.param2)});
        }
        Korv_Proto_t reply = request;
        reply.count = request.result;
        reply.result = 0;
        send(reply);
    }
    // The calls below change the play of a handle; -1 for a handle that plays nothing.
    template <typename Change>
    int onPlay(const char *name, int hwnd, const QString &argument, Change change)
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_directCalls.push_back(QStringLiteral("%1 %2%3").arg(QLatin1String(name)).arg(hwnd)
                                    .arg(argument));
        const auto it = m_plays.find(hwnd);
        if (it == m_plays.end())
            return -1;
        change(it->second);
        return 0;
    }
    int changeLevel(const char *name, int hwnd, int by)
    {
        return onPlay(name, hwnd, QString(), [by](PlayState &play) {
            play.level = std::max(-4, std::min(4, play.level + by));
            play.frameRate = frameRateOfLevel(play.level);
        });
    }
    int normal(const char *name, int hwnd)
    {
        return onPlay(name, hwnd, QString(), [](PlayState &play) {
            play.playing = 1;
            play.paused = play.stepping = 0;
            play.level = 0;
            play.frameRate = frameRateOfLevel(0);
        });
    }
    int step(const char *name, int hwnd, int direction)
    {
        return onPlay(name, hwnd, QStringLiteral(" %1").arg(direction), [](PlayState &play) {
            play.playing = play.paused = 0;
            play.stepping = 1;
        });
    }
    int togglePause(const char *name, int hwnd)
    {
        return onPlay(name, hwnd, QString(), [](PlayState &play) {
            const bool pause = !play.paused;
            play.paused = pause ? 1 : 0;
            play.playing = pause ? 0 : 1;
            play.stepping = 0;
        });
    }

    void send(const Korv_Proto_t &reply, std::function<void()> after = {})
    {
        {
            std::lock_guard<std::mutex> lock(m_state);
            ++m_replies[reply.id];
        }
        ++m_undelivered;
        deliver(reply, std::move(after));
    }

    void answerQuery(const Korv_Proto_t &query)
    {
        const int deviceId = QByteArray(query.text1).toInt();
        const int channel = query.count + 1;
        std::vector<RecordAttribute> found;
        int finalResult = 0;
        {
            std::lock_guard<std::mutex> lock(m_state);
            if (m_offline.count(deviceId)) {
                finalResult = kResultNotOnline;
            } else if (!m_refusing.count(deviceId)) {
                const auto it = m_records.find({deviceId, channel});
                if (it != m_records.end()) {
                    for (const RecordAttribute &record : it->second) {
                        if (record.stopTime > query.param1 && record.startTime < query.param2)
                            found.push_back(record);
                    }
                }
            }
        }
        Korv_Proto_t reply = query;
        reply.result = 0;
        for (size_t at = 0; at < found.size(); at += kPageSize) {
            const size_t entries = std::min(found.size() - at, size_t(kPageSize));
            auto *page = new RecordAttribute[entries];
            std::memcpy(page, found.data() + at, entries * sizeof(RecordAttribute));
            reply.rects = page;
            reply.param4 = int64_t(entries);
            // The engine frees its page once the callback has copied it.
            send(reply, [page] { delete[] page; });
        }
        reply.rects = nullptr;
        reply.param4 = 0;
        reply.result = finalResult;
        send(reply);
    }

    void stopPlay(const Korv_Proto_t &request)
    {
        const int hwnd = int(request.param1);
        const int deviceId = QByteArray(request.text1).toInt();
        const int channel = request.result + 1;
        const int stream = int(request.param2);
        {
            std::lock_guard<std::mutex> lock(m_state);
            m_plays.erase(hwnd);
            // Handle 0 stops the channel's play on that stream, whichever window shows it.
            for (auto it = m_plays.begin(); hwnd == 0 && it != m_plays.end();) {
                const PlayState &play = it->second;
                if (play.kind == 1 && play.deviceId == deviceId && play.channel == channel
                    && play.stream == stream)
                    it = m_plays.erase(it);
                else
                    ++it;
            }
            m_openPlaybacks.erase({deviceId, channel, stream});
        }
        Korv_Proto_t reply = request;
        reply.count = request.result;
        reply.result = 0;
        send(reply);
    }

    static DownloadSpan spanOfRequest(const Korv_Proto_t &request)
    {
        RecordAttribute record;
        std::memcpy(&record, request.text3, sizeof record);
        return DownloadSpan{QByteArray(request.text1).toInt(), request.count + 1,
                            record.startTime, record.stopTime};
    }

    void startDownload(const Korv_Proto_t &request)
    {
        const DownloadSpan span = spanOfRequest(request);
        const auto timeText = [](int64_t seconds) {
            return QDateTime::fromSecsSinceEpoch(seconds).toString(
                QStringLiteral("yyyyMMddhhmmss"));
        };
        const QString path = QStringLiteral("%1/%2_%3_%4_%5")
                                 .arg(QString::fromUtf8(request.text2))
                                 .arg(std::get<0>(span))
                                 .arg(std::get<1>(span) - 1)
                                 .arg(timeText(std::get<2>(span)), timeText(std::get<3>(span)));
        int32_t code = 0;
        {
            std::lock_guard<std::mutex> lock(m_state);
            if (m_offline.count(std::get<0>(span)))
                code = kResultNotOnline;
            else if (m_downloads.count(span))
                code = ENGINE_ERR_FAILED;
            else
                m_downloads[span] = path;
        }
        if (code == 0) {
            QFile partial(path);
            if (partial.open(QIODevice::WriteOnly))
                partial.write("KVSH");
        }
        Korv_Proto_t reply = request;
        reply.result = code;
        std::snprintf(reply.text2, sizeof reply.text2, "%s",
                      code == 0 ? path.toUtf8().constData() : "");
        send(reply);
    }

    void stopDownload(const Korv_Proto_t &request)
    {
        QString path;
        {
            std::lock_guard<std::mutex> lock(m_state);
            const auto it = m_downloads.find(spanOfRequest(request));
            if (it != m_downloads.end()) {
                path = it->second;
                m_downloads.erase(it);
            }
        }
        if (!path.isEmpty() && QFile::exists(path)) {
            // The stop finishes the file under its ".dav" name, replacing an older one.
            QFile::remove(path + QStringLiteral(".dav"));
            QFile::rename(path, path + QStringLiteral(".dav"));
        }
        Korv_Proto_t reply = request;
        reply.result = path.isEmpty() ? ENGINE_ERR_INVALID_PARAM : 0;
        send(reply);
    }

    std::mutex m_state;
    std::map<DownloadSpan, QString> m_downloads;
    std::map<std::pair<int, int>, std::vector<RecordAttribute>> m_records;
    std::set<int> m_offline;
    std::set<int> m_refusing;
    std::map<int, PlayState> m_plays;
    std::set<std::tuple<int, int, int>> m_openPlaybacks;
    std::map<int, int> m_replies;
    std::vector<Korv_Proto_t> m_held;
    std::vector<int> m_closedFiles;
    std::vector<Korv_Proto_t> m_heldStarts;
    std::map<int, std::tuple<float, int, int>> m_filePositions;
    std::map<int, int> m_volumes;
    std::vector<QString> m_directCalls;
    SoundOwner m_sound;
    std::function<void(int)> m_afterStart;
    bool m_holdingStarts = false;
    bool m_holding = false;
    std::atomic<int> m_undelivered{0};
};

inline PlaybackEngine *&engine()
{
    static PlaybackEngine *current = nullptr;
    return current;
}

// Puts a playback model (or a model derived from it) behind the facade and makes the facade.
template <typename Model = PlaybackEngine>
inline void installEngine()
{
    facadetest::installModelEngine<Model, PlaybackEngine, &engine>();
}

// The posts of one message id, in order.
inline std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

} // namespace playbacktest
