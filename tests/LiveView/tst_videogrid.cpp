// The video grid: split rules and layouts, custom splits, maximise and restore with their
// streams, selection, the window swap, full screen, opening and closing a window's video, the
// bind map, state queries and the live-screen registration.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Managers/LiveScreenManager.h"

#include <QGridLayout>
#include <QMap>
#include <QRegion>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace liveviewtest;

namespace {

// A window's cell position and span in the grid's layout, so that an expected and an actual place
// compare with one ==.
struct Place
{
    int row, column, rowSpan, columnSpan;
    bool operator==(const Place &o) const
    {
        return row == o.row && column == o.column && rowSpan == o.rowSpan
               && columnSpan == o.columnSpan;
    }
};

// Where the fixed split of m windows puts window k (1-based).
Place fixedPlace(int m, int k)
{
    // One big window takes big x big cells at the top left, and the small ones run down its right
    // side and then along the bottom. For m = 6, big is 2: windows 2 and 3 go to column 2, rows 0
    // and 1, and windows 4 to 6 fill row 2, columns 0 to 2. For m = 8, big is 3: windows 2 to 4 go
    // to column 3, and 5 to 8 fill row 3.
    if (m == 6 || m == 8) {
        const int big = m == 6 ? 2 : 3;
        if (k == 1)
            return {0, 0, big, big};
        if (k <= big + 1)
            return {k - 2, big, 1, 1};
        return {big, k - big - 2, 1, 1};
    }
    // The other splits are square, with the smallest side whose square holds m, filled row by row.
    // For m = 9 the side is 3, so window 5 lands at row 4 / 3 = 1, column 4 % 3 = 1.
    int side = 1;
    while (side * side < m)
        ++side;
    return {(k - 1) / side, (k - 1) % side, 1, 1};
}

// Reads the place back from the layout itself. A window that is not in the layout gives row and
// column -1 with zero spans, which no place from fixedPlace can equal.
Place placeOf(RealTimeScreen &grid, SingleScreen *window)
{
    const int at = grid.gridLayout()->indexOf(window);
    if (at < 0)
        return {-1, -1, 0, 0};
    Place p;
    grid.gridLayout()->getItemPosition(at, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
    return p;
}

// One cell of a custom split. Cells with the same combine number make up one window. Mind the
// argument order, column before row: cell(3, 1, 0) is the top-right cell, with idx 1, x from 1 to
// 2 and y from 0 to 1.
WndSplitDetail cell(int combine, int column, int row)
{
    WndSplitDetail d;
    d.idx = row * 2 + column; // the splits here have two columns
    d.combine = combine;
    d.x1 = column;
    d.x2 = column + 1;
    d.y1 = row;
    d.y2 = row + 1;
    return d;
}

// Counts the hide events of the widgets it watches.
class HideCounter : public QObject
{
public:
    // Hides seen per widget. A widget that was never hidden has no entry, and value() then gives
    // 0, which is what the tests compare with.
    QMap<QObject *, int> hides;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides[watched];
        // False passes the event on, so the watched window still handles its own hide.
        return false;
    }
};

// A left press and release on the grid itself, in grid coordinates.
void leftDrag(RealTimeScreen &grid, const QPoint &press, const QPoint &release)
{
    // sendEvent delivers before it returns and goes straight to the grid, past its child windows.
    // Callers can therefore check the outcome of the drag at once, without waiting on the event
    // loop. No move events are sent between press and release.
    QMouseEvent down(QEvent::MouseButtonPress, press, grid.mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, release, grid.mapToGlobal(release),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &up);
}

// Leaves the video handle and the window number unset. Callers that need them fill in hwnd and
// wndIndex before openLive.
PLAYDATA live(int device, int channel, int stream, int group = 0)
{
    PLAYDATA p;
    p.deviceId = device;
    p.channel = channel;
    p.streamType = stream;
    p.groupId = group;
    return p;
}

// Picks the posts with the given ids and keeps the order they were posted in, so a comparison also
// checks that a stop comes before the start that follows it.
std::vector<std::pair<int, int>> postsOf(std::initializer_list<int> ids)
{
    std::vector<std::pair<int, int>> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (std::find(ids.begin(), ids.end(), r.id) != ids.end())
            out.emplace_back(r.id, r.result);
    }
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so every row gets a new
// grid with no windows. The engine, the facade and LiveScreenManager outlive the rows; whatever a
// test changes there has to be reset in init() or by the test itself.
class VideoGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void splitRules_data();
    void splitRules();
    void splitChangeLaysOutAtOnce_data();
    void splitChangeLaysOutAtOnce();
    void sameCountRestoresOnly();
    void windowsBeyondTheCountStayAlive();
    void selectionFallsBackToWindowOne();
    void maximiseAndRestore_data();
    void maximiseAndRestore();
    void windowSwap_data();
    void windowSwap();
    void fullScreen();
    void controlBarBand_data();
    void controlBarBand();
    void customLayouts();
    void inconsistentCustomSplitIsRefused();
    void openRefusedForAnOfflineDevice();
    void closeStopsOnlyConfirmedWindows();
    void closeStopsRecordingAndTalkOfTheLastWindow();
    void bindMapAndStates();
    void playbackWindowsAndDrops();
    void registersWindowsOfLivePagesOnly();

private:
    // Built in init() and dropped in cleanup(), so windows, split and selection never pass from
    // one row to the next.
    std::unique_ptr<RealTimeScreen> m_grid;
};

