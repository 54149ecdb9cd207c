// An ONVIF camera of the simulated site through the engine and the real transport: its login
// with vendor 6, live windows, PTZ, the record search and a playback by time, the LAN search
// and a restart, all through the device SDK stand-in, the ONVIF plug-in and the ONVIF device
// SDK stand-in, while a framed camera of the same site goes on beside it.

#include "AlarmTestSupport.h"
#include "ClipPictures.h"
#include "PlaybackTestSupport.h"
#include "SiteFixture.h"
#include "WindowShowsPicture.h"

#include "lumora/Clock.h"
#include "nativewindow/VideoSurface.h"
#include "tqstream2/frame_reader.h"
#include "tqstream2/stream_header.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using engine::CoreEngine;
using testing::SiteFixture;

namespace {

// The window number given to the playback request. progress() picks out the records that carry it.
const int kWindow = 6101;
// The device id under which the cases log in the framed camera; the ONVIF camera goes by "61".
const char kFramed[] = "71";

// Five one-minute segments ten minutes apart on channel 0, the first an hour ago.
const char kCamera[] =
    "{\"name\":\"cam\",\"vendor\":\"onvif\",\"user\":\"admin\",\"password\":\"secret-pw\","
    "\"channels\":2,\"alarmInputs\":3,\"restartMs\":1000,"
    "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25},"
    "{\"stream\":1,\"width\":256,\"height\":144,\"fps\":25}],"
    "\"recordings\":[{\"channel\":0,\"start\":-3600,\"duration\":60,\"every\":600,"
    "\"count\":5}]}";

// The request's general fields carry the live view's values: result the stream, count the channel,
// param1 the window and text1 the device. PTZ and preset requests start from this too and then
// overwrite result and param1, keeping the channel and the device.
Korv_Proto_t liveRequest(int id, const char *device, int channel, int stream, int window)
{
    Korv_Proto_t request = makeRequest(id, 0x201);
    request.result = stream;
    request.count = channel;
    request.param1 = window;
    lumora::copyText(request.text1, device);
    return request;
}

// What the engine wrote of a live stream into a ".dav" file: the stream header it began with,
// the frames after it and the trailer naming the vendor.
struct Recorded
{
    tqstream2::StreamHeader header;
    std::vector<tqstream2::ParsedFrame> frames;
    QByteArray trailer;
    QString error;
};

// Takes the file apart as stream header, frames and a trailer of 16 bytes. Trouble is returned in
// the error text rather than checked here, so the calling case can report it.
Recorded readRecording(const QByteArray &bytes)
{
    Recorded recorded;
    const int trailerBytes = 16;
    // The length is tested first, so that neither the header read nor the cuts below reach outside
    // the bytes.
    if (bytes.size() < int(tqstream2::StreamHeaderLength) + trailerBytes
        || !tqstream2::ReadStreamHeader(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                        tqstream2::StreamHeaderLength, &recorded.header)) {
        recorded.error = "the file does not begin with a stream header";
        return recorded;
    }
    recorded.trailer = bytes.right(trailerBytes);
    tqstream2::frame_reader reader;
    // What lies between header and trailer. The trailer must be left out, or the reader would take
    // its 16 bytes for part of the frame data.
    const QByteArray frames = bytes.mid(int(tqstream2::StreamHeaderLength),
                                        bytes.size() - int(tqstream2::StreamHeaderLength)
                                            - trailerBytes);
    reader.Feed(reinterpret_cast<const uint8_t *>(frames.constData()), size_t(frames.size()));
    tqstream2::ParsedFrame frame;
    tqstream2::StreamHeader header;
    for (;;) {
        const auto item = reader.Next(&frame, &header);
        if (item == tqstream2::frame_reader::Item::None)
            break;
        // The plug-in hands a frame on as three blocks (header, access unit, trailer), so a
        // recording may begin inside one: only bytes ahead of the first whole frame may be cut.
        if (item == tqstream2::frame_reader::Item::Error && recorded.frames.empty())
            continue;
        // Once a whole frame has been read there is no more leniency: from here on the bytes must
        // be frames without a break.
        if (item != tqstream2::frame_reader::Item::Frame) {
            recorded.error = "a second stream header or unreadable bytes in the file";
            break;
        }
        // The bytes and the reader both end with this function, so a payload pointer kept in the
        // result would dangle.
        frame.payload = nullptr;
        recorded.frames.push_back(frame);
    }
    return recorded;
}

// The pictures of the site's clip of a size, decoded once each.
const QList<QByteArray> &clipPicturesOf(int width, int height)
{
    // Lives until the program ends, so the rows and cases that need the same size share one
    // decoding.
    static std::map<std::pair<int, int>, QList<QByteArray>> made;
    // An unknown size gets an empty list here, and empty means not decoded yet. A map does not
    // move its entries when others are added, so references returned earlier stay valid.
    QList<QByteArray> &pictures = made[{width, height}];
    if (pictures.isEmpty()) {
        devsim::ClipSpec spec;
        spec.width = width;
        spec.height = height;
        pictures = testing::clipPictures(spec);
    }
    return pictures;
}

} // namespace

