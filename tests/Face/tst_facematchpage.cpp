// The "Face Match" page over the real facade with a fake engine: which notices it files and
// shows, the compare-target cache and the pictures of unknown targets, the ten-minute time line
// on a manual clock, the expansion of older slots, and the frame that floats and docks.

#include "FaceMatchTestSupport.h"
#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "FaceMatchIntake.h"
#include "NewRealtimeVerifyWidgetEx.h"
#include "NewVerifyDetailWidget.h"
#include "VerifyAlarmLabelWidget.h"
#include "VerifyRealtimeWidget.h"
#include "VerifyTimelineWidget.h"

#include "CCommon.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "Managers/VerifyRealtimeDataCenter.h"
#include "Theme.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

using facetest::faceNotice;
using facetest::settle;
using facetest::target;

namespace {

// Local time on the one fixed day used throughout. It is the same date as in the notice texts, so
// "2026-03-10 09:05:20" parsed from a notice must equal at(9, 5, 20).
QDateTime at(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second), Qt::LocalTime);
}

// The trailing slash belongs to the value: tests append bare file names to it, as in storeFolder()
// + "link.jpg", and the same text is written to the configuration.
QString storeFolder()
{
    return QDir::current().filePath(QStringLiteral("store")) + QLatin1Char('/');
}

// Creates the parent folders first, so a nested name such as store/a/b.jpg works. A failed QVERIFY
// leaves just this helper: the test is marked failed, but its caller runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("picture");
}

// One compare-target row as Qt values, so that it outlives the buffer the query hands out.
struct CachedRow
{
    QString name;
    QString address;
    QString path;
    int rate = 0;
};

// Reads the rows of one target id straight from the database, past the page, so tests see what was
// really stored. An id without a row gives an empty list.
QList<CachedRow> cachedRows(const QByteArray &id)
{
    FaceTargetInfo *rows = nullptr;
    int count = 0;
    SqlCompareDatabase::instance()->getCompareTarget(id.constData(), &rows, &count);
    QList<CachedRow> out;
    // Tests the pointer as well as the count, because rows stays null when the query sets nothing.
    for (int i = 0; rows && i < count; ++i)
        out.append({store::fieldText(rows[i].szName), store::fieldText(rows[i].szAddress),
                    store::fieldText(rows[i].szTargetPath), rows[i].nRate});
    // The texts are copied by now; the buffer came from the query and goes back through the
    // database's own release function.
    SqlCompareDatabase::freeQueryBuffer(rows, count);
    return out;
}

// Puts a row in place before a notice arrives. Its rate is 50, which differs from the rates the
// notices carry, so an updated row can be told from an untouched one.
void cache(const QByteArray &id, const QByteArray &name, const QByteArray &address,
           const QByteArray &path)
{
    QVERIFY(SqlCompareDatabase::instance()->addCompareTarget(target(id, 50, name, address, path)));
}

// Gives null when the row has no widget or one of another type; the callers use the result without
// a check, so they compare the list's count first or expect the row to be there.
NewVerifyDetailWidget *panelAt(QListWidget *list, int row)
{
    return qobject_cast<NewVerifyDetailWidget *>(list->itemWidget(list->item(row)));
}

} // namespace

// Each test opens a page, feeds it notices and compares three results: the filed record, the lists
// on screen and the cache row. Time moves only through setNow(), and the timeline's timers are
// ticked by hand, so no test waits for a real minute to pass.
class FaceMatchPageTest : public QObject
{
    Q_OBJECT

private slots:
    // The manual clock comes first so that whatever is created later already reads the set time.
    // Layout 2 is the one in which the page subscribes; a test that needs another configuration
    // writes it again before openPage().
    void init()
    {
        m_clock.reset(new lumora::ScopedManualClock);
        // 09:05:30 lies in the ten-minute slot from 09:00:00 to 09:09:59. Slots are keyed by their
        // end, which is why the tests look records up under at(9, 10, 0).
        setNow(at(9, 5, 30));
        facetest::writeConfig(2, storeFolder());
        QDir().mkpath(storeFolder());
        facetest::addGateDevice();
    }
    // The window goes first, while the singletons it works with still exist, and the manual clock
    // goes last. Dropping each singleton keeps records, devices and the skin of one test out of
    // the next.
    void cleanup()
    {
        m_window.reset();
        VerifyRealtimeDataCenter::destroyInstance();
        MessageCenter::destroyInstance();
        CDevManager::destroyInstance();
        SqlCompareDatabase::release();
        CCommon::destroyInstance();
        Theme::destroyInstanceForTests();
        // Removed after release() has let go of the database, so that the next test starts with an
        // empty cache.
        QFile::remove(QLatin1String(SqlCompareDatabase::kFileName));
        QDir(storeFolder()).removeRecursively();
        m_clock.reset();
    }