// Registering PLAYDATA lets QSignalSpy record it as a signal argument, which
// playbackWindowsAndDrops reads back. The engine has to be installed before the first init(),
// which already uses it.
void VideoGridTest::initTestCase()
{
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    installEngine();
}

// Takes things down from the user to the used: the grid, then the facade instance, then the
// factory. cleanup() has normally emptied m_grid by now.
void VideoGridTest::cleanupTestCase()
{
    m_grid.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void VideoGridTest::init()
{
    // maximiseAndRestore writes this setting and leaves it behind, so it goes back to 0 before
    // each grid is built.
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setValue(ConfigKeys::playProfile, 0);
    config.sync();
    m_grid = std::make_unique<RealTimeScreen>();
    // 300 x 300 gives a 9-split even cells of 100 x 100, which the fixed drag points in windowSwap
    // count on.
    m_grid->resize(300, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    // The engine is shared by all rows. Its record is cleared last, after the grid is shown, so
    // that only what the test body causes is counted.
    engine()->clearPosted();
    engine()->volume = 0;
    engine()->soundsClosed = 0;
    engine()->channelRecording = engine()->channelTalking = engine()->channelLive = 0;
}

void VideoGridTest::cleanup()
{
    m_grid.reset();
}

void VideoGridTest::splitRules_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("shown"); // 0: refused
    // Counts are rounded up to the next split on offer: 1, 4, 6, 8, 9, 16, 25, 36 or 64. There is
    // no 7 x 7 split, so 49 becomes 64. 0 and 65 lie outside the range and are refused.
    const int rows[][2] = {{0, 0},   {1, 1},   {2, 4},   {3, 4},   {4, 4},   {5, 6},
                           {6, 6},   {7, 8},   {8, 8},   {9, 9},   {10, 16}, {12, 16},
                           {16, 16}, {17, 25}, {24, 25}, {25, 25}, {26, 36}, {35, 36},
                           {36, 36}, {37, 64}, {49, 64}, {63, 64}, {64, 64}, {65, 0}};
    for (const auto &row : rows)
        QTest::addRow("%d", row[0]) << row[0] << row[1];
}

void VideoGridTest::splitRules()
{
    QFETCH(int, requested);
    QFETCH(int, shown);
    QSignalSpy changed(m_grid.get(), &RealTimeScreen::signalScreenNumChanged);
    m_grid->setSplitNum(requested);
    // A refused count leaves the new grid as it was: no signal, a count of 0 and no windows
    // created.
    if (shown == 0) {
        QVERIFY(changed.isEmpty());
        QCOMPARE(m_grid->getScreenNum(), 0);
        QVERIFY(m_grid->windows().isEmpty());
        return;
    }
    QCOMPARE(changed.size(), 1);
    // The signal carries the number asked for, not the rounded one: a request for 5 signals 5
    // while getScreenNum() gives 6.
    QCOMPARE(changed.at(0).at(0).toInt(), requested);
    QCOMPARE(m_grid->getScreenNum(), shown);
    QCOMPARE(m_grid->windows().size(), shown);
    for (int k = 1; k <= shown; ++k) {
        SingleScreen *window = m_grid->getScreen(k);
        QVERIFY(window);
        QVERIFY(placeOf(*m_grid, window) == fixedPlace(shown, k));
        QVERIFY(!window->isHidden());
    }
    // Nothing besides the shown windows may be left in the layout.
    QCOMPARE(m_grid->gridLayout()->count(), shown);
}

void VideoGridTest::splitChangeLaysOutAtOnce_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The pairs cover growing, shrinking and moving between square splits and those with a big
    // window. When shrinking, such as 64 to 16, surplus windows must be hidden; when growing, new
    // ones must appear already laid out.
    const int rows[][2] = {{64, 16}, {16, 64}, {1, 64}, {4, 9}, {9, 6}, {6, 8}, {8, 4}, {25, 1}};
    for (const auto &row : rows)
        QTest::addRow("%d to %d", row[0], row[1]) << row[0] << row[1];
}

