#pragma once

// Shared by the event-video tests: a fake logic engine that answers the play-state queries
// of the event players from a table the test sets, online devices in the registry, replies
// that come back through the facade's own conversion, and the waits and boxes recorded.

#include "EventCenterTest.h"
#include "FakeCoreEngine.h"
#include "LiveViewTest.h"
#include "RegistryTestSupport.h"

#include "Players/GuiWait.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "EngineRecords.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Database/SqlDeviceDatabase.h"
#include "Widgets/NMessageBox.h"

#include "lumora/TextUtil.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <mutex>

namespace eventvideotest {

// What GetPlayState reports for one window and kind.
struct PlayAnswer
{
    int playing = 0;
    int paused = 0;
    int stepping = 0;
    int frameRate = 25;
    int soundOn = 0;
};

class EventVideoEngine : public facadetest::FakeCoreEngine
{
public:
    int GetDeviceState(const char *id, int *online, int *, int *, int *, int *) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *online = onlineDevices.contains(QByteArray(id).toInt()) ? 1 : 0;
        return 0;
    }
    int GetChannelState(const char *, int channel, int, int *live, int *playback,
                        int *recording, int *talking) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *live = 0;
        *recording = 0;
        *talking = 0;
        // The channel comes 0-based, as the facade turns it.
        *playback = playbackChannels.contains(channel + 1) ? 1 : 0;
        return 0;
    }
    int GetPlayState(int kind, int id, int *playing, int *paused, int *stepping,
                     int *frameRate, int *soundOn, int *) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = states.constFind(qMakePair(kind, id));
        if (it == states.cend())
            return -1;
        *playing = it->playing;
        *paused = it->paused;
        // The alarm video reports only playing and paused.
        if (kind != 3) {
            *stepping = it->stepping;
            *frameRate = it->frameRate;
            *soundOn = it->soundOn;
        }
        return 0;
    }
    int GetSoundOwner(int *open, int *talking, int *known, char *deviceId, int *channel,
                      int *playId, int *) override
    {
        *open = soundOwner > 0 ? 1 : 0;
        *talking = 0;
        *known = 1;
        deviceId[0] = '\0';
        *channel = 0;
        *playId = soundOwner;
        return 0;
    }
    int OpenSound(const char *, int, int playId) override { return call("OpenSound", playId); }
    int CloseSound() override { return call("CloseSound", 0); }
    int SetVolume(const char *, int, int, int volume) override
    {
        return call("SetVolume", volume);
    }
    int PlaybackFast(int window) override { return call("PlaybackFast", window); }
    int PlaybackSlow(int window) override { return call("PlaybackSlow", window); }
    int PlaybackNormal(int window) override { return call("PlaybackNormal", window); }
    int PlaybackStep(int, int direction) override
    {
        return call("PlaybackStep", direction);
    }
    int PauseAlarmVideo(const char *, int, int *pause) override
    {
        return call("PauseAlarmVideo", *pause);
    }

    void setState(int kind, int window, const PlayAnswer &answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        states[qMakePair(kind, window)] = answer;
    }
    void clearStates()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        states.clear();
    }
    void setOnline(int deviceId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        onlineDevices.insert(deviceId);
    }
    void setChannelPlayback(int channel, bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (on)
            playbackChannels.insert(channel);
        else
            playbackChannels.remove(channel);
    }
    // The direct calls, "name value", in order.
    QStringList directCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void clearDirectCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    int soundOwner = 0;

private:
    int call(const char *name, int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value);
        return 0;
    }

    std::mutex m_mutex;
    QMap<QPair<int, int>, PlayAnswer> states;
    QSet<int> onlineDevices;
    QSet<int> playbackChannels;
    QStringList m_calls;
};

inline EventVideoEngine *engine()
{
    return static_cast<EventVideoEngine *>(facadetest::currentFake());
}

// A fresh facade over a fresh fake engine and a fresh registry.
inline void freshSite()
{
    CDevManager::setLogoutPauseMs(0);
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    storetest::freshStore<SqlDeviceDatabase>(QString::fromLatin1(SqlDeviceDatabase::kFileName));
    registrytest::installEngine<EventVideoEngine>();
    CCommon::instance();
}

// A camera in the registry with its own group of channels; online unless told.
inline void addCamera(int id, const QString &name, int saveAlarmVideo, bool online = true)
{
    DeviceInfo camera = registrytest::device(id, name, 100 + id, 4, 2);
    camera.saveAlarmVideo = saveAlarmVideo;
    CDevManager::instance()->addDevice(camera, true);
    if (online)
        engine()->setOnline(id);
}

