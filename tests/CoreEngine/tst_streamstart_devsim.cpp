// Downloads and playbacks of the simulated recorder, several at once, through the real
// transport: each must keep its start. A download's file holds exactly the recording's bytes;
// every progress sequence starts at the start, rises and ends once.

#include "PlaybackTestSupport.h"
#include "SiteFixture.h"

#include "ClipLibrary.h"
#include "tqstream2/stream_build.h"
#include "tqstream2/stream_header.h"

#include "lumora/Clock.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using engine::CoreEngine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const char kPassword[] = "secret-pw";
const char kDevice[] = "31";
// Must match the channels 0 to 3 listed in kRecorder: it sizes the per-channel arrays, and
// initTestCase looks up a recording on each channel below it.
constexpr int kChannels = 4;
constexpr int kRounds = 5;
// Two seconds at 25 pictures a second make 50 pictures, so one picture is 2 percent of a download.
// The bound on the first report in downloadsKeepTheirStart rests on both numbers.
constexpr int kSeconds = 2;
// Used for the clip, the expected frames and their time stamps, so it has to equal the fps in
// kRecorder.
constexpr int kFps = 25;

// One recording of an hour on each of four channels.
const char kRecorder[] =
    ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
    "\"height\":180,\"fps\":25}],\"recordings\":["
    "{\"channel\":0,\"start\":-4000,\"duration\":3600,\"count\":1},"
    "{\"channel\":1,\"start\":-4000,\"duration\":3600,\"count\":1},"
    "{\"channel\":2,\"start\":-4000,\"duration\":3600,\"count\":1},"
    "{\"channel\":3,\"start\":-4000,\"duration\":3600,\"count\":1}]";

// Receives what stream_build makes of one frame and joins the pieces into one block, which
// recorded() picks up after each Build call.
class Collector : public tqstream2::build_listener
{
public:
    QByteArray bytes;
    int OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t) override
    {
        // Only the latest frame is kept. Without this, recorded() would append the earlier frames
        // again with each new one.
        bytes.clear();
        for (uint32_t i = 0; i < frame.pieceCount; ++i)
            bytes.append(reinterpret_cast<const char *>(frame.pieces[i]), int(frame.lengths[i]));
        return 0;
    }
    int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return -1; }
};

// What the recorder sends for [from, to) of a recording that began at `start`: the stream
// header, then one TQAV frame per picture from the key frame at or before `from`.
QByteArray recorded(const devsim::Clip &clip, int channel, int64_t start, int64_t from,
                    int64_t to)
{
    // Size, rate and vendor kind repeat what the simulated recorder is set up with, because the
    // test compares the header byte for byte.
    tqstream2::StreamHeader header;
    header.codec = tqstream2::CODEC_H264;
    header.width = 320;
    header.height = 180;
    header.frameRate = kFps;
    header.vendorKind = VENDOR_HIK;
    uint8_t head[tqstream2::StreamHeaderLength];
    tqstream2::WriteStreamHeader(head, header);
    QByteArray bytes(reinterpret_cast<const char *>(head), sizeof head);
    // Number of the wanted picture, counted from the start of the recording: 100 seconds in is
    // picture 2500.
    const int64_t wanted = (from - start) * kFps;
    // The recording plays the clip over and over, so the remainder is the place inside the clip.
    // With a clip of 60 units, picture 2500 is unit 40.
    const int64_t unit = wanted % int64_t(clip.size());
    // Steps back to the key frame by the distance inside the clip. If the key frame before unit 40
    // is unit 25, the first picture is 2500 - 15 = 2485.
    const int64_t first = wanted - (unit - int64_t(clip.keyAtOrBefore(size_t(unit))));
    // The end is exclusive: a range of two seconds from second 100 stops before picture 2550. Only
    // the start is moved to a key frame.
    const int64_t end = (to - start) * kFps;
    Collector collector;
    tqstream2::stream_build builder(0, &collector, 1, uint8_t(channel));
    // Counts from 0 for every call, whatever picture of the recording comes first.
    uint32_t sequence = 0;
    for (int64_t frame = first; frame < end; ++frame) {
        const size_t at = size_t(frame % int64_t(clip.size()));
        tqstream2::FrameInfo info;
        info.mediaKind = tqstream2::MEDIA_H264;
        info.frameType = clip.key[at] ? tqstream2::FRAME_KEY : tqstream2::FRAME_OTHER;
        info.frameRate = kFps;
        info.width = 320;
        info.height = 180;
        info.sequence = sequence++;
        // The time stamp follows from the picture's place in the recording, not from the requested
        // start. Picture 2512 is 100 whole seconds and 12 pictures after `start`, which gives
        // 480000 microseconds.
        info.seconds = start + frame / kFps;
        info.microseconds = uint32_t((frame % kFps) * 1000000 / kFps);
        info.pieceCount = 1;
        info.pieces[0] = clip.units[at].data();
        info.lengths[0] = uint32_t(clip.units[at].size());
        // An empty result leaves only the trailer in the expected bytes, so the comparison with
        // the downloaded file fails.
        if (builder.Build(info) < 0)
            return QByteArray();
        bytes += collector.bytes;
    }
    return bytes;
}

