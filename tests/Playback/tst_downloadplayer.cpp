// The player dialog and its file page: the trailer and file-name reader, which files open and
// with which play type, play, pause, steps, speed, stop, stream end, sound, save-as and the
// dialog's pages and close.

#include "DownloadFilesTest.h"

#include "Players/DownloadProgressDialog.h"
#include "Players/EventVideoArea.h"
#include "Players/GuiWait.h"
#include "Players/PlayCtrlBar.h"
#include "Players/PlayFileVideoWidget.h"
#include "Players/VideoDisplayWidget.h"
#include "Players/WorkThread.h"

#include "EngineProto.h"
#include "LocalMediaFile.h"
#include "Widgets/PushButton.h"
#include "nativewindow/VideoFrame.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <memory>

using namespace downloadtest;

namespace {

// The chroma plane is filled with 128, the neutral value, and serves as both U and V, so the
// picture is pure grey and level alone sets its brightness. A 64 by 48 frame takes 3072 luma bytes
// and 768 chroma bytes. The chroma size comes from halving both sides in whole numbers, so width
// and height should be even.
nativewindow::FramePtr greyFrame(int width, int height, int level)
{
    QByteArray y(width * height, char(level));
    QByteArray uv((width / 2) * (height / 2), char(128));
    const auto *planeY = reinterpret_cast<const uint8_t *>(y.constData());
    const auto *planeUV = reinterpret_cast<const uint8_t *>(uv.constData());
    return nativewindow::VideoFrame::fromPlanes(width, height, planeY, width, planeUV, width / 2,
                                                planeUV, width / 2);
}

} // namespace

// QtTest runs init and cleanup around every data row, so a row starts with its own directory and
// dialog. The engine is shared by the tests and keeps its history of opens, closes, steps and
// sounds, which is why tests take a count before they act or look at the last entries.
class TestDownloadPlayer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // QtTest pairs a slot with its table by name: readsTrailer_data fills the rows that
    // readsTrailer runs on. Renaming one slot without the other leaves the test without its rows.
    void readsTrailer_data();
    void readsTrailer();
    void readsNameFields_data();
    void readsNameFields();
    void opensWithTrailerType_data();
    void opensWithTrailerType();
    void eachFileUsesItsOwnType();
    void missingFileIsNotPlayed();
    void stopWhilePausedClosesFile();
    void streamEndOfOtherWindowChangesNothing();
    void stepsAndSpeedShowTheRate();
    void pauseHoldsTheShownFrame();
    void soundFollowsTheSlider_data();
    void soundFollowsTheSlider();
    void wheelStepsVolumeWhilePlaying();
    void savesCopyNamedByDeviceAndChannel();
    void selectsPages_data();
    void selectsPages();
    void closingStopsTheFilePage();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    PlayFileVideoWidget *page() const { return m_dialog->filePage(); }
    // The bar stacks its buttons as pages, so the current page tells what the user is offered: the
    // play button while nothing plays, another page while a file plays.
    bool showsPlayButton() const
    {
        return page()->controlBar()->playPages()->currentWidget()
               == page()->controlBar()->playButton();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VideoDisplayWidget> m_dialog;
    // Holds the waits in milliseconds in the order the players asked for them, as recorded by the
    // hook set in init.
    QList<int> m_waits;
};

// The hooks are set and the engine's play states cleared before the dialog is built, so nothing
// the dialog does while it is constructed escapes them.
void TestDownloadPlayer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    hookMessageBox();
    m_waits.clear();
    // The hook notes the length and returns at once. It captures this, so cleanup has to take it
    // away again.
    guiwait::setHook([this](int ms) { m_waits.append(ms); });
    engine()->clearPlayStates();
    m_dialog = std::make_unique<VideoDisplayWidget>();
    m_dialog->setPlayerPage(VideoDisplayWidget::kFilePage);
    m_dialog->show();
    // The engine's state is looked up by this number, so a page without a window would make the
    // later checks meaningless. A failure here makes QtTest skip the test function.
    QVERIFY(page()->window() > 0);
}

