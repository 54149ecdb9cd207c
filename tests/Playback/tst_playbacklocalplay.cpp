// Local files in the playback page's windows: a recording of the local list opened with the
// play type of its trailer and labelled with its name's channel, a picture as the selected
// window's background, video and picture modes, the seek slider, and the files that open
// nothing.

#include "PlaybackControlTest.h"

#include "LocalFilesTest.h"
#include "LocalInfoWidget.h"
#include "LocalVideoWidget.h"

#include <QBuffer>
#include <QImage>
#include <QRadioButton>
#include <QStackedLayout>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace playbacktest;
using namespace localtest;

namespace {

// The file player of the download tests, which also records the seeks.
class LocalFileEngine : public downloadtest::FileEngine
{
public:
    // Notes the handle and the position and reports success without seeking anything, so a test
    // can check a seek with no file open.
    bool SeekLocalFile(int hwnd, float position) override
    {
        std::lock_guard<std::mutex> lock(m_seekLock);
        m_seeks.push_back({hwnd, position});
        return true;
    }
    // Returns a copy made under the lock, so the caller can walk through it while further seeks
    // are being recorded.
    std::vector<std::pair<int, float>> seeks()
    {
        std::lock_guard<std::mutex> lock(m_seekLock);
        return m_seeks;
    }

private:
    std::mutex m_seekLock;
    // Window handle and position, in the order of arrival. The list is not emptied between tests;
    // the test class cuts off the older part with m_seeksBefore.
    std::vector<std::pair<int, float>> m_seeks;
};

// The cast is valid only because initTestCase() installs a LocalFileEngine. With an engine of
// another type installed, calls through this pointer would be undefined.
LocalFileEngine *files()
{
    return static_cast<LocalFileEngine *>(engine());
}

// Encodes a small picture in memory in the named format. Its colour fits hasBackground(): green
// 160 is above the limit of 120 and red 30 is below 80, with enough room for the small shifts of
// JPEG compression.
QByteArray pictureBytes(const char *format)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(30, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Each test gets a new page, folder and clock, while one engine with its growing logs serves the
// whole run. Tests therefore compare only what was logged after a remembered size. The usual path
// is place() to write a file, choose() to double-click it in the list, and then a look at the
// engine's log and at the window.
class PlaybackLocalPlayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordingPlaysWithItsTrailersType();
    void pictureBecomesTheBackgroundWithoutStopping();
    void secondRecordingReplacesTheFirst();
    void capitalSuffixDoesNothing();
    void sliderSeeksTheSelectedFile();
    void startRefused_data();
    void startRefused();
    void fileWithoutTrailerOpensNothing_data();
    void fileWithoutTrailerOpensNothing();
    void pictureModeStopsEveryWindow();
    void videoModeEmptiesTheList();
    void deviceTabShowsNoLocalFile();

private:
    PlaybackWidget *page() const { return m_page.get(); }
    // The grid counts windows by number, while the engine logs handles; expected values have to be
    // translated with this before they are compared.
    int handle(int window) const { return m_page->grid()->getWndHandle(window); }
    LocalInfoWidget *list() const { return m_page->localFiles(); }
    // Lists the files and double-clicks the row of `row`.
    void choose(const QStringList &paths, int row);
    // The opens and seeks of this test.
    std::vector<downloadtest::FileEngine::Open> opens() const
    {
        // The engine's log runs on over all tests. If it held 5 opens when init() ran and holds 6
        // now, only the sixth is returned.
        const auto all = files()->opens();
        return {all.begin() + long(m_opensBefore), all.end()};
    }
    std::vector<std::pair<int, float>> seeks() const
    {
        const auto all = files()->seeks();
        return {all.begin() + long(m_seeksBefore), all.end()};
    }
    QString place(const QString &name, const QByteArray &bytes)
    {
        return placeFile(m_dir->path(), name, bytes, at(0, 10));
    }
    // The window shows the green test picture (a cleared picture is the empty colour).
    bool hasBackground(int window) const
    {
        // A null pixmap has no centre to sample, so it is ruled out before the conversion to an
        // image.
        const QPixmap picture = m_page->grid()->getSingleScreen(window)->surface()->picture();
        if (picture.isNull())
            return false;
        const QImage image = picture.toImage();
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // Limits rather than an exact colour, because the picture may have been through JPEG
        // compression or scaled to the window.
        return centre.green() > 120 && centre.red() < 80;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PlaybackWidget> m_page;
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    size_t m_opensBefore = 0;
    size_t m_seeksBefore = 0;
};

void PlaybackLocalPlayTest::initTestCase()
{
    // Has to be this engine type, since files() casts the installed engine to it.
    installEngine<LocalFileEngine>();
    hookMessageBox();
    registerSite();
}

void PlaybackLocalPlayTest::init()
{
    // Held in a member and not in a local, so the manual time stays in force during the test body
    // and until cleanup().
    m_clock = std::make_unique<lumora::ScopedManualClock>(kToday + 10 * 3600);
    messages().clear();
    // The engine is shared, so a window state left by the previous test would otherwise count as
    // playing here.
    engine()->clearPlayStates();
    m_opensBefore = files()->opens().size();
    m_seeksBefore = files()->seeks().size();
    // The X's are replaced to make a unique name, and the folder is removed with its files when
    // the object is destroyed.
    m_dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/play-XXXXXX"));
    m_page = std::make_unique<PlaybackWidget>();
    m_page->resize(1400, 800);
    m_page->show();
    m_page->tabWidget()->setCurrentIndex(1);
    // Also emitted by hand, so the page handles the change to the local tab even if
    // setCurrentIndex() had nothing to change. The comparison after it makes sure that the page
    // followed.
    emit m_page->tabWidget()->currentChanged(1);
    QCOMPARE(m_page->bottomArea()->currentIndex(), 1);
    // Window 2 and not the first one is selected, in the grid and in the page, so a test can tell
    // the selected window from a default.
    m_page->grid()->setSelectedWnd(2);
    m_page->onSlotWindowSelect(2);
}

void PlaybackLocalPlayTest::cleanup()
{
    // The page goes first, while the folder with its files and the clock it was built under still
    // exist.
    m_page.reset();
    m_dir.reset();
    m_clock.reset();
}

// The row is an index into the given paths, so it counts on the table keeping their order. The
// events go to the viewport because visualItemRect() gives viewport coordinates, and a single
// click comes before the double click, as with a real mouse.
void PlaybackLocalPlayTest::choose(const QStringList &paths, int row)
{
    list()->fillTable(paths);
    QTableWidget *table = list()->table();
    const QRect cell = table->visualItemRect(table->item(row, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void PlaybackLocalPlayTest::recordingPlaysWithItsTrailersType()
{
    // Zero bytes of stream, then the trailer.
    const QString path = place("3_0_20240305101500.dav", trailer("manufactory:3"));
    // The window gets a picture and the slider a value of 40 beforehand, so that the checks below
    // prove that the start of the recording clears both.
    page()->grid()->getSingleScreen(2)->setBackgroundImage(
        place("3_0_20240305101500.png", pictureBytes("PNG")));
    page()->grid()->setProgressValue(40);

    choose({path}, 0);

    const std::vector<downloadtest::FileEngine::Open> opened = opens();
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened.front().type, 3);
    QCOMPARE(opened.front().path, path);
    QCOMPARE(opened.front().hwnd, handle(2));
    const PLAYDATA play = page()->grid()->getSingleScreen(2)->getPlayData();
    // The label comes from the file name: "3_0" gives device 3 and, because the name counts
    // channels from 0, channel 0 + 1 = 1.
    QCOMPARE(play.deviceId, 3);
    QCOMPARE(play.channel, 1);
    QCOMPARE(play.streamType, 0);
    QVERIFY(!hasBackground(2));
    QCOMPARE(page()->grid()->progressSlider()->value(), 0);
    QCOMPARE(buttons(page()), QStringLiteral("100"));
    QVERIFY(messages().isEmpty());
}

void PlaybackLocalPlayTest::pictureBecomesTheBackgroundWithoutStopping()
{
    // With 100 bytes in front of it, the trailer has to be found from the end of the file.
    const QString recording = place("7_1_20240305101500.dav",
                                    QByteArray(100, 'v') + trailer("manufactory:1"));
    const QString picture = place("7_1_20240305101600.jpg", pictureBytes("JPG"));
    choose({recording, picture}, 0);
    QCOMPARE(opens().size(), size_t(1));
    // Counted once the recording is running, so only closes caused by the picture would show as a
    // difference.
    const size_t closed = engine()->closedFiles().size();

    choose({recording, picture}, 1);

    QVERIFY(hasBackground(2));
    QVERIFY(!hasBackground(1));
    // The picture lies behind a recording that goes on: still playing, nothing closed, and no
    // second open.
    QCOMPARE(engine()->playOf(handle(2)).playing, 1);
    QCOMPARE(engine()->closedFiles().size(), closed);
    QCOMPARE(opens().size(), size_t(1));
}

void PlaybackLocalPlayTest::secondRecordingReplacesTheFirst()
{
    const QString first = place("7_1_20240305101500.dav", trailer("manufactory:1"));
    const QString second = place("7_2_20240305111500.dav", trailer("manufactory:6"));
    choose({first, second}, 0);
    // Taken between the two choices, so the difference is what the second one closes: exactly one
    // file, in window 2, where the new one opens.
    const size_t before = engine()->closedFiles().size();
    choose({first, second}, 1);
    QCOMPARE(engine()->closedFiles().size(), before + 1);

    const std::vector<downloadtest::FileEngine::Open> opened = opens();
    QCOMPARE(opened.size(), size_t(2));
    QCOMPARE(opened.back().path, second);
    QCOMPARE(opened.back().type, 6);
    QCOMPARE(opened.back().hwnd, handle(2));
    QCOMPARE(engine()->closedFiles().back(), handle(2));
    // "7_2" in the name is channel 2 counted from 0, hence 3.
    QCOMPARE(page()->grid()->getSingleScreen(2)->getPlayData().channel, 3);
    QCOMPARE(buttons(page()), QStringLiteral("100"));
}

void PlaybackLocalPlayTest::capitalSuffixDoesNothing()
{
    // The bytes are a valid JPEG, so only the capital letters of the suffix keep it from being
    // shown: the suffix is compared with case.
    const QString picture = place("7_1_20240305101600.JPG", pictureBytes("JPG"));
    choose({picture}, 0);
    QVERIFY(!hasBackground(2));
    QVERIFY(opens().empty());
    QVERIFY(messages().isEmpty());
}

void PlaybackLocalPlayTest::sliderSeeksTheSelectedFile()
{
    // A click on the handle sends its place twice; both seek to the same position.
    emit page()->grid()->progressSliderMoved(25);
    const std::vector<std::pair<int, float>> seeked = seeks();
    QCOMPARE(seeked.size(), size_t(1));
    QCOMPARE(seeked.front().first, handle(2));
    // The slider sends a percentage and the engine takes a fraction: 25 / 100 = 0.25.
    QCOMPARE(seeked.front().second, 0.25f);
}

void PlaybackLocalPlayTest::startRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file chosen") << "none" << "Choose the file to display,please!";
    QTest::newRow("file deleted") << "deleted" << "File is not exists!";
}

void PlaybackLocalPlayTest::startRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const QString path = place("7_1_20240305101500.dav", trailer("manufactory:1"));
    // The file is listed in both rows; in the "none" row no table row is made current, so a listed
    // file alone is not a choice.
    list()->fillTable({path});
    if (setup == QLatin1String("deleted")) {
        // The row is made current while the file still exists, so the choice is valid and only the
        // file on disk is missing when the play button is used.
        list()->table()->setCurrentCell(0, 0);
        QFile::remove(path);
    }
    // Sets the first state so that the expected "000" has to come from the refusal.
    page()->grid()->setPlayButtonState(true, false, false);

    emit page()->grid()->startPlayback();

    QCOMPARE(messages(), QStringList{message});
    QVERIFY(opens().empty());
    QCOMPARE(buttons(page()), QStringLiteral("000"));

    // A double click on a file deleted after the search says the same.
    if (setup == QLatin1String("deleted")) {
        messages().clear();
        emit list()->signalShowSelectFileInfo(path);
        QCOMPARE(messages(), QStringList{message});
    }
}

void PlaybackLocalPlayTest::fileWithoutTrailerOpensNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    // These 13 bytes would give type 3 if the text alone counted; without the rest of the trailer
    // they are too short to be one.
    QTest::newRow("shorter than the trailer") << QByteArray("manufactory:3");
    QTest::newRow("no colon") << QByteArray(64, 'v') + trailer("manufactory3");
    QTest::newRow("no number after the colon") << QByteArray(64, 'v') + trailer("manufactory:");
    QTest::newRow("letters after the colon") << QByteArray(64, 'v') + trailer("manufactory:x");
}

void PlaybackLocalPlayTest::fileWithoutTrailerOpensNothing()
{
    QFETCH(QByteArray, bytes);
    const QString path = place("7_1_20240305101500.dav", bytes);
    // The picture is in window 1 although window 2 is selected. That it goes shows that choosing a
    // recording clears other windows too, and that neither this nor the slider's return to 0
    // depends on a readable trailer.
    page()->grid()->getSingleScreen(1)->setBackgroundImage(
        place("7_1_20240305101500.png", pictureBytes("PNG")));
    page()->grid()->setProgressValue(40);
    choose({path}, 0);
    QVERIFY(opens().empty());
    QVERIFY(messages().isEmpty());
    QVERIFY(!hasBackground(1));
    QCOMPARE(page()->grid()->progressSlider()->value(), 0);
}

void PlaybackLocalPlayTest::pictureModeStopsEveryWindow()
{
    // Windows 1 and 3 play and the others are idle, so the expected list also shows that no close
    // is sent for an idle window.
    engine()->playLocalFile(handle(1), 0);
    engine()->playLocalFile(handle(3), 0);
    const QString path = place("7_1_20240305101500.png", pictureBytes("PNG"));
    list()->fillTable({path});
    QVERIFY(page()->grid()->progressSlider()->isVisible());
    const size_t before = engine()->closedFiles().size();

    QTest::mouseClick(page()->localPanel()->pictureButton(), Qt::LeftButton);

    const std::vector<int> closedFiles = engine()->closedFiles();
    QList<int> closed(closedFiles.begin() + long(before), closedFiles.end());
    // Both lists are sorted because the order of closing is not part of the check.
    std::sort(closed.begin(), closed.end());
    QList<int> expected{handle(1), handle(3)};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(closed, expected);
    QCOMPARE(list()->table()->rowCount(), 0);
    QVERIFY(page()->grid()->progressSlider()->isHidden());
}

void PlaybackLocalPlayTest::videoModeEmptiesTheList()
{
    // Picture mode comes first, so the click on the video button is a real change and has a list,
    // a background and a hidden slider to undo.
    QTest::mouseClick(page()->localPanel()->pictureButton(), Qt::LeftButton);
    const QString path = place("7_1_20240305101500.png", pictureBytes("PNG"));
    choose({path}, 0);
    QVERIFY(hasBackground(2));

    QTest::mouseClick(page()->localPanel()->videoButton(), Qt::LeftButton);

    QCOMPARE(list()->table()->rowCount(), 0);
    QVERIFY(!hasBackground(2));
    QVERIFY(page()->grid()->progressSlider()->isVisible());
}

void PlaybackLocalPlayTest::deviceTabShowsNoLocalFile()
{
    const QString picture = place("7_1_20240305101600.jpg", pictureBytes("JPG"));
    page()->tabWidget()->setCurrentIndex(0);
    emit page()->tabWidget()->currentChanged(0);
    // Sent directly, as a double click in the list would. The picture exists and has a suffix in
    // small letters, so only the device tab being current keeps it from being shown.
    emit list()->signalShowSelectFileInfo(picture);
    QVERIFY(!hasBackground(1));
    QVERIFY(messages().isEmpty());
}

PLAYBACK_TEST_MAIN(PlaybackLocalPlayTest)
#include "tst_playbacklocalplay.moc"
