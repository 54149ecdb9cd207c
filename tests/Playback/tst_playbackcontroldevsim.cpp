// Play control end to end on a real display: a recorder of the simulated site with an hour of
// recordings on four channels yesterday, the real logic engine behind the real facade, the
// player stand-in presenting to the windows, the notice tick and the play timer fired by the
// test. A time picked on row 1 plays into window 1 with the recording's pictures and the play
// line on the reported play times; pause keeps the last picture; faster shows its rate; the
// other windows synchronised to window 1 report play times within a second of it, and keep
// to it while it plays on.

#include "PlaybackDevsimTest.h"

#include "KitTest.h"
#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "TimeLine/TimeLineGeometry.h"
#include "Widgets/TickTimer.h"

#include <QDir>
#include <QPushButton>

#include <memory>

using namespace playbacktest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kDevice = 21;
constexpr int kGroupOfDevice = 5;
constexpr int kChannels = 4;

QDate recordedDay()
{
    return QDate::currentDate().addDays(-1);
}

QDateTime recordedAt(int hour, int minute)
{
    return QDateTime(recordedDay(), QTime(hour, minute));
}

// An hour from 09:00 yesterday on every channel.
QByteArray recordingsJson()
{
    const int64_t offset =
        recordedAt(9, 0).toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch();
    QByteArray json = ",\"recordings\":[";
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channel > 0)
            json += ',';
        json += "{\"channel\":" + QByteArray::number(channel) + ",\"start\":"
                + QByteArray::number(qint64(offset)) + ",\"duration\":3600}";
    }
    return json + "]";
}

void mouseOnRows(ChannelWindowWidget *rowsWidget, QEvent::Type type, const QPointF &pos)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                      ? Qt::MouseButtons(Qt::NoButton)
                                      : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, rowsWidget->mapToGlobal(pos.toPoint()), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(rowsWidget, &event);
}

} // namespace

class PlaybackControlDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pickedTimePlaysTheRecordingInStep();

private:
    int64_t playTime(int window);
    void save(const QString &name);

    SiteFixture m_site;
    std::unique_ptr<QueryRecordWidget> m_frame;
};

int64_t PlaybackControlDevsimTest::playTime(int window)
{
    PlaybackWidget *page = m_frame->playbackPage();
    return CCommon::instance()->GetPlaybackTime(page->grid()->getWndHandle(window));
}

void PlaybackControlDevsimTest::save(const QString &name)
{
    const QString folder = QStringLiteral(LUMORA_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    m_frame->grab().save(folder + QLatin1Char('/') + name);
}

void PlaybackControlDevsimTest::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    QVERIFY2(m_site.start(siteJson(deviceJson("nvr", "secret-pw", recordingsJson().constData()))),
             qPrintable(m_site.error));

    QVERIFY(loginSiteRecorder(m_site, kDevice, kGroupOfDevice, kChannels));
    m_frame = shownFrame();
    QVERIFY(m_frame);
}

void PlaybackControlDevsimTest::cleanupTestCase()
{
    m_frame.reset();
    CCommon::destroyInstance();
}