void TestDownloadPlayer::cleanup()
{
    // The dialog goes first, while the hooks are still in place, so a wait or message raised
    // during its destruction still ends in the test.
    m_dialog.reset();
    guiwait::setHook({});
    SaveFileAsker::setTestHook({});
    NMessageBox::setTestHook({});
    // The offline row of soundFollowsTheSlider switches device 12 off in the shared engine. Other
    // tests play files of device 12 and would inherit that state.
    engine()->setOffline(12, false);
}

// A failed read is expected to leave 0 in the result, the value the test starts with, so the rows
// with read false carry type 0.
void TestDownloadPlayer::readsTrailer_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("type");
    QTest::newRow("engine's trailer") << trailer("manufactory:3") << true << 3;
    QTest::newRow("two digits") << trailer("manufactory:12") << true << 12;
    // Eleven letters, the colon and four digits make exactly 16 bytes, so there is no room for a
    // closing zero and the number ends with the data.
    QTest::newRow("no zero byte") << QByteArray("manufactory:1234") << true << 1234;
    // The reader accepts the sign and reports success. Refusing to play a negative type is left to
    // the page, where -1 also stands for no type.
    QTest::newRow("negative") << trailer("manufactory:-1") << true << -1;
    // A file the engine did not close, or no recording at all.
    QTest::newRow("no colon") << QByteArray(16, 'v') << false << 0;
    QTest::newRow("nothing after colon") << trailer("manufactory:") << false << 0;
    // One stray letter spoils the whole number: the result is a failure and not 3.
    QTest::newRow("letters") << trailer("manufactory:3a") << false << 0;
    QTest::newRow("space") << trailer("manufactory: 3") << false << 0;
    QTest::newRow("all zero") << QByteArray(16, '\0') << false << 0;
    // This is the text of the first row without the padding of trailer(). At 13 bytes it is
    // shorter than a trailer and is refused although its number is readable.
    QTest::newRow("short") << QByteArray("manufactory:3") << false << 0;
}

void TestDownloadPlayer::readsTrailer()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, read);
    QFETCH(int, type);
    int playType = 0;
    QCOMPARE(localmedia::playTypeOfTrailer(tail, &playType), read);
    QCOMPARE(playType, type);
}

// A refused name is expected to give device 0 and channel index -1, because 0 is a valid index, as
// the download row shows. An empty time string stands for an invalid QDateTime.
void TestDownloadPlayer::readsNameFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channelIndex");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::newRow("recording") << "12_4_20170102030405" << true << 12 << 4
                               << "2017-01-02T03:04:05" << "";
    QTest::newRow("download") << "7_0_20260101000000_20260101000100" << true << 7 << 0
                              << "2026-01-01T00:00:00" << "2026-01-01T00:01:00";
    QTest::newRow("capture with text") << "8_0_shot" << true << 8 << 0 << "" << "";
    // Month 13 makes the time invalid, yet the name still counts as read: device and channel come
    // from the first two fields, and the start just stays empty.
    QTest::newRow("bad time") << "8_1_20261301000000" << true << 8 << 1 << "" << "";
    QTest::newRow("plain name") << "clip" << false << 0 << -1 << "" << "";
    QTest::newRow("letters") << "cam_gate_20260101000000" << false << 0 << -1 << "" << "";
    QTest::newRow("negative channel") << "8_-2_20260101000000" << false << 0 << -1 << "" << "";
    QTest::newRow("empty") << "" << false << 0 << -1 << "" << "";
}

void TestDownloadPlayer::readsNameFields()
{
    QFETCH(QString, name);
    QFETCH(bool, read);
    QFETCH(int, device);
    QFETCH(int, channelIndex);
    QFETCH(QString, start);
    QFETCH(QString, stop);
    localmedia::NameFields fields;
    QCOMPARE(localmedia::parseName(name, &fields), read);
    QCOMPARE(fields.deviceId, device);
    QCOMPARE(fields.channelIndex, channelIndex);
    QCOMPARE(fields.start.toString(Qt::ISODate), start);
    QCOMPARE(fields.stop.toString(Qt::ISODate), stop);
}