inline EventDBInfo alarmEvent(int id, int dev, int chan, const QString &time, int type = 3,
                         int level = 2)
{
    EventDBInfo e;
    e.id = id;
    e.devId = dev;
    e.chanId = chan;
    e.alarmType = type;
    e.alarmSubType = type;
    e.alarmLevel = level;
    storetest::setText(e.alarmTime, time);
    return e;
}

// The event added to a fresh event store, with its row id.
inline EventDBInfo storedAlarm(int dev, int chan, const QString &time, int type = 3,
                               int level = 2)
{
    EventDBInfo e = alarmEvent(0, dev, chan, time, type, level);
    SqlEventDatabase::instance()->addEvent(e);
    return e;
}

// From now on every change of a stored event fails in the store.
inline void refuseEventUpdates()
{
    storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));
    file.exec(QStringLiteral("create trigger refuse_updates before update on table_alarm "
                             "begin select raise(abort, 'refused'); end"));
}

inline QVariant storedValue(const QString &column, int id)
{
    storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));
    return file.value(QStringLiteral("select %1 from table_alarm where id=?").arg(column), {id});
}

inline int64_t seconds(const QString &time)
{
    return QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toSecsSinceEpoch();
}

// The posted records of one message id, in order.
inline std::vector<Korv_Proto_t> posted(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

inline RecordAttribute recordOf(const Korv_Proto_t &r)
{
    RecordAttribute a;
    std::memcpy(&a, r.text3, sizeof a);
    return a;
}

// A reply of the engine, delivered on the fake's worker and turned into a notice by the
// facade on this thread.
inline void reply(Korv_Proto_t r)
{
    engine()->deliver(r);
    engine()->waitIdle();
    CCommon::instance()->drainRawMessage();
}

// The reply record of a playback request of a window: 0-based channel, as the engine sends.
inline Korv_Proto_t playbackReply(int id, int result, int dev, int chan, int window)
{
    Korv_Proto_t r = facadetest::record(id);
    r.result = result;
    r.count = chan - 1;
    r.param1 = window;
    lumora::copyText(r.text1, QByteArray::number(dev).constData());
    return r;
}

// 510 or 511 with the request's record of that span attached.
inline Korv_Proto_t downloadReply(int id, int result, int dev, int chan, int64_t start,
                                  int64_t stop)
{
    Korv_Proto_t r = playbackReply(id, result, dev, chan, 0);
    RecordAttribute a;
    std::memset(&a, 0, sizeof a);
    a.startTime = start;
    a.stopTime = stop;
    std::memcpy(r.text3, &a, sizeof a);
    return r;
}

// 512: the percent in the result, the span in the third and fourth words.
inline Korv_Proto_t progressReply(int percent, int dev, int chan, int64_t start, int64_t stop)
{
    Korv_Proto_t r = playbackReply(LOT_PlayBack_DownloadProgress, percent, dev, chan, 0);
    r.param1 = int32_t(start);
    r.param2 = int32_t(stop);
    return r;
}

// A live reply (201, 203) of a window: 1-based channel + the facade's conversion.
inline Korv_Proto_t liveReply(int id, int dev, int chan, int window)
{
    Korv_Proto_t r = facadetest::record(id);
    r.count = chan - 1;
    r.param2 = window;
    lumora::copyText(r.text1, QByteArray::number(dev).constData());
    return r;
}

// The 801 alarm of a device: type and state.
inline Korv_Proto_t deviceAlarm(int dev, int type, int state)
{
    Korv_Proto_t r = facadetest::record(LOT_Alarm_DeviceAlarm);
    r.result = type;
    r.count = state;
    r.param1 = 0;
    lumora::copyText(r.text1, QByteArray::number(dev).constData());
    lumora::copyText(r.text2, "2026-01-05 10:00:00");
    return r;
}

// The boxes shown, answered with `answer`, and the GUI waits asked for.
struct Recorder
{
    QStringList boxes;
    QList<int> waits;
    int answer = NMessageBox::Ok;

    Recorder()
    {
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            boxes << text;
            return answer;
        });
        guiwait::setHook([this](int ms) { waits << ms; });
    }
    ~Recorder()
    {
        NMessageBox::setTestHook({});
        guiwait::setHook({});
    }
};

} // namespace eventvideotest

// The program's start-up rules for video widgets (no native siblings), pictures, fonts and
// the meta types that queued event signals carry; the test runs in a folder of its own.
#define EVENTVIDEO_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);                       \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        registerMetaTypes();                                                                     \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
