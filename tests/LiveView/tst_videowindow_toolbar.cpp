// The per-window toolbar: clicks, the instant-replay guard, its layouts, pictures and hiding;
// and the volume slider.

#include "LiveViewTest.h"

#include "SingleCtrlBar.h"
#include "VolumeSlider.h"

#include "Widgets/TickTimer.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace liveviewtest;

namespace {

// Drives a SingleCtrlBar by clicking its buttons and calling its setters, then checks the signals,
// flags and style sheets that result. init() builds a fresh bar for each test and cleanup()
// destroys it, so no flag or guard state carries over. The enumerators are positions in the list
// that buttons() returns, so their order has to match that list. Guard time is moved by calling
// tick() by hand, which spares the tests real waiting. The picture and leave tests show the bar on
// screen; volumeSlider() uses a slider of its own.
enum Button { Ptz, Record, Capture, Replay, Zoom, Talk, Sound };

// The picture as it shows on a video window.
QImage onVideo(const QImage &picture)
{
    // RGB32 has no alpha, so transparent parts of the picture turn into the grey fill. Grabbed
    // buttons and resource pictures both pass through here, which puts them on the same background
    // before they are compared.
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(QColor("#606060"));
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row as well as each plain test. A slot
// ending in _data supplies the rows for the slot of the same name.
class VideoWindowToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickInvertsAndEmits_data();
    void clickInvertsAndEmits();
    void captureEmitsTheIndex();
    void replayGuard();
    void replayLayout();
    void resetAndSound();
    void leavingHidesAndClosesTheVolume();
    void picturesOffAndOn_data();
    void picturesOffAndOn();
    void volumeSlider();

private:
    std::unique_ptr<SingleCtrlBar> m_bar;
};

void VideoWindowToolbarTest::init()
{
    m_bar = std::make_unique<SingleCtrlBar>();
    // A nonzero index, so a signal that carried a default 0 instead of the bar's index would fail
    // the checks for 6.
    m_bar->setIndex(6);
    m_bar->resize(200, 22);
}

void VideoWindowToolbarTest::cleanup()
{
    m_bar.reset();
}

// Each row names its signal as a SIGNAL() string, because the signal to spy on is only chosen at
// run time. Capture has no row: its signal carries no on/off value.
void VideoWindowToolbarTest::clickInvertsAndEmits_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("PTZ") << int(Ptz) << QByteArray(SIGNAL(cloudTerraceSignal(bool, int)));
    QTest::newRow("record") << int(Record) << QByteArray(SIGNAL(recordSignal(bool, int)));
    QTest::newRow("zoom") << int(Zoom) << QByteArray(SIGNAL(magnifySignal(bool, int)));
    QTest::newRow("talk") << int(Talk) << QByteArray(SIGNAL(talkBackSignal(bool, int)));
    QTest::newRow("sound") << int(Sound) << QByteArray(SIGNAL(volumeCtrlSignal(bool, int)));
    QTest::newRow("replay") << int(Replay) << QByteArray(SIGNAL(playbackSignal(bool, int)));
}

void VideoWindowToolbarTest::clickInvertsAndEmits()
{
    QFETCH(int, button);
    QFETCH(QByteArray, signal);
    QSignalSpy spy(m_bar.get(), signal.constData());
    // Reads the getter that belongs to the row's button; the default branch serves the replay row.
    auto flag = [&] {
        switch (button) {
        case Ptz: return m_bar->isPtzOn();
        case Record: return m_bar->isRecordOn();
        case Zoom: return m_bar->isZoomOn();
        case Talk: return m_bar->isTalkOn();
        case Sound: return m_bar->isVolumeOpen();
        default: return m_bar->isReplayOn();
        }
    };
    QPushButton *target = m_bar->buttons().at(button);
    const QString style = target->styleSheet();
    target->click();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(0).at(1).toInt(), 6);
    QVERIFY(flag());
    // A click changes the flag only; the grid sets the picture.
    QCOMPARE(target->styleSheet(), style);

    // The replay row needs these ten ticks: until the tenth, the guard would hold back the second
    // click and the spy would stay at 1. The other rows expect the same result with the ticks as
    // without.
    for (int i = 0; i < 10; ++i)
        m_bar->guardTimer()->tick();
    target->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(!flag());
}