void PlaybackControlDevsimTest::pickedTimePlaysTheRecordingInStep()
{
    PlaybackWidget *page = m_frame->playbackPage();
    RealTimeMonitor *grid = page->grid();
    DeviceVideoWidget *panel = page->devicePanel();
    tickChannels(panel, kDevice, 1, kChannels);
    setSpan(panel, QDateTime(recordedDay(), QTime(0, 0)),
            QDateTime(recordedDay(), QTime(23, 59, 59)));
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    QVERIFY(tickUntil([page] { return !page->busyIndicator()->isVisible(); }, 20000));
    QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
    for (int window = 1; window <= kChannels; ++window)
        QVERIFY(page->records().recordCountOfWindow(window) > 0);

    // Row 1 selected, then 09:10 double-clicked on its bar: every window starts there.
    ChannelWindowWidget *rowsWidget = rows(page);
    const QPointF picked(rowsWidget->timeToX(recordedAt(9, 10)), 15);
    mouseOnRows(rowsWidget, QEvent::MouseButtonPress, picked);
    mouseOnRows(rowsWidget, QEvent::MouseButtonRelease, picked);
    QCOMPARE(grid->getSelectedIndex(), 1);
    mouseOnRows(rowsWidget, QEvent::MouseButtonDblClick, picked);
    PlayVideoWidget *surface = grid->getSingleScreen(1)->surface();
    QVERIFY(tickUntil([&] { return surface->paintedFrames() >= 5 && playTime(1) > 0; },
                      20000));
    QVERIFY(grid->ctrlBar()->isPlaying());
    double difference = 0;
    QSize frameSize;
    QVERIFY2(liveviewtest::windowShowsFrame(m_frame.get(), surface, &difference, &frameSize),
             qPrintable(QStringLiteral("difference %1").arg(difference)));
    const QDateTime first = QDateTime::fromSecsSinceEpoch(playTime(1));
    QVERIFY2(first >= recordedAt(9, 9) && first <= recordedAt(9, 12), qPrintable(first.toString()));

    // The play line stands on the reported play time at each tick of the play timer.
    const int64_t before = playTime(1);
    QVERIFY(tickUntil([&] { return playTime(1) >= before + 2; }, 10000));
    for (int round = 0; round < 2; ++round) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(playTime(1));
        page->playTimer()->tick();
        QVERIFY(qAbs(rowsWidget->playPosition().x() - rowsWidget->timeToX(now)) <= 2);
        QVERIFY(rowsWidget->playLineRow() == 1);
        tickUntil([] { return false; }, 300);
    }
    save(QStringLiteral("playing.png"));

    // Pause keeps the last picture, not a flat one.
    emit grid->pausePlayback();
    PlaybackWidget::PlayState state = PlaybackWidget::playState(1, grid->getWndHandle(1));
    QVERIFY(state.paused);
    const QImage frozen = surface->picture().toImage();
    QVERIFY(!frozen.isNull());
    QVERIFY(liveviewtest::greySpread(frozen) > 40);
    tickUntil([] { return false; }, 300);
    save(QStringLiteral("paused.png"));
    emit grid->pausePlayback();
    QVERIFY(PlaybackWidget::playState(1, grid->getWndHandle(1)).playing);

    // Faster: 50 frames a second, shown as the bar's first step up.
    emit grid->speedAdd();
    state = PlaybackWidget::playState(1, grid->getWndHandle(1));
    QCOMPARE(state.frameRate, 50);
    QCOMPARE(grid->ctrlBar()->rateLabel()->text(), QStringLiteral("1"));
    save(QStringLiteral("faster.png"));
    emit grid->playbackNormal();

    // The other windows follow window 1. The seek goes to the whole second window 1
    // reports, so it is asked just as that second begins: the others then keep within a
    // second of it.
    const int64_t beforeSynch = playTime(1);
    QVERIFY(tickUntil([&] { return playTime(1) > beforeSynch; }, 5000));
    emit grid->synchroPlayback();
    QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
    QVERIFY(page->synchMode());
    const auto inStep = [&] {
        const int64_t master = playTime(1);
        for (int window = 2; window <= kChannels; ++window) {
            const int64_t t = playTime(window);
            if (t <= 0 || qAbs(t - master) > 1)
                return false;
        }
        return true;
    };
    QVERIFY(tickUntil(inStep, 20000));
    for (int window = 2; window <= kChannels; ++window)
        QVERIFY(tickUntil([&] {
            return grid->getSingleScreen(window)->surface()->paintedFrames() > 0;
        }, 10000));
    // And they stay in step while window 1 plays on: frames of the old position still on
    // their way when the seek was asked must not be played after it. A window may report no
    // time for a moment, while the stop of its earlier playback is told.
    const auto noneApart = [&] {
        const int64_t master = playTime(1);
        for (int window = 2; window <= kChannels; ++window) {
            const int64_t t = playTime(window);
            if (t > 0 && qAbs(t - master) > 1)
                return false;
        }
        return true;
    };
    const int64_t synchronised = playTime(1);
    QVERIFY(tickUntil([&] { return !noneApart() || playTime(1) >= synchronised + 3; }, 10000));
    QVERIFY2(noneApart(), qPrintable(QStringLiteral("window 1 at +%1 s, the others from it: "
                                                    "%2 %3 %4")
                                         .arg(playTime(1) - synchronised)
                                         .arg(playTime(2) - playTime(1))
                                         .arg(playTime(3) - playTime(1))
                                         .arg(playTime(4) - playTime(1))));
    QVERIFY(tickUntil(inStep, 5000));
    save(QStringLiteral("synchronised.png"));

    // Each step shows the next picture of the recording, not the one before the first step.
    const auto seen = [&] {
        return m_frame->grab(QRect(surface->mapTo(m_frame.get(), QPoint(0, 0)), surface->size()))
            .toImage();
    };
    QImage shown = seen();
    for (int step = 0; step < 3; ++step) {
        const uint64_t presented = surface->counters().presented;
        emit grid->prevPlayback();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
        QVERIFY2(tickUntil([&] { return surface->counters().presented > presented; }, 5000),
                 qPrintable(QStringLiteral("step %1 presented nothing").arg(step)));
        QVERIFY(PlaybackWidget::playState(1, grid->getWndHandle(1)).stepping);
        QVERIFY2(liveviewtest::windowShowsFrame(m_frame.get(), surface, &difference, &frameSize),
                 qPrintable(QStringLiteral("step %1: difference %2").arg(step).arg(difference)));
        QVERIFY(seen() != shown);
        shown = seen();
    }
}

PLAYBACK_TEST_MAIN(PlaybackControlDevsimTest)
#include "tst_playbackcontroldevsim.moc"