    // "filed" says whether a record reaches the data centre, while "captures" and "hits" are the
    // lengths of the two lists afterwards. The rows vary the layout, code, state or texts around
    // one good notice.
    void intake_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("targets");
        QTest::addColumn<bool>("filed");
        QTest::addColumn<int>("captures");
        QTest::addColumn<int>("hits");
        const QString device = QStringLiteral("3");
        const QString time = QStringLiteral("2026-03-10 09:05:20");
        // The notice is the same as in the accepted hit row below; the layout alone makes the
        // difference.
        QTest::newRow("layout 0 never subscribes")
            << 0 << 153 << 3 << device << time << 3 << false << 0 << 0;
        QTest::newRow("layout 1 never subscribes")
            << 1 << 153 << 3 << device << time << 3 << false << 0 << 0;
        QTest::newRow("hit with three targets")
            << 2 << 153 << 3 << device << time << 3 << true << 0 << 1;
        QTest::newRow("capture of state 3") << 2 << 151 << 3 << device << time << 0 << true << 1
                                            << 0;
        // Same code as the accepted capture, but state 1 instead of 3: the code by itself does not
        // get a 151 notice in.
        QTest::newRow("face detect of a camera (state 1)")
            << 2 << 151 << 1 << device << time << 0 << false << 0 << 0;
        QTest::newRow("face detect 150") << 2 << 150 << 3 << device << time << 0 << false << 0
                                         << 0;
        QTest::newRow("except face 152") << 2 << 152 << 3 << device << time << 0 << false << 0
                                         << 0;
        // A device text that is no number does not lose the hit: it is filed with device id 0.
        QTest::newRow("device text not a number")
            << 2 << 153 << 3 << QStringLiteral("gate-7") << time << 1 << true << 0 << 1;
        // The record is still found under 09:10 although its own time is invalid, so the slot
        // cannot depend on the notice's time text.
        QTest::newRow("time text that does not parse")
            << 2 << 151 << 3 << device << QStringLiteral("10/03/2026 9:05") << 0 << true << 1
            << 0;
    }
    void intake()
    {
        QFETCH(int, layout);
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(QString, device);
        QFETCH(QString, time);
        QFETCH(int, targets);
        QFETCH(bool, filed);
        QFETCH(int, captures);
        QFETCH(int, hits);
        // Written before the page is built, because isRegistered() is checked right after opening.
        facetest::writeConfig(layout, storeFolder());
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        QCOMPARE(page->isRegistered(), layout == 2);
        QCOMPARE(page->kind, 4);

        // Similarities fall from 90 by one per target, so the checks below also prove that the
        // order of the targets is kept. The picture paths lead nowhere on purpose.
        QVector<FaceTargetInfo> list;
        for (int i = 0; i < targets; ++i)
            list << target("t" + QByteArray::number(i), 90 - i, "P" + QByteArray::number(i),
                           "A" + QByteArray::number(i), "/no/such/" + QByteArray::number(i));
        auto notice = faceNotice(code, state, device, time, list);
        // Sent through the message centre and not to the page directly, so that a page which did
        // not subscribe gets nothing.
        MessageCenter::instance()->dispatch(notice.get());
        settle();

        VerifyAlarmInfo record;
        // The key is the end of the slot that holds the current 09:05:30.
        const bool found = VerifyRealtimeDataCenter::instance()->findLastRecord(
            at(9, 10, 0), code, record);
        QCOMPARE(found, filed);
        QCOMPARE(page->captureList()->count(), captures);
        QCOMPARE(page->hitList()->count(), hits);
        // Nothing was found, so record holds no values worth comparing.
        if (!filed)
            return;
        QCOMPARE(record.alarmType, code);
        // "3" becomes 3; "gate-7" becomes 0.
        QCOMPARE(record.deviceId, device == QLatin1String("3") ? 3 : 0);
        QCOMPARE(record.channel, 1);
        QCOMPARE(record.time.isValid(), time.startsWith(QLatin1String("2026")));
        // An unparsed time stays invalid and has nothing to compare with; a parsed one must be the
        // notice's 09:05:20, not the clock's 09:05:30.
        if (record.time.isValid())
            QCOMPARE(record.time, at(9, 5, 20));
        QCOMPARE(record.persons.size(), targets);
        for (int i = 0; i < targets; ++i) {
            QCOMPARE(record.persons.at(i).name, QStringLiteral("P%1").arg(i));
            QCOMPARE(record.persons.at(i).similarity, 90 - i);
        }
        if (hits > 0) {
            // The button counts the targets beyond the first: three targets give "similar
            // target(2)", a single one gives an empty text. The fixed 2 is enough because the one
            // row with several targets has three.
            auto *more = panelAt(page->hitList(), 0)->findChild<QToolButton *>(
                QStringLiteral("moreButton"));
            QCOMPARE(more->text(), targets > 1 ? QStringLiteral("similar target(2)") : QString());
        }
    }

    // After the signal the timers stand still and a notice leaves no trace in the records, the
    // list or the cache.
    void nothingChangesAfterTheExitSignal()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        emit CCommon::instance()->signalExitApp();
        QVERIFY(page->isExiting());
        QVERIFY(!page->timeline()->clockTimer()->isActive());
        QVERIFY(!page->timeline()->moveTimer()->isActive());
        auto hit = faceNotice(153, 3, QStringLiteral("3"), QStringLiteral("2026-03-10 09:05:20"),
                              {target("t", 90, "P")});
        // Handed to the page directly, so the page itself has to refuse it; a dropped subscription
        // would not be enough.
        page->dispatch(hit.get());
        settle();
        QCOMPARE(VerifyRealtimeDataCenter::instance()->countRecords(at(9, 10, 0), 153), 0);
        QCOMPARE(page->hitList()->count(), 0);
        QVERIFY(cachedRows("t").isEmpty());
    }

    // Checks the limits when a notice is turned into a record: texts that fill their field to the
    // last byte, and an item count with no array behind it.
    void boundedTargets()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        // Every text fills its field without a terminator.
        FaceTargetInfo full;
        // Fills the whole structure, numbers included, so nRate gets a sensible value again on the
        // next line. Reading must stop at the field's size because no zero byte ends the text.
        std::memset(&full, 'x', sizeof full);
        full.nRate = 70;
        auto hit = faceNotice(153, 3, QStringLiteral("3"), QString(), {full});
        page->dispatch(hit.get());
        // A count above what an alarm may carry is cut to the limit, and no array means none.
        auto noArray = faceNotice(153, 3);
        // The helper was given no targets, so the count of 1000 has no array to describe.
        // Following the count alone would read through a null pointer.
        noArray->itemCount = 1000;
        page->dispatch(noArray.get());
        settle();
        QList<VerifyAlarmInfo> records;
        int count = 0;
        VerifyRealtimeDataCenter::instance()->getRecords(at(9, 10, 0), 153, records, count);
        // Both notices are filed in the same slot, in order of arrival: index 0 is the one with
        // full texts, index 1 the one without an array.
        QCOMPARE(count, 2);
        QCOMPARE(records.at(0).persons.size(), 1);
        // The lengths are the field widths: 64 for id and name, 256 for the address. One character
        // more would mean that the reader ran into the next field.
        QCOMPARE(records.at(0).persons.first().targetId, QString(64, QLatin1Char('x')));
        QCOMPARE(records.at(0).persons.first().name, QString(64, QLatin1Char('x')));
        QCOMPARE(records.at(0).persons.first().address, QString(256, QLatin1Char('x')));
        QVERIFY(records.at(1).persons.isEmpty());
        // A hit without any person still gets its row in the list.
        QCOMPARE(page->hitList()->count(), 2);
    }

    // "shown" columns are what the record carries after the notice, "row" columns what the
    // database holds. A cachedName of "-" means no row beforehand; an empty one means a row that
    // has no name.
    void cache_data()
    {
        QTest::addColumn<QByteArray>("cachedName");
        QTest::addColumn<QByteArray>("givenName");
        QTest::addColumn<QByteArray>("givenPath");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownPath");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<QString>("rowPath");
        QTest::newRow("name and path given: taken as given, the row brought up to date")
            << QByteArray("Cached") << QByteArray("Given") << QByteArray("/g.jpg") << "Given"
            << "/g.jpg" << "Given" << "/g.jpg";
        // The cached row wins as a whole: the notice's own /g.jpg is dropped for /c.jpg, so name
        // and picture stay a pair.
        QTest::newRow("no name: name, address and path from the cached row")
            << QByteArray("Cached") << QByteArray() << QByteArray("/g.jpg") << "Cached"
            << "/c.jpg" << "Cached" << "/c.jpg";
        // A missing path is enough to bring in the cached name too, so "Given" gives way to
        // "Cached".
        QTest::newRow("no path: the cached row's")
            << QByteArray("Cached") << QByteArray("Given") << QByteArray() << "Cached"
            << "/c.jpg" << "Cached" << "/c.jpg";
        // A cached row without a name is no source of details. Its /c.jpg is overwritten by the
        // notice's /g.jpg.
        QTest::newRow("cached without a name: the row takes the notice's values")
            << QByteArray() << QByteArray() << QByteArray("/g.jpg") << "" << "/g.jpg" << ""
            << "/g.jpg";
        // The row is added even though the notice has no picture path; the stored path is then
        // empty.
        QTest::newRow("not cached: a row is added")
            << QByteArray("-") << QByteArray("Given") << QByteArray() << "Given" << ""
            << "Given" << "";
    }
    void cache()
    {
        QFETCH(QByteArray, cachedName);
        QFETCH(QByteArray, givenName);
        QFETCH(QByteArray, givenPath);
        QFETCH(QString, shownName);
        QFETCH(QString, shownPath);
        QFETCH(QString, rowName);
        QFETCH(QString, rowPath);
        // The global qualifier is needed: inside the class, the plain name finds this test slot
        // and not the helper.
        if (cachedName != "-")
            ::cache("t7", cachedName, "Cached Road", "/c.jpg");
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        auto hit = faceNotice(153, 3, QStringLiteral("3"), QString(),
                              {target("t7", 88, givenName, "Given Road", givenPath)});
        page->dispatch(hit.get());
        settle();
        VerifyAlarmInfo record;
        QVERIFY(VerifyRealtimeDataCenter::instance()->findLastRecord(at(9, 10, 0), 153, record));
        QCOMPARE(record.persons.first().name, shownName);
        QCOMPARE(record.persons.first().picturePath, shownPath);
        const QList<CachedRow> rows = cachedRows("t7");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, rowName);
        QCOMPARE(rows.first().path, rowPath);
        // The rate is the notice's 88 in every case, even where the texts are kept from the cached
        // row with its 50.
        QCOMPARE(rows.first().rate, 88);
        // The address goes with the name: "Cached Road" stays just where the cached name is shown.
        // For the nameless cached row it is replaced by "Given Road".
        QCOMPARE(rows.first().address,
                 shownName == QLatin1String("Cached") ? QStringLiteral("Cached Road")
                                                      : QStringLiteral("Given Road"));
        // The panel must show the name that was settled on, not the one in the raw notice.
        QCOMPARE(panelAt(page->hitList(), 0)->findChild<QLabel *>(QStringLiteral("name"))->text(),
                 shownName);
    }

    // Ten hits of one id update one row and do not pile up. Rates run from 80 to 89, so the 89 at
    // the end shows that the last notice is the one kept.
    void oneCacheRowPerTarget()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        for (int i = 0; i < 10; ++i) {
            auto hit = faceNotice(153, 3, QStringLiteral("3"), QString(),
                                  {target("same", 80 + i, "Same Person", "Road", "/s.jpg")});
            page->dispatch(hit.get());
        }
        const QList<CachedRow> rows = cachedRows("same");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().rate, 89);
    }

    // The width is the size of the field in bytes, one of which goes to the terminator. A text is
    // therefore cut to width - 1 UTF-8 bytes and never in the middle of a character.
    void cacheTextWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("kept");
        const QString a62(62, QLatin1Char('a'));
        const QString e = QString::fromUtf8("\xc3\xa9");
        // 62 + 1 = 63 bytes, and the terminator takes the 64th.
        QTest::newRow("63 bytes fit") << a62 + "b" << 64 << a62 + "b";
        QTest::newRow("64 bytes lose one") << a62 + "bc" << 64 << a62 + "b";
        // 62 + 2 = 64 bytes. A cut at 63 would keep half of the character, so the whole character
        // goes and 62 bytes stay.
        QTest::newRow("two-byte character across the cut") << a62 + e << 64 << a62;
        // 61 + 2 = 63 bytes: the character ends exactly at the limit and is kept.
        QTest::newRow("two-byte character at the cut") << QString(61, 'a') + e << 64
                                                       << QString(61, 'a') + e;
        QTest::newRow("address beyond its width") << QString(300, 'd') << 256 << QString(255, 'd');
        // 253 + 3 = 256 bytes. The limit of 255 would leave two of the character's three bytes, so
        // the text falls back to 253.
        QTest::newRow("address with a three-byte character across the cut")
            << QString(253, 'd') + QString::fromUtf8("\xe2\x82\xac") << 256 << QString(253, 'd');
        QTest::newRow("path beyond its width") << QString(600, 'p') << 512 << QString(511, 'p');
    }
    // Calls the conversion directly; neither a page nor a database takes part.
    void cacheTextWidths()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, kept);
        VerifyAlarmInfo::VerifyPersonInfo person;
        // All four texts get the same value, and the width of the data row then picks the field to
        // judge. Fields of other widths are cut differently and are not looked at.
        person.targetId = person.name = person.address = person.picturePath = text;
        const FaceTargetInfo row = facematch::cacheRowOf(person);
        const char *field = width == 64 ? row.szName : width == 256 ? row.szAddress
                                                                      : row.szTargetPath;
        QCOMPARE(QString::fromUtf8(field), kept);
        // The target id has the same width as the name, so it must be cut at the same place.
        if (width == 64)
            QCOMPARE(QString::fromUtf8(row.szTargetId), kept);
        // The person is given no licence, so the field must be an empty string and not leftover
        // memory.
        QCOMPARE(row.szLicence[0], '\0');
    }

    // "made" lists the files put in place and "gone" those that must vanish; the rest have to
    // survive. The bystanders are near misses: another extension, another name, a file in a
    // subfolder, and files beside the store folder.
    void pictureDeletion_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("withStorePath");
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("gone");
        const QStringList bystanders{"store/gone.gif", "store/other.jpg", "x.jpg", "store/a/b.jpg",
                                     "gone.jpg"};
        QTest::newRow("uncached id: its three pictures go")
            << QByteArray("gone") << true
            << (QStringList{"store/gone.jpg", "store/gone.png", "store/gone.bmp"} + bystanders)
            << QStringList{"store/gone.jpg", "store/gone.png", "store/gone.bmp"};
        // An empty id names no picture, so nothing may go.
        QTest::newRow("empty id") << QByteArray() << true << bystanders << QStringList();
        // With the id ".." the name built by adding ".jpg" is "...jpg". That file exists inside
        // the store and must stay, so the id is refused for its own form.
        QTest::newRow("dot dot") << QByteArray("..") << true << QStringList{"store/...jpg"}
                                 << QStringList();
        QTest::newRow("slash") << QByteArray("a/b") << true << bystanders << QStringList();
        // On Unix a backslash is an ordinary character in a file name, so this file can really
        // exist. It must stay all the same.
        QTest::newRow("backslash") << QByteArray("a\\b") << true
                                   << (bystanders + QStringList{"store/a\\b.jpg"})
                                   << QStringList();
        // From store/, the id "../x" would lead to x.jpg in the working folder, which is one of
        // the bystanders.
        QTest::newRow("up and out") << QByteArray("../x") << true << bystanders << QStringList();
        QTest::newRow("control character") << QByteArray("go\x01ne") << true
                                           << QStringList{"store/go\x01ne.jpg"} << QStringList();
        // With an empty storage path a plain join would give "gone.jpg" in the working folder.
        // That bystander must survive.
        QTest::newRow("no storage path") << QByteArray("gone") << false << bystanders
                                         << QStringList();
    }
    void pictureDeletion()
    {
        QFETCH(QByteArray, id);
        QFETCH(bool, withStorePath);
        QFETCH(QStringList, made);
        QFETCH(QStringList, gone);
        // Replaces the configuration from init() before the page is opened.
        facetest::writeConfig(2, withStorePath ? storeFolder() : QString());
        for (const QString &file : made)
            touch(QDir::current().filePath(file));
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        // An empty name and an id with no cache row: the target is unknown, which is the case in
        // which its stored pictures are removed.
        auto hit = faceNotice(153, 3, QStringLiteral("3"), QString(), {target(id, 90, "")});
        page->dispatch(hit.get());
        // Each file must be in exactly one state: present, or listed in "gone". The check follows
        // dispatch() with no settle() between, so the removal has to be finished when the call
        // returns.
        for (const QString &file : made)
            QVERIFY2(QFile::exists(file) != gone.contains(file), qPrintable(file));
        // A refused id stops the deletion, not the filing: the hit is recorded in every row.
        QVERIFY(VerifyRealtimeDataCenter::instance()->countRecords(at(9, 10, 0), 153) == 1);
    }

    // A symbolic link in the store that leads to a file outside it must survive the deletion, and
    // so must the file it points to.
    void linkOutOfTheStorageFolder()
    {
        touch(QDir::current().filePath(QStringLiteral("outside.jpg")));
        QVERIFY(QFile::link(QDir::current().filePath(QStringLiteral("outside.jpg")),
                            storeFolder() + QStringLiteral("link.jpg")));
        // A regular file of the same id. Its removal proves that the deletion ran for "link" and
        // did not simply skip the id.
        touch(storeFolder() + QStringLiteral("link.png"));
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        auto hit = faceNotice(153, 3, QStringLiteral("3"), QString(), {target("link", 90, "")});
        page->dispatch(hit.get());
        // Asks about the link itself; QFile::exists() would follow it and tell about outside.jpg.
        QVERIFY(QFileInfo(storeFolder() + QStringLiteral("link.jpg")).isSymLink());
        QVERIFY(QFile::exists(QStringLiteral("outside.jpg")));
        // The regular file beside the link still goes.
        QVERIFY(!QFile::exists(storeFolder() + QStringLiteral("link.png")));
    }

    // Marker 0 stands for the running slot and marker k for the slot k * 10 minutes earlier. With
    // 09:10 as the first key, marker 3 has 08:40 and marker 7 has 08:00.
    void markersCountTheirSlots()
    {
        VerifyTimelineWidget *line = openPage()->body()->timeline();
        // The timeline takes over the manual time on a tick; setNow() alone does not move it.
        line->clockTimer()->tick();
        QCOMPARE(line->now(), at(9, 5, 30));
        line->onSlotAlarmCountUpdate(0, true);
        QCOMPARE(line->marker(0)->slotKey(), at(9, 10, 0));
        QCOMPARE(line->marker(1)->slotKey(), at(9, 0, 0));
        QCOMPARE(line->marker(3)->slotKey(), at(8, 40, 0));
        QCOMPARE(line->marker(7)->slotKey(), at(8, 0, 0));
        // Tick labels are slot starts, unlike the marker keys, which are slot ends. Tick 0 is the
        // time rounded down to ten minutes, so 09:05:30 gives "9:00", and each further tick is ten
        // minutes earlier.
        const QStringList ticks{"9:00", "8:50", "8:40", "8:30", "8:20", "8:10", "8:00"};
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(VerifyTimelineWidget::tickText(line->now(), i), ticks.at(i));
        QCOMPARE(VerifyTimelineWidget::tickText(at(12, 34, 56), 0), QStringLiteral("12:30"));
        // 00:04 rounds down to 00:00, and one tick back crosses midnight to 23:50.
        QCOMPARE(VerifyTimelineWidget::tickText(at(0, 4, 0), 1), QStringLiteral("23:50"));
        // Markers of empty slots are hidden, the current one never.
        QVERIFY(!line->marker(0)->isHidden());
        for (int k = 1; k < VerifyTimelineWidget::kMarkers; ++k)
            QVERIFY(line->marker(k)->isHidden());
    }

    // Finds the size of the dots by sampling pixels. The big ones are ticks 0, 3 and 6, which at
    // 09:05:30 are 9:00, 8:30 and 8:00.
    void bigDotsOnTheHalfHours()
    {
        // Built without a page, so that no layout overrules the size set below.
        VerifyTimelineWidget standalone(nullptr);
        VerifyTimelineWidget *line = &standalone;
        line->clockTimer()->tick();
        line->resize(274, 600);
        const QImage image = kittest::grab(line);
        // The dots sit on the middle axis, x = 137. The step is (600 - 86) / 6 = 85 in whole
        // numbers, which puts the ticks at y = 30, 115, 200 and so on to 540.
        const int c = 274 / 2;
        const int step = (600 - 86) / 6;
        QCOMPARE(line->step(), step);
        for (int i = 0; i < 7; ++i) {
            const int y = 30 + i * step;
            // 8 px right of the tick lies inside a dot of radius 10, outside one of 6.
            const bool big = i == 0 || i == 3 || i == 6;
            const QColor pixel(image.pixel(c + 8, y));
            QVERIFY2(kittest::near(pixel.rgb(), big ? QColor("#5a9dd4") : QColor("#fdfdfd"), 8),
                     qPrintable(QStringLiteral("tick %1 is %2").arg(i).arg(pixel.name())));
            // 4 px from the centre is inside both dot sizes, so this proves that a small dot is
            // there at all.
            QVERIFY(kittest::near(image.pixel(c + 4, y), QColor("#5a9dd4"), 8));
        }
    }

    void markerColours()
    {
        VerifyTimelineWidget *line = openPage()->body()->timeline();
        // A record is filed under the clock's current slot. 08:55 belongs to the slot ending at
        // 09:00, which is marker 1 once the time is 09:05:30.
        setNow(at(8, 55, 0));
        VerifyRealtimeDataCenter::instance()->addRecord(record(151));
        setNow(at(9, 5, 30));
        line->clockTimer()->tick();
        line->onSlotAlarmCountUpdate(0, true);
        QVERIFY(!line->marker(1)->isHidden());
        const QImage current = kittest::grab(line->marker(0));
        const QImage earlier = kittest::grab(line->marker(1));
        // Points near the edges of the tag. Both markers are sampled at the same places, so colour
        // is the only thing that may differ.
        for (const QPoint &p : {QPoint(118, 1), QPoint(13, 28), QPoint(3, 15)}) {
            QVERIFY2(kittest::near(current.pixel(p), QColor("#1357a3"), 6),
                     qPrintable(QColor(current.pixel(p)).name()));
            QVERIFY2(kittest::near(earlier.pixel(p), QColor("#5a9dd4"), 6),
                     qPrintable(QColor(earlier.pixel(p)).name()));
        }
        // The tag points left: its corners there are not painted.
        QVERIFY(!kittest::near(current.pixel(1, 1), QColor("#1357a3"), 40));
        QVERIFY(!kittest::near(earlier.pixel(1, 28), QColor("#5a9dd4"), 40));
        QCOMPARE(line->marker(1)->captureButton()->text(), QStringLiteral("1"));
        // A count of zero is shown as an empty text, not as "0".
        QCOMPARE(line->marker(1)->hitButton()->text(), QString());
    }

    // While marker 0's buttons are checked, a new notice raises the count and also enters the
    // list. Hits and captures are kept apart in both.
    void liveAdditions()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        VerifyTimelineWidget *line = page->timeline();
        line->clockTimer()->tick();
        dispatchHit("first");
        dispatchHit("second");
        QCOMPARE(line->marker(0)->hitButton()->text(), QStringLiteral("2"));
        QCOMPARE(page->hitList()->count(), 2);
        // Live rows go in at the top, so the later hit is row 0.
        QCOMPARE(panelAt(page->hitList(), 0)->alarmInfo().persons.first().name,
                 QStringLiteral("second"));
        QCOMPARE(page->captureList()->count(), 0);

        // Unchecking marker 0's capture button empties the list; captures then only count.
        dispatchCapture();
        QCOMPARE(page->captureList()->count(), 1);
        line->marker(0)->captureButton()->click();
        settle();
        QCOMPARE(page->captureList()->count(), 0);
        dispatchCapture();
        QCOMPARE(line->marker(0)->captureButton()->text(), QStringLiteral("2"));
        QCOMPARE(page->captureList()->count(), 0);
        // The capture button has no effect on the list of hits.
        QCOMPARE(page->hitList()->count(), 2);
    }

    void expansionOfAnOlderSlot()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        VerifyTimelineWidget *line = page->timeline();
        // 08:32 falls in the slot ending at 08:40, which is marker 3 when the clock is back at
        // 09:05:30.
        setNow(at(8, 32, 0));
        VerifyRealtimeDataCenter::instance()->addRecord(record(153, "older"));
        VerifyRealtimeDataCenter::instance()->addRecord(record(153, "newer"));
        setNow(at(9, 5, 30));
        line->clockTimer()->tick();
        dispatchHit("live");
        line->onSlotAlarmCountUpdate(0, true);
        QCOMPARE(line->marker(3)->hitButton()->text(), QStringLiteral("2"));
        QVERIFY(!line->marker(3)->isHidden());

        line->marker(3)->hitButton()->click();
        settle();
        // Choosing an older slot for hits unchecks the hit button of marker 0, but its capture
        // button keeps its own state.
        QVERIFY(!line->marker(0)->hitButton()->isChecked());
        QVERIFY(line->marker(0)->captureButton()->isChecked());
        QCOMPARE(page->hitList()->count(), 2);
        // A slot loaded from the store is listed in the order of filing, oldest first; only live
        // additions go in at the top.
        QCOMPARE(panelAt(page->hitList(), 0)->alarmInfo().persons.first().name,
                 QStringLiteral("older"));
        QCOMPARE(panelAt(page->hitList(), 1)->alarmInfo().persons.first().name,
                 QStringLiteral("newer"));

        // A new hit counts on marker 0 and leaves the older slot's list alone.
        dispatchHit("live 2");
        QCOMPARE(line->marker(0)->hitButton()->text(), QStringLiteral("2"));
        QCOMPARE(page->hitList()->count(), 2);

        // Marker 0 again: the current slot, and live additions resume.
        line->marker(0)->hitButton()->click();
        settle();
        QVERIFY(!line->marker(3)->hitButton()->isChecked());
        // "live" and "live 2": the second arrived while another slot was on show, so it can only
        // come from the store.
        QCOMPARE(page->hitList()->count(), 2);
        QCOMPARE(panelAt(page->hitList(), 0)->alarmInfo().persons.first().name,
                 QStringLiteral("live"));
        dispatchHit("live 3");
        QCOMPARE(page->hitList()->count(), 3);
        // Live adding is back: the new hit goes in above the two reloaded rows.
        QCOMPARE(panelAt(page->hitList(), 0)->alarmInfo().persons.first().name,
                 QStringLiteral("live 3"));
    }

    // In the first minute of a new slot each clock tick reloads the lists from the store; from the
    // second minute on a tick leaves them as they are.
    void boundaryMinuteReloads()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        VerifyTimelineWidget *line = page->timeline();
        line->clockTimer()->tick();
        dispatchHit("before");
        dispatchCapture();
        QCOMPARE(page->hitList()->count(), 1);

        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        setNow(at(9, 10, 0));
        line->clockTimer()->tick();
        settle();
        // 09:10:00 already belongs to the next slot, so marker 0 moves on to 09:20. What was shown
        // before now counts on marker 1, and both lists start empty.
        QCOMPARE(line->marker(0)->slotKey(), at(9, 20, 0));
        QCOMPARE(line->marker(1)->slotKey(), at(9, 10, 0));
        QCOMPARE(page->hitList()->count(), 0);
        QCOMPARE(page->captureList()->count(), 0);

        // Records filed without a word to the page show on the next tick of the minute.
        setNow(at(9, 10, 30));
        store->addRecord(record(153, "quiet"));
        store->addRecord(record(151));
        // Filing alone does not reach the list; the tick that follows does.
        QCOMPARE(page->hitList()->count(), 0);
        line->clockTimer()->tick();
        settle();
        QCOMPARE(page->hitList()->count(), 1);
        QCOMPARE(page->captureList()->count(), 1);
        // The last second of the reloading minute still picks up a quiet record.
        setNow(at(9, 10, 59));
        store->addRecord(record(153, "quiet 2"));
        line->clockTimer()->tick();
        settle();
        QCOMPARE(page->hitList()->count(), 2);

        setNow(at(9, 11, 0));
        store->addRecord(record(153, "quiet 3"));
        line->clockTimer()->tick();
        settle();
        // The slot now holds three hits but the list keeps two, because 09:11:00 is past the
        // reloading minute.
        QCOMPARE(page->hitList()->count(), 2);
        // The hit named "before" stays with the slot in which it came.
        QCOMPARE(line->marker(1)->hitButton()->text(), QStringLiteral("1"));
    }

    // When the data centre drops an old slot, its marker has to clear its texts and hide without
    // waiting for a clock tick.
    void purgeHidesTheMarker()
    {
        VerifyTimelineWidget *line = openPage()->body()->timeline();
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        // 07:55 is in the slot ending at 08:00, the key of marker 7 at 09:05:30.
        setNow(at(7, 55, 0));
        store->addRecord(record(151));
        store->addRecord(record(153, "old"));
        setNow(at(9, 5, 30));
        line->clockTimer()->tick();
        line->onSlotAlarmCountUpdate(0, true);
        QVERIFY(!line->marker(7)->isHidden());
        QCOMPARE(line->marker(7)->captureButton()->text(), QStringLiteral("1"));

        // Raises the timer's signal by name through the meta-object, so that the purge runs at
        // once.
        QVERIFY(QMetaObject::invokeMethod(store->purgeTimer(), "timeout"));
        QVERIFY(line->marker(7)->isHidden());
        QCOMPARE(line->marker(7)->captureButton()->text(), QString());
        QCOMPARE(line->marker(7)->hitButton()->text(), QString());
        // Marker 0 has no records either, yet it stays visible.
        QVERIFY(!line->marker(0)->isHidden());
    }

    // The dots creep down by one pixel for each move tick, from offset 30 up to the step, and then
    // jump back to 30.
    void moveTicks()
    {
        VerifyTimelineWidget *line = openPage()->body()->timeline();
        QCOMPARE(line->clockTimer()->interval(), 1000);
        QCOMPARE(line->moveTimer()->interval(), 10000);
        line->resize(274, 200);
        // (200 - 86) / 6 = 19. The step is smaller than the starting offset of 30, so there is no
        // room to move and the offset stays put.
        QCOMPARE(line->step(), 19);
        for (int i = 0; i < 5; ++i) {
            line->moveTimer()->tick();
            QCOMPARE(line->offset(), 30);
        }
        line->resize(274, 600);
        line->moveTimer()->tick();
        QCOMPARE(line->offset(), 31);
        // From 31, 54 more ticks reach 85, which is the step at height 600. The next tick goes
        // back to 30.
        for (int i = 0; i < 54; ++i)
            line->moveTimer()->tick();
        QCOMPARE(line->offset(), 85);
        line->moveTimer()->tick();
        QCOMPARE(line->offset(), 30);
    }

    // A capture shows its picture as an icon with the channel's name below. One whose picture
    // cannot be loaded is listed all the same, just without an icon.
    void captureItems()
    {
        NewRealtimeVerifyWidgetEx *page = openPage()->body();
        const QString picture = QDir::current().filePath(QStringLiteral("capture.png"));
        QImage face(160, 184, QImage::Format_RGB32);
        face.fill(QColor("#c06040"));
        QVERIFY(face.save(picture));
        auto capture = faceNotice(151, 3, QStringLiteral("3"),
                                  QStringLiteral("2026-03-10 09:05:20"), {}, picture);
        page->dispatch(capture.get());
        settle();
        auto broken = faceNotice(151, 3, QStringLiteral("3"),
                                 QStringLiteral("2026-03-10 09:05:21"), {}, "/no/such.png");
        page->dispatch(broken.get());
        settle();
        // The newest capture is item 0, so the broken one comes first and the good one is item 1.
        QListWidget *list = page->captureList();
        QCOMPARE(list->count(), 2);
        ChannelInfo channel;
        QVERIFY(CDevManager::instance()->getChannelName(3, 1, 1, &channel));
        QCOMPARE(list->item(1)->text(), channel.name);
        QCOMPARE(list->item(1)->toolTip(), channel.name);
        QVERIFY(!list->item(1)->icon().isNull());
        QVERIFY(list->item(0)->icon().isNull());
        // Four items share a row: (368 - 25) / 4 = 85 px wide, and 92 + 25 = 117 px high.
        QCOMPARE(list->item(1)->sizeHint(), QSize((368 - 25) / 4, 92 + 25));
        QCOMPARE(list->width(), 368);
        QCOMPARE(page->timeline()->width(), 274);
    }

    // Follows the window from docked to floating and back. Floating adds a 40 px title band, so
    // the top margin grows from 5 to 45.
    void windowFrame()
    {
        VerifyRealtimeWidget *window = openPage();
        window->resize(800, 600);
        // isVisible() is false for any child of a window that is not shown. Without show() the
        // checks for hidden title items would pass for no reason.
        window->show();
        QCOMPARE(window->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        for (QWidget *item : titleItems(window))
            QVERIFY(!item->isVisible());

        // Uses the base type, so the switch is made the way code that knows just a ModulePage
        // would make it.
        ModulePage *page = window;
        page->setFloating(true);
        QVERIFY(window->isFloating());
        QVERIFY(page->calls().contains(QStringLiteral("setFloating true")));
        QCOMPARE(window->layout()->contentsMargins(), QMargins(5, 45, 5, 5));
        window->resize(900, 500);
        for (QWidget *item : titleItems(window))
            QVERIFY(item->isVisible());
        // QRect::right() is x + width - 1, so the edge of a 900 px window is 899. From there
        // Close, Max and Return follow leftwards without gaps.
        QCOMPARE(window->closeButton()->geometry().right(), 899);
        QCOMPARE(window->closeButton()->y(), 0);
        QCOMPARE(window->maxButton()->geometry().right(), window->closeButton()->x() - 1);
        QCOMPARE(window->returnButton()->geometry().right(), window->maxButton()->x() - 1);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("titleText"))->text(),
                 QStringLiteral("Face Match"));

        // The band in the theme's colour, clear of the title and the buttons.
        const QImage image = kittest::grab(window);
        const QColor band = Theme::instance()->color();
        // The band is sampled from x = 170 to 10 px before the Return button, which keeps text and
        // pictures out of it. The second region, y = 41 to 43, lies between the band and the body.
        KIT_COMPARE_REGIONS(image,
                            (QVector<kittest::Region>{
                                {"band", QRect(170, 0, window->returnButton()->x() - 180, 40),
                                 band},
                                {"body edge", QRect(170, 41, 300, 3), Qt::white}}),
                            3, QStringLiteral("floating-band"));

        page->setFloating(false);
        QVERIFY(page->calls().contains(QStringLiteral("setFloating false")));
        QCOMPARE(window->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        for (QWidget *item : titleItems(window))
            QVERIFY(!item->isVisible());
    }

    // The Max button's picture and tool tip follow two things, the maximised state and the skin,
    // so both are changed here in turn.
    void titleButtons()
    {
        VerifyRealtimeWidget *window = openPage();
        QCOMPARE(window->returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
        QCOMPARE(window->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(window->closeButton()->picName(), QStringLiteral(":/sysButton/close"));
        QCOMPARE(window->returnButton()->toolTip(), QStringLiteral("Return"));
        QCOMPARE(window->maxButton()->toolTip(), QStringLiteral("Max"));
        QCOMPARE(window->closeButton()->toolTip(), QStringLiteral("Close"));
        window->setFloating(true);
        window->show();
        window->minAndMaxClicked();
        QVERIFY(window->isMaximised());
        QCOMPARE(window->maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
        QCOMPARE(window->maxButton()->toolTip(), QStringLiteral("Restore"));
        window->minAndMaxClicked();
        QVERIFY(!window->isMaximised());
        QCOMPARE(window->maxButton()->picName(), QStringLiteral(":/sysButton/max"));

        // Another skin: the haloed pictures.
        QImage skin(64, 64, QImage::Format_RGB32);
        skin.fill(QColor("#336699"));
        QVERIFY(skin.save(QStringLiteral("skin.png")));
        // Loading the skin changes the pictures of existing buttons at once; the window is not
        // rebuilt.
        Theme::instance()->setSkin(QDir::current().filePath(QStringLiteral("skin.png")));
        QVERIFY(!Theme::instance()->isDefaultSkin());
        QCOMPARE(window->returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
        QCOMPARE(window->maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
        window->minAndMaxClicked();
        QCOMPARE(window->maxButton()->picName(), QStringLiteral(":/skin_sysButton/restore"));

        // Close and Return leave the maximised state and say so.
        QSignalSpy closed(window, &ModulePage::closeWindow);
        QSignalSpy returned(window, &ModulePage::returnToWidget);
        // The window is maximised at this moment, so the click has a state to leave.
        window->closeButton()->click();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window->isMaximised());
        // The other skin is still set here, yet after closing the button carries the plain picture
        // and not the one from the skin folder.
        QCOMPARE(window->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(window->maxButton()->toolTip(), QStringLiteral("Max"));
        // Maximised again, so that Return too has to undo it.
        window->minAndMaxClicked();
        window->returnButton()->click();
        QCOMPARE(returned.count(), 1);
        // Return sends its own signal and must not count as a close.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window->isMaximised());

        Theme::instance()->setSkin(QString());
        QVERIFY(Theme::instance()->isDefaultSkin());
        QCOMPARE(window->returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
    }

private:
    // The fixture owns the window. The pointer stays valid until cleanup() or the next openPage(),
    // which destroys the earlier window.
    VerifyRealtimeWidget *openPage()
    {
        m_window = std::make_unique<VerifyRealtimeWidget>();
        return m_window.get();
    }
    // The parts that appear just in the floating state. The label lookups give null if an object
    // name changes, and the callers would then crash rather than fail.
    static QList<QWidget *> titleItems(VerifyRealtimeWidget *window)
    {
        return {window->findChild<QLabel *>(QStringLiteral("titleIcon")),
                window->findChild<QLabel *>(QStringLiteral("titleText")), window->returnButton(),
                window->maxButton(), window->closeButton()};
    }
    // A record for filing straight into the store. It has no time of its own, so the clock decides
    // its slot: call setNow() before addRecord().
    static VerifyAlarmInfo record(int type, const QString &name = QString())
    {
        VerifyAlarmInfo info;
        info.alarmType = type;
        info.deviceId = 3;
        info.channel = 1;
        // Only a hit gets a person; a capture's name argument is ignored.
        if (type == 153) {
            VerifyAlarmInfo::VerifyPersonInfo person;
            person.name = name;
            person.similarity = 90;
            info.persons << person;
        }
        return info;
    }
    // The id is made from the name, so hits with different names get separate cache rows. Name and
    // path are both given, so the cache never replaces them. A page must be open.
    void dispatchHit(const QByteArray &name)
    {
        auto hit = faceNotice(153, 3, QStringLiteral("3"), QStringLiteral("2026-03-10 09:05:20"),
                              {target("id-" + name, 90, name, "Road", "/p.jpg")});
        m_window->body()->dispatch(hit.get());
        settle();
    }
    void dispatchCapture()
    {
        auto capture = faceNotice(151, 3);
        m_window->body()->dispatch(capture.get());
        settle();
    }
    // Sets the clock in whole seconds and nothing more; the timeline notices at its next tick().
    void setNow(const QDateTime &time) { (*m_clock)->setWallSeconds(time.toSecsSinceEpoch()); }

    // Declared before the window, so that it is also destroyed after it, in the same order as in
    // cleanup().
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<VerifyRealtimeWidget> m_window;
};

// The class has Q_OBJECT in a .cpp file, so the moc output has to be included after it for the
// program to link.
KIT_TEST_MAIN(FaceMatchPageTest)
#include "tst_facematchpage.moc"