void VideoWindowToolbarTest::captureEmitsTheIndex()
{
    QSignalSpy spy(m_bar.get(), &SingleCtrlBar::screenShort);
    m_bar->buttons().at(Capture)->click();
    QCOMPARE(spy.size(), 1);
    // The index is argument 0 here, while the on/off signals carry it as argument 1.
    QCOMPARE(spy.at(0).at(0).toInt(), 6);
}

// Clicks replay four times: the first and third emit, the second and fourth fall inside the guard
// and do not.
void VideoWindowToolbarTest::replayGuard()
{
    QSignalSpy spy(m_bar.get(), &SingleCtrlBar::playbackSignal);
    QPushButton *replay = m_bar->buttons().at(Replay);
    replay->click();
    m_bar->guardTimer()->tick();
    replay->click();
    QCOMPARE(spy.size(), 1);
    // A held-back click still inverts the flag. The first click turned it on and the second turned
    // it off without a signal, so the flag is off although the last signal said true.
    QVERIFY(!m_bar->isReplayOn());
    // One second after the first click the guard is open again.
    for (int i = 0; i < 9; ++i)
        m_bar->guardTimer()->tick();
    // One tick above and nine here make ten, after which the guard timer has stopped by itself.
    QVERIFY(!m_bar->guardTimer()->isActive());
    replay->click();
    QCOMPARE(spy.size(), 2);
    // The flag went from off to on with this click, so true is sent a second time with no false in
    // between.
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    // Clicks before the guard's first tick are held back too.
    replay->click();
    QCOMPARE(spy.size(), 2);
}

void VideoWindowToolbarTest::replayLayout()
{
    const QList<QPushButton *> buttons = m_bar->buttons();
    m_bar->setReplayLayout(true);
    // isHidden() reads the button's own state, so the bar need not be shown; isVisible() would
    // also depend on the parent.
    for (int b : {Ptz, Record, Sound, Talk})
        QVERIFY(buttons[b]->isHidden());
    for (int b : {Capture, Replay, Zoom})
        QVERIFY(!buttons[b]->isHidden());
    buttons[Capture]->hide();
    m_bar->setReplayLayout(false);
    for (int b : {Ptz, Record, Sound, Talk})
        QVERIFY(!buttons[b]->isHidden());
    // Leaving a replay leaves the others as they are.
    QVERIFY(buttons[Capture]->isHidden());
}

void VideoWindowToolbarTest::resetAndSound()
{
    QPushButton *sound = m_bar->buttons().at(Sound);
    // The marker shows whether a call rewrites the style sheet. If it is still there afterwards,
    // the picture was not set again, which is what is expected when the state does not change.
    sound->setStyleSheet(QStringLiteral("/* marker */"));
    m_bar->setSoundOn(false);
    QCOMPARE(sound->styleSheet(), QStringLiteral("/* marker */"));
    m_bar->setSoundOn(true);
    QVERIFY(sound->styleSheet().contains(QLatin1String(":/singleCtrlBar/voice_on)")));
    QVERIFY(sound->styleSheet().contains(QLatin1String("background-position:center")));
    const QString on = sound->styleSheet();
    sound->setStyleSheet(QStringLiteral("/* marker */"));
    m_bar->setSoundOn(true);
    QCOMPARE(sound->styleSheet(), QStringLiteral("/* marker */"));
    // Puts the real sheet back, because the marker replaced it while sound stayed on.
    sound->setStyleSheet(on);

    // Sound is already on from above, so with these six every flag that is checked after the reset
    // starts out true.
    m_bar->setPtzOn(true);
    m_bar->setRecordOn(true);
    m_bar->setReplayOn(true);
    m_bar->setZoomOn(true);
    m_bar->setTalkOn(true);
    m_bar->setVolumeOpen(true);
    QVERIFY(m_bar->buttons().at(Ptz)->styleSheet().contains(QLatin1String("cloud_on)")));
    m_bar->resetButtons();
    QVERIFY(!m_bar->isPtzOn() && !m_bar->isRecordOn() && !m_bar->isReplayOn()
            && !m_bar->isZoomOn() && !m_bar->isTalkOn() && !m_bar->isVolumeOpen()
            && !m_bar->isSoundOn());
    // The closing bracket of the url matters: "cloud)" does not match "cloud_on)", while plain
    // "cloud" would match both pictures.
    QVERIFY(m_bar->buttons().at(Ptz)->styleSheet().contains(QLatin1String("cloud)")));
    QVERIFY(sound->styleSheet().contains(QLatin1String("volume_off1)")));
    // Sound already off: its picture is left alone.
    sound->setStyleSheet(QStringLiteral("/* marker */"));
    m_bar->resetButtons();
    QCOMPARE(sound->styleSheet(), QStringLiteral("/* marker */"));
}