void VideoGridTest::splitChangeLaysOutAtOnce()
{
    QFETCH(int, from);
    QFETCH(int, to);
    m_grid->setSplitNum(from);
    // Lets the first split settle before the counter is attached, so that only hides caused by the
    // second call are counted. No events are processed after that call, since its layout has to be
    // complete on return.
    QApplication::processEvents();
    HideCounter counter;
    for (SingleScreen *window : m_grid->windows())
        window->installEventFilter(&counter);
    m_grid->setSplitNum(to);
    // Laid out before the call returns: every window of the split fills its cells, the cells
    // cover the grid, and a window of both splits stays shown throughout.
    QGridLayout *layout = m_grid->gridLayout();
    QRegion covered;
    int area = 0;
    for (int k = 1; k <= to; ++k) {
        SingleScreen *window = m_grid->getScreen(k);
        QVERIFY(!window->isHidden());
        const Place p = fixedPlace(to, k);
        // A window's area runs from its first cell to its last. In the 6-split, window 1 is cell
        // (0, 0) united with cell (1, 1).
        const QRect cells = layout->cellRect(p.row, p.column)
                                .united(layout->cellRect(p.row + p.rowSpan - 1,
                                                         p.column + p.columnSpan - 1));
        QCOMPARE(window->geometry(), cells);
        covered += cells;
        area += cells.width() * cells.height();
        // Only windows of the first split carry the counter. Later ones are created by the second
        // call and were never watched.
        if (k <= from)
            QCOMPARE(counter.hides.value(window), 0);
    }
    // Together the two checks prove a full tiling. The region shows that no pixel is left out, and
    // the sum shows that none is covered twice, since an overlap would push it above the 90000
    // pixels of the grid.
    QCOMPARE(covered, QRegion(m_grid->rect()));
    QCOMPARE(area, m_grid->width() * m_grid->height());
    // The window list does not shrink with the split: after 64 to 16, windows 17 to 64 still exist
    // and must be hidden.
    for (int k = to + 1; k <= m_grid->windows().size(); ++k)
        QVERIFY(m_grid->getScreen(k)->isHidden());
}

void VideoGridTest::sameCountRestoresOnly()
{
    m_grid->setSplitNum(9);
    // Maximised before the spy is attached, so the spy sees only the second setSplitNum(9). That
    // call brings back the nine windows but does not count as a change of split.
    m_grid->showSingleMaxSlot(2);
    QVERIFY(m_grid->getScreen(2)->isSingleMax());
    QSignalSpy changed(m_grid.get(), &RealTimeScreen::signalScreenNumChanged);
    m_grid->setSplitNum(9);
    QVERIFY(changed.isEmpty());
    QVERIFY(!m_grid->getScreen(2)->isSingleMax());
    QCOMPARE(m_grid->gridLayout()->count(), 9);
}

void VideoGridTest::windowsBeyondTheCountStayAlive()
{
    m_grid->setSplitNum(16);
    SingleScreen *tenth = m_grid->getScreen(10);
    PLAYDATA play = live(kOnline, 2, 1);
    play.hwnd = tenth->getVideoHandle();
    play.wndIndex = 10;
    QCOMPARE(m_grid->openLive(tenth, play), 0);
    // Open state 2 marks a video as confirmed. It is set by hand here, in place of the answer to
    // the start.
    tenth->setOpenState(2);
    engine()->clearPosted();
    m_grid->setSplitNum(4);
    // Going from 16 to 4 only hides window 10. Its video and open state stay and no stop is
    // posted, so going back to 16 can show it without a new start.
    QCOMPARE(m_grid->windows().size(), 16);
    QVERIFY(tenth->isHidden());
    QVERIFY(tenth->isLivePlaying());
    QCOMPARE(tenth->getOpenState(), 2);
    QCOMPARE(int(postedOf(LOT_Real_StopPlay).size()), 0);
}

void VideoGridTest::selectionFallsBackToWindowOne()
{
    m_grid->setSplitNum(16);
    m_grid->selectWindow(10);
    QCOMPARE(m_grid->getSelectedIndex(), 10);
    QVERIFY(m_grid->getScreen(10)->isSelected());
    // Attached after window 10 is selected, so the one signal it records is the fallback to window
    // 1 when window 10 drops out of the split.
    QSignalSpy selected(m_grid.get(), &RealTimeScreen::wasSelected);
    m_grid->setSplitNum(4);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QCOMPARE(m_grid->getSelectedIndex(), 1);
    QVERIFY(m_grid->getScreen(1)->isSelected());
    QVERIFY(!m_grid->getScreen(10)->isSelected());
    // Out of range selections are ignored.
    m_grid->selectWindow(5);
    m_grid->selectWindow(-1);
    // Window 5 still exists, hidden, among the 16 created earlier. The limit for a selection is
    // therefore the 4 shown, not the length of the list.
    QCOMPARE(m_grid->getSelectedIndex(), 1);
}

