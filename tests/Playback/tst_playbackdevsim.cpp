// The playback page end to end on a real display: a recorder of the simulated site with
// recordings on two days of one channel, the real logic engine behind the real facade, the
// notice tick fired by the test. A two-day search shows the first day's bars where the
// recordings lie, with its date; the next day shows the second.

#include "PlaybackDevsimTest.h"

#include "KitTest.h"

#include "TimeLine/TimeLineGeometry.h"

#include <QPushButton>

#include <memory>

using namespace playbacktest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kDevice = 21;
constexpr int kGroupOfDevice = 5;
const QColor kRecord(QStringLiteral("#5fbb0d"));

// The recordings, as day offsets from today, start hour and minutes of length.
struct Span
{
    int day;
    int hour;
    int minutes;
};
const Span kSpans[] = {{-2, 2, 30}, {-2, 9, 60}, {-2, 20, 45}, {-1, 5, 90}};

QDateTime startOf(const Span &span)
{
    return QDateTime(QDate::currentDate().addDays(span.day), QTime(span.hour, 0));
}

QByteArray recordingsJson()
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    QByteArray json = ",\"recordings\":[";
    for (const Span &span : kSpans) {
        if (json.endsWith('}'))
            json += ',';
        json += "{\"channel\":0,\"start\":" + QByteArray::number(startOf(span).toSecsSinceEpoch()
                                                                  - now)
                + ",\"duration\":" + QByteArray::number(span.minutes * 60) + "}";
    }
    return json + "]";
}

// Green in row 1's bar band at that column.
bool barAt(const QImage &rows, double x)
{
    for (int y = 11; y < 20; ++y) {
        if (QColor(rows.pixel(int(x), y)) == kRecord)
            return true;
    }
    return false;
}

} // namespace

class PlaybackDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchShowsTheRecordingsDayByDay();

private:
    void checkBars(const QDate &day);

    SiteFixture m_site;
    std::unique_ptr<QueryRecordWidget> m_frame;
};

void PlaybackDevsimTest::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    QVERIFY2(m_site.start(siteJson(deviceJson("nvr", "secret-pw", recordingsJson().constData()))),
             qPrintable(m_site.error));

    QVERIFY(loginSiteRecorder(m_site, kDevice, kGroupOfDevice, 4));
    m_frame = shownFrame();
    QVERIFY(m_frame);
}

void PlaybackDevsimTest::cleanupTestCase()
{
    m_frame.reset();
    CCommon::destroyInstance();
}

void PlaybackDevsimTest::checkBars(const QDate &day)
{
    ChannelWindowWidget *row = rows(m_frame->playbackPage());
    const QImage image = kittest::grab(row);
    int shown = 0;
    for (const Span &span : kSpans) {
        const QDateTime start = startOf(span);
        const QDateTime stop = start.addSecs(span.minutes * 60);
        const bool onDay = start.date() == day;
        // Inside the recording, two pixels in from its ends, and just outside it.
        const double left = row->timeToX(start) + 2;
        const double right = row->timeToX(stop) - 2;
        QVERIFY2(barAt(image, left) == onDay && barAt(image, right) == onDay,
                 qPrintable(start.toString()));
        if (onDay) {
            QVERIFY(!barAt(image, row->timeToX(start) - 3));
            QVERIFY(!barAt(image, row->timeToX(stop) + 3));
            ++shown;
        }
    }
    QVERIFY(shown > 0);
}

void PlaybackDevsimTest::searchShowsTheRecordingsDayByDay()
{
    PlaybackWidget *page = m_frame->playbackPage();
    DeviceVideoWidget *panel = page->devicePanel();
    const QDate first = QDate::currentDate().addDays(-2);
    tickChannels(panel, kDevice, 1, 1);
    setSpan(panel, QDateTime(first, QTime(0, 0)), QDateTime(first.addDays(1), QTime(23, 59, 59)));
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    QVERIFY(page->busyIndicator()->isVisible());
    QVERIFY(tickUntil([page] { return !page->busyIndicator()->isVisible(); }, 20000));
    QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
    QCOMPARE(page->records().recordCountOfWindow(1), 4);
    QCOMPARE(dateLabel(page), first.toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(!showsNoRecord(page, 1));
    checkBars(first);

    page->onSlotPageNextDay();
    QCOMPARE(dateLabel(page), first.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    checkBars(first.addDays(1));
}

PLAYBACK_TEST_MAIN(PlaybackDevsimTest)
#include "tst_playbackdevsim.moc"
