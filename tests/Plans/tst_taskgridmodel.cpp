// The video-wall task grid: its cells by role, the time rules and default times of a commit,
// the recount and its signals, clearing, copying and saving a day, and the delegate's editors
// through a real view.

#include "TaskGridTestSupport.h"

#include "DebugLines.h"
#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"
#include "StoreTestSupport.h"

#include "Database/StoreCommon.h"
#include "Editors/MyHeadViewLabel.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/TaskPlanFile.h"

#include "lumora/Clock.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTimeEdit>

using namespace taskgridtest;

namespace {

// 2026-01-01 00:00:00 UTC; CTest runs with TZ=UTC.
constexpr int64_t kMidnight = 1767225600;

// The ids under which initTestCase() stores the views. kHidden is stored with an extra 1, which
// leaves it usable from code while the combo box lists it disabled.
enum Views { kDemo = 1, kLobby = 2, kHidden = 3 };

// A value with its type, so "1" and 1 differ.
QString describe(const QVariant &value)
{
    // An invalid variant gets its own word, because toString() would turn it into the same empty
    // text as an empty string.
    if (!value.isValid())
        return QStringLiteral("invalid");
    // Milliseconds are printed so that a fraction kept in the edit value would show, as the
    // display text stops at seconds.
    if (value.userType() == QMetaType::QTime)
        return QStringLiteral("QTime ") + value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    return QStringLiteral("%1 %2").arg(QLatin1String(value.typeName()), value.toString());
}

void setClock(lumora::ManualClock &clock, const QTime &time)
{
    // The time of day becomes seconds after the fixed midnight, so 14:00 adds 50400. Milliseconds
    // in the argument are lost.
    clock.setWallSeconds(kMidnight + QTime(0, 0).secsTo(time));
}

// Chooses a plan view for a task as the delegate commits it: the id, then the name.
void commitView(TvWallTaskTableModel &model, int row, int task, int id, const QString &name)
{
    const QModelIndex index = model.index(row, viewColumn(task));
    // The order matters: the name's commit reads the id. With a positive id and a name it sets
    // default times, otherwise it empties the task.
    model.setData(index, id, Qt::UserRole);
    model.setData(index, name, Qt::EditRole);
}

struct TaskRow
{
    int week;
    int views[4];
    QString times[8];
};

// "tvSN screenID week v1 s1 e1 .. v4 s4 e4" per stored row, read with a connection of the
// test's own.
QStringList storedTaskRows()
{
    QStringList rows;
    {
        // The named connection keeps this reader apart from the connections of the code under
        // test. The inner block ends the lives of db and query before removeDatabase(), which
        // would otherwise complain that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("check"));
        db.setDatabaseName(QStringLiteral("db_tvwall.db"));
        if (!db.open())
            return {QStringLiteral("cannot open")};
        QSqlQuery query(db);
        // The ordering makes the result comparable as a list, whatever order the rows were
        // inserted in.
        query.exec(QStringLiteral("select tvSN, screenID, week, task1view, task1timestart, "
                                  "task1timestop, task2view, task2timestart, task2timestop, "
                                  "task3view, task3timestart, task3timestop, task4view, "
                                  "task4timestart, task4timestop from taskPlan "
                                  "order by tvSN, screenID, week"));
        while (query.next()) {
            QStringList fields;
            // Fifteen is the three key columns plus view, start and stop for four tasks. A NULL
            // becomes an empty field, so an unused task reads "0||".
            for (int i = 0; i < 15; ++i)
                fields << query.value(i).toString();
            rows << fields.join(QLatin1Char('|'));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

void insertTaskRow(const QString &screen, int tvSN, int week, int view)
{
    // Writes past the manager to plant rows a save must replace or leave alone. The table has to
    // exist, so callers create the TvWallManage instance first. Tasks 2 to 4 get view 0 and no
    // times.
    storetest::RawFile raw(QStringLiteral("db_tvwall.db"));
    raw.exec(QStringLiteral("insert into taskPlan (tvSN, screenID, week, task1view, "
                            "task1timestart, task1timestop, task2view, task3view, task4view) "
                            "values (?, ?, ?, ?, '01:00:00', '02:00:00', 0, 0, 0)"),
             {tvSN, screen, week, view});
}

void closeEditor(QAbstractItemView *view, const QModelIndex &index)
{
    // Sends the signal a delegate uses to end editing, without a commit before it. An editor must
    // be open at the index, since indexWidget() is what finds it. The events are then run so that
    // the view is done with it before the next edit().
    emit view->itemDelegate()->closeEditor(view->indexWidget(index));
    QCoreApplication::processEvents();
}

// The horizontal extent of the dark text pixels inside a rectangle of an image.
QPair<int, int> inkSpan(const QImage &image, const QRect &rect)
{
    // The bounds start out crossed, so a rectangle without dark pixels gives first >= second.
    // Callers test for that before they use the gaps.
    int left = rect.right();
    int right = rect.left();
    // Two pixels are left out along each side, which keeps grid lines and borders from being taken
    // for text.
    for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
        for (int x = rect.left() + 2; x < rect.right() - 1; ++x) {
            // Anything darker than middle grey counts as ink; the pale fringe of smoothed letters
            // is ignored.
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

// Drives the grid model directly through setData() and, in the later tests, through the delegate's
// editors in a shown view. Rows 0 to 6 are Monday to Sunday. Column 0 is the day's task count, and
// then each task has a view, a start and a stop column, so views sit in 1, 4, 7 and 10. Default
// times come from the clock, which the tests share: one that checks such times sets the clock
// before it commits a view. Tests that save to the wall database first drop the manager and its
// file.
class TaskGridModelTest : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase() and deleted in cleanupTestCase(). It is a pointer to a scope
    // object that itself points to the clock, hence the **m_clock in the tests.
    lumora::ScopedManualClock *m_clock = nullptr;

    // A model with one task of each kind on Monday: task 1 "Lobby" committed at 08:15:30.250.
    void fillMonday(TvWallTaskTableModel &model)
    {
        (*m_clock)->setWallSeconds(kMidnight + 8 * 3600 + 15 * 60 + 30);
        // Task 1 on Monday becomes Lobby from 08:15:30 to 09:15:30, and the day's count becomes 1.
        commitView(model, 0, 1, kLobby, QStringLiteral("Lobby"));
    }

private slots:
    void initTestCase()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CCommon::instance();
        QVERIFY(storePlanViews({planView(kDemo, QStringLiteral("Demo")),
                                planView(kLobby, QStringLiteral("Lobby")),
                                planView(kHidden, QStringLiteral("Hidden"), 1)}));
        m_clock = new lumora::ScopedManualClock(kMidnight);
    }
    void cleanupTestCase()
    {
        delete m_clock;
        TvWallManage::destroyInstance();
        CCommon::destroyInstance();
    }

    void dataByRole_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        const int display = Qt::DisplayRole;
        const int edit = Qt::EditRole;
        const int tip = Qt::ToolTipRole;
        const int user = Qt::UserRole;
        // The count is text for display and tooltip but an int for editing, so the expected
        // strings carry the type as well.
        QTest::newRow("count display") << 0 << 0 << display << "QString 1";
        QTest::newRow("count tooltip") << 0 << 0 << tip << "QString 1";
        QTest::newRow("count edit is a number") << 0 << 0 << edit << "int 1";
        // The user role is the view id. Cells that are not views answer 0 rather than an invalid
        // value, as do views never set.
        QTest::newRow("count id") << 0 << 0 << user << "int 0";
        QTest::newRow("view display") << 0 << 1 << display << "QString Lobby";
        QTest::newRow("view edit") << 0 << 1 << edit << "QString Lobby";
        QTest::newRow("view id") << 0 << 1 << user << "int 2";
        QTest::newRow("view decoration") << 0 << 1 << int(Qt::DecorationRole) << "invalid";
        QTest::newRow("start display drops ms") << 0 << 2 << display << "QString 08:15:30";
        QTest::newRow("start edit is a time") << 0 << 2 << edit << "QTime 08:15:30.000";
        QTest::newRow("stop tooltip") << 0 << 3 << tip << "QString 09:15:30";
        QTest::newRow("stop id") << 0 << 3 << user << "int 0";
        // A cell never set shows an empty string but edits as invalid, which is how the grid texts
        // can tell "unset" from "set to nothing".
        QTest::newRow("unset display empty") << 0 << 5 << display << "QString ";
        QTest::newRow("unset edit invalid") << 0 << 4 << edit << "invalid";
        QTest::newRow("unset id") << 3 << 12 << user << "int 0";
        QTest::newRow("empty day count") << 6 << 0 << display << "QString 0";
        QTest::newRow("alignment not given") << 0 << 2 << int(Qt::TextAlignmentRole) << "invalid";
        // Row 7 and column 13 exist in the 8 by 14 base, so the model has to check its own 7 by 13
        // limits. Row -1 gives an invalid index instead.
        QTest::newRow("row beyond the grid") << 7 << 0 << display << "invalid";
        QTest::newRow("column beyond the grid") << 0 << 13 << user << "invalid";
        QTest::newRow("negative row") << -1 << 2 << display << "invalid";
    }
    void dataByRole()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QString, expected);
        // The base is wider than the grid, so indexes past the grid are valid ones.
        TvWallTaskTableModel model(8, 14);
        fillMonday(model);
        QCOMPARE(describe(model.data(model.index(row, column), role)), expected);
        QCOMPARE(describe(model.data(QModelIndex(), role)), QStringLiteral("invalid"));
    }

    void flagsKeepTheCountReadOnly()
    {
        TvWallTaskTableModel model(8, 14);
        fillMonday(model);
        // The flags of a cell that can be selected but not edited. The count column and the cells
        // past the grid have just these.
        const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        for (int row = 0; row < 7; ++row) {
            QCOMPARE(model.flags(model.index(row, 0)), base);
            for (int column = 1; column < 13; ++column)
                QCOMPARE(model.flags(model.index(row, column)), base | Qt::ItemIsEditable);
        }
        QCOMPARE(model.flags(model.index(7, 1)), base);
        QCOMPARE(model.flags(model.index(2, 13)), base);
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags());
        // Writing past the grid is refused for both the edit and the user role, and so is an
        // invalid index.
        QVERIFY(!model.setData(model.index(7, 1), QStringLiteral("x")));
        QVERIFY(!model.setData(model.index(1, 13), 5, Qt::UserRole));
        QVERIFY(!model.setData(QModelIndex(), 5, Qt::UserRole));
    }