// The 100 leading bytes stand for the recording itself, so the type has to be taken from the end
// of the file. Type -1 means that no type was found and the file must not be opened.
void TestDownloadPlayer::opensWithTrailerType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::newRow("trailer 3") << QByteArray(100, 'v') + trailer("manufactory:3") << 3;
    // Type 0 is a valid type and has to open the file, so a check for a missing type must test for
    // below zero and not for zero.
    QTest::newRow("trailer 0") << QByteArray(100, 'v') + trailer("manufactory:0") << 0;
    QTest::newRow("no trailer") << QByteArray(100, 'v') << -1;
    // The explicit length keeps the two zero bytes. Without it the array would end at the first
    // zero and hold 8 bytes. Either way the file is shorter than the 16 bytes of a trailer.
    QTest::newRow("10 bytes") << QByteArray("manufa:3\0\0", 10) << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

// Device and channel come from the file name even when the trailer gives no type and nothing is
// opened.
void TestDownloadPlayer::opensWithTrailerType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    const QString file = path(QStringLiteral("12_4_20170102030405.dav"));
    writeFile(file, bytes);
    // Opens of earlier tests are still in the list, so the test compares growth and not an
    // absolute size.
    const size_t opensBefore = engine()->opens().size();
    m_dialog->playFile(file);
    QCOMPARE(page()->playType(), type);
    QCOMPARE(page()->deviceId(), 12);
    // The name holds the channel index 4, and the page counts channels from 1, hence 5.
    QCOMPARE(page()->channel(), 5);
    const std::vector<FileEngine::Open> opens = engine()->opens();
    if (type < 0) {
        QCOMPARE(opens.size(), opensBefore);
        QVERIFY(showsPlayButton());
        QCOMPARE(engine()->stateOf(page()->window()).playing, 0);
    } else {
        QCOMPARE(opens.size(), opensBefore + 1);
        QCOMPARE(opens.back().type, type);
        QCOMPARE(opens.back().path, file);
        QCOMPARE(opens.back().hwnd, page()->window());
        QVERIFY(!showsPlayButton());
    }
    // A file without a usable trailer is passed over silently; a message box appears for a missing
    // file instead.
    QVERIFY(messages().isEmpty());
}

// Plays a file of type 3, one without a trailer and one of type 5 on the same page. If the 3 were
// left over, the middle file would be opened with it and would show up as the second to last open.
void TestDownloadPlayer::eachFileUsesItsOwnType()
{
    const QString first = path(QStringLiteral("8_0_a.dav"));
    const QString broken = path(QStringLiteral("8_0_b.dav"));
    const QString second = path(QStringLiteral("7_1_c.dav"));
    writeRecording(first, 3);
    writeFile(broken, QByteArray(64, 'v'));
    writeRecording(second, 5);
    const int hwnd = page()->window();

    m_dialog->playFile(first);
    page()->onClickedStop();
    // The type of the file before must not open this one.
    m_dialog->playFile(broken);
    QCOMPARE(page()->playType(), -1);
    page()->onClickedStop();
    m_dialog->playFile(second);
    const std::vector<FileEngine::Open> opens = engine()->opens();
    // The size is unsigned, so with fewer than two opens the subtraction below would wrap around
    // and at() would throw.
    QVERIFY(opens.size() >= 2);
    QCOMPARE(opens.at(opens.size() - 2).path, first);
    QCOMPARE(opens.at(opens.size() - 2).type, 3);
    QCOMPARE(opens.back().path, second);
    QCOMPARE(opens.back().type, 5);
    QCOMPARE(engine()->stateOf(hwnd).playing, 1);
}

// The path is never written, so both playing and saving must find out for themselves that the file
// is gone. Each attempt adds one message.
void TestDownloadPlayer::missingFileIsNotPlayed()
{
    m_dialog->playFile(path(QStringLiteral("8_0_gone.dav")));
    QCOMPARE(messages(), QStringList{QStringLiteral("File is not exists!")});
    QVERIFY(showsPlayButton());
    page()->onClickedSaveAs();
    QCOMPARE(messages().size(), 2);
    QCOMPARE(messages().last(), QStringLiteral("File is not exists!"));
}