void VideoGridTest::maximiseAndRestore_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("onMax");     // posts: "203:s 201:s ..."
    QTest::addColumn<QString>("onRestore");
    // 203 is the stop and 201 the start, each followed by its stream, 0 for main and 1 for sub.
    // "203:1 201:0" thus leaves the sub stream and then starts the main one.
    QTest::newRow("sub stream, 9 windows") << 9 << 1 << 0 << "" << "203:1 201:0"
                                           << "203:0 201:1";
    // A window already on the main stream has nothing to change when maximised, yet restoring it
    // into 9 windows still moves it to the sub stream.
    QTest::newRow("main stream, 9 windows") << 9 << 0 << 0 << "" << "" << "203:0 201:1";
    QTest::newRow("sub stream, 16 windows, profile sub") << 16 << 1 << 1 << ""
                                                         << "203:1 201:0" << "203:0 201:1";
    // With 4 windows the profile decides the stream after a restore: 0 stays on main, so nothing
    // is posted, and 1 goes back to sub. With 9 windows, profile 0 still returns to sub.
    QTest::newRow("4 windows, profile main") << 4 << 1 << 0 << "" << "203:1 201:0" << "";
    QTest::newRow("4 windows, profile sub") << 4 << 1 << 1 << "" << "203:1 201:0"
                                            << "203:0 201:1";
    // While polling or in playback mode the window is maximised and restored as usual, but its
    // stream is left alone.
    QTest::newRow("polling") << 9 << 1 << 0 << "polling" << "" << "";
    QTest::newRow("playback mode") << 9 << 1 << 0 << "playback" << "" << "";
}

void VideoGridTest::maximiseAndRestore()
{
    QFETCH(int, count);
    QFETCH(int, stream);
    QFETCH(int, profile);
    QFETCH(QString, mode);
    QFETCH(QString, onMax);
    QFETCH(QString, onRestore);
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setValue(ConfigKeys::playProfile, profile);
    config.sync();
    // Playback mode is entered before the windows exist, whereas polling is switched on further
    // down, once the video is open.
    if (mode == QLatin1String("playback"))
        m_grid->enterPlaybackMode(false);
    m_grid->setSplitNum(count);
    SingleScreen *window = m_grid->getScreen(2);
    PLAYDATA play = live(kOnline, 3, stream);
    play.hwnd = window->getVideoHandle();
    play.wndIndex = 2;
    m_grid->openLive(window, play);
    window->setOpenState(2);
    m_grid->setPolling(mode == QLatin1String("polling"));
    // Writes the recorded posts in the notation of the data rows, in posting order, so one string
    // comparison checks ids, streams and sequence.
    const auto posts = [] {
        QStringList out;
        for (const auto &post : postsOf({LOT_Real_StartPlay, LOT_Real_StopPlay}))
            out << QStringLiteral("%1:%2").arg(post.first).arg(post.second);
        return out.join(QLatin1Char(' '));
    };
    // Drops the start that openLive itself may have posted, leaving only the stream change to be
    // compared.
    engine()->clearPosted();
    HideCounter counter;
    window->installEventFilter(&counter);
    m_grid->showSingleMaxSlot(2);
    QCOMPARE(posts(), onMax);
    QVERIFY(window->isSingleMax());
    QCOMPARE(m_grid->gridLayout()->count(), 1);
    // It fills the grid at once and stays shown; the others are hidden.
    QCOMPARE(window->geometry(), m_grid->rect());
    QCOMPARE(counter.hides.value(window), 0);
    // Exactly one window may be shown: isHidden() has to be false for the maximised one and true
    // for the rest.
    for (SingleScreen *other : m_grid->windows())
        QCOMPARE(other->isHidden(), other != window);
    QCOMPARE(m_grid->maxButton()->toolTip(), QStringLiteral("Min"));
    QVERIFY(m_grid->maxButton()->styleSheet().contains(QLatin1String(":/singleScreen/returnmax")));
    // Marks the window confirmed again after the stream change, so the restore sets out from the
    // same state as the maximise did.
    window->setOpenState(2);
    engine()->clearPosted();
    // The same call toggles: on a window that is already maximised it restores the split.
    m_grid->showSingleMaxSlot(2);
    QCOMPARE(posts(), onRestore);
    QVERIFY(!window->isSingleMax());
    QCOMPARE(m_grid->gridLayout()->count(), count);
    QCOMPARE(m_grid->maxButton()->toolTip(), QStringLiteral("Max"));
    // The closing bracket ends the picture's address in the style sheet, so a longer path that
    // merely begins the same way does not match.
    QVERIFY(m_grid->maxButton()->styleSheet().contains(QLatin1String(":/singleScreen/max)")));
}

