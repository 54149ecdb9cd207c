// The video-wall task page over the fake engine: its wall and screen lists, the save chain
// from the scene read through the store to the plan upload and the result message, the
// refusals and silences, the plan's capacity cuts, a deleted plan view and "PLAN.xml".

#include "TaskPlanTestSupport.h"

#include "DebugLines.h"
#include "KitTest.h"
#include "PlansTestSupport.h"

#include "Editors/TvWallTaskTableModel.h"
#include "TaskPlans/DrawVirtScreen.h"
#include "TaskPlans/TaskPlanBuilder.h"
#include "TaskPlans/TvWallDrawVirtScreenWidget.h"
#include "TaskPlans/TvWallTaskTable.h"
#include "VideoWallBlocks/TaskPlanFile.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/TickTimer.h"

#include <QDir>
#include <QPushButton>

#include <memory>

using namespace taskplantest;

namespace {

// Expected texts are compared as whole lines of the message log, so the tail after the sentence
// has to match as well.
const QString kSuccess = QStringLiteral("save tvwall task plans successfully!|400|");
const QString kFailure = QStringLiteral("save tvwall task plans failed!|400|");
const QString kNoScreen = QStringLiteral("VirtualScreen are empty!|400|");

// Gives "index:left,top,right,bottom", where right and bottom are edge positions, not sizes. The
// upper right quarter of an 8192 by 8192 screen reads "1:4096,0,8192,4096".
QString rectText(const SceneWindow &w)
{
    return QStringLiteral("%1:%2,%3,%4,%5").arg(w.index).arg(w.left).arg(w.top).arg(w.right)
        .arg(w.bottom);
}

QStringList windowsText(const DecoderScene &scene)
{
    QStringList windows;
    // The fixed cap keeps a wrong windowCount from running the loop past 128 entries, so a bad
    // scene fails a comparison instead of reading on through memory.
    for (int i = 0; i < scene.windowCount && i < 128; ++i)
        windows << rectText(scene.windows[i]);
    return windows;
}

// "protocol address:port user channel dwell" of each source of a window.
QStringList sourcesText(const SceneWindow &window)
{
    QStringList sources;
    // Capped like the windows above, here at 48 entries.
    for (int i = 0; i < window.sourceCount && i < 48; ++i) {
        const SceneSource &s = window.sources[i];
        sources << QStringLiteral("%1 %2:%3 %4 %5 %6").arg(s.protocol)
                       .arg(QString::fromUtf8(s.address)).arg(s.port)
                       .arg(QString::fromUtf8(s.user)).arg(s.channel).arg(s.dwellTime);
    }
    return sources;
}

// Gives "kind begin-end xscenes" with the times in seconds from the start of Sunday. "2
// 220500-223200 x1" is a Tuesday task from 13:15:00 to 14:00:00: 2 * 86400 + 47700 and 2 * 86400 +
// 50400.
QString timesText(const VirtualScreenPlanBuffer &record)
{
    const int64_t begin = record.begin;
    const int64_t end = record.end;
    const int kind = record.kind;
    const int scenes = record.sceneCount;
    return QStringLiteral("%1 %2-%3 x%4").arg(kind).arg(begin).arg(end).arg(scenes);
}

} // namespace

// Timers are ticked by hand and engine replies are delivered by hand, so each step of a save can
// be checked before the next one runs. The usual order is: click save, take the posted scene read,
// fill and deliver it, tick sendTimer, take the upload, deliver it, tick messageTimer. The store,
// the plan file and the fake engine outlive the single tests, so cleanup() has to put them back.
class TaskPlanPageTest : public QObject
{
    Q_OBJECT

private:
    // Owned here rather than by the test, so that cleanup() can destroy the page even when a check
    // has returned early. References from pageOnScreen3() dangle once this is reset or
    // pageOnScreen3() is called again.
    std::unique_ptr<TvWallTaskPlanWidget> m_page;

    // A page on screen "3" of wall A with the three days stored.
    TvWallTaskPlanWidget &pageOnScreen3(const QList<TvWallTaskPlanInfo> &days = threeDays())
    {
        // The rows have to be stored before the screen is chosen, because choosing it is what
        // loads them into the table. Later changes to the store do not reach the open table, which
        // saveChainUploadsTheWeek() relies on.
        storeDays(QStringLiteral("3"), days);
        m_page = std::make_unique<TvWallTaskPlanWidget>();
        m_page->refreshTvWallInfo();
        chooseScreen(*m_page, QStringLiteral("3"));
        return *m_page;
    }