// Each case gets its own site, engine and logs from init(). Requests go in through PostRequest,
// and replies, states and progress all arrive in m_log through the engine's callback, which the
// helpers then search from a remembered position.
class OnvifPathEngine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    // The engine's callback is given a bare pointer to this log, so it has to outlive the engine.
    std::unique_ptr<DeliveryLog> m_log;
    std::unique_ptr<AlarmEventLog> m_events;
    // The wall clock in seconds just before the site starts, from which the expected times of the
    // recordings are worked out.
    int64_t m_now = 0;

    // Returns the result of the last login reply, or 1 when none came, so callers compare with 0.
    // The vendor follows from the camera's name: "cam" logs in as ONVIF, other names as the framed
    // kind.
    int login(const char *id, const char *password = "secret-pw", const char *name = "cam")
    {
        Korv_Proto_t request =
            loginRequest(LOT_Device_Login, id, m_site->port(name), "admin", password);
        request.param1 = qstrcmp(name, "cam") == 0 ? VENDOR_ONVIF : VENDOR_HIK;
        // Read before the request is posted, because the reply may be logged before PostRequest
        // returns. Counting from here also leaves out replies to earlier logins.
        const int before = m_log->size();
        m_engine->PostRequest(&request, 1);
        const QList<EngineMessage> replies =
            repliesOnThisThread(*m_log, LOT_Device_Login, before);
        return replies.isEmpty() ? 1 : replies.last().proto.result;
    }
    // The 501 pages of one query, up to its last.
    QList<EngineMessage> query(const char *id, int channel, int64_t from, int64_t to)
    {
        // Posts the query and gathers its pages until one says it is the last. An empty list means
        // that no such page came within 20 seconds.
        Korv_Proto_t request = makeRequest(LOT_PlayBack_QueryRecord, 0x501);
        request.count = channel;
        request.param1 = int32_t(from);
        request.param2 = int32_t(to);
        lumora::copyText(request.text1, id);
        const int before = m_log->size();
        m_engine->PostRequest(&request, 0);
        // Goes through the log afresh on every call, since pages keep arriving while the wait
        // below runs.
        auto answers = [&] {
            QList<EngineMessage> found;
            const QList<Delivered> records = m_log->records();
            for (int i = before; i < records.size(); ++i) {
                if (records[i].record.proto.id == LOT_PlayBack_QueryRecord)
                    found << records[i].record;
            }
            return found;
        };
        // A page with param4 above zero has more after it; zero or a failed result ends the query.
        // With five matches a page with 5 is followed by one with 0, and only then is the list
        // returned.
        const bool ended = QTest::qWaitFor([&] {
            const QList<EngineMessage> found = answers();
            return !found.isEmpty()
                   && (found.last().proto.param4 == 0 || found.last().proto.result != ENGINE_OK);
        }, 20000);
        return ended ? answers() : QList<EngineMessage>();
    }
    // The result of a live-view or PTZ request, which answers through the output queue.
    int post(const Korv_Proto_t &request)
    {
        // The log's size is taken before posting, so that an older reply with the same id, such as
        // an earlier stop of the same kind, is not taken for this one.
        const int before = m_log->size();
        m_engine->PostRequest(&request, 1);
        EngineMessage reply{};
        // 1 stands for no reply within 15 seconds, which keeps a lost reply apart from a result of
        // 0.
        return waitFor(*m_log, request.id, before, &reply, 15000) ? reply.proto.result : 1;
    }
    // An offscreen window showing a channel live.
    std::unique_ptr<nativewindow::VideoSurface> openWindow(const char *device, int channel,
                                                           int stream, QSize size)
    {
        // The window is shown and exposed before the engine is asked to play into it. Either
        // failure gives a null pointer, which the callers check. They also send the stop request
        // while the surface still exists, as its handle is part of that request.
        auto surface = std::make_unique<nativewindow::VideoSurface>();
        surface->resize(size);
        surface->show();
        if (!QTest::qWaitForWindowExposed(surface.get()))
            return nullptr;
        if (post(liveRequest(LOT_Real_StartPlay, device, channel, stream, surface->handle()))
            != 0)
            return nullptr;
        return surface;
    }
    // The login states the engine reported for a device from `skip` on.
    QList<int> loginStates(int skip, const char *id = "61") const
    {
        // Only records from position skip on are looked at. Taking the log's size just before an
        // event thus leaves out the states that led up to it.
        QList<int> states;
        const QList<Delivered> all = m_log->records();
        for (int i = skip; i < all.size(); ++i)
            if (all[i].record.proto.id == LOT_Device_Login && all[i].record.proto.value == 0
                && QByteArray(all[i].record.proto.text3) == id)
                states << all[i].record.proto.result;
        return states;
    }
    // One channel's part of the camera's PTZ state, as its control port tells it.
    QByteArray ptzState(int channel)
    {
        // Cuts one channel out of a text with a section per channel. In "cam ch0 A ch1 B", channel
        // 0 gives "ch0 A" and channel 1 gives "ch1 B". An unknown channel gives the whole text,
        // which then shows up in the failure message.
        const QByteArray state = m_site->command("ptz cam");
        const int from = state.indexOf(" ch" + QByteArray::number(channel) + " ");
        if (from < 0)
            return state;
        // Searching from one past the match keeps it from finding the same channel again. With no
        // further channel the length becomes -1, which means up to the end.
        const int next = state.indexOf(" ch", from + 1);
        return state.mid(from + 1, next < 0 ? -1 : next - from - 1);
    }
    // The preset names of a channel ("number:name" each).
    QList<QByteArray> presetNames(int channel)
    {
        // The 8 is the length of "presets=". From "presets=7:7 ops=" the entry "7:7" is cut out
        // and "7" is left after the colon. An entry without a colon is kept whole, because a
        // failed search gives -1 and the cut then starts at 0.
        const QByteArray state = ptzState(channel);
        const int from = state.indexOf("presets=") + 8;
        QList<QByteArray> names;
        for (const QByteArray &entry : state.mid(from, state.indexOf(" ops=") - from).split(','))
            names << entry.mid(entry.indexOf(':') + 1);
        return names;
    }
    QList<EngineMessage> progress()
    {
        // Keeps the playback records of kWindow from the whole log, which begins empty in each
        // case.
        QList<EngineMessage> found;
        for (const EngineMessage &record : recordsOf(*m_log, LOT_PlayBack_Progress)) {
            if (record.proto.param1 == kWindow)
                found << record;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // Set once, ahead of the first init(), so the site and the engine of every case start with
        // them. The LAN search's address is missing here because its port changes with each new
        // site.
        qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
        qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
        qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "2000");
        qputenv("OMNIDEVICESDK_KEEPALIVE_MS", "300");
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
        qputenv("BRQNET_RELOGIN_INTERVAL_MS", "300");
        qputenv("BRQNET_SEARCH_TIMEOUT_MS", "1500");
    }
    void init()
    {
        m_site = std::make_unique<SiteFixture>();
        // Read before the site starts, so the site's own idea of now can only be the same or
        // slightly later.
        m_now = lumora::clock().wallSeconds();
        const QByteArray framed = testing::deviceJson(
            "framed", "secret-pw",
            ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
            "\"height\":180,\"fps\":25}]");
        QVERIFY2(m_site->start(QByteArray("{\"control\":{\"port\":0},\"wsdiscovery\":{\"port\":0},"
                                          "\"devices\":[")
                               + kCamera + "," + framed + "]}"),
                 qPrintable(m_site->error));
        m_log = std::make_unique<DeliveryLog>();
        m_events = std::make_unique<AlarmEventLog>();
        // Attached before the engine starts, so that no alarm can pass before the event log
        // listens.
        m_events->attach(*m_log);
        m_engine = std::make_unique<CoreEngine>();
        QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    }
    void cleanup()
    {
        // The engine goes first, while its cameras still answer and while the log its callback
        // writes to still exists. The event log is attached to the delivery log and therefore goes
        // before it.
        m_engine->Uninit();
        m_engine.reset();
        m_site.reset();
        m_events.reset();
        m_log.reset();
    }

    void loginWithVendorSix()
    {
        // The refused login uses another id, so the online flag checked next belongs to it alone
        // and cannot be mixed up with the good login that follows.
        QVERIFY(login("62", "wrong") != 0);
        QVERIFY(onlineFlag(*m_engine, "62") != 1);
        QCOMPARE(login("61"), 0);
        // The flag may follow the login's reply a little later, so it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(onlineFlag(*m_engine, "61"), 1, 10000);
    }

    void alarmsRaiseAndEndTheDeviceAlarms_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("alarmKind"); // the engine's alarm type
        QTest::newRow("motion") << QByteArray("motion") << 1 << 3;
        QTest::newRow("alarm input") << QByteArray("input") << 2 << 5;
    }

    void alarmsRaiseAndEndTheDeviceAlarms()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, index);
        QFETCH(int, alarmKind);
        QCOMPARE(login("61"), 0);
        // The alarm must find the plug-in subscribed. The login's reply alone does not promise
        // that yet.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("subscriptions=1"),
                                 10000);
        const QByteArray alarm = "alarm cam " + kind + " " + QByteArray::number(index);
        QVERIFY(m_site->command(alarm + " on").startsWith("OK"));
        // The first event is awaited before the alarm is switched off, so that start and end are
        // two changes and not one that cancels itself out.
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count(LOT_Alarm_DeviceAlarm), 1, 10000);
        QVERIFY(m_site->command(alarm + " off").startsWith("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(m_events->count(LOT_Alarm_DeviceAlarm), 2, 10000);
        const QList<SeenAlarm> seen = m_events->of(LOT_Alarm_DeviceAlarm);
        // The two events must come in order: seen[0] has a count of 1 for the start and seen[1] a
        // count of 2 for the end, both with the same type, index and device.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(seen[i].proto.result, alarmKind);
            QCOMPARE(seen[i].proto.count, i + 1); // started, then ended
            QCOMPARE(seen[i].proto.param1, index);
            QCOMPARE(QByteArray(seen[i].proto.text1), QByteArray("61"));
        }
    }

    void recordSearchFindsTheSegments()
    {
        QCOMPARE(login("61"), 0);
        const QList<EngineMessage> replies = query("61", 0, m_now - 7200, m_now);
        QVERIFY(!replies.isEmpty());
        QCOMPARE(replies.first().proto.result, ENGINE_OK);
        // The first page carries the matches and tells their number here. The page that closes the
        // query has 0 in the same field.
        QCOMPARE(replies.first().proto.param4, int64_t(5));
        const auto *found = static_cast<const RecordAttribute *>(replies.first().proto.rects);
        QVERIFY(found);
        // The site works out its hour ago from its own clock reading after m_now was taken, so a
        // difference of up to two seconds is accepted.
        QVERIFY(qAbs(found[0].startTime - (m_now - 3600)) <= 2);
        // Compared with the first segment rather than with m_now, so no allowance is needed: the
        // last one, i = 4, starts exactly 2400 seconds after the first.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(found[i].stopTime - found[i].startTime, int64_t(60));
            QCOMPARE(found[i].startTime - found[0].startTime, int64_t(600 * i));
        }
    }

    void playbackByTimeRisesToItsEndOnce()
    {
        QCOMPARE(login("61"), 0);
        const QList<EngineMessage> replies = query("61", 0, m_now - 7200, m_now);
        QVERIFY(!replies.isEmpty() && replies.first().proto.rects);
        // The start comes from the search's reply, which makes the range below lie exactly within
        // the recording, from its second 10 to its second 13.
        const int64_t segment =
            static_cast<const RecordAttribute *>(replies.first().proto.rects)[0].startTime;
        const int64_t start = segment + 10;
        const int before = m_log->size();
        const Korv_Proto_t request =
            startRequest("61", 0, kWindow, recordRange(2, start, start + 3));
        m_engine->PostRequest(&request, 0);
        EngineMessage reply{};
        QVERIFY(waitFor(*m_log, LOT_PlayBack_StartByTime, before, &reply, 15000));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        // A progress record with the result 100 marks the end of the playback. They are counted
        // rather than just looked for, as a second one would be wrong.
        auto ends = [&] {
            int count = 0;
            for (const EngineMessage &record : progress())
                count += record.proto.result == 100 ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ends(), 1, 30000);
        // Gives a repeated end report half a second to turn up before the count is checked again.
        QTest::qWait(500);
        QCOMPARE(ends(), 1);
        // The picture's time is the recording's own, rising inside the range.
        int64_t last = 0;
        int rising = 0;
        for (const EngineMessage &record : progress()) {
            // Records with the result 1 carry the time of the picture shown; the others, such as
            // the end, have no such time to check.
            if (record.proto.result != 1)
                continue;
            // param2 is a signed 32-bit field. Going through the unsigned type keeps times past
            // 2147483647 positive: a stored -2147483648 reads as 2147483648.
            const int64_t shown = uint32_t(record.proto.param2);
            QVERIFY2(shown >= start - 1 && shown <= start + 4, qPrintable(QString::number(shown)));
            QVERIFY(shown >= last);
            // Equal times are allowed, because many pictures share one whole second. Only real
            // steps count: times of 10, 10, 11 and 12 after the initial 0 make three.
            rising += shown > last ? 1 : 0;
            last = shown;
        }
        QVERIFY(rising >= 2);
    }
    void liveWindowShowsTheCamera_data()
    {
        QTest::addColumn<int>("stream");
        QTest::addColumn<QSize>("size");
        QTest::newRow("main") << 0 << QSize(320, 180);
        QTest::newRow("sub") << 1 << QSize(256, 144);
    }

    void liveWindowShowsTheCamera()
    {
        QFETCH(int, stream);
        QFETCH(QSize, size);
        QCOMPARE(login("61"), 0);
        // Logged in under its own id and with the other vendor, so that both protocols run in one
        // engine while the ONVIF stream is measured.
        QCOMPARE(login(kFramed, "secret-pw", "framed"), 0);
        const auto onvif = openWindow("61", 0, stream, size);
        QVERIFY(onvif);
        const auto framed = openWindow(kFramed, 1, 0, QSize(320, 180));
        QVERIFY(framed);
        QTRY_VERIFY_WITH_TIMEOUT(onvif->paintedFrames() >= 3, 15000);

        // Five seconds and more of the stream as the engine receives it, into a recording.
        QTemporaryDir folder;
        // The fields differ from those of a live request: here result is the channel and param1
        // the stream.
        Korv_Proto_t record = makeRequest(LOT_Real_StartRecord, 0x206);
        record.result = 0; // channel
        record.param1 = stream;
        lumora::copyText(record.text1, "61");
        // The request holds plain characters, so the path is put into the encoding the system uses
        // for file names.
        lumora::copyText(record.text2, QFile::encodeName(folder.path()).constData());
        QCOMPARE(post(record), 0);
        // Taken once the engine has confirmed the recording. Together with toMs it brackets the
        // times the recorded frames may carry.
        const int64_t fromMs = lumora::clock().wallMs();
        const int painted = onvif->paintedFrames();
        // The framed window's own starting point. By the end it must have painted 100 more
        // pictures, four seconds' worth in a span of at least 5.2 seconds.
        const int framedPainted = framed->paintedFrames();
        // Each picture shown meanwhile carries a time near the wall clock's.
        int64_t worstMs = 0;
        // The condition is called again and again while events are handled, so it also serves to
        // sample the picture on show. The largest distance from the wall clock is kept and judged
        // after the wait.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // There may be no current picture at a given moment; that sample is skipped.
                if (const nativewindow::FramePtr shown = onvif->currentFrame())
                    worstMs = std::max(worstMs,
                                       std::abs(shown->timeMs - lumora::clock().wallMs()));
                // 130 pictures are 5.2 seconds at 25 a second. The time is demanded as well, so
                // that a burst of quickly painted pictures does not end the recording early.
                return onvif->paintedFrames() >= painted + 130
                       && lumora::clock().wallMs() - fromMs >= 5200;
            },
            30000));
        // The same request is sent again under the stop id, so it names the same device, channel
        // and stream as the start.
        record.id = LOT_Real_StopRecord;
        QCOMPARE(post(record), 0);
        const int64_t toMs = lumora::clock().wallMs();
        QVERIFY2(worstMs <= 2000, qPrintable(QString::number(worstMs)));

        const QStringList files = QDir(folder.path()).entryList({"61_0_*.dav"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // Read only after the stop was answered, because the trailer comes at the end of the file.
        const Recorded recorded = readRecording(readFile(folder.filePath(files.first())));
        QVERIFY2(recorded.error.isEmpty(), qPrintable(recorded.error));
        QCOMPARE(int(recorded.header.codec), int(tqstream2::CODEC_H264));
        QCOMPARE(int(recorded.header.width), size.width());
        QCOMPARE(int(recorded.header.height), size.height());
        QCOMPARE(int(recorded.header.vendorKind), int(VENDOR_ONVIF));
        QCOMPARE(recorded.trailer, trailerOf(VENDOR_ONVIF));
        // Five seconds at 25 frames a second are 125. That is a little under the 130 pictures
        // awaited, which leaves room for frames cut at the beginning and the end.
        QVERIFY2(recorded.frames.size() >= 125, qPrintable(QString::number(recorded.frames.size())));
        int keys = 0;
        for (size_t i = 0; i < recorded.frames.size(); ++i) {
            const tqstream2::ParsedFrame &frame = recorded.frames[i];
            if (i > 0)
                QCOMPARE(frame.sequence, recorded.frames[i - 1].sequence + 1);
            // Frame times are whole seconds, so 2000 ms are allowed on each side for the rounding
            // and the way from the camera.
            QVERIFY2(frame.seconds * 1000 >= fromMs - 2000 && frame.seconds * 1000 <= toMs + 2000,
                     qPrintable(QString("frame %1 at %2").arg(i).arg(frame.seconds)));
            // Key frames name the profile's size.
            if (frame.frameType == tqstream2::FRAME_KEY) {
                ++keys;
                QCOMPARE(int(frame.width), size.width());
                QCOMPARE(int(frame.height), size.height());
            }
        }
        // Without a key frame the size checks in the loop would never have run.
        QVERIFY(keys >= 1);

        // The window shows a picture of the camera's clip, and its pixels are that picture.
        QString why;
        // Which picture is on show at this moment depends on timing, so any one of the clip's
        // pictures counts as a match.
        QVERIFY2(testing::showsOneOf(*onvif, clipPicturesOf(size.width(), size.height()),
                                     size.width(), size.height(), &why),
                 qPrintable(why));
        // The framed camera went on beside it.
        QVERIFY(framed->paintedFrames() >= framedPainted + 100);
        QVERIFY2(testing::showsOneOf(*framed, clipPicturesOf(320, 180), 320, 180, &why),
                 qPrintable(why));
        // Both windows are released while their surfaces still exist, since the stop request names
        // the window by its handle.
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, "61", 0, stream, onvif->handle())), 0);
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, kFramed, 1, 0, framed->handle())), 0);
    }

    void ptzMovesAndStopsTheCamera_data()
    {
        QTest::addColumn<QList<qint64>>("request"); // id, command, param1, param2, param3
        QTest::addColumn<QByteArray>("operation");  // the camera's last operation
        // Direction: the speed in param1, the stop flag in param2.
        QTest::newRow("up pressed") << QList<qint64>{601, 1, 4, 0, 0}
                                    << QByteArray("move(0,0.5,0)");
        QTest::newRow("up released") << QList<qint64>{601, 1, 4, 1, 0}
                                     << QByteArray("stop(pantilt)");
        QTest::newRow("down-left pressed") << QList<qint64>{601, 6, 4, 0, 0}
                                           << QByteArray("move(-0.5,-0.5,0)");
        // Lens: plus or minus, the part in param1, the speed in param2, the stop flag in param3.
        QTest::newRow("zoom plus pressed") << QList<qint64>{602, 1, 1, 4, 0}
                                           << QByteArray("move(0,0,0.5)");
        // The release of a lens command stops the zoom alone: the place for pan and tilt in the
        // operation is empty.
        QTest::newRow("zoom plus released") << QList<qint64>{602, 1, 1, 4, 1}
                                            << QByteArray("stop(,zoom)");
    }

    void ptzMovesAndStopsTheCamera()
    {
        QFETCH(QList<qint64>, request);
        QFETCH(QByteArray, operation);
        QCOMPARE(login("61"), 0);
        // The engine steers only a channel it shows live.
        const auto surface = openWindow("61", 1, 1, QSize(256, 144));
        QVERIFY(surface);
        // Supplies the channel and the device. The stream and window it sets are placeholders, as
        // result and param1 are overwritten from the row.
        Korv_Proto_t ptz = liveRequest(int(request[0]), "61", 1, 0, 0);
        ptz.result = int32_t(request[1]);
        ptz.param1 = int32_t(request[2]);
        ptz.param2 = int32_t(request[3]);
        ptz.param3 = request[4];
        QCOMPARE(post(ptz), 0);
        // The last operation stands at the end of the channel's section, so a move left over from
        // before would not pass for a stop.
        QVERIFY2(ptzState(1).endsWith(operation), ptzState(1).constData());
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, "61", 1, 1, surface->handle())), 0);
    }

    void ptzSetsAndGoesToAPreset()
    {
        QCOMPARE(login("61"), 0);
        // A preset needs the channel to be live as well, so the smaller stream is opened for it
        // first.
        const auto surface = openWindow("61", 0, 1, QSize(256, 144));
        QVERIFY(surface);
        Korv_Proto_t preset = liveRequest(LOT_PTZ_Preset, "61", 0, 0, 0);
        preset.result = 22; // set
        preset.param1 = 7;
        QCOMPARE(post(preset), 0);
        // The camera names the preset after its number, so the name to look for is "7".
        QVERIFY2(presetNames(0).contains("7"), ptzState(0).constData());
        // The same request goes out again with only the command changed, so it goes to the preset
        // just set.
        preset.result = 21; // go to
        QCOMPARE(post(preset), 0);
        QVERIFY2(ptzState(0).endsWith("goto(7)"), ptzState(0).constData());
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, "61", 0, 1, surface->handle())), 0);
    }

    void lanSearchFindsTheCamera()
    {
        // Every case has a new site with a new discovery port, so the address is set here from the
        // port now in use.
        qputenv("OMNIDEVICESDK_DISCOVERY",
                "127.0.0.1:" + QByteArray::number(m_site->site.wsDiscoveryPort()));
        Korv_Proto_t request = makeRequest(LOT_Device_Search, 0x414);
        request.result = VENDOR_ONVIF;
        const int before = m_log->size();
        QCOMPARE(m_engine->PostRequest(&request, 1), 0);
        const QList<EngineMessage> replies =
            repliesOnThisThread(*m_log, LOT_Device_Search, before);
        QCOMPARE(replies.size(), 1);
        const Korv_Proto_t &reply = replies.first().proto;
        // The array is the program's to free.
        std::unique_ptr<NetDeviceInfo[]> found(static_cast<NetDeviceInfo *>(reply.rects));
        QCOMPARE(reply.result, ENGINE_OK);
        QCOMPARE(reply.count, int(VENDOR_ONVIF));
        // The number of devices found, and so the length of the array: only found[0] may be read.
        QCOMPARE(reply.param1, 1);
        QVERIFY(found);
        QCOMPARE(found[0].vendorKind, int(VENDOR_ONVIF));
        QCOMPARE(QByteArray(found[0].address), QByteArray("127.0.0.1"));
        QCOMPARE(found[0].port, m_site->port("cam"));
        QCOMPARE(QByteArray(found[0].model), QByteArray("Onvif"));
    }

    void restartedCameraLogsBackIn()
    {
        QCOMPARE(login("61"), 0);
        QCOMPARE(login(kFramed, "secret-pw", "framed"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(onlineFlag(*m_engine, "61"), 1, 10000);
        const auto framed = openWindow(kFramed, 1, 0, QSize(320, 180));
        QVERIFY(framed);
        // Both windows must be painting before the restart, so that what is seen later is a stream
        // that went on or came back and not one that only just began.
        QTRY_VERIFY_WITH_TIMEOUT(framed->paintedFrames() >= 3, 15000);
        const auto onvif = openWindow("61", 0, 0, QSize(320, 180));
        QVERIFY(onvif);
        QTRY_VERIFY_WITH_TIMEOUT(onvif->paintedFrames() >= 3, 15000);
        // The log's position before the restart. The successful logins above lie before it and
        // cannot be taken for the return.
        const int skip = m_log->size();
        QVERIFY(m_site->command("restart cam").startsWith("OK"));
        // The first state after the restart has to be a loss, which is a negative value.
        QTRY_VERIFY_WITH_TIMEOUT(!loginStates(skip).isEmpty() && loginStates(skip).first() < 0,
                                 20000);
        // At least two states with 0 as the last: lost and then back. Failed attempts in between
        // are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(loginStates(skip).size() >= 2 && loginStates(skip).last() == 0,
                                 30000);
        QCOMPARE(onlineFlag(*m_engine, "61"), 1);
        // The camera's live window goes on with pictures from after its return.
        const int64_t back = lumora::clock().wallSeconds();
        // Counted only once the camera is back. No new play request is sent, so more pictures in
        // this window mean that the engine took the stream up again by itself.
        const int onvifPainted = onvif->paintedFrames();
        // The count alone could be met by pictures from before the loss, so the one on show must
        // also carry a time no earlier than the return.
        QTRY_VERIFY_WITH_TIMEOUT(onvif->paintedFrames() > onvifPainted + 10
                                     && onvif->currentFrame()
                                     && onvif->currentFrame()->timeMs / 1000 >= back,
                                 15000);
        QString why;
        QVERIFY2(testing::showsOneOf(*onvif, clipPicturesOf(320, 180), 320, 180, &why),
                 qPrintable(why));
        // The framed camera never dropped and its window paints on.
        const QList<int> framedStates = loginStates(skip, kFramed);
        // An empty list passes too: a camera that was not lost need not report a state at all.
        QVERIFY2(std::none_of(framedStates.begin(), framedStates.end(),
                              [](int state) { return state < 0; }),
                 "the framed camera was lost meanwhile");
        QCOMPARE(onlineFlag(*m_engine, kFramed), 1);
        // Counted anew after the other camera's return, to show that the framed window is still
        // painting now and not only that it did so during the restart.
        const int painted = framed->paintedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(framed->paintedFrames() > painted + 10, 10000);
        QVERIFY2(testing::showsOneOf(*framed, clipPicturesOf(320, 180), 320, 180, &why),
                 qPrintable(why));
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, "61", 0, 0, onvif->handle())), 0);
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, kFramed, 1, 0, framed->handle())), 0);
    }
};

QTEST_MAIN(OnvifPathEngine)
#include "tst_onvifpath_engine.moc"