// Stopping from pause has to undo both states: the file is closed in the engine, and the pause
// flag of the window is cleared so that the next file does not start paused.
void TestDownloadPlayer::stopWhilePausedClosesFile()
{
    const QString file = path(QStringLiteral("12_4_20170102030405.dav"));
    writeRecording(file, 3);
    const int hwnd = page()->window();
    m_dialog->playFile(file);
    QVERIFY(m_dialog->isPlaying());
    page()->onClickedPause();
    QCOMPARE(engine()->stateOf(hwnd).paused, 1);
    // The comparison is with the whole list, so it also proves that opening a file on an idle page
    // asks for no wait.
    QCOMPARE(m_waits, QList<int>{PlayFileVideoWidget::kPauseSettleMs});

    // The spy is set after the pause, so the single signal counted below belongs to the stop.
    QSignalSpy closed(page(), &PlayFileVideoWidget::signalClosePlayingOk);
    page()->controlBar()->stopButton()->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(engine()->closedFiles().back() == hwnd);
    QCOMPARE(engine()->stateOf(hwnd).paused, 0);
    QVERIFY(showsPlayButton());
    QCOMPARE(page()->controlBar()->speedLabel()->text(), QStringLiteral("0"));
    QVERIFY(!m_dialog->isPlaying());
    // No frame was presented in this test, so the held picture comes from elsewhere than the video
    // area. It is still there after the stop, while the area itself no longer holds.
    QCOMPARE(page()->heldPicture().toImage().pixelColor(0, 0), QColor(0x60, 0x60, 0x60));
    QVERIFY(!page()->videoArea()->isHeld());
}

// Stream-end notices carry the window they belong to, and the page must compare it with its own.
// Otherwise the end of one player's stream would close another player's file.
void TestDownloadPlayer::streamEndOfOtherWindowChangesNothing()
{
    const QString file = path(QStringLiteral("8_0_20260101000000.dav"));
    writeRecording(file, 2);
    const int hwnd = page()->window();
    m_dialog->playFile(file);
    const size_t closes = engine()->closedFiles().size();
    sendNotice(LOT_PlayBack_FileEnd, hwnd + 1000);
    QCOMPARE(engine()->closedFiles().size(), closes);
    QCOMPARE(engine()->stateOf(hwnd).playing, 1);
    QVERIFY(!showsPlayButton());

    sendNotice(LOT_PlayBack_FileEnd, hwnd);
    // The page closes the file itself when its stream ends, exactly once.
    QCOMPARE(engine()->closedFiles().size(), closes + 1);
    QCOMPARE(engine()->stateOf(hwnd).playing, 0);
    QVERIFY(showsPlayButton());
}

// The label shows the distance from normal speed, not the frame rate. One step up takes the rate
// from 25 to 50 and the label from 0 to 1; two steps down then lead over 0 to -1.
void TestDownloadPlayer::stepsAndSpeedShowTheRate()
{
    const QString file = path(QStringLiteral("8_0_20260101000000.dav"));
    writeRecording(file, 2);
    const int hwnd = page()->window();
    PlayCtrlBar *bar = page()->controlBar();
    // Nothing open: the buttons do nothing.
    page()->onClickedSpeedAdd();
    QCOMPARE(bar->speedLabel()->text(), QStringLiteral("0"));

    m_dialog->playFile(file);
    // The list may already hold steps of earlier tests; the check below skips this many entries.
    const size_t stepsBefore = engine()->steps().size();
    bar->speedAddButton()->click();
    QCOMPARE(engine()->stateOf(hwnd).frameRate, 50);
    QCOMPARE(bar->speedLabel()->text(), QStringLiteral("1"));
    bar->speedSubButton()->click();
    bar->speedSubButton()->click();
    QCOMPARE(bar->speedLabel()->text(), QStringLiteral("-1"));
    bar->prevButton()->click();
    // The bar keeps its back button hidden and unwired: the page is asked directly.
    page()->onClickedBack();
    const std::vector<int> steps = engine()->steps();
    // The engine notes 0 for the previous button and 1 for the back call, in the order they were
    // made. Stepping also resets the label from -1 to 0.
    QCOMPARE(std::vector<int>(steps.begin() + long(stepsBefore), steps.end()),
             (std::vector<int>{0, 1}));
    QCOMPARE(bar->speedLabel()->text(), QStringLiteral("0"));
    // While stepping the speed buttons wait for play.
    bar->speedAddButton()->click();
    QCOMPARE(bar->speedLabel()->text(), QStringLiteral("0"));
    // Play after steps goes back to normal play without a second open.
    const size_t opens = engine()->opens().size();
    page()->onClickedPlay();
    QCOMPARE(engine()->opens().size(), opens);
    QCOMPARE(engine()->stateOf(hwnd).playing, 1);
    QCOMPARE(engine()->stateOf(hwnd).frameRate, 25);
}