    // Presses "save" and answers the scene read; the read scene is marked by `marker`.
    bool pressSaveAndAnswer(TvWallTaskPlanWidget &page, bool ok, int marker = 77)
    {
        // Drops earlier requests, so that the count below sees just the read caused by this click.
        registrytest::engine()->clearPosted();
        page.saveButton()->click();
        const std::vector<Korv_Proto_t> reads = takePosted(LOT_Decode_ControlScenePlay);
        // Reports by return value because QVERIFY expands to a plain return and cannot be used in
        // a function that returns bool. Callers wrap the call in QVERIFY.
        if (reads.size() != 1 || !reads[0].rects)
            return false;
        // The request carries the page's own scene buffer. Writing into it plays the part of the
        // decoder filling in the answer.
        auto *scene = static_cast<DecoderScene *>(reads[0].rects);
        scene->kind = 9;
        scene->windowCount = 1;
        scene->windows[0].right = marker;
        // A good answer only starts sendTimer. Storing and uploading wait until the test ticks
        // that timer.
        deliver(answer(reads[0], ok));
        return true;
    }

private slots:
    // The fake engine goes in first, so that the managers and seeds that follow already run
    // against it. If the check on the last line fails, Qt Test runs none of the test functions.
    void initTestCase()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        seedCameras();
        seedWalls();
        QVERIFY(seedPlanViews());
    }
    void cleanupTestCase()
    {
        // The page is destroyed before the singletons it works with.
        m_page.reset();
        TvWallManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // the resets here must not depend on how far the test got.
    void cleanup()
    {
        m_page.reset();
        // The switch lies outside the page and would otherwise make the plan allocation of later
        // tests fail too.
        taskplan::setAllocationFailsForTest(false);
        takePosted(0);
        // Screens "3" and "1" are the ones the tests store days for.
        storeDays(QStringLiteral("3"), {});
        storeDays(QStringLiteral("1"), {});
        // Some tests delete a plan view or seed the wall view without screens, so the views are
        // seeded afresh.
        QVERIFY(seedPlanViews());
    }

    // Walks down from wall to screen to table and back up again, checking that each step back
    // empties what depends on it.
    void listsFollowTheChoices()
    {
        storeDays(QStringLiteral("3"), {taskgridtest::taskDay(3, {{kView, "08:00:00",
                                                                   "09:00:00"}})});
        TvWallTaskPlanWidget page;
        page.refreshTvWallInfo();
        QCOMPARE(boxTexts(page.wallBox()), (QStringList{"Select", "A"}));
        QCOMPARE(boxTexts(page.screenBox()), QStringList{"Select"});
        QVERIFY(!page.taskTable()->isEnabled());

        // Index 0 is the "Select" entry, so index 1 is wall A.
        page.wallBox()->setCurrentIndex(1);
        QCOMPARE(page.chosenWall().id, int(kWallA));
        QCOMPARE(boxTexts(page.screenBox()), (QStringList{"Select", "1", "3"}));
        QCOMPARE(page.screenChooser()->screens().size(), 2);
        QCOMPARE(page.screenChooser()->rows(), 3);
        QCOMPARE(page.screenChooser()->columns(), 4);

        // Index 2 is screen "3". Its tile is at index 1 in the chooser, because the tiles have no
        // counterpart to "Select".
        page.screenBox()->setCurrentIndex(2);
        QList<TaskPlanWeek> weeks;
        // Choosing a screen writes its stored week to the plan file, which is read back here to
        // check the step between store and table.
        QVERIFY(TaskPlanFile::read(weeks));
        QCOMPARE(weeks.size(), 1);
        QCOMPARE(weeks[0].day, 3);
        QVERIFY(page.taskTable()->isEnabled());
        QVERIFY(page.screenChooser()->screens().at(1)->isHighlighted());
        QCOMPARE(page.screenChooser()->screens().at(1)->taskCount(), 1);
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 1);

        page.screenBox()->setCurrentIndex(0);
        // The list still holds the day read above, so finding it empty also shows that read()
        // replaces old content.
        QVERIFY(TaskPlanFile::read(weeks));
        QVERIFY(weeks.isEmpty());
        QVERIFY(!page.taskTable()->isEnabled());
        for (DrawVirtScreen *tile : page.screenChooser()->screens())
            QVERIFY(!tile->isHighlighted());
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 0);

        page.screenBox()->setCurrentIndex(2);
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 1);
        // A refresh drops the chosen wall and screen, and with them the loaded tasks.
        page.refreshTvWallInfo();
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 0);
        QCOMPARE(boxTexts(page.screenBox()), QStringList{"Select"});

        // "Select" in the wall box clears the chooser.
        page.wallBox()->setCurrentIndex(1);
        page.wallBox()->setCurrentIndex(0);
        QVERIFY(page.screenChooser()->screens().isEmpty());
        QCOMPARE(boxTexts(page.screenBox()), QStringList{"Select"});
    }

    void saveChainUploadsTheWeek_data()
    {
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<QString>("message");
        QTest::newRow("decoder takes the plan") << true << kSuccess;
        QTest::newRow("decoder refuses the plan") << false << kFailure;
    }
    // Follows one save from the click to the message. Both rows run the same path up to the upload
    // reply. Only the message differs, since the week is stored before the decoder is asked.
    void saveChainUploadsTheWeek()
    {
        QFETCH(bool, uploaded);
        QFETCH(QString, message);
        planstest::MessageLog messages;
        TvWallTaskPlanWidget &page = pageOnScreen3();
        // The stored rows are replaced by what the table holds at the save.
        storeDays(QStringLiteral("3"), {});

        registrytest::engine()->clearPosted();
        page.saveButton()->click();
        std::vector<Korv_Proto_t> reads = takePosted(LOT_Decode_ControlScenePlay);
        QCOMPARE(int(reads.size()), 1);
        const Korv_Proto_t read = reads[0];
        QCOMPARE(read.result, 2);
        QCOMPARE(QString::fromUtf8(read.text2), QStringLiteral("3"));
        QCOMPARE(QString::fromUtf8(read.text1), QStringLiteral("12"));
        // The value identifies the requesting page. Replies are matched by it, as
        // repliesOfOthersAndLateReplies() shows.
        QCOMPARE(read.value, page.requestValue());
        QVERIFY(read.rects);
        // The buffer must go out zeroed, so that fields the answer leaves unset do not carry stray
        // bytes into the plan.
        const QByteArray zero(int(sizeof(DecoderScene)), '\0');
        QVERIFY(QByteArray(static_cast<const char *>(read.rects), sizeof(DecoderScene)) == zero);
        QVERIFY(!page.saveButton()->isEnabled());

        auto *scene = static_cast<DecoderScene *>(read.rects);
        scene->kind = 9;
        scene->windowCount = 1;
        scene->windows[0].right = 77;
        // Copied before the reply is delivered, because the buffer is not the test's to read
        // afterwards. The copy is compared with the last plan record below.
        const DecoderScene copyOfRead = *scene;
        deliver(answer(read, true));
        // The reply alone stores nothing. The rows appear only after the tick.
        QVERIFY(storedDays(QStringLiteral("3")).isEmpty());
        QVERIFY(page.sendTimer()->isActive());
        page.sendTimer()->tick();

        // Each line is a day with its four task slots, "-" being an empty one. The three days come
        // from the table, as the store was emptied above.
        QCOMPARE(storedDays(QStringLiteral("3")),
                 (QStringList{"2: 5 13:15:00 14:00:00 | - | - | -",
                              "5: 6 20:00:00 21:00:00 | - | - | -",
                              "7: 5 06:00:00 07:00:00 | - | - | -"}));
        std::vector<Korv_Proto_t> uploads = takePosted(LOT_Decode_ControlDecodePlanPlay);
        QCOMPARE(int(uploads.size()), 1);
        const Korv_Proto_t upload = uploads[0];
        QCOMPARE(upload.result, 1);
        // Four records: one for each of the three tasks, then one holding the scene that was read
        // from the decoder.
        QCOMPARE(upload.param1, 4);
        QCOMPARE(upload.param2, 0);
        QCOMPARE(QString::fromUtf8(upload.text2), QStringLiteral("3"));
        QCOMPARE(QString::fromUtf8(upload.text1), QStringLiteral("12"));
        QCOMPARE(upload.value, page.requestValue());
        const auto *plan = static_cast<const VirtualScreenPlanBuffer *>(upload.rects);
        QVERIFY(plan);

        // The 8192 by 8192 screen cut into 2 by 2 windows, numbered from 0 row by row. Neighbours
        // share an edge value: window 0 ends at 4096, where window 1 begins.
        const QStringList quarters{"0:0,0,4096,4096", "1:4096,0,8192,4096",
                                   "2:0,4096,4096,8192", "3:4096,4096,8192,8192"};
        QCOMPARE(timesText(plan[0]), QStringLiteral("2 220500-223200 x1"));
        QCOMPARE(plan[0].scenes[0].kind, 20);
        QCOMPARE(windowsText(plan[0].scenes[0]), quarters);
        QCOMPARE(sourcesText(plan[0].scenes[0].windows[0]),
                 QStringList{"1 127.0.0.1:37021 admin 1 11"});
        QCOMPARE(sourcesText(plan[0].scenes[0].windows[3]),
                 QStringList{"2 127.0.0.1:37022 admin 0 14"});
        QCOMPARE(QString::fromUtf8(plan[0].scenes[0].windows[0].sources[0].password),
                 QStringLiteral("Dev-secret-21"));

        // Friday 20:00:00 is 5 * 86400 + 72000 = 504000. The wall view gives one scene for each of
        // its screens, here two, and both carry the same windows and first source.
        QCOMPARE(timesText(plan[1]), QStringLiteral("2 504000-507600 x2"));
        for (int s = 0; s < 2; ++s) {
            QCOMPARE(windowsText(plan[1].scenes[s]), quarters);
            QCOMPARE(sourcesText(plan[1].scenes[s].windows[0]),
                     QStringList{"2 127.0.0.1:37022 admin 3 11"});
        }
        // Day 7 counts as day 0, so 06:00:00 on Sunday is just 6 * 3600 = 21600.
        QCOMPARE(timesText(plan[2]), QStringLiteral("2 21600-25200 x1"));
        // The closing record has kind 0 and no times, unlike the task records with kind 2.
        QCOMPARE(timesText(plan[3]), QStringLiteral("0 0-0 x1"));
        // Compares the whole scene byte for byte, including the 77 written above, so the read
        // scene must pass into the plan unchanged.
        QVERIFY(std::memcmp(&plan[3].scenes[0], &copyOfRead, sizeof copyOfRead) == 0);

        // The reply only prepares the message. Until messageTimer ticks, nothing is shown and save
        // stays disabled.
        deliver(answer(upload, uploaded));
        QVERIFY(messages.lines.isEmpty());
        QVERIFY(!page.saveButton()->isEnabled());
        page.messageTimer()->tick();
        QCOMPARE(messages.lines, QStringList{message});
        QVERIFY(page.saveButton()->isEnabled());
        // The stored days stay even when the decoder refuses the plan.
        QCOMPARE(storedDays(QStringLiteral("3")).size(), 3);
    }

    // The refusal comes straight from the click: no request is posted, no timer is needed and save
    // stays enabled.
    void noScreenChosenRefusesTheSave()
    {
        planstest::MessageLog messages;
        TvWallTaskPlanWidget page;
        page.refreshTvWallInfo();
        registrytest::engine()->clearPosted();
        page.saveButton()->click();
        QCOMPARE(messages.lines, QStringList{kNoScreen});
        QVERIFY(registrytest::engine()->posted().empty());
        QVERIFY(page.saveButton()->isEnabled());
    }

    // The screen box went back to "Select" between the read and the upload.
    void screenResetBeforeTheUpload()
    {
        planstest::MessageLog messages;
        TvWallTaskPlanWidget &page = pageOnScreen3();
        QVERIFY(pressSaveAndAnswer(page, true));
        // The screen is checked again when sendTimer ticks, so a choice dropped after the click
        // still stops the upload with the same message.
        page.screenBox()->setCurrentIndex(0);
        page.sendTimer()->tick();
        QCOMPARE(messages.lines, QStringList{kNoScreen});
        QVERIFY(takePosted(LOT_Decode_ControlDecodePlanPlay).empty());
        QVERIFY(page.saveButton()->isEnabled());
    }

    void failedSceneReadChangesNothing()
    {
        planstest::MessageLog messages;
        TvWallTaskPlanWidget &page = pageOnScreen3();
        // Empties the table but not the store. If the save went on after the failed read, it would
        // replace the three stored days with nothing, so the count of 3 below shows that it
        // stopped.
        page.clearButton()->click();
        QVERIFY(pressSaveAndAnswer(page, false));
        QVERIFY(!page.sendTimer()->isActive());
        QVERIFY(page.saveButton()->isEnabled());
        QCOMPARE(storedDays(QStringLiteral("3")).size(), 3);
        QVERIFY(takePosted(LOT_Decode_ControlDecodePlanPlay).empty());
        QVERIFY(messages.lines.isEmpty());
    }

    // Counterpart of the failed read: here the answer is good, so the empty table does replace the
    // stored days. With no task left there is nothing to upload, and save is enabled again at the
    // tick without a message.
    void tasksWithoutViewsStoreAndPostNothing()
    {
        planstest::MessageLog messages;
        TvWallTaskPlanWidget &page = pageOnScreen3();
        page.clearButton()->click();
        QVERIFY(pressSaveAndAnswer(page, true));
        page.sendTimer()->tick();
        QVERIFY(storedDays(QStringLiteral("3")).isEmpty());
        QVERIFY(takePosted(LOT_Decode_ControlDecodePlanPlay).empty());
        QVERIFY(messages.lines.isEmpty());
        QVERIFY(page.saveButton()->isEnabled());
    }

    // The first record of a wall plan view without screens has no scene: the facade frees the
    // plan and the reply comes back without it, which shows nothing.
    void wallViewWithoutScreensShowsNothing()
    {
        QVERIFY(seedPlanViews(0));
        planstest::MessageLog messages;
        TvWallTaskPlanWidget &page = pageOnScreen3({taskgridtest::taskDay(
            5, {{kWallView, "20:00:00", "21:00:00"}})});
        QVERIFY(pressSaveAndAnswer(page, true));
        page.sendTimer()->tick();
        std::vector<Korv_Proto_t> uploads = takePosted(LOT_Decode_ControlDecodePlanPlay);
        QCOMPARE(int(uploads.size()), 1);
        // The plan has to be looked at before the reply is delivered, because the facade frees it
        // during delivery.
        const auto *plan = static_cast<const VirtualScreenPlanBuffer *>(uploads[0].rects);
        // The record keeps its kind and times although it has no scene.
        QCOMPARE(timesText(plan[0]), QStringLiteral("2 504000-507600 x0"));
        deliver(answer(uploads[0], true));
        QVERIFY(!page.messageTimer()->isActive());
        QVERIFY(messages.lines.isEmpty());
        QVERIFY(page.saveButton()->isEnabled());
    }

    void failedAllocationPostsNothing()
    {
        planstest::MessageLog messages;
        TvWallTaskPlanWidget &page = pageOnScreen3();
        QVERIFY(pressSaveAndAnswer(page, true));
        // Switched on after the scene read has been answered, so it hits the allocation of the
        // plan in the next tick.
        taskplan::setAllocationFailsForTest(true);
        page.sendTimer()->tick();
        QVERIFY(takePosted(LOT_Decode_ControlDecodePlanPlay).empty());
        QCOMPARE(storedDays(QStringLiteral("3")).size(), 3);
        QVERIFY(messages.lines.isEmpty());
        // The failure takes the same way as a decoder's refusal: the text waits for messageTimer,
        // which also enables save again.
        page.messageTimer()->tick();
        QCOMPARE(messages.lines, QStringList{kFailure});
        QVERIFY(page.saveButton()->isEnabled());
    }

    // The scene read is left unanswered on purpose. The guard timer is what keeps a silent decoder
    // from leaving save disabled.
    void saveGuardEnablesSaveAgain()
    {
        TvWallTaskPlanWidget &page = pageOnScreen3();
        page.saveButton()->click();
        QVERIFY(!page.saveButton()->isEnabled());
        QVERIFY(page.saveGuardTimer()->isActive());
        page.saveGuardTimer()->tick();
        QVERIFY(page.saveButton()->isEnabled());
    }

    // Replies for another requester are left alone; a late reply after the page is gone is
    // freed by the registry.
    void repliesOfOthersAndLateReplies()
    {
        TvWallTaskPlanWidget &page = pageOnScreen3();
        registrytest::engine()->clearPosted();
        page.saveButton()->click();
        std::vector<Korv_Proto_t> reads = takePosted(LOT_Decode_ControlScenePlay);
        QCOMPARE(int(reads.size()), 1);
        Korv_Proto_t other = answer(reads[0], true);
        other.value = page.requestValue() + 1000;
        // The real block belongs to the first request and is still needed by the last delivery
        // below, so this reply must not carry it.
        other.rects = nullptr;
        deliver(other);
        QVERIFY(!page.sendTimer()->isActive());
        // Without its block the reply still counts; the scene buffer stays as it was.
        Korv_Proto_t bare = answer(reads[0], true);
        bare.rects = nullptr;
        deliver(bare);
        QVERIFY(page.sendTimer()->isActive());
        // Kept in a local because the page, and with it requestValue(), is gone after the reset.
        const intptr_t value = page.requestValue();
        m_page.reset();
        QVERIFY(WallRequesters::instance()->isGone(value));
        // Delivers the original request with its block at last, so that the buffer is freed though
        // no page is left to take it.
        deliver(answer(reads[0], true));
    }

    void deletedPlanViewLeavesEveryWall()
    {
        // Screen "1" is not open on the page. Its row shows that the deletion reaches stored days
        // beyond the table in view.
        storeDays(QStringLiteral("1"), {taskgridtest::taskDay(1, {{kView, "01:00:00",
                                                                   "02:00:00"},
                                                                  {kWallView, "03:00:00",
                                                                   "04:00:00"}})});
        TvWallTaskPlanWidget &page = pageOnScreen3();
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 3);
        emit CCommon::instance()->delPlanViewSignal(kView);
        // Only the slots are emptied. Days 2 and 7 keep their rows although no task is left in
        // them.
        QCOMPARE(storedDays(QStringLiteral("3")),
                 (QStringList{"2: - | - | - | -",
                              "5: 6 20:00:00 21:00:00 | - | - | -",
                              "7: - | - | - | -"}));
        // The second task stays in its slot and does not move up into the freed one.
        QCOMPARE(storedDays(QStringLiteral("1")),
                 QStringList{"1: - | 6 03:00:00 04:00:00 | - | -"});
        QCOMPARE(boxTexts(page.wallBox()), (QStringList{"Select", "A"}));
        // The page is back at its starting state with no screen chosen, so even the remaining wall
        // view task is no longer in the table.
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 0);
    }

    void unwritablePlanFileEmptiesTheTable()
    {
        storeDays(QStringLiteral("1"), {taskgridtest::taskDay(1, {{kView, "01:00:00",
                                                                   "02:00:00"}})});
        TvWallTaskPlanWidget &page = pageOnScreen3();
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 3);
        // A directory under the file's name makes opening it for writing fail. The remove succeeds
        // because choosing screen "3" has written the file.
        QVERIFY(QFile::remove(QLatin1String(TaskPlanFile::kFileName)));
        QVERIFY(QDir().mkdir(QLatin1String(TaskPlanFile::kFileName)));
        storetest::DebugLines log;
        chooseScreen(page, QStringLiteral("1"));
        const bool logged = log.contains(QStringLiteral("cannot be written"));
        QVERIFY(logged);
        // The tasks of screen "3" must not stay in view under screen "1", where a save would store
        // them for the wrong screen.
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 0);
        QCOMPARE(taskgridtest::gridText(*page.taskTable()->taskModel()).at(1),
                 taskgridtest::emptyDay());
        // "clear all" cannot write the empty file either: the table is emptied all the same.
        QVERIFY(QDir().rmdir(QLatin1String(TaskPlanFile::kFileName)));
        // With the directory gone the file can be written again, which gives "clear all" three
        // tasks to remove.
        chooseScreen(page, QStringLiteral("3"));
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 3);
        QVERIFY(QFile::remove(QLatin1String(TaskPlanFile::kFileName)));
        QVERIFY(QDir().mkdir(QLatin1String(TaskPlanFile::kFileName)));
        log.clear();
        page.clearButton()->click();
        // The result is kept until the directory is removed, so that a failed check does not leave
        // the directory behind for later tests.
        const bool clearLogged = log.contains(QStringLiteral("cannot be written"));
        QVERIFY(QDir().rmdir(QLatin1String(TaskPlanFile::kFileName)));
        QVERIFY(clearLogged);
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 0);
    }

    // A time becomes day * 86400 plus the seconds of the clock time, with day 7 counted as 0.
    // Monday 08:00:00 gives 86400 + 28800 = 115200.
    void recordTimes_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("times");
        QTest::newRow("Monday") << 1 << "08:00:00" << "09:30:00" << "2 115200-120600 x1";
        QTest::newRow("Sunday is day 0") << 7 << "08:00:00" << "09:00:00" << "2 28800-32400 x1";
        // 6 * 86400 + 86399 = 604799 is the last second of the week.
        QTest::newRow("Saturday") << 6 << "00:00:01" << "23:59:59" << "2 518401-604799 x1";
        // Both "7:05" and the empty text count as 0 seconds, so begin and end fall on the start of
        // Wednesday, 3 * 86400 = 259200.
        QTest::newRow("not hh:mm:ss counts 0 seconds") << 3 << "7:05" << "" << "2 259200-259200 x1";
    }
    void recordTimes()
    {
        QFETCH(int, week);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, times);
        taskplan::RecordInputs inputs;
        inputs.screen = {0, 0, 8192, 8192};
        // A record takes about 15 MB, more than a stack can be relied on to hold, so it lives on
        // the heap.
        auto record = std::make_unique<VirtualScreenPlanBuffer>();
        std::memset(record.get(), 0, sizeof *record);
        QStringList cuts;
        taskplan::buildTaskRecord({week, kView, start, stop}, inputs, *record, cuts);
        QCOMPARE(timesText(*record), times);
    }

    // Entries come out by row and then by slot. The slot with view 0 is an empty one and is
    // skipped, so four slots give three entries.
    void taskEntriesKeepStoreOrder()
    {
        const QVector<TvWallTaskPlanInfo> rows{
            taskgridtest::taskDay(1, {{3, "01:00:00", "02:00:00"}, {0, "03:00:00", "04:00:00"},
                                      {4, "05:00:00", "06:00:00"}}),
            taskgridtest::taskDay(7, {{5, "00:10:00", "00:20:00"}})};
        QStringList entries;
        for (const taskplan::TaskEntry &e : taskplan::taskEntries(rows.constData(), rows.size()))
            entries << QStringLiteral("%1/%2 %3").arg(e.week).arg(e.view).arg(e.start);
        QCOMPARE(entries, (QStringList{"1/3 01:00:00", "1/4 05:00:00", "7/5 00:10:00"}));
    }

    // A plan view that is gone gives one window over the screen without sources; a binding of
    // an unknown device an empty source with port 0.
    void goneViewsAndUnknownDevices()
    {
        auto record = std::make_unique<VirtualScreenPlanBuffer>();
        std::memset(record.get(), 0, sizeof *record);
        taskplan::RecordInputs gone;
        // A screen that is not square shows that the single window takes the screen's own
        // rectangle and not a fixed size.
        gone.screen = {0, 0, 4096, 8192};
        QStringList cuts;
        taskplan::buildTaskRecord({2, 99, "01:00:00", "02:00:00"}, gone, *record, cuts);
        QCOMPARE(windowsText(record->scenes[0]), QStringList{"0:0,0,4096,8192"});
        QCOMPARE(record->scenes[0].windows[0].sourceCount, 0);

        // The record is used again and still holds the first case, so it is cleared before the
        // next build.
        std::memset(record.get(), 0, sizeof *record);
        taskplan::RecordInputs unknown;
        unknown.view = taskgridtest::planView(kView, QStringLiteral("Five"));
        unknown.view.wndNum = 1;
        unknown.bindings = {binding(kView, 1, 404, 3)};
        unknown.screen = {0, 0, 8192, 8192};
        unknown.devices = wallblocks::registryDevices();
        taskplan::buildTaskRecord({2, kView, "01:00:00", "02:00:00"}, unknown, *record, cuts);
        // Protocol 0, no address, port 0 and no user stand for the unknown device, while channel 2
        // and dwell time 11 are filled in all the same.
        QCOMPARE(sourcesText(record->scenes[0].windows[0]), QStringList{"0 :0  2 11"});
        // Neither a missing view nor an unknown device counts as a capacity cut.
        QVERIFY(cuts.isEmpty());
    }

    // Each limit is tried at its exact value and above it: 8 scenes in a record and 16 sources in
    // a window. What exceeds a limit is dropped and the rest is kept.
    void capacityCuts_data()
    {
        QTest::addColumn<int>("screenRows");
        QTest::addColumn<int>("bindings");
        QTest::addColumn<int>("scenes");
        QTest::addColumn<int>("sources");
        QTest::newRow("8 screens fit") << 8 << 1 << 8 << 1;
        QTest::newRow("10 screens give 8 scenes") << 10 << 1 << 8 << 1;
        QTest::newRow("16 bindings fit") << 1 << 16 << 1 << 16;
        QTest::newRow("20 bindings give 16 sources") << 1 << 20 << 1 << 16;
    }
    void capacityCuts()
    {
        QFETCH(int, screenRows);
        QFETCH(int, bindings);
        QFETCH(int, scenes);
        QFETCH(int, sources);
        taskplan::RecordInputs inputs;
        inputs.view = taskgridtest::planView(kWallView, QStringLiteral("Wall six"));
        inputs.view.tvSN = kWallA;
        for (int s = 0; s < screenRows; ++s) {
            PlanViewScreenDBInfo row;
            row.wndNum = 4;
            row.row = 2;
            row.col = 2;
            inputs.screenRows.append(row);
        }
        for (int b = 0; b < bindings; ++b)
            inputs.bindings.append(binding(kWallView, 1, kCameraA, b + 1, kWallA));
        inputs.screen = {0, 0, 8192, 8192};
        inputs.devices = wallblocks::registryDevices();
        auto record = std::make_unique<VirtualScreenPlanBuffer>();
        std::memset(record.get(), 0, sizeof *record);
        QStringList cuts;
        storetest::DebugLines log;
        taskplan::buildTaskRecord({1, kWallView, "01:00:00", "02:00:00"}, inputs, *record, cuts);
        QCOMPARE(record->sceneCount, scenes);
        // Looks at the last scene that was kept, so a cut must still leave that scene with its
        // sources.
        QCOMPARE(record->scenes[scenes - 1].windows[0].sourceCount, sources);
        // The list of cuts must be filled exactly when something was dropped. 8 screens or 16
        // bindings still fit and report nothing.
        QCOMPARE(cuts.isEmpty(), screenRows <= 8 && bindings <= 16);
    }

    // Seven days of four slots plus the scene read from the decoder make 29 records, or 442846008
    // bytes. Counts of 0 and below are refused.
    void planByteCountIsChecked()
    {
        size_t bytes = 0;
        QVERIFY(taskplan::planBytes(29, bytes));
        QCOMPARE(bytes, size_t(29) * 15270552u);
        QVERIFY(!taskplan::planBytes(0, bytes));
        QVERIFY(!taskplan::planBytes(-1, bytes));
        // The record is uploaded as raw memory, so its size is pinned: a changed field or
        // different packing shows up here.
        QCOMPARE(sizeof(VirtualScreenPlanBuffer), size_t(15270552));
    }

    // The store takes a wall id of 0 as "every wall": the page neither loads nor stores
    // through it, and the other wall's rows of the same screen id stay.
    void wallIdZeroTouchesNoOtherWall()
    {
        {
            // The inner block ends the direct access to the database file before the manager reads
            // it again.
            storetest::RawFile raw(walltest::file());
            raw.exec(QStringLiteral("insert into tvwall values (0, 'Zero', 1, 1, 1, 1, '', ?)"),
                     {int(kMaster)});
            // The screen gets the id "3", the same as on wall A, so that only the wall id tells
            // the two apart.
            raw.exec(QStringLiteral("insert into virtualScreen values (9, '3', '3', 0, 0, 0, "
                                    "8192, 8192, '#000', '')"));
        }
        // The rows were inserted behind the manager's back, so its caches have to be reloaded
        // before the page can list them.
        TvWallManage::instance()->reloadCaches();
        storeDays(QStringLiteral("3"), threeDays());
        planstest::MessageLog messages;
        TvWallTaskPlanWidget page;
        page.refreshTvWallInfo();
        page.wallBox()->setCurrentIndex(page.wallBox()->findText(QStringLiteral("Zero")));
        page.screenBox()->setCurrentIndex(page.screenBox()->findData(QStringLiteral("3")));
        // Three days are stored for screen "3" of wall A. Loading with wall id 0 would bring them
        // in here.
        QCOMPARE(page.taskTable()->getPlanTaskListNum(), 0);
        // The scene is still read from the decoder. The save stops only at the tick, where the
        // failure is left for messageTimer to show.
        QVERIFY(pressSaveAndAnswer(page, true));
        page.sendTimer()->tick();
        QVERIFY(takePosted(LOT_Decode_ControlDecodePlanPlay).empty());
        page.messageTimer()->tick();
        QCOMPARE(messages.lines, QStringList{kFailure});
        QCOMPARE(storedDays(QStringLiteral("3")).size(), 3);
        // Seeds the walls again for the tests that follow, since cleanup() restores only days and
        // plan views.
        seedWalls();
    }

    // Pixel rectangles become spans of grid cells, with both corners inclusive as in QRect. The
    // first covers just column 0, row 0. The second starts at x 4096, which is column 1, and
    // reaches down to 8191, so it spans rows 0 and 1.
    void convertRectangleToLayout()
    {
        TvWallTaskPlanWidget page;
        QList<QRect> spans;
        page.convertRectangleToLayout({QRect(QPoint(0, 0), QPoint(4095, 4095)),
                                       QRect(QPoint(4096, 0), QPoint(8191, 8191))},
                                      spans);
        QCOMPARE(spans, (QList<QRect>{QRect(QPoint(0, 0), QPoint(0, 0)),
                                      QRect(QPoint(1, 0), QPoint(1, 1))}));
    }
};

KIT_TEST_MAIN(TaskPlanPageTest)
#include "tst_taskplanpage.moc"