// A progress sequence as the program sees it: starts at the start, rises, ends once.
QString badProgress(const QList<int> &values, int firstAtMost, int last)
{
    // An empty string means the sequence is good; otherwise the text names the first rule that was
    // broken.
    if (values.isEmpty())
        return "no report";
    if (values.first() > firstAtMost)
        return QString("first report %1").arg(values.first());
    // Equal neighbours count as an error too. With the check of the last value below, this is what
    // proves that the end is reported once.
    for (int i = 1; i < values.size(); ++i)
        if (values[i] <= values[i - 1])
            return QString("report %1 after %2").arg(values[i]).arg(values[i - 1]);
    if (values.last() != last)
        return QString("last report %1").arg(values.last());
    return QString();
}

} // namespace

// One site, one engine and one login serve all the tests here. Each test therefore notes the size
// of the log before it posts and reads only the records after that point.
class TestStreamStartDevsim : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    // The engine gets a plain pointer to this log in Init, so the log has to outlive the engine.
    std::unique_ptr<DeliveryLog> m_log;
    std::shared_ptr<const devsim::Clip> m_clip;
    // Start of the recording on each channel in wall clock seconds, filled in by initTestCase.
    // Both tests count their ranges from it.
    int64_t m_start[kChannels] = {};

    EngineMessage post(const Korv_Proto_t &request, int sync)
    {
        // Taken before posting, so that an earlier reply with the same id is not mistaken for this
        // one, and a quick reply is not missed.
        const int before = m_log->size();
        m_engine->PostRequest(&request, sync);
        EngineMessage reply{};
        if (!waitFor(*m_log, request.id, before, &reply, 15000))
            qWarning("no reply to %d", request.id);
        return reply;
    }
    // The records of an id from `skip` on that match.
    QList<EngineMessage> records(int id, int skip,
                                 const std::function<bool(const EngineMessage &)> &match)
    {
        QList<EngineMessage> found;
        const QList<Delivered> all = m_log->records();
        for (int i = skip; i < all.size(); ++i)
            if (all[i].record.proto.id == id && match(all[i].record))
                found << all[i].record;
        return found;
    }