// With a frame on screen, pausing keeps that frame as the held picture, and its size of 64 by 48
// proves where it came from.
void TestDownloadPlayer::pauseHoldsTheShownFrame()
{
    const QString file = path(QStringLiteral("8_0_20260101000000.dav"));
    writeRecording(file, 2);
    m_dialog->playFile(file);
    page()->videoArea()->presentFrame(greyFrame(64, 48, 200));
    // The frame is waited for because it need not be shown when presentFrame returns. A pause
    // before that would hold some other picture.
    QTRY_VERIFY(!page()->videoArea()->shownFrame().isNull());
    page()->onClickedPause();
    QCOMPARE(page()->heldPicture().size(), QSize(64, 48));
    QVERIFY(page()->videoArea()->isHeld());
    // The frame has level 200, and the limit leaves room for the conversion to RGB. The picture
    // held without a frame, as in stopWhilePausedClosesFile, is 0x60, that is 96, and would fail
    // here.
    QVERIFY(qGray(page()->heldPicture().toImage().pixel(10, 10)) > 150);
    // Play again lets the frames through.
    page()->onClickedPlay();
    QVERIFY(!page()->videoArea()->isHeld());
    QCOMPARE(engine()->stateOf(page()->window()).playing, 1);
}

// In the calls, %1 stands for the window, which is known only once the dialog exists. The volume
// call lists device 12, channel index 4 as in the file name and not the page's 5, the window and
// the slider value 40.
void TestDownloadPlayer::soundFollowsTheSlider_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("online") << "12_4_20170102030405" << false
                            << QStringList{"open %1", "volume 12 4 %1 40"};
    // The wrappers refuse while the device is offline; nothing is reported.
    QTest::newRow("offline") << "12_4_20170102030405" << true << QStringList{};
}

void TestDownloadPlayer::soundFollowsTheSlider()
{
    QFETCH(QString, name);
    QFETCH(bool, offline);
    QFETCH(QStringList, calls);
    // The device goes offline before the file is played, so that the opening of the sound is
    // refused too and the list stays empty.
    engine()->setOffline(12, offline);
    const QString file = path(name + QStringLiteral(".dav"));
    writeRecording(file, 3);
    const int hwnd = page()->window();
    const int soundBefore = engine()->soundCalls().size();
    m_dialog->playFile(file);
    page()->onSliderValueChanged(40);
    QStringList expected;
    for (const QString &call : calls)
        expected.append(call.contains(QLatin1String("%1")) ? call.arg(hwnd) : call);
    QCOMPARE(engine()->soundCalls().mid(soundBefore), expected);
    QVERIFY(messages().isEmpty());
}

// The slider is shown in both halves, so playing is the one thing that differs: without a file the
// wheel leaves the value alone.
void TestDownloadPlayer::wheelStepsVolumeWhilePlaying()
{
    const QString file = path(QStringLiteral("12_4_20170102030405.dav"));
    writeRecording(file, 3);
    PlayCtrlBar *bar = page()->controlBar();
    // An angle delta of 120 is one notch of a common mouse wheel, turned away from the user. The
    // event goes straight to the page.
    const auto wheel = [this] {
        QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(page(), &event);
    };
    bar->volumeSlider()->show();
    const int before = bar->volumeSlider()->value();
    wheel();
    QCOMPARE(bar->volumeSlider()->value(), before);

    m_dialog->playFile(file);
    bar->volumeSlider()->show();
    const int playing = bar->volumeSlider()->value();
    wheel();
    QVERIFY(bar->volumeSlider()->value() > playing);
    QVERIFY(engine()->soundCalls().last().startsWith(QStringLiteral("volume 12 4")));
}