void VideoGridTest::windowSwap_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("swapped");
    // Only this row leaves the drag free to act. Each of the others adds one condition that must
    // stop the swap by itself.
    QTest::newRow("allowed") << "" << true;
    QTest::newRow("zoom") << "zoom" << false;
    QTest::newRow("playback mode") << "playback" << false;
    QTest::newRow("bind mode") << "bind" << false;
    QTest::newRow("polling") << "polling" << false;
    QTest::newRow("a maximised window") << "max" << false;
    QTest::newRow("release on the press point") << "click" << false;
}

void VideoGridTest::windowSwap()
{
    QFETCH(QString, condition);
    QFETCH(bool, swapped);
    if (condition == QLatin1String("playback"))
        m_grid->enterPlaybackMode(false);
    if (condition == QLatin1String("bind"))
        m_grid->setBindMode(true);
    m_grid->setSplitNum(9);
    // Waits until the 9-split has its final geometry. The press point (150, 50) then lies in
    // window 2 and the release point (150, 150) in window 5.
    QTRY_COMPARE(m_grid->getScreen(9)->geometry(), QRect(200, 200, 100, 100));
    m_grid->selectWindow(2);
    SingleScreen *dragged = m_grid->getScreen(2);
    SingleScreen *target = m_grid->getScreen(5);
    if (condition == QLatin1String("zoom"))
        dragged->setDigitalZoom(true);
    if (condition == QLatin1String("polling"))
        m_grid->setPolling(true);
    if (condition == QLatin1String("max")) {
        m_grid->showSingleMaxSlot(7);
        m_grid->getScreen(7)->setSingleMax(true);
    }
    const QPoint press = QPoint(150, 50);
    const QPoint release = condition == QLatin1String("click") ? press : QPoint(150, 150);
    leftDrag(*m_grid, press, release);
    // After a refused drag the order and the selection are unchanged. Window numbers start at 1
    // and the list at 0, so window 2 is at(1).
    if (!swapped) {
        QCOMPARE(dragged->getIndex(), 2);
        QCOMPARE(m_grid->windows().at(1), dragged);
        QCOMPARE(m_grid->getSelectedIndex(), 2);
        return;
    }
    // The dragged window takes the target's index and place and stays selected.
    QCOMPARE(dragged->getIndex(), 5);
    QCOMPARE(target->getIndex(), 2);
    // The list is reordered along with the numbers, so that entry i still holds window i + 1 after
    // a swap.
    QCOMPARE(m_grid->windows().at(4), dragged);
    QCOMPARE(m_grid->windows().at(1), target);
    QCOMPARE(m_grid->getSelectedIndex(), 5);
    QVERIFY(dragged->isSelected());
    QVERIFY(placeOf(*m_grid, dragged) == fixedPlace(9, 5));
    QVERIFY(placeOf(*m_grid, target) == fixedPlace(9, 2));
}

void VideoGridTest::fullScreen()
{
    m_grid->setSplitNum(4);
    m_grid->move(20, 30);
    // Only the size is compared after leaving full screen; the position is not checked.
    const QRect before(m_grid->pos(), m_grid->size());
    m_grid->enterFullScreen();
    QVERIFY(m_grid->isFullScreen());
    QCOMPARE(m_grid->geometry(), QGuiApplication::primaryScreen()->geometry());
    QSignalSpy escape(m_grid.get(), &RealTimeScreen::escScreen);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_grid.get(), &key);
    QCOMPARE(escape.size(), 1);
    m_grid->leaveFullScreen();
    QVERIFY(!m_grid->isFullScreen());
    QCOMPARE(m_grid->size(), before.size());
    // The same key again, now outside full screen. The count stays at 1, so Escape is reported
    // only while the grid is full screen.
    QApplication::sendEvent(m_grid.get(), &key);
    QCOMPARE(escape.size(), 1);
}

void VideoGridTest::controlBarBand_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inBand");
    // A 1080-row screen: its bottom row is 1079.
    QTest::newRow("row 1019") << 1019 << false;
    QTest::newRow("row 1020") << 1020 << true;
    QTest::newRow("row 1059") << 1059 << true;
    QTest::newRow("row 1060") << 1060 << false;
}

void VideoGridTest::controlBarBand()
{
    QFETCH(int, y);
    QFETCH(bool, inBand);
    // A static call on plain numbers, so the display running the tests need not be 1080 rows high.
    QCOMPARE(RealTimeScreen::inControlBarBand(y, 1079), inBand);
}