    void timeRules_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("stop");
        QTest::addColumn<bool>("editStart");
        QTest::addColumn<QTime>("value");
        QTest::addColumn<bool>("accepted");
        const QTime null;
        const QTime nine(9, 0);
        const QTime ten(10, 0);
        const QTime eleven(11, 0);
        // A start is accepted up to and including the stop, and a stop from the start onwards. In
        // the null cases a null time behaves as earlier than midnight: it passes as a start, but
        // as a stop it refuses even a 00:00 start, and it is refused itself once a start is set.
        QTest::newRow("start before stop") << nine << eleven << true << ten << true;
        QTest::newRow("start equal to stop") << nine << eleven << true << eleven << true;
        QTest::newRow("start after stop") << nine << ten << true << eleven << false;
        QTest::newRow("start null, stop set") << nine << ten << true << null << true;
        QTest::newRow("null stop refuses a start") << null << null << true << QTime(0, 0) << false;
        QTest::newRow("null start, null stop") << null << null << true << null << true;
        QTest::newRow("stop after start") << nine << ten << false << eleven << true;
        QTest::newRow("stop equal to start") << nine << ten << false << nine << true;
        QTest::newRow("stop before start") << ten << eleven << false << nine << false;
        QTest::newRow("stop null, start set") << nine << ten << false << null << false;
        QTest::newRow("stop with start null") << null << ten << false << QTime(0, 0) << true;
        QTest::newRow("null stop, null start") << null << null << false << null << true;
    }
    void timeRules()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, stop);
        QFETCH(bool, editStart);
        QFETCH(QTime, value);
        QFETCH(bool, accepted);
        TvWallTaskTableModel model;
        // Task 2 of Wednesday; task 1 ends before it begins, which no rule compares.
        const int row = 2;
        // Columns 5 and 6 are the start and stop of task 2.
        const QModelIndex startIndex = model.index(row, 5);
        const QModelIndex stopIndex = model.index(row, 6);
        // Task 1 gets a stop at 23:00, later than the times task 2 is given. No case is refused
        // for that, so the rules look within one task and not across tasks.
        QVERIFY(model.setData(model.index(row, 3), QTime(23, 0)));
        // The stop has to go in first, because a start set against a null stop would be refused
        // and the set-up would fail.
        QVERIFY(model.setData(stopIndex, stop));
        QVERIFY(model.setData(startIndex, start));
        QSignalSpy invalid(&model, &TvWallTaskTableModel::signalTaskInvalidTime);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        storetest::DebugLines debug;
        QCOMPARE(model.setData(editStart ? startIndex : stopIndex, value), accepted);
        const QModelIndex edited = editStart ? startIndex : stopIndex;
        // A refused value leaves the old one in the cell; an accepted null is stored as null.
        QCOMPARE(timeText(model.data(edited, Qt::EditRole)),
                 timeText(accepted ? value : (editStart ? start : stop)));
        QCOMPARE(invalid.count(), accepted ? 0 : 1);
        // dataChanged comes with an accepted edit and stays away after a refusal, where
        // signalTaskInvalidTime comes once instead.
        QCOMPARE(changed.isEmpty(), !accepted);
        // A refusal also writes a debug line, with one text for the start and another for the
        // stop.
        if (!accepted) {
            QVERIFY2(debug.contains(editStart ? QStringLiteral("开始时间大于结束时间！！！")
                                              : QStringLiteral("结束时间小于开始时间！！！")),
                     qPrintable(debug.all()));
        }
    }

    void viewCommitSetsDefaultTimes_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        // The default start is the current time plus one hour for each task before this one, and
        // the stop is an hour later. At 12:00:05 task 2 therefore gets 13:00:05 to 14:00:05.
        QTest::newRow("task 1 in the morning") << QTime(8, 0) << 1 << "08:00:00" << "09:00:00";
        QTest::newRow("task 1 near midnight wraps") << QTime(23, 30) << 1 << "23:30:00"
                                                    << "00:30:00";
        QTest::newRow("task 2 an hour on") << QTime(12, 0, 5) << 2 << "13:00:05" << "14:00:05";
        QTest::newRow("task 3 from midnight") << QTime(0, 0) << 3 << "02:00:00" << "03:00:00";
        // Times wrap within the day: 22:10 plus three hours is 01:10.
        QTest::newRow("task 4 late evening wraps") << QTime(22, 10) << 4 << "01:10:00"
                                                   << "02:10:00";
        // 20:59:59 plus three hours is still before midnight but the stop is not, so the task is
        // stored with a stop earlier than its start.
        QTest::newRow("task 4 stop before start") << QTime(20, 59, 59) << 4 << "23:59:59"
                                                  << "00:59:59";
    }
    void viewCommitSetsDefaultTimes()
    {
        QFETCH(QTime, now);
        QFETCH(int, task);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        TvWallTaskTableModel model;
        // Times the task had before are replaced, whatever the rules would say of them.
        QVERIFY(model.setData(model.index(4, viewColumn(task) + 2), QTime(5, 0)));
        QVERIFY(model.setData(model.index(4, viewColumn(task) + 1), QTime(4, 0)));
        // The clock is set after the old times and before the commit, which is when it is read.
        setClock(**m_clock, now);
        QSignalSpy invalid(&model, &TvWallTaskTableModel::signalTaskInvalidTime);
        commitView(model, 4, task, kDemo, QStringLiteral("Demo"));
        // Defaults are written without the start and stop rules, so even a stop that wrapped past
        // midnight raises no signal.
        QCOMPARE(invalid.count(), 0);
        const int column = viewColumn(task);
        QCOMPARE(model.data(model.index(4, column)).toString(), QStringLiteral("Demo"));
        QCOMPARE(model.data(model.index(4, column), Qt::UserRole).toInt(), int(kDemo));
        QCOMPARE(model.data(model.index(4, column + 1)).toString(), start);
        QCOMPARE(model.data(model.index(4, column + 2)).toString(), stop);
        QCOMPARE(model.data(model.index(4, 0)).toString(), QStringLiteral("1"));
    }

    void commitAgainResetsTheTimes()
    {
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(8, 0));
        commitView(model, 1, 2, kLobby, QStringLiteral("Lobby"));
        // Column 5 is the start of task 2, which moves from 09:00 to 09:30 and stays before the
        // 10:00 stop.
        QVERIFY(model.setData(model.index(1, 5), QTime(9, 30)));
        setClock(**m_clock, QTime(10, 0));
        // The same view is committed again, yet the edited time is not kept: both times are worked
        // out anew from 10:00 plus one hour.
        commitView(model, 1, 2, kLobby, QStringLiteral("Lobby"));
        QCOMPARE(dayText(model, 1), QStringLiteral("1; ~ ~ ~; 2/Lobby 11:00:00 12:00:00; "
                                                   "~ ~ ~; ~ ~ ~"));
    }

    void selectAndClearEmptyTheTask_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // A task is filled when it has a positive id and a name. Each case breaks at least one of
        // the two conditions, and the combo's first two entries break both.
        QTest::newRow("Select or Clear: no id, no text") << 0 << QString();
        QTest::newRow("a name without an id") << 0 << QStringLiteral("Lobby");
        QTest::newRow("an id without a name") << int(kLobby) << QString();
        QTest::newRow("a negative id") << -4 << QStringLiteral("Lobby");
    }
    void selectAndClearEmptyTheTask()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(7, 0));
        // The task is filled first, so that the second commit has a name and times to take away.
        commitView(model, 6, 3, kLobby, QStringLiteral("Lobby"));
        commitView(model, 6, 3, id, text);
        // The id stays as committed, even 2 or -4, while the name and the times are emptied. The
        // count is 0 although the id may be positive, because the recount goes by the name.
        QCOMPARE(dayText(model, 6), QStringLiteral("0; ~ ~ ~; ~ ~ ~; %1/ -- --; ~ ~ ~")
                                        .arg(id));
        // A task never set keeps its cells unset.
        commitView(model, 6, 1, id, text);
        // Section 0 is the count, so section 1 is task 1.
        QCOMPARE(dayText(model, 6).section(QStringLiteral("; "), 1, 1), QStringLiteral("~ ~ ~"));
        // The id is stored even though the view cell still reads as unset.
        QCOMPARE(model.cell(6, 1)->viewId, id);
    }

    void recountAndSignals()
    {
        TvWallTaskTableModel model;
        QSignalSpy counts(&model, &TvWallTaskTableModel::signalTaskCountChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Turns the collected dataChanged signals into "from-to [roles]" texts and empties the
        // spy, so a later call sees just what came after. In the role lists 256 is the user role,
        // 2 edit, 0 display and 3 tooltip.
        const auto ranges = [&changed] {
            QStringList out;
            for (const QList<QVariant> &call : qAsConst(changed)) {
                const QModelIndex from = call.at(0).toModelIndex();
                const QModelIndex to = call.at(1).toModelIndex();
                QStringList roles;
                for (int role : call.at(2).value<QVector<int>>())
                    roles << QString::number(role);
                out << QStringLiteral("%1,%2-%3,%4 [%5]").arg(from.row()).arg(from.column())
                           .arg(to.row()).arg(to.column()).arg(roles.join(QLatin1Char(' ')));
            }
            changed.clear();
            return out;
        };
        setClock(**m_clock, QTime(6, 0));
        model.setData(model.index(2, 10), kDemo, Qt::UserRole);
        // An accepted write announces its own cell first and then the count cell, once the day has
        // been recounted.
        QCOMPARE(ranges(), QStringList({"2,10-2,10 [256]", "2,0-2,0 [2 0 3]"}));
        model.setData(model.index(2, 10), QStringLiteral("Demo"), Qt::EditRole);
        // The name's range runs on to the stop column because the commit has also set both default
        // times.
        QCOMPARE(ranges(), QStringList({"2,10-2,12 [2 0 3]", "2,0-2,0 [2 0 3]"}));
        // There is one count signal per write, so choosing a view makes two: one for the id and
        // one for the name.
        QCOMPARE(counts.count(), 2);
        QCOMPARE(model.data(model.index(2, 0)).toInt(), 1);
        // The end of a stop cell's range stays inside the grid.
        QVERIFY(model.setData(model.index(2, 12), QTime(11, 0)));
        QCOMPARE(ranges(), QStringList({"2,12-2,12 [2 0 3]", "2,0-2,0 [2 0 3]"}));
        QVERIFY(model.setData(model.index(2, 11), QTime(10, 0)));
        // The range of a start reaches the stop cell beside it, although the stop has not changed.
        QCOMPARE(ranges(), QStringList({"2,11-2,12 [2 0 3]", "2,0-2,0 [2 0 3]"}));
        // Any other role stores nothing and still recounts.
        QVERIFY(model.setData(model.index(2, 10), QStringLiteral("x"), Qt::DecorationRole));
        QCOMPARE(ranges(), QStringList({"2,0-2,0 [2 0 3]"}));
        QCOMPARE(model.data(model.index(2, 10)).toString(), QStringLiteral("Demo"));
        // A refused time recounts nothing.
        QVERIFY(!model.setData(model.index(2, 11), QTime(12, 0)));
        QCOMPARE(ranges(), QStringList());
        QCOMPARE(counts.count(), 5);
        // Writing the count itself lasts only until the recount that follows.
        QVERIFY(model.setData(model.index(2, 0), 9));
        QCOMPARE(model.data(model.index(2, 0)).toInt(), 1);
        // The write to the count cell was the sixth signal. An invalid index has no day to recount
        // and adds none.
        model.onSlotItemChangedFunc(QModelIndex());
        QCOMPARE(counts.count(), 6);
    }

    void deleteSelectRowClearsTheDay()
    {
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(1, 0));
        // Fills the four tasks of Thursday, row 3, while Friday gets one task that must come
        // through untouched.
        for (int task = 1; task <= 4; ++task)
            commitView(model, 3, task, kDemo, QStringLiteral("Demo"));
        commitView(model, 4, 2, kLobby, QStringLiteral("Lobby"));
        const QString friday = dayText(model, 4);
        QCOMPARE(model.data(model.index(3, 0)).toInt(), 4);
        QSignalSpy counts(&model, &TvWallTaskTableModel::signalTaskCountChanged);
        // Column 7 lies in task 3, but the row alone matters: the whole day is cleared.
        model.deleteSelectRow(model.index(3, 7));
        // Cleared cells are set to id 0, no name and null times. They do not go back to the "~" of
        // a day that was never used.
        QCOMPARE(dayText(model, 3), QStringLiteral("0; 0/ -- --; 0/ -- --; 0/ -- --; 0/ -- --"));
        QCOMPARE(dayText(model, 4), friday);
        QVERIFY(counts.count() > 0);
        QCOMPARE(model.getPlanTaskListNum(), 1);
        counts.clear();
        // An invalid index clears nothing and sends no signal.
        model.deleteSelectRow(QModelIndex());
        QCOMPARE(counts.count(), 0);
        QCOMPARE(dayText(model, 4), friday);
    }

    void planTaskDaysLookAtIds()
    {
        // Passes both when the file was removed and when it was never there, so the test does not
        // depend on those run before it.
        QVERIFY(QFile::remove(QStringLiteral("PLAN.xml")) || !QFile::exists("PLAN.xml"));
        QFile file(QStringLiteral("PLAN.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The counts are written as 0 so that a 1 found later can only come from the recount. The
        // ids cover positive, zero and negative.
        file.write("<Tasks>"
                   "<Week Day=\"1\" Count=\"0\"><Plan View=\"99\" BeginTime=\"01:00:00\" "
                   "EndTime=\"02:00:00\"/></Week>"
                   "<Week Day=\"2\" Count=\"0\"><Plan View=\"0\"/></Week>"
                   "<Week Day=\"3\" Count=\"0\"><Plan View=\"-5\"/></Week>"
                   "</Tasks>");
        file.close();
        TvWallTaskTableModel model;
        model.reloadTaskList();
        // A reload keeps the counts as they stand in the file, so the recount is started by hand
        // for each day.
        for (int row = 0; row < 7; ++row)
            model.onSlotItemChangedFunc(model.index(row, 0));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Unknown View"));
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
        QCOMPARE(model.data(model.index(1, 0)).toInt(), 0);
        // Id -5 counts as a task of its day because the count goes by the name, and an id that is
        // not stored still gets a name.
        QCOMPARE(model.data(model.index(2, 0)).toInt(), 1);
        // The number of planned days goes by the id and wants it above 0. Just Monday with 99
        // qualifies, although Wednesday counts a task.
        QCOMPARE(model.getPlanTaskListNum(), 1);
        QFile::remove(QStringLiteral("PLAN.xml"));
    }

    void copyWholeDay()
    {
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(9, 0));
        commitView(model, 0, 1, kDemo, QStringLiteral("Demo"));
        commitView(model, 0, 3, kLobby, QStringLiteral("Lobby"));
        commitView(model, 4, 2, kLobby, QStringLiteral("Lobby"));
        const QString monday = dayText(model, 0);
        QSignalSpy counts(&model, &TvWallTaskTableModel::signalTaskCountChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Days are numbered from 1 here, and task 0 stands for the whole day. Monday is copied
        // onto itself, Wednesday and Friday, with no list of tasks needed.
        QVERIFY(model.copyPlanTask(1, 0, {1, 3, 5}, {}));
        QCOMPARE(dayText(model, 0), monday);
        QCOMPARE(dayText(model, 2), monday);
        // Friday's own task 2 is gone: a whole-day copy carries the unset tasks too.
        QCOMPARE(dayText(model, 4), monday);
        QCOMPARE(dayText(model, 1), emptyDay());
        // Each copied task recounts its target day, and nothing else is announced.
        QCOMPARE(counts.count(), 8);
        for (const QList<QVariant> &call : qAsConst(changed))
            QCOMPARE(call.at(0).toModelIndex().column(), 0);
    }

    void copyOneTask()
    {
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(9, 0));
        commitView(model, 1, 2, kLobby, QStringLiteral("Lobby"));
        // Copies task 2 of Tuesday to tasks 2, 1 and 4 of Tuesday and Saturday. The list order has
        // no effect, and task 3 stays unset because it is not listed.
        QVERIFY(model.copyPlanTask(2, 2, {2, 6}, {2, 1, 4}));
        const QString task = QStringLiteral("2/Lobby 10:00:00 11:00:00");
        QCOMPARE(dayText(model, 1), QStringLiteral("3; %1; %1; ~ ~ ~; %1").arg(task));
        QCOMPARE(dayText(model, 5), QStringLiteral("3; %1; %1; ~ ~ ~; %1").arg(task));
        QCOMPARE(model.getPlanTaskListNum(), 2);
        // Only the first seven days and thirteen tasks are looked at.
        QVERIFY(model.copyPlanTask(2, 2, {4, 4, 4, 4, 4, 4, 4, 7}, {3}));
        QCOMPARE(dayText(model, 6), emptyDay());
        // The thirteen leading entries name task 1 again and again, so the 3 behind them is not
        // looked at and task 3 stays unset.
        QVERIFY(model.copyPlanTask(2, 2, {3}, QVector<int>(13, 1).toList() << 3));
        QCOMPARE(dayText(model, 2), QStringLiteral("1; %1; ~ ~ ~; ~ ~ ~; ~ ~ ~").arg(task));
    }

    void copyOutOfRange_data()
    {
        QTest::addColumn<int>("srcday");
        QTest::addColumn<int>("srcplan");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QList<int>>("tasks");
        QTest::addColumn<bool>("result");
        // A source outside days 1 to 7 or tasks 0 to 4 makes the call fail.
        QTest::newRow("source day 0") << 0 << 1 << QList<int>{2} << QList<int>{1} << false;
        QTest::newRow("source day 8") << 8 << 0 << QList<int>{2} << QList<int>{} << false;
        QTest::newRow("negative source day") << -1 << 1 << QList<int>{2} << QList<int>{1}
                                             << false;
        QTest::newRow("source task 5") << 1 << 5 << QList<int>{2} << QList<int>{1} << false;
        QTest::newRow("negative source task") << 1 << -1 << QList<int>{2} << QList<int>{1}
                                              << false;
        // A target outside the grid is passed over and the call still returns true. The result
        // tells about the source, not whether something was copied.
        QTest::newRow("target days outside") << 1 << 1 << QList<int>{0, 8, -3, 100}
                                             << QList<int>{1, 2} << true;
        // Day 1 is in range but is the source itself, so the grid stays as it was here too.
        QTest::newRow("whole day onto days outside") << 1 << 0 << QList<int>{0, 8, 1}
                                                     << QList<int>{} << true;
        QTest::newRow("target tasks outside") << 1 << 1 << QList<int>{2, 3}
                                              << QList<int>{0, 5, 12, -1} << true;
        QTest::newRow("no targets") << 1 << 1 << QList<int>{} << QList<int>{} << true;
    }
    void copyOutOfRange()
    {
        QFETCH(int, srcday);
        QFETCH(int, srcplan);
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, tasks);
        QFETCH(bool, result);
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(9, 0));
        commitView(model, 0, 1, kDemo, QStringLiteral("Demo"));
        // The text of the whole grid is compared, so a write to a wrong day or task is caught in
        // the failing and in the succeeding cases.
        const QStringList before = gridText(model);
        QCOMPARE(model.copyPlanTask(srcday, srcplan, days, tasks), result);
        QCOMPARE(gridText(model), before);
    }

    void saveThroughTheWallStore()
    {
        TvWallManage::destroyInstance();
        QFile::remove(QStringLiteral("db_tvwall.db"));
        // Creates the new database before the raw inserts below need its table.
        TvWallManage::instance();
        // The first row has the wall and screen that will be saved. The other two differ from it
        // in one of these, and so must survive.
        insertTaskRow(QStringLiteral("A"), 1, 5, 7);
        insertTaskRow(QStringLiteral("B"), 1, 1, 8);
        insertTaskRow(QStringLiteral("A"), 2, 1, 9);
        TvWallTaskTableModel model;
        setClock(**m_clock, QTime(8, 0));
        commitView(model, 0, 1, kDemo, QStringLiteral("Demo"));
        commitView(model, 0, 3, kLobby, QStringLiteral("Lobby"));
        // A null start is allowed beside a set stop and is stored as an empty field.
        QVERIFY(model.setData(model.index(0, 2), QTime()));
        commitView(model, 2, 4, kHidden, QStringLiteral("Hidden"));
        // A day of only view id 0 is not saved.
        commitView(model, 3, 1, 0, QStringLiteral("Demo"));
        // Saving replaces what is stored for this wall and screen: the planted Friday row goes,
        // though the grid has nothing for Friday, and one row comes for each day with an id.
        model.saveTaskPlanToDatabase(1, QStringLiteral("A"));
        QCOMPARE(storedTaskRows(),
                 QStringList({"1|A|1|1||09:00:00|0|||2|10:00:00|11:00:00|0||",
                              "1|A|3|0|||0|||0|||3|11:00:00|12:00:00",
                              "1|B|1|8|01:00:00|02:00:00|0|||0|||0||",
                              "2|A|1|9|01:00:00|02:00:00|0|||0|||0||"}));
        // Saving an empty grid removes the rows of this wall and screen and puts none in their
        // place.
        TvWallTaskTableModel empty;
        empty.saveTaskPlanToDatabase(1, QStringLiteral("A"));
        QCOMPARE(storedTaskRows(), QStringList({"1|B|1|8|01:00:00|02:00:00|0|||0|||0||",
                                                "2|A|1|9|01:00:00|02:00:00|0|||0|||0||"}));
    }

    void saveCutsALongScreenId_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("stored");
        const QChar wide(0x5C4F); // three bytes of UTF-8
        // The limit is 47 bytes, and 15 characters take 45. A sixteenth would need 48, so it is
        // dropped whole and not cut after its second byte.
        QTest::newRow("60 bytes of three-byte characters") << QString(20, wide)
                                                           << QString(15, wide);
        // The single-byte "A" shifts the character borders: 1 plus 45 makes 46, and the next
        // character would end at 49.
        QTest::newRow("61 bytes, the cut inside a character")
            << QStringLiteral("A") + QString(20, wide) << QStringLiteral("A") + QString(15, wide);
        // Single-byte characters show the limit itself: 47 stay as they are and the 48th is cut.
        QTest::newRow("47 bytes fit") << QString(47, QLatin1Char('s'))
                                      << QString(47, QLatin1Char('s'));
        QTest::newRow("48 bytes") << QString(48, QLatin1Char('s')) << QString(47, QLatin1Char('s'));
    }
    void saveCutsALongScreenId()
    {
        QFETCH(QString, screen);
        QFETCH(QString, stored);
        TvWallManage::destroyInstance();
        QFile::remove(QStringLiteral("db_tvwall.db"));
        TvWallManage::instance();
        TvWallTaskTableModel model;
        // The clock is left alone because just the screen id of the saved row is looked at.
        commitView(model, 6, 1, kDemo, QStringLiteral("Demo"));
        model.saveTaskPlanToDatabase(3, screen);
        const QStringList rows = storedTaskRows();
        QCOMPARE(rows.size(), 1);
        // The screen id is the second of the fields joined by "|".
        QCOMPARE(rows.first().section(QLatin1Char('|'), 1, 1), stored);
        // Guards the expected values themselves, so that a new case cannot ask for more than the
        // limit.
        QVERIFY(stored.toUtf8().size() <= 47);
    }

    void comboListsThePlanViews()
    {
        TaskGrid grid = makeTaskGrid();
        grid.view->resize(1200, 360);
        grid.view->show();
        // Column 4 is the view cell of task 2, so the delegate has to open a combo box here.
        const QModelIndex index = grid.model->index(1, 4);
        grid.view->edit(index);
        // The open editor is the cell's index widget. The cast gives null if none was opened or it
        // is of another kind.
        auto *combo = qobject_cast<QComboBox *>(grid.view->indexWidget(index));
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << QStringLiteral("%1=%2").arg(combo->itemText(i),
                                                describe(combo->itemData(i, Qt::UserRole)));
        // The first two entries carry no id, which reads as 0 when committed and so empties the
        // task. The stored views follow with their ids.
        QCOMPARE(items, QStringList({"Select=invalid", "Clear=invalid", "Demo=int 1",
                                     "Lobby=int 2", "Hidden=int 3"}));
        // The enabled state of a single entry is reachable only through the combo's item model.
        auto *items_model = qobject_cast<QStandardItemModel *>(combo->model());
        QVERIFY(items_model);
        const Qt::ItemFlags usable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        for (int i = 0; i < 4; ++i)
            QVERIFY((items_model->item(i)->flags() & usable) == usable);
        // Hidden is listed, so that its name can be shown, but without flags it can be neither
        // selected nor used.
        QCOMPARE(items_model->item(4)->flags(), Qt::ItemFlags());
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->styleSheet().contains(QStringLiteral(":/common/down-arrow")), true);
        delete grid.view;
    }

    void editorDataFollowsTheCell()
    {
        QFile file(QStringLiteral("PLAN.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first plan has a stored view and the second an id that is not stored, to compare
        // what the combo makes of each.
        file.write("<Tasks><Week Day=\"2\" Count=\"2\">"
                   "<Plan View=\"2\" BeginTime=\"06:30:15\" EndTime=\"07:00:00\"/>"
                   "<Plan View=\"42\" BeginTime=\"08:00:00\" EndTime=\"09:00:00\"/>"
                   "</Week></Tasks>");
        file.close();
        TaskGrid grid = makeTaskGrid();
        grid.model->reloadTaskList();
        grid.view->show();
        const QModelIndex lobby = grid.model->index(1, 1);
        grid.view->edit(lobby);
        auto *combo = qobject_cast<QComboBox *>(grid.view->indexWidget(lobby));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("Lobby"));
        // The editor is closed without choosing anything, so the cells read below still hold what
        // the file gave.
        closeEditor(grid.view, lobby);
        // A plan view deleted since it was planned leaves the combo on "Select".
        const QModelIndex gone = grid.model->index(1, 4);
        QCOMPARE(gone.data().toString(), QStringLiteral("Unknown View"));
        grid.view->edit(gone);
        combo = qobject_cast<QComboBox *>(grid.view->indexWidget(gone));
        QVERIFY(combo);
        // The cell's text "Unknown View" matches no entry, so the combo falls back to its first
        // one.
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->currentText(), QStringLiteral("Select"));
        closeEditor(grid.view, gone);
        const QModelIndex start = grid.model->index(1, 2);
        grid.view->edit(start);
        // Column 2 is a start time and gets a time editor, loaded with the cell's own seconds.
        auto *time = qobject_cast<QTimeEdit *>(grid.view->indexWidget(start));
        QVERIFY(time);
        QCOMPARE(time->displayFormat(), QStringLiteral("HH:mm:ss"));
        QCOMPARE(time->time(), QTime(6, 30, 15));
        QVERIFY(time->styleSheet().contains(QStringLiteral("#dce4eb")));
        delete grid.view;
        QFile::remove(QStringLiteral("PLAN.xml"));
    }

    void editorsCommitInOrder()
    {
        TaskGrid grid = makeTaskGrid();
        grid.view->show();
        setClock(**m_clock, QTime(14, 0));
        QStringList commits;
        // Records the column range of each change and whether it was for the id or the text. The
        // view is the context object, so the connection ends when the view is deleted, before the
        // list it writes to goes out of scope.
        connect(grid.model, &QAbstractItemModel::dataChanged, grid.view,
                [&commits](const QModelIndex &from, const QModelIndex &to,
                           const QVector<int> &roles) {
                    commits << QStringLiteral("%1-%2 %3").arg(from.column()).arg(to.column())
                                   .arg(roles.contains(Qt::UserRole) ? "id" : "text");
                });
        const QModelIndex view = grid.model->index(5, 7);
        grid.view->edit(view);
        auto *combo = qobject_cast<QComboBox *>(grid.view->indexWidget(view));
        QVERIFY(combo);
        // The entries are Select, Clear, Demo, Lobby and Hidden, so 3 is Lobby. Choosing it in
        // code does not commit; the Return key does.
        combo->setCurrentIndex(3);
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The delegate must write the id before the name. In the reverse order the name would be
        // committed against the old id and no times would be set. A recount of column 0 follows
        // each write.
        QCOMPARE(commits, QStringList({"7-7 id", "0-0 text", "7-9 text", "0-0 text"}));
        // Task 3 starts two hours after the clock's 14:00.
        QCOMPARE(dayText(*grid.model, 5),
                 QStringLiteral("1; ~ ~ ~; ~ ~ ~; 2/Lobby 16:00:00 17:00:00; ~ ~ ~"));
        QVERIFY(!grid.view->indexWidget(view));
        // "Clear" takes the task away again.
        commits.clear();
        grid.view->edit(view);
        combo = qobject_cast<QComboBox *>(grid.view->indexWidget(view));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("Lobby"));
        // Entry 1 is Clear. It has no id, so the commit leaves id 0, no name and null times.
        combo->setCurrentIndex(1);
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(dayText(*grid.model, 5), QStringLiteral("0; ~ ~ ~; ~ ~ ~; 0/ -- --; ~ ~ ~"));
        // A time editor commits its time through the rules.
        setClock(**m_clock, QTime(14, 0));
        // Task 1 becomes 14:00 to 15:00, the pair the two edits of the stop are checked against.
        commitView(*grid.model, 5, 1, kDemo, QStringLiteral("Demo"));
        QSignalSpy invalid(grid.model, &TvWallTaskTableModel::signalTaskInvalidTime);
        const QModelIndex stop = grid.model->index(5, 3);
        grid.view->edit(stop);
        auto *time = qobject_cast<QTimeEdit *>(grid.view->indexWidget(stop));
        QVERIFY(time);
        // 13:00 is before the 14:00 start, so the commit is refused with one signal and the cell
        // keeps 15:00.
        time->setTime(QTime(13, 0));
        QTest::keyClick(time, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(stop.data().toString(), QStringLiteral("15:00:00"));
        grid.view->edit(stop);
        time = qobject_cast<QTimeEdit *>(grid.view->indexWidget(stop));
        QVERIFY(time);
        // 18:45 is after the start and is taken, which also shows that the cell can be edited
        // again after a refusal.
        time->setTime(QTime(18, 45));
        QTest::keyClick(time, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(stop.data().toString(), QStringLiteral("18:45:00"));
        delete grid.view;
    }

    void gridDrawsCentredCellsUnderSpanningHeaders()
    {
        TaskGrid grid = makeTaskGrid();
        setClock(**m_clock, QTime(8, 0));
        commitView(*grid.model, 0, 1, kDemo, QStringLiteral("Demo"));
        commitView(*grid.model, 2, 2, kLobby, QStringLiteral("Lobby"));
        // The number for the header is given by hand here: two days have tasks.
        grid.header->setTaskCount(2);
        // Room for 14 columns of 81 (day names, count and 12 task columns) and 8 rows of 40
        // (header and seven days). The 4 extra pixels leave room for the frame, so that no cell is
        // scrolled out of the image.
        grid.view->resize(81 * 14 + 4, 40 * 8 + 4);
        grid.view->show();
        // The image and the positions below count once the window is really on screen, after the
        // layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(grid.view));
        const QImage image = kittest::grab(grid.view);
        // Keeps the picture for looking at by eye; the checks work on the image in memory.
        image.save(kittest::outputDir() + QStringLiteral("/taskgrid.png"));
        QCOMPARE(grid.header->sectionSize(1), 81);
        QCOMPARE(grid.header->height(), 40);
        QCOMPARE(grid.days->width(), 81);
        QCOMPARE(grid.days->sectionSize(3), 40);
        QVERIFY(grid.header->countLabel()->isVisible());
        QCOMPARE(grid.header->countLabel()->titleText(), QStringLiteral("count"));
        QCOMPARE(grid.header->countLabel()->valueText(), QStringLiteral("2"));
        for (int task = 1; task <= 4; ++task) {
            MyHeadViewLabel *label = grid.header->taskLabel(task);
            const int first = viewColumn(task);
            QVERIFY(label->isVisible());
            QCOMPARE(label->titleText(), QStringLiteral("task %1").arg(task));
            // One label spans the three sections of its task: it starts at the view section and is
            // three sections wide.
            QCOMPARE(label->geometry().left(), grid.header->sectionViewportPosition(first));
            QCOMPARE(label->width(), 3 * grid.header->sectionSize(first));
            QStringList captions;
            for (QLabel *caption : label->findChildren<QLabel *>())
                captions << caption->text();
            QCOMPARE(captions, QStringList({QStringLiteral("task %1").arg(task), "view",
                                            "start time", "stop time"}));
        }
        for (int day = 0; day < 7; ++day)
            QVERIFY(!VHeaderView::dayName(day).isEmpty());
        QCOMPARE(VHeaderView::dayName(0), QStringLiteral("Monday"));
        QCOMPARE(VHeaderView::dayName(6), QStringLiteral("Sunday"));
        // Each text sits in the middle of its cell.
        for (const QModelIndex &index : {grid.model->index(0, 1), grid.model->index(0, 2),
                                         grid.model->index(2, 6), grid.model->index(2, 0)}) {
            // visualRect() counts from the viewport, but the image is of the whole view with its
            // headers, so the rectangle is moved by the viewport's place in the view.
            const QRect cell = grid.view->visualRect(index).translated(
                grid.view->viewport()->mapTo(grid.view, QPoint(0, 0)));
            const QPair<int, int> ink = inkSpan(image, cell);
            QVERIFY2(ink.first < ink.second, qPrintable(index.data().toString()));
            const int leftGap = ink.first - cell.left();
            const int rightGap = cell.right() - ink.second;
            // The free space left and right of the ink may differ by 3 pixels, since letters do
            // not fill their advance width evenly.
            QVERIFY2(qAbs(leftGap - rightGap) <= 3,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(index.data().toString())
                                    .arg(leftGap).arg(rightGap)));
        }
        // The day names are drawn centred over the row numbers.
        for (int day : {0, 4}) {
            // A section's position counts from the top of the day header, so the header's own
            // position in the view is added below.
            const QPoint top(0, grid.days->sectionViewportPosition(day));
            const QRect section(grid.days->pos() + top,
                                QSize(grid.days->width(), grid.days->sectionSize(day)));
            const QPair<int, int> ink = inkSpan(image, section);
            QVERIFY(ink.first < ink.second);
            QVERIFY2(qAbs((ink.first - section.left()) - (section.right() - ink.second)) <= 3,
                     qPrintable(VHeaderView::dayName(day)));
        }
        // The hint is a fixed minimum for a default option and smaller than the 81 by 40 the
        // headers give the cells.
        QCOMPARE(grid.view->itemDelegate()->sizeHint(QStyleOptionViewItem(),
                                                     grid.model->index(0, 1)),
                 QSize(50, 30));
        delete grid.view;
    }
};

KIT_TEST_MAIN(TaskGridModelTest)
#include "tst_taskgridmodel.moc"