// The user chooses a directory and a name, and the page puts device and channel index in front of
// the name: out/clip.dav becomes out/12_4_clip.dav.
void TestDownloadPlayer::savesCopyNamedByDeviceAndChannel()
{
    const QString file = path(QStringLiteral("12_4_20170102030405.dav"));
    writeRecording(file, 3, 300000);
    // The folder must exist before the copy starts, as the target file is created inside it.
    QDir(m_dir->path()).mkdir(QStringLiteral("out"));
    QStringList asked;
    SaveFileAsker::setTestHook([&](const QString &caption, const QString &name,
                                   const QString &filter) {
        asked << caption << name << filter;
        return path(QStringLiteral("out/clip.dav"));
    });
    // Setting the file without playing it is enough for saving a copy.
    page()->setFile(file);
    // The empty function replaces the pauses of the copy thread, so the copy runs at full speed.
    page()->saveDialog()->copyThread()->setPause([](int) {});
    QSignalSpy finished(page()->saveDialog()->copyThread(), &WorkThread::finishedCopy);
    page()->onClickedSaveAs();
    // A copy without pauses may be done before the dialog has shown.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    // One question adds three entries, so this also proves that the user was asked once.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(0), QStringLiteral("Save video"));
    QVERIFY(asked.at(1).startsWith(QStringLiteral("./")));
    QVERIFY(asked.at(1).endsWith(QStringLiteral(".dav")));
    QCOMPARE(asked.at(2), QStringLiteral("Save Video Files (*.dav)"));
    const QString target = path(QStringLiteral("out/12_4_clip.dav"));
    QCOMPARE(page()->saveDialog()->targetPath(), target);
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QFile source(file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), source.readAll());

    // A cancelled question copies nothing.
    SaveFileAsker::setTestHook([](const QString &, const QString &, const QString &) {
        return QString();
    });
    page()->onClickedSaveAs();
    QVERIFY(!page()->saveDialog()->copyThread()->isRunning());
}

// The numbers 0 to 2 select a page directly. Others, above or below the range, fall back to the
// live page.
void TestDownloadPlayer::selectsPages_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::newRow("live") << 0 << 0;
    QTest::newRow("record") << 1 << 1;
    QTest::newRow("file") << 2 << 2;
    QTest::newRow("5 is live") << 5 << 0;
    QTest::newRow("-1 is live") << -1 << 0;
}

void TestDownloadPlayer::selectsPages()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    m_dialog->setPlayerPage(asked);
    QCOMPARE(m_dialog->currentPage(), shown);
}

// Closing hides the dialog but does not destroy it, so the same object can play again afterwards,
// which the second half relies on.
void TestDownloadPlayer::closingStopsTheFilePage()
{
    const QString file = path(QStringLiteral("8_0_20260101000000.dav"));
    writeRecording(file, 2);
    const int hwnd = page()->window();
    m_dialog->playFile(file);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->closeButton()->toolTip(), QStringLiteral("close"));
    m_dialog->closeButton()->click();
    QVERIFY(m_dialog->isHidden());
    QCOMPARE(engine()->closedFiles().back(), hwnd);
    QCOMPARE(engine()->stateOf(hwnd).playing, 0);
    QVERIFY(!m_dialog->isPlaying());
    // A second file while one plays gives the engine time to settle first.
    const QString other = path(QStringLiteral("8_0_20260101000100.dav"));
    writeRecording(other, 4);
    m_dialog->playFile(file);
    m_dialog->playFile(other);
    // Asks for contains and not for equality, since other waits may be recorded on the way.
    QVERIFY(m_waits.contains(VideoDisplayWidget::kSettleMs));
    // The file that played is closed, so that the second one really opens.
    QCOMPARE(engine()->opens().back().path, other);
    QCOMPARE(engine()->opens().back().type, 4);
    // Both files use the same window, so the state must come from the second open and not be wiped
    // by closing the first file.
    QCOMPARE(engine()->stateOf(hwnd).playing, 1);
}

DOWNLOAD_TEST_MAIN(TestDownloadPlayer)

#include "tst_downloadplayer.moc"