void VideoGridTest::customLayouts()
{
    WndSplit split;
    split.id = 4;
    split.pid = 9;
    split.row = 2;
    split.col = 2;
    split.count = 3;
    // Combine 3 holds the right column; 1 the top-left cell; 2 the bottom-left cell.
    split.cells = {cell(3, 1, 0), cell(1, 0, 0), cell(2, 0, 1), cell(3, 1, 1)};
    QSignalSpy changed(m_grid.get(), &RealTimeScreen::signalScreenNumChanged);
    m_grid->onSlotApplyCustomWndSplitFunc(split);
    QCOMPARE(changed.size(), 1);
    // Three windows come out of four cells, because the two cells with combine 3 merge into one
    // that spans two rows.
    QCOMPARE(changed.at(0).at(0).toInt(), 3);
    QCOMPARE(m_grid->splitKind(), 1);
    // The id reported is the split's pid, 9, not its id, 4.
    QCOMPARE(m_grid->getCustomSplitId(), 9);
    // The brackets around Place{...} are needed: without them the preprocessor would take the
    // commas in the braces as separators of macro arguments.
    QVERIFY(placeOf(*m_grid, m_grid->getScreen(1)) == (Place{0, 0, 1, 1}));
    QVERIFY(placeOf(*m_grid, m_grid->getScreen(2)) == (Place{1, 0, 1, 1}));
    QVERIFY(placeOf(*m_grid, m_grid->getScreen(3)) == (Place{0, 1, 2, 1}));
    // A swap lays the custom split out again.
    QTRY_VERIFY(!m_grid->getScreen(3)->geometry().isEmpty());
    m_grid->selectWindow(1);
    // Both points are taken before the drag, as the swap moves the windows.
    const QPoint press = m_grid->getScreen(1)->geometry().center();
    const QPoint release = m_grid->getScreen(3)->geometry().center();
    leftDrag(*m_grid, press, release);
    QCOMPARE(m_grid->getSelectedIndex(), 3);
    // A place belongs to the window number, not to the widget: the window dragged from 1 to 3
    // takes over the right column with its two-row span.
    QVERIFY(placeOf(*m_grid, m_grid->getScreen(3)) == (Place{0, 1, 2, 1}));
    QCOMPARE(m_grid->splitKind(), 1);
    // A fixed split afterwards forgets the custom one.
    m_grid->setSplitNum(4);
    QCOMPARE(m_grid->splitKind(), 0);
    QCOMPARE(m_grid->getCustomSplitId(), 0);
}

void VideoGridTest::inconsistentCustomSplitIsRefused()
{
    m_grid->setSplitNum(4);
    WndSplit split;
    split.count = 3;
    // Three windows are announced but only window 1 has a cell. The split is turned down as a
    // whole, and the four windows already laid out stay.
    split.cells = {cell(1, 0, 0)};
    m_grid->customSplitWndFunc(split);
    QCOMPARE(m_grid->gridLayout()->count(), 4);
    WndSplit empty;
    // A count without any cells is refused in the same way.
    empty.count = 4;
    m_grid->customSplitWndFunc(empty);
    QCOMPARE(m_grid->gridLayout()->count(), 4);
}

void VideoGridTest::openRefusedForAnOfflineDevice()
{
    m_grid->setSplitNum(4);
    SingleScreen *window = m_grid->getScreen(1);
    // Only kOnline counts as logged in here, so the next id stands for an offline device. The
    // refusal comes before any state is set or anything is posted.
    PLAYDATA play = live(kOnline + 1, 1, 0);
    play.hwnd = window->getVideoHandle();
    QCOMPARE(m_grid->openLive(window, play), -1);
    QCOMPARE(window->getOpenState(), 0);
    QVERIFY(!window->hasVideo());
    QVERIFY(engine()->posted().empty());
}