private slots:
    void initTestCase()
    {
        // The environment is set before the site and the engine start, so that both begin with
        // these values.
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "5000");
        qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
        m_site = std::make_unique<SiteFixture>();
        QVERIFY2(m_site->start(siteJson(deviceJson("nvr", kPassword, kRecorder))),
                 qPrintable(m_site->error));
        devsim::ClipLibrary clips;
        // The same picture size and rate as the stream in kRecorder: the expected bytes are built
        // from this clip and must be those the recorder sends.
        devsim::ClipSpec spec;
        spec.width = 320;
        spec.height = 180;
        spec.fps = kFps;
        QString error;
        m_clip = clips.clip(spec, error);
        QVERIFY2(m_clip, qPrintable(error));
        m_log = std::make_unique<DeliveryLog>();
        m_engine = std::make_unique<CoreEngine>();
        QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
        const Korv_Proto_t login =
            loginRequest(LOT_Device_Login, kDevice, m_site->port("nvr"), "admin", kPassword);
        QCOMPARE(post(login, 1).proto.result, 0);
        // Where each recording begins, as the recorder says.
        const int64_t now = lumora::clock().wallSeconds();
        // The recordings start 4000 seconds back and last 3600, so a window of the last 9000
        // seconds holds them whole.
        for (int channel = 0; channel < kChannels; ++channel) {
            Korv_Proto_t query = makeRequest(LOT_PlayBack_QueryRecord);
            query.count = channel;
            query.param1 = int32_t(now - 9000);
            query.param2 = int32_t(now);
            lumora::copyText(query.text1, kDevice);
            const int skip = m_log->size();
            m_engine->PostRequest(&query, 0);
            // The four queries share one request id; the channel in `count` tells their replies
            // apart.
            const auto ofChannel = [&](const EngineMessage &m) { return m.proto.count == channel; };
            // A page, then the end reply with no records.
            QTRY_VERIFY(records(LOT_PlayBack_QueryRecord, skip, ofChannel).size() >= 2);
            const EngineMessage page = records(LOT_PlayBack_QueryRecord, skip, ofChannel).first();
            // Exactly one record is expected. This is checked before the pointer in `rects` is
            // read as a RecordAttribute.
            QCOMPARE(page.proto.param4, int64_t(1));
            m_start[channel] = static_cast<const RecordAttribute *>(page.proto.rects)->startTime;
        }
    }
    void cleanupTestCase()
    {
        // The engine goes down before the site, while the recorder it is logged in to still runs.
        m_engine->Uninit();
        m_engine.reset();
        m_site.reset();
    }

    // Starts four downloads together in each round, then checks the progress, the stop reply and
    // the file of each channel.
    void downloadsKeepTheirStart()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        for (int round = 0; round < kRounds; ++round) {
            const int skip = m_log->size();
            RecordAttribute ranges[kChannels];
            QByteArray paths[kChannels];
            // Four at once, one a channel, each queued right behind the other.
            for (int channel = 0; channel < kChannels; ++channel) {
                // Gives each channel and round its own start second. Round 2 on channel 3 begins
                // 100 + 74 + 3 = 177 seconds in; the largest offset, 251, is still well inside the
                // hour.
                const int64_t from = m_start[channel] + 100 + 37 * round + channel;
                ranges[channel] = recordRange(2, from, from + kSeconds);
                const Korv_Proto_t start =
                    downloadRequest(LOT_PlayBack_StartDownload, kDevice, channel,
                                    folder.constData(), ranges[channel]);
                // Posted without waiting, so that the four starts overlap. Waiting for each reply
                // here would turn them into single downloads.
                m_engine->PostRequest(&start, 0);
            }
            for (int channel = 0; channel < kChannels; ++channel) {
                const auto ofChannel = [&](const EngineMessage &m) {
                    return m.proto.count == channel;
                };
                QTRY_VERIFY(!records(LOT_PlayBack_StartDownload, skip, ofChannel).isEmpty());
                const EngineMessage started =
                    records(LOT_PlayBack_StartDownload, skip, ofChannel).first();
                QCOMPARE(started.proto.result, ENGINE_OK);
                // The reply names the file without its extension; ".dav" is added when the file is
                // read.
                paths[channel] = started.proto.text2;
                // Reads the log anew on each call, so the wait below sees reports as they arrive.
                const auto reports = [&] {
                    QList<int> values;
                    for (const EngineMessage &m :
                         records(LOT_PlayBack_DownloadProgress, skip, ofChannel))
                        values << m.proto.result;
                    return values;
                };
                QTRY_VERIFY_WITH_TIMEOUT(reports().contains(100), 20000);
                // Leaves time for a surplus report after 100, which badProgress would then find.
                QTest::qWait(50);
                // 50 pictures: the first report is one picture's 2 percent.
                const QString bad = badProgress(reports(), 2, 100);
                QVERIFY2(bad.isEmpty(), qPrintable(QString("round %1 channel %2: %3")
                                                       .arg(round).arg(channel).arg(bad)));
                // The file is read only after the stop has been answered; a progress of 100 alone
                // is not taken as proof that the trailer is written.
                const EngineMessage stopped = post(
                    downloadRequest(LOT_PlayBack_StopDownload, kDevice, channel, "",
                                    ranges[channel]),
                    1);
                QCOMPARE(stopped.proto.result, ENGINE_OK);
                const QByteArray expected =
                    recorded(*m_clip, channel, m_start[channel], ranges[channel].startTime,
                             ranges[channel].stopTime)
                    + trailerOf(VENDOR_HIK);
                const QByteArray file = readFile(QFile::decodeName(paths[channel] + ".dav"));
                QVERIFY2(file == expected,
                         qPrintable(QString("round %1 channel %2: %3 bytes, %4 recorded")
                                        .arg(round).arg(channel).arg(file.size())
                                        .arg(expected.size())));
            }
        }
    }

    // The same idea for playback, where progress is a time in seconds instead of a percentage and
    // each playback is known by its window number.
    void playbacksKeepTheirStart()
    {
        for (int round = 0; round < kRounds; ++round) {
            const int skip = m_log->size();
            int64_t from[kChannels];
            for (int channel = 0; channel < kChannels; ++channel) {
                // Round 4 on channel 3 begins 1000 + 164 + 9 = 1173 seconds in, away from the
                // ranges the downloads use.
                from[channel] = m_start[channel] + 1000 + 41 * round + 3 * channel;
                const RecordAttribute range =
                    recordRange(2, from[channel], from[channel] + kSeconds);
                const Korv_Proto_t start = startRequest(kDevice, channel, 6100 + channel, range);
                m_engine->PostRequest(&start, 0);
            }
            for (int channel = 0; channel < kChannels; ++channel) {
                const int window = 6100 + channel;
                const auto ofWindow = [&](const EngineMessage &m) {
                    return m.proto.param1 == window;
                };
                QTRY_VERIFY(!records(LOT_PlayBack_StartByTime, skip, ofWindow).isEmpty());
                QCOMPARE(records(LOT_PlayBack_StartByTime, skip, ofWindow).first().proto.result,
                         ENGINE_OK);
                // Two kinds of record share this id: result 1 carries the time of the picture
                // shown in param2, and result 100 tells the end.
                const auto progress = [&](int result) {
                    QList<int> values;
                    for (const EngineMessage &m : records(LOT_PlayBack_Progress, skip, ofWindow))
                        if (m.proto.result == result)
                            values << m.proto.param2;
                    return values;
                };
                // The stop time is exclusive. A range from second 1000 to 1002 has its last
                // picture in second 1001.
                const int last = int(from[channel] + kSeconds - 1);
                // The end is told once the last picture is in the player; its time shows
                // after it.
                QTRY_VERIFY_WITH_TIMEOUT(!progress(100).isEmpty()
                                             && !progress(1).isEmpty()
                                             && progress(1).last() == last,
                                         20000);
                // Gives a second end record or a late time the chance to arrive before the counts
                // are checked.
                QTest::qWait(100);
                QCOMPARE(progress(100).size(), 1);
                // The first picture shown is the key frame at or before the start.
                const QString bad = badProgress(progress(1), int(from[channel]), last);
                QVERIFY2(bad.isEmpty(), qPrintable(QString("round %1 channel %2: %3")
                                                       .arg(round).arg(channel).arg(bad)));
                // Together with the bound above, the first time shown must lie between two seconds
                // before the requested start and the start itself.
                QVERIFY(progress(1).first() >= from[channel] - 2);
            }
            // Stops come after all four windows are checked, so no playback ends while another is
            // still being judged. The next round uses the same window numbers, hence the wait for
            // each reply.
            for (int channel = 0; channel < kChannels; ++channel) {
                Korv_Proto_t stop = makeRequest(LOT_PlayBack_Stop);
                stop.param1 = 6100 + channel;
                QCOMPARE(post(stop, 1).proto.result, ENGINE_OK);
            }
        }
    }
};

// Runs with a core application and no GUI; its event loop serves the QTRY macros and qWait.
QTEST_GUILESS_MAIN(TestStreamStartDevsim)
#include "tst_streamstart_devsim.moc"
