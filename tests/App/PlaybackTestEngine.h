#pragma once

// The playback model of the tests: the facade's fake engine answering what the playback
// page, the event players and the download queue ask of a recording device. Record queries
// (501) are answered in pages of at most 100 records and one count-0 final reply; a refused
// query or an offline device gets only the final reply. Stops (505) and closes (502) are taken
// at once, as synchronous posts are; a stop ends the window's play and is answered with a
// 505 carrying the window handle. Play states per window handle answer GetPlayState.

#include "CCommon.h"
#include "FakeCoreEngine.h"

#include "EngineRecords.h"

#include <QByteArray>
#include <QDateTime>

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

    int PostRequest(const Korv_Proto_t *request, int sync) override
    {
        const int result = FakeCoreEngine::PostRequest(request, sync);
        if (result < 0)
            return result;
        switch (request->id) {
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
        if (it == m_plays.end())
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

    // Replies delivered so far, by message id.
    int repliesOf(int id)
    {
        std::lock_guard<std::mutex> lock(m_state);
        return m_replies[id];
    }

private:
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
        {
            std::lock_guard<std::mutex> lock(m_state);
            m_plays.erase(hwnd);
            m_openPlaybacks.erase({QByteArray(request.text1).toInt(), request.result + 1,
                                   int(request.param2)});
        }
        Korv_Proto_t reply = request;
        reply.count = request.result;
        reply.result = 0;
        send(reply);
    }

    std::mutex m_state;
    std::map<std::pair<int, int>, std::vector<RecordAttribute>> m_records;
    std::set<int> m_offline;
    std::set<int> m_refusing;
    std::map<int, PlayState> m_plays;
    std::set<std::tuple<int, int, int>> m_openPlaybacks;
    std::map<int, int> m_replies;
    std::vector<Korv_Proto_t> m_held;
    std::vector<int> m_closedFiles;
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
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * {
        engine() = new Model;
        return engine();
    };
    factory.destroy = [](ICoreEngine *e) {
        if (e == engine())
            engine() = nullptr;
        delete e;
        return 0;
    };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
    CCommon::instance();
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