void VideoGridTest::closeStopsOnlyConfirmedWindows()
{
    m_grid->setSplitNum(4);
    SingleScreen *window = m_grid->getScreen(2);
    PLAYDATA play = live(kOnline, 3, 1);
    play.hwnd = window->getVideoHandle();
    play.wndIndex = 2;
    // Pending: reset without a stop.
    m_grid->openLive(window, play);
    engine()->clearPosted();
    m_grid->closeWindowVideo(2, false);
    // A start not yet confirmed is given up without a stop. The window then refuses new starts
    // until the answer to the old one arrives, so that late answer cannot be taken for that of a
    // newer start.
    QVERIFY(engine()->posted().empty());
    QCOMPARE(window->getOpenState(), 0);
    // The given-up start is answered before the window takes a new one.
    QVERIFY(window->refusesStart());
    auto *refused = new DEVICENOTICE;
    refused->type = LOT_Real_StartPlay;
    // State 0 reports that the start failed. Even a failure ends the wait, since all that matters
    // is that the old start has been answered.
    refused->state = 0;
    refused->deviceId = QString::number(kOnline);
    refused->channel = 3;
    // The answer names the same device, channel and video handle as the start that was given up.
    refused->value1 = play.hwnd;
    // The notice is reference counted. The test holds a reference of its own during the emit, so
    // the object outlives the handlers, and lets go of it afterwards.
    refused->AddRef();
    emit CCommon::instance()->signalDeviceNotice(refused);
    refused->Release();
    QVERIFY(!window->refusesStart());
    // Confirmed live: 203 before the call returns, the sound closed, the tracker forgets.
    m_grid->openLive(window, play);
    window->setOpenState(2);
    window->setDigitalZoom(true);
    window->setPtzMode(true);
    // A volume above zero gives the close a sound to shut off, which soundsClosed then counts.
    engine()->volume = 40;
    engine()->clearPosted();
    m_grid->closeWindowVideo(2, false);
    QCOMPARE(int(postedOf(LOT_Real_StopPlay).size()), 1);
    // The last post has to be a synchronous one: the stop is carried out before closeWindowVideo
    // returns.
    QCOMPARE(engine()->postedSync().back(), 1);
    QCOMPARE(engine()->soundsClosed, 1);
    QVERIFY(!window->isDigitalZoom() && !window->isPtzMode());
    const auto opened = LiveScreenManager::instance()->openedVideos();
    QVERIFY(std::none_of(opened.begin(), opened.end(),
                         [&](const PLAYDATA &p) { return p.hwnd == play.hwnd; }));
    // Kept: the tracker keeps the entry for the device's return.
    m_grid->openLive(window, play);
    window->setOpenState(2);
    // True as the second argument closes the video but leaves its entry among the opened videos,
    // unlike the close above.
    m_grid->closeWindowVideo(2, true);
    const auto kept = LiveScreenManager::instance()->openedVideos();
    QVERIFY(std::any_of(kept.begin(), kept.end(),
                        [&](const PLAYDATA &p) { return p.hwnd == play.hwnd; }));
    // The manager is a singleton that outlives this grid, so the entry kept on purpose is removed
    // by hand.
    LiveScreenManager::instance()->removeOpenedVideo(play.hwnd);
    // Confirmed playback: 505.
    window->setPlayData(play);
    window->setOpenState(2);
    window->setPlaybackMode(true);
    window->setRecordPlaying(true);
    engine()->clearPosted();
    m_grid->closeWindowVideo(2, false);
    QCOMPARE(int(postedOf(LOT_PlayBack_Stop).size()), 1);
    QCOMPARE(int(postedOf(LOT_Real_StopPlay).size()), 0);
    QVERIFY(!window->hasVideo());
}

void VideoGridTest::closeStopsRecordingAndTalkOfTheLastWindow()
{
    m_grid->setSplitNum(4);
    SingleScreen *first = m_grid->getScreen(1);
    SingleScreen *second = m_grid->getScreen(3);
    // Both windows show the same channel and both record and talk, so the channel's recording and
    // talk have two users.
    for (SingleScreen *window : {first, second}) {
        PLAYDATA play = live(kOnline, 3, 1);
        play.hwnd = window->getVideoHandle();
        play.wndIndex = window->getIndex();
        m_grid->openLive(window, play);
        window->setOpenState(2);
        window->setRecording(true);
        window->setTalking(true);
    }
    // A hidden window of the list counts too.
    second->hide();
    // Makes the engine report the channel as recording and talking, so that there is something to
    // stop.
    engine()->channelRecording = 1;
    engine()->channelTalking = 1;
    engine()->clearPosted();
    m_grid->closeWindowVideo(1, false);
    // Window 3 still uses the channel, hidden or not, so closing window 1 leaves recording and
    // talk running. Closing window 3, the last user, stops both.
    QCOMPARE(int(postedOf(LOT_Real_StopRecord).size()), 0);
    QCOMPARE(int(postedOf(LOT_Talk_Stop).size()), 0);
    m_grid->closeWindowVideo(3, false);
    QCOMPARE(int(postedOf(LOT_Real_StopRecord).size()), 1);
    QCOMPARE(int(postedOf(LOT_Talk_Stop).size()), 1);
}