void VideoWindowToolbarTest::leavingHidesAndClosesTheVolume()
{
    // The bar has to be on screen first, since a window that was never shown also counts as hidden
    // and the last check would prove nothing.
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    m_bar->buttons().at(Sound)->click();
    QVERIFY(m_bar->isVolumeOpen());
    QEvent leave(QEvent::Leave);
    // sendEvent() delivers at once, so the result can be checked on the next line, and it leaves
    // the event on the stack to its owner. No real pointer movement is needed.
    QApplication::sendEvent(m_bar.get(), &leave);
    QVERIFY(!m_bar->isVolumeOpen());
    QVERIFY(m_bar->isHidden());
}

void VideoWindowToolbarTest::picturesOffAndOn_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("on");
    QTest::newRow("PTZ") << int(Ptz) << ":/singleCtrlBar/cloud" << ":/singleCtrlBar/cloud_on";
    QTest::newRow("record") << int(Record) << ":/singleCtrlBar/record"
                            << ":/singleCtrlBar/record_on";
    // An empty "on" marks a button with a single picture; picturesOffAndOn() stops after the off
    // check for it.
    QTest::newRow("capture") << int(Capture) << ":/singleCtrlBar/screenshort" << QString();
    QTest::newRow("replay") << int(Replay) << ":/singleCtrlBar/playback"
                            << ":/singleCtrlBar/playback_on";
    QTest::newRow("zoom") << int(Zoom) << ":/singleCtrlBar/zoom" << ":/singleCtrlBar/zoom-on";
    QTest::newRow("talk") << int(Talk) << ":/singleCtrlBar/talkback"
                          << ":/singleCtrlBar/talkback_on";
    QTest::newRow("sound") << int(Sound) << ":/singleCtrlBar/volume_off1"
                           << ":/singleCtrlBar/voice_on";
}

void VideoWindowToolbarTest::picturesOffAndOn()
{
    QFETCH(int, button);
    QFETCH(QString, off);
    QFETCH(QString, on);
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    QPushButton *target = m_bar->buttons().at(button);
    QCOMPARE(target->size(), QSize(22, 22));
    auto shown = [&] { return onVideo(target->grab().toImage()); };
    const QImage offPicture = onVideo(QImage(off));
    // A resource that fails to load gives a null image of size 0 by 0, which is caught here before
    // any pixels are compared.
    QCOMPARE(offPicture.size(), QSize(22, 22));
    QVERIFY(meanDifference(shown(), offPicture) < 2);
    if (on.isEmpty())
        return;
    switch (button) {
    case Ptz: m_bar->setPtzOn(true); break;
    case Record: m_bar->setRecordOn(true); break;
    case Replay: m_bar->setReplayOn(true); break;
    case Zoom: m_bar->setZoomOn(true); break;
    case Talk: m_bar->setTalkOn(true); break;
    // Only the sound row gets here, as capture has already returned. Its picture follows
    // setSoundOn(), not setVolumeOpen().
    default: m_bar->setSoundOn(true); break;
    }
    const QImage onPicture = onVideo(QImage(on));
    QVERIFY(meanDifference(shown(), onPicture) < 2);
    // The two pictures must differ by more than the tolerance used above; otherwise both checks
    // could pass with the wrong one showing.
    QVERIFY(meanDifference(offPicture, onPicture) > 2);
}

void VideoWindowToolbarTest::volumeSlider()
{
    VolumeSlider slider(Qt::Vertical);
    QCOMPARE(slider.size(), QSize(20, 80));
    QCOMPARE(slider.minimum(), 0);
    QCOMPARE(slider.maximum(), 100);
    QCOMPARE(slider.orientation(), Qt::Vertical);
    QVERIFY(slider.windowFlags() & Qt::FramelessWindowHint);
    // Without mouse tracking the slider gets move events only while a mouse button is held down.
    QVERIFY(!slider.hasMouseTracking());
}

LIVEVIEW_TEST_MAIN(VideoWindowToolbarTest)
#include "tst_videowindow_toolbar.moc"