void VideoGridTest::bindMapAndStates()
{
    m_grid->setSplitNum(4);
    QMap<int, QList<PLAYDATA>> map;
    PLAYDATA a = live(kOnline, 1, 0);
    a.screenId = 2;
    PLAYDATA b = live(kOnline, 2, 0);
    b.screenId = 3;
    // The map goes from window number to that window's bindings: window 1 gets both channels,
    // window 3 only the second.
    map[1] = {a, b};
    map[3] = {b};
    m_grid->setBindMap(map);
    QMap<int, QList<PLAYDATA>> out;
    m_grid->getBindMap(out);
    QCOMPARE(out.value(1).size(), 2);
    // The bindings went in without a video handle; they come back with the handle of the window
    // they are bound to.
    QCOMPARE(out.value(1).at(0).hwnd, m_grid->getScreen(1)->getVideoHandle());
    QCOMPARE(out.value(3).size(), 1);
    // Keeps the bindings for screen 3 and drops the rest. Window 1 loses a, which has screen 2,
    // and keeps b, so channel 2 remains.
    m_grid->filterBindingsByScreen(3);
    out.clear();
    m_grid->getBindMap(out);
    QCOMPARE(out.value(1).size(), 1);
    QCOMPARE(out.value(1).at(0).channel, 2);
    m_grid->clearAllBindings();
    QVERIFY(!m_grid->getScreen(1)->hasBindings());

    // One channel in two windows of two groups: one entry per group.
    const int groups[] = {11, 12};
    for (int i : {1, 2}) {
        SingleScreen *window = m_grid->getScreen(i);
        PLAYDATA play = live(kOnline, 5, 0, groups[i - 1]);
        play.hwnd = window->getVideoHandle();
        m_grid->openLive(window, play);
    }
    m_grid->getScreen(2)->setRecording(true);
    QMap<int, int> states;
    m_grid->getPlayState(kOnline, 5, states);
    QCOMPARE(states.size(), 2);
    // The states are keyed by group. The window that is only open reports 3, the recording one 4.
    QCOMPARE(states.value(11), 3);
    QCOMPARE(states.value(12), 4);
    QVERIFY(!m_grid->isAllIdle());
    QCOMPARE(m_grid->getIndexByHandle(m_grid->getScreen(2)->getVideoHandle()), 2);
    // 0 means that no window has this handle, since window numbers start at 1.
    QCOMPARE(m_grid->getIndexByHandle(0), 0);
    QVERIFY(m_grid->hasAnyVideo());
}

void VideoGridTest::playbackWindowsAndDrops()
{
    // Stands in for the channel database and makes the group depend on all three arguments. For
    // channel 2 and kind 1 it gives kOnline * 100 + 3, the value expected below.
    RealTimeScreen::setChannelLookup([](int device, int channel, int kind, ChannelInfo &info) {
        info.myGroup = device * 100 + channel + kind;
        return true;
    });
    m_grid->setSplitNum(4);
    m_grid->setWindowPlayback(3, kOnline, 2, 5);
    SingleScreen *window = m_grid->getScreen(3);
    QVERIFY(window->isRecordPlaying());
    QCOMPARE(window->getPlayData().streamType, 1);
    QCOMPARE(window->getPlayData().groupId, kOnline * 100 + 3);
    // There is no window 5 in a 4-split, so the call has no effect; window 1 in particular must
    // not be picked instead.
    m_grid->setWindowPlayback(5, kOnline, 2, 0);
    QVERIFY(!m_grid->getScreen(1)->isRecordPlaying());
    // The lookup is static and so shared by every grid. It has to be cleared, or later tests would
    // still use it.
    RealTimeScreen::setChannelLookup({});

    m_grid->showNoRecordNotice(2, 1, true);
    QVERIFY(!m_grid->getScreen(2)->noticeLabel()->isHidden());

    // The drop is aimed at the middle of window 4, which needs the layout to be in place first.
    QTRY_VERIFY(!m_grid->getScreen(4)->geometry().isEmpty());
    QSignalSpy played(m_grid->getScreen(4), &SingleScreen::playdataSignal);
    const QPoint inFourth = m_grid->mapToGlobal(m_grid->getScreen(4)->geometry().center());
    m_grid->dropTextAt(QStringLiteral("0000090000070000031"), inFourth);
    QCOMPARE(played.size(), 1);
    // The drop position alone chooses the window: the play data sent out carries the number of the
    // window under the point.
    QCOMPARE(played.at(0).at(0).value<PLAYDATA>().wndIndex, 4);
}

void VideoGridTest::registersWindowsOfLivePagesOnly()
{
    LiveScreenManager *manager = LiveScreenManager::instance();
    // The manager is shared by the whole run, so the counts are compared with what was there
    // before, not with fixed numbers.
    const int before = manager->screens(2).size();
    RealTimeScreen page;
    // The page index is set before the split, so the windows are created on a page that is already
    // known to be live.
    page.setPageIndex(2);
    page.setSplitNum(4);
    QCOMPARE(manager->screens(2).size(), before + 4);
    // The manager lists windows by their interface, hence the cast before the pointers are
    // compared.
    QCOMPARE(manager->screens(2).last(), static_cast<ILiveWindow *>(page.getScreen(4)));
    const int playbackBefore = manager->screens(1).size() + manager->screens(3).size()
                               + manager->screens(4).size();
    RealTimeScreen playback;
    // This grid never gets a page index. None of the four page lists may grow, which the sum and
    // the check of page 2 below cover between them.
    playback.setSplitNum(4); // page kind 0
    QCOMPARE(manager->screens(1).size() + manager->screens(3).size()
                 + manager->screens(4).size(),
             playbackBefore);
    QCOMPARE(manager->screens(2).size(), before + 4);
    QCOMPARE(page.getScreen(1)->pageNumber, 2);
}

// The moc file is included after the class because a Q_OBJECT class declared in a .cpp file needs
// its generated code in the same unit.
LIVEVIEW_TEST_MAIN(VideoGridTest)
#include "tst_videogrid.moc"
