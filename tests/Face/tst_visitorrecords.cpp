// The visit records page over a real "db_vistor.db": the search condition, paging through the
// last search's results, the row texts, the spreadsheet exports read back as workbooks, the
// save question, and the demo seed's visits.

#include "ProfileTestSupport.h"
#include "XlsxTestReader.h"

#include "DemoSeed.h"
#include "VisitorLogingQueryWidget.h"
#include "VisitorRecordRules.h"

#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/VisitorRegisterInfo.h"
#include "Widgets/KitResources.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/PushButton.h"
#include "Widgets/SaveFileAsker.h"
#include "lumora/Clock.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include <unistd.h>

using namespace visitorrecords;

namespace {

// The format of the times in the store. Every part has a fixed width and the largest unit comes
// first, so comparing two such texts also compares the times.
const char kStoreTime[] = "yyyy-MM-dd hh:mm:ss";

// Writes a visit straight into the store, past the page, so a test sees it only after the next
// search. The texts go through setFieldText into the record's fixed fields, as they do for a real
// visit.
void addVisit(const QString &name, int passReason, const QDateTime &time,
              const QString &reason = QString())
{
    auto visit = std::make_unique<VisitorRegisterInfo>();
    store::setFieldText(visit->name, name);
    visit->passReason = passReason;
    store::setFieldText(visit->visitReason, reason);
    store::setFieldText(visit->visitTime, time.toString(QLatin1String(kStoreTime)));
    SqlVisitorDatabase::instance()->addVisitor(*visit);
}

// Pads the position to three digits, so name(7) is "visitor 007". The name alone then tells which
// position of the search result a table or workbook row holds.
QString name(int position)
{
    return QStringLiteral("visitor %1").arg(position, 3, 10, QLatin1Char('0'));
}

// Reads the rows from top to bottom. Every cell of the column must hold an item, since the text is
// taken without a null check.
QStringList columnTexts(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

// Both ends are included: numbers(1, 50) gives fifty texts.
QStringList numbers(int from, int to)
{
    QStringList texts;
    for (int n = from; n <= to; ++n)
        texts << QString::number(n);
    return texts;
}

QStringList names(int from, int to)
{
    QStringList texts;
    for (int n = from; n <= to; ++n)
        texts << name(n);
    return texts;
}

} // namespace

// Each test fills the store through addVisit or fillRangeFixture, works the page by clicks through
// search() and exportTo(), and then reads the table, the recorded messages or the written
// workbook. init() and cleanup() run around every data row, so clock, session and page are new
// each time.
class VisitorRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // Once, before the first page is built, because the page's buttons name pictures from the
    // resources.
    void initTestCase() { lumora::initLumoraResources(); }
    void init();
    void cleanup();

    void demoSeedStoresFourVisits();
    void conditionName_data();
    void conditionName();
    void conditionFields();
    void pageArithmetic_data();
    void pageArithmetic();
    void typeTexts_data();
    void typeTexts();
    void builtControls();
    void searchAndPaging();
    void noResults();
    void badPageTexts_data();
    void badPageTexts();
    void longNamesSearchedByTheirPrefix_data();
    void longNamesSearchedByTheirPrefix();
    void awkwardNamesShownAsStored();
    void startAfterStopFindsNothing();
    void brokenStoreGivesNoRows_data();
    void brokenStoreGivesNoRows();
    void exportAllWhateverThePage();
    void exportShownPage();
    void exportTypeTexts_data();
    void exportTypeTexts();
    void formulaLookAlikeStaysText();
    void exportFileNames_data();
    void exportFileNames();
    void cancelledExportWritesNothing();
    void unwritableFolderFails();
    void columnWidthsFollowThePage();

private:
    // 130 visits of type 1 inside the searched range, newest first at positions 1..130, and 7
    // outside it.
    void fillRangeFixture();
    // The defaults, type 1 and no name, select exactly the 130 visits of fillRangeFixture() when
    // the range is the one from init().
    void search(int passReason = 1, const QString &name = QString());
    QString exportTo(const QString &answer, bool all);

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    profiletest::Session m_session;
    std::unique_ptr<VisitorLogingQueryWidget> m_page;
    // Caption, proposed path and filter of the last save question, noted by the hook that
    // exportTo() installs.
    QStringList m_asked;
    // The range that search() enters into the page. A test changes these two members to search
    // another one; init() sets them back to the whole of March 2026.
    QDateTime m_start;
    QDateTime m_stop;
};

// The clock comes first, because the page takes its start and stop times from it while it is being
// built. A page made earlier would show the real time and builtControls() would fail.
void VisitorRecordsTest::init()
{
    // Built from a local date and time, so the local clock reads 12:00 in every time zone. The
    // file name proposed for an export, "20260310120000", depends on that.
    m_clock = std::make_unique<lumora::ScopedManualClock>(
        QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toSecsSinceEpoch());
    m_session.start();
    m_asked.clear();
    m_page = std::make_unique<VisitorLogingQueryWidget>();
    m_page->resize(1200, 700);
    m_start = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    m_stop = QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59));
}

// Takes things down in the reverse order of init(): the page goes while its session and its clock
// still exist.
void VisitorRecordsTest::cleanup()
{
    m_page.reset();
    // The hook holds a pointer to this test object and stays installed until it is replaced, so it
    // is cleared here and cannot answer a later question.
    SaveFileAsker::setTestHook({});
    m_session.stop();
    m_clock.reset();
}

// The seven outsiders each miss the search for one reason: two by a single second at the ends of
// the range, one by forty days, three by another type, and one with type 0.
void VisitorRecordsTest::fillRangeFixture()
{
    // Position 1 is this time itself and position 130 is 129 minutes earlier, 15:51, which the
    // export of all rows checks.
    const QDateTime newest(QDate(2026, 3, 20), QTime(18, 0));
    // Position p (1-based, newest first) is p minutes before the newest.
    for (int p = 1; p <= 130; ++p)
        addVisit(name(p), 1, newest.addSecs(-60 * (p - 1)), QStringLiteral("reason %1").arg(p));
    // 23:59:59 on the last day of February; its partner below falls on midnight of 1 April. Both
    // stand one second outside, so a range that is a little too wide shows up in the count.
    addVisit(QStringLiteral("before"), 1, m_start.addSecs(-1));
    addVisit(QStringLiteral("after"), 1, m_stop.addSecs(1));
    // Same time as position 1, so only the type can keep these three out.
    for (int type = 2; type <= 4; ++type)
        addVisit(QStringLiteral("type %1").arg(type), type, newest);
    addVisit(QStringLiteral("long before"), 1, m_start.addDays(-40));
    addVisit(QStringLiteral("no type"), 0, newest);
}

// Sets every field of the condition on each call, so nothing is carried over from the search
// before, and then clicks the button as a user would.
void VisitorRecordsTest::search(int passReason, const QString &name)
{
    // Looks up the row by the type number it carries, since the row index is one less than the
    // type. A type that is not offered gives -1, which leaves the box without a selection.
    m_page->typeCombo()->setCurrentIndex(m_page->typeCombo()->findData(passReason));
    m_page->nameEdit()->setText(name);
    m_page->startTimeEdit()->setDateTime(m_start);
    m_page->stopTimeEdit()->setDateTime(m_stop);
    QTest::mouseClick(m_page->searchButton(), Qt::LeftButton);
}

// Clicks one of the two export buttons with the save question already answered, and returns the
// path under which the workbook should then lie. An empty answer stands for a cancelled question.
QString VisitorRecordsTest::exportTo(const QString &answer, bool all)
{
    // The answer is captured by value because the hook outlives this call.
    SaveFileAsker::setTestHook([this, answer](const QString &caption, const QString &proposed,
                                              const QString &filter) {
        m_asked = QStringList{caption, proposed, filter};
        return answer;
    });
    // The export runs inside the click, so the workbook and the message are there when it returns
    // and callers can check them at once.
    QTest::mouseClick(all ? m_page->exportAllButton() : m_page->exportPageButton(),
                      Qt::LeftButton);
    return SaveFileAsker::withSuffix(answer, QStringLiteral(".xlsx"));
}

// Runs the seed in a temporary folder, since the store's file name is relative to the current one.
// Asking type by type puts the names found into a fixed order, whatever order the seed wrote them
// in.
void VisitorRecordsTest::demoSeedStoresFourVisits()
{
    const QString before = QDir::currentPath();
    QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    // Lets go of the store of the old folder; the next instance() opens one in the temporary
    // folder.
    SqlVisitorDatabase::release();
    QString error;
    const bool seeded = seedDemoVisits(&error);
    QStringList found;
    for (int type = 1; type <= 4; ++type) {
        VisitorDBInfo filter;
        filter.passReason = type;
        VisitorDBInfo *rows = nullptr;
        int count = 0;
        SqlVisitorDatabase::instance()->getVisitors(filter, &rows, &count);
        for (int i = 0; i < count; ++i) {
            found << QStringLiteral("%1 %2").arg(type).arg(QString::fromUtf8(rows[i].name));
            QCOMPARE(QString::fromUtf8(rows[i].visitTime).left(10),
                     lumora::clock().localNow().date().toString(Qt::ISODate));
            // Not later than the clock's present time. Comparing as text is enough, because both
            // sides have the store's fixed-width format.
            QVERIFY(QString::fromUtf8(rows[i].visitTime)
                    <= lumora::clock().localNow().toString(QLatin1String(kStoreTime)));
            QVERIFY(rows[i].visitReason[0] != '\0');
        }
        // getVisitors allocates the rows and leaves them to the caller, so each round gives them
        // back with the count it received.
        SqlVisitorDatabase::freeQueryBuffer(rows, count);
    }
    // Store and folder are put back before the results are checked, because a failing check
    // returns at once and later tests would then run in a folder that is about to be deleted.
    SqlVisitorDatabase::release();
    QVERIFY(QDir::setCurrent(before));
    QVERIFY2(seeded, qPrintable(error));
    QCOMPARE(found, (QStringList{"1 Alice Martin", "2 Bruno Keller", "3 Chen Wei",
                                 "4 Dana Roth"}));
}

// A name may fill 31 bytes and is cut between characters, never inside one.
// longNamesSearchedByTheirPrefix() uses the same rows, so a row added here must also make sense as
// a stored name.
void VisitorRecordsTest::conditionName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stored");
    const QString ascii40 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    QTest::newRow("40 ASCII characters") << ascii40 << ascii40.left(31).toUtf8();
    // Exactly the limit: nothing may be lost here.
    QTest::newRow("31 ASCII characters") << ascii40.left(31) << ascii40.left(31).toUtf8();
    // Two bytes each: 15 whole characters fit in 31 bytes.
    const QString twoByte = QString(20, QChar(0xe9));
    // Fifteen characters make 30 bytes. The sixteenth would need bytes 31 and 32, so it is dropped
    // whole and one byte stays unused.
    QTest::newRow("two-byte characters") << twoByte << twoByte.left(15).toUtf8();
    // Three bytes each: 10 fit.
    const QString threeByte = QString(12, QChar(0x738b));
    QTest::newRow("three-byte characters") << threeByte << threeByte.left(10).toUtf8();
    // Four bytes each (outside the BMP): 7 fit.
    QString astral;
    for (int i = 0; i < 9; ++i)
        astral += QString::fromUtf8("\xF0\x9F\x93\xB7");
    // QString counts UTF-16 units and these characters take two each, so left(14) is seven
    // characters, or 28 bytes. An eighth would need 32.
    QTest::newRow("outside the BMP") << astral << astral.left(14).toUtf8();
    QTest::newRow("empty") << QString() << QByteArray();
}

void VisitorRecordsTest::conditionName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, stored);
    const VisitorDBInfo condition = searchCondition(name, 2, m_start, m_stop);
    QCOMPARE(QByteArray(condition.name), stored);
    // Decoding and encoding again gives the same bytes only if the text is valid UTF-8. A
    // character cut in the middle would come back as a replacement character.
    QVERIFY(QString::fromUtf8(condition.name).toUtf8() == stored);
}

// The condition carries name, type and range only. The id stays 0 and the visit's own time and
// reason stay empty, and the range is written to the second in the store's format.
void VisitorRecordsTest::conditionFields()
{
    const VisitorDBInfo condition = searchCondition(QStringLiteral("Ann"), 3, m_start,
                                                    QDateTime(QDate(2026, 3, 9), QTime(15, 4, 5)));
    QCOMPARE(condition.id, 0);
    QCOMPARE(condition.passReason, 3);
    QCOMPARE(QByteArray(condition.tmbegin), QByteArray("2026-03-01 00:00:00"));
    QCOMPARE(QByteArray(condition.tmend), QByteArray("2026-03-09 15:04:05"));
    QCOMPARE(QByteArray(condition.visitTime), QByteArray());
    QCOMPARE(QByteArray(condition.visitReason), QByteArray());
}

// Pages hold 50 rows. 51 results need a second page with one row, and 130 need three, the last
// with 130 - 100 = 30. No results means no page at all, not one empty page.
void VisitorRecordsTest::pageArithmetic_data()
{
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPageRows");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("one full page") << 50 << 1 << 50;
    QTest::newRow("one more") << 51 << 2 << 1;
    QTest::newRow("130") << 130 << 3 << 30;
}

void VisitorRecordsTest::pageArithmetic()
{
    QFETCH(int, results);
    QFETCH(int, pages);
    QFETCH(int, lastPageRows);
    QCOMPARE(pageCount(results), pages);
    QCOMPARE(rowsOnPage(pages, results), lastPageRows);
    // Pages are counted from 1. One past the last and page 0 both answer with no rows instead of a
    // negative or a full count.
    QCOMPARE(rowsOnPage(pages + 1, results), 0);
    QCOMPARE(rowsOnPage(0, results), 0);
    // The start is an index counted from 0: page 3 begins at result 100. Without results there is
    // no last page to ask about.
    if (pages > 0)
        QCOMPARE(pageStart(pages), (pages - 1) * 50);
}

// Table and workbook word some types differently: 3 and 4 have their own export texts, and a
// number outside 1 to 4 is empty in the table but "Unknown" in the workbook. The two functions
// can't stand in for each other.
void VisitorRecordsTest::typeTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tableText");
    QTest::addColumn<QString>("exportText");
    QTest::newRow("1") << 1 << "AutoRecog" << "AutoRecog";
    QTest::newRow("2") << 2 << "ManuRecog" << "ManuRecog";
    QTest::newRow("3") << 3 << "OutsideVisitor" << "OutsideVistor";
    QTest::newRow("4") << 4 << "RejectVisit" << "RejectPass";
    QTest::newRow("0") << 0 << "" << "Unknown";
    QTest::newRow("5") << 5 << "" << "Unknown";
    QTest::newRow("-1") << -1 << "" << "Unknown";
}

void VisitorRecordsTest::typeTexts()
{
    QFETCH(int, type);
    QFETCH(QString, tableText);
    QFETCH(QString, exportText);
    QCOMPARE(typeText(type), tableText);
    QCOMPARE(exportTypeText(type), exportText);
    VisitorDBInfo visit;
    store::setFieldText(visit.name, QStringLiteral("Ann"));
    visit.passReason = type;
    store::setFieldText(visit.visitTime, QStringLiteral("2026-03-01 10:00:00"));
    store::setFieldText(visit.visitReason, QStringLiteral("meeting"));
    // The first text is the row number handed in, here 7, and not the visit's id.
    QCOMPARE(rowTexts(visit, 7), (QStringList{"7", "Ann", tableText, "2026-03-01 10:00:00",
                                              "meeting"}));
}

// The combo box offers type i + 1 at index i and carries the number as item data, which search()
// relies on. The page opens with the last 24 hours as its range.
void VisitorRecordsTest::builtControls()
{
    QComboBox *types = m_page->typeCombo();
    QCOMPARE(types->count(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(types->itemData(i).toInt(), i + 1);
        QCOMPARE(types->itemText(i), typeText(i + 1));
    }
    QCOMPARE(types->currentIndex(), 0);
    // The manual clock stands still, so the times can be compared exactly, without a tolerance.
    const QDateTime now = lumora::clock().localNow();
    QCOMPARE(m_page->stopTimeEdit()->dateTime(), now);
    QCOMPARE(m_page->startTimeEdit()->dateTime(), now.addDays(-1));
    QCOMPARE(m_page->stopTimeEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("1"));
    QCOMPARE(m_page->totalLabel()->text(), QStringLiteral("0"));
    QCOMPARE(m_page->searchButton()->picName(), QStringLiteral(":/common/search"));
    QCOMPARE(m_page->gotoButton()->picName(), QStringLiteral(":/common/gotopage"));
    QCOMPARE(m_page->firstButton()->iconPicture(), QStringLiteral(":/common/first-page"));
    QCOMPARE(m_page->lastButton()->backgroundPicture(), QStringLiteral(":/common/pageto"));
    QCOMPARE(m_page->table()->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << m_page->table()->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"No", "Name", "Type", "Time", "Detail"}));
    // The stop time follows the clock only when asked.
    (*m_clock)->setWallSeconds(now.toSecsSinceEpoch() + 3600);
    QCOMPARE(m_page->stopTimeEdit()->dateTime(), now);
    m_page->setStopTimeNow();
    QCOMPARE(m_page->stopTimeEdit()->dateTime(), now.addSecs(3600));
}

// Walks through the 130 results with every paging button. Going back or forward at either end
// stays on the page, and pages are cut from the last search until the next click on search.
void VisitorRecordsTest::searchAndPaging()
{
    fillRangeFixture();
    search();
    QTableWidget *table = m_page->table();
    // 137 visits are stored; the seven outside the condition are neither counted nor paged.
    QCOMPARE(m_page->resultCount(), 130);
    QCOMPARE(m_page->totalLabel()->text(), QStringLiteral("3"));
    QCOMPARE(m_page->currentPage(), 1);
    QCOMPARE(table->rowCount(), 50);
    QCOMPARE(columnTexts(table, VisitorLogingQueryWidget::NumberColumn), numbers(1, 50));
    QCOMPARE(columnTexts(table, VisitorLogingQueryWidget::NameColumn), names(1, 50));
    QCOMPARE(table->item(0, VisitorLogingQueryWidget::TypeColumn)->text(),
             QStringLiteral("AutoRecog"));
    QCOMPARE(table->item(0, VisitorLogingQueryWidget::TimeColumn)->text(),
             QStringLiteral("2026-03-20 18:00:00"));
    QCOMPARE(table->item(0, VisitorLogingQueryWidget::DetailColumn)->text(),
             QStringLiteral("reason 1"));
    QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(table->item(0, 4)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));

    QTest::mouseClick(m_page->prevButton(), Qt::LeftButton);
    QCOMPARE(m_page->currentPage(), 1);
    QCOMPARE(columnTexts(table, 1), names(1, 50));

    QTest::mouseClick(m_page->nextButton(), Qt::LeftButton);
    QCOMPARE(m_page->currentPage(), 2);
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("2"));
    // Row numbers begin again at 1 on every page: page 2 numbers the results 51 to 100 as 1 to 50.
    QCOMPARE(columnTexts(table, 0), numbers(1, 50));
    QCOMPARE(columnTexts(table, 1), names(51, 100));

    QTest::mouseClick(m_page->lastButton(), Qt::LeftButton);
    QCOMPARE(m_page->currentPage(), 3);
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("3"));
    QCOMPARE(columnTexts(table, 0), numbers(1, 30));
    QCOMPARE(columnTexts(table, 1), names(101, 130));
    QTest::mouseClick(m_page->nextButton(), Qt::LeftButton);
    QCOMPARE(m_page->currentPage(), 3);
    QCOMPARE(columnTexts(table, 1), names(101, 130));

    QTest::mouseClick(m_page->prevButton(), Qt::LeftButton);
    QCOMPARE(columnTexts(table, 1), names(51, 100));
    QTest::mouseClick(m_page->firstButton(), Qt::LeftButton);
    QCOMPARE(m_page->currentPage(), 1);
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("1"));
    QCOMPARE(columnTexts(table, 1), names(1, 50));

    // The typed number takes effect only with the click on the button beside it.
    m_page->pageEdit()->setText(QStringLiteral("3"));
    QTest::mouseClick(m_page->gotoButton(), Qt::LeftButton);
    QCOMPARE(m_page->currentPage(), 3);
    QCOMPARE(columnTexts(table, 1), names(101, 130));
    // No step so far was worth a message, not even the clicks past the first and last page; only a
    // bad number in the page field gives one.
    QVERIFY(m_session.messages->texts.isEmpty());

    // A new search starts again at page 1 with the store's rows of now.
    addVisit(QStringLiteral("newest"), 1, QDateTime(QDate(2026, 3, 25), QTime(8, 0)));
    search();
    QCOMPARE(m_page->resultCount(), 131);
    QCOMPARE(m_page->currentPage(), 1);
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("1"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("newest"));
}

// With nothing found the four paging buttons quietly return to page 1, while going to a typed page
// always complains, since there is no page to go to.
void VisitorRecordsTest::noResults()
{
    search();
    QCOMPARE(m_page->totalLabel()->text(), QStringLiteral("0"));
    QCOMPARE(m_page->table()->rowCount(), 0);
    for (LayoutPushButton *button : {m_page->firstButton(), m_page->lastButton(),
                                     m_page->nextButton(), m_page->prevButton()}) {
        // A wrong number is put in before each click, so the "1" that follows is known to be that
        // button's doing.
        m_page->pageEdit()->setText(QStringLiteral("7"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("1"));
        QCOMPARE(m_page->currentPage(), 1);
        QCOMPARE(m_page->table()->rowCount(), 0);
    }
    QVERIFY(m_session.messages->texts.isEmpty());
    // Even "1" is refused here, because the total is 0 and 1 lies above it. The empty field gives
    // the second message.
    m_page->pageEdit()->setText(QStringLiteral("1"));
    QTest::mouseClick(m_page->gotoButton(), Qt::LeftButton);
    m_page->pageEdit()->clear();
    QTest::mouseClick(m_page->gotoButton(), Qt::LeftButton);
    QCOMPARE(m_session.messages->texts,
             (QStringList{"Invalid page num!", "Invalid page num!"}));
    QCOMPARE(m_session.messages->masks, (QList<int>{NMessageBox::Ok, NMessageBox::Ok}));
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("1"));
}

// The fixture gives three pages, so 4 is the first number above the total. The last row does not
// fit into an int, and must count as invalid rather than wrap round to some page.
void VisitorRecordsTest::badPageTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-2";
    QTest::newRow("above the total") << "4";
    QTest::newRow("no number") << "two";
    QTest::newRow("past 32 bits") << "99999999999";
}

void VisitorRecordsTest::badPageTexts()
{
    QFETCH(QString, text);
    fillRangeFixture();
    search();
    // Leaves page 1 first. Going back to "2" then shows that the page in view is restored, and not
    // simply reset to the first.
    QTest::mouseClick(m_page->nextButton(), Qt::LeftButton);
    m_page->pageEdit()->setText(text);
    QTest::mouseClick(m_page->gotoButton(), Qt::LeftButton);
    QCOMPARE(m_session.messages->texts, QStringList{"Invalid page num!"});
    QCOMPARE(m_page->currentPage(), 2);
    QCOMPARE(m_page->pageEdit()->text(), QStringLiteral("2"));
    QCOMPARE(columnTexts(m_page->table(), 1), names(51, 100));
}

void VisitorRecordsTest::longNamesSearchedByTheirPrefix_data()
{
    conditionName_data();
}

// The gate stores at most 31 bytes of a name; the search by the whole name finds it.
void VisitorRecordsTest::longNamesSearchedByTheirPrefix()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, stored);
    // An empty name sets no name condition, so both visits stored below would be found and the
    // count of one would not hold.
    if (name.isEmpty())
        QSKIP("an empty name matches every visit");
    // Stores the name already cut, as the gate does, and then searches by the whole one. They meet
    // only because the search condition cuts its name by the same rule: 40 ASCII characters become
    // the 31 that are stored.
    addVisit(QString::fromUtf8(stored), 2, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    // Same type and time, so only the name can keep this visit out of the result.
    addVisit(QStringLiteral("someone else"), 2, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    search(2, name);
    QCOMPARE(m_page->resultCount(), 1);
    QCOMPARE(m_page->table()->item(0, 1)->text().toUtf8(), stored);
}

// Each text is used as name, as reason and as search condition. It must reach the store and come
// back as plain data, whatever its characters mean in SQL.
void VisitorRecordsTest::awkwardNamesShownAsStored()
{
    // The apostrophe would end an SQL string and the two dashes would start a comment if the name
    // were pasted into a statement.
    const QString quoted = QString::fromUtf8("O'Brien \"Bob\"; --");
    const QString control = QString::fromUtf8("tab\there\x01");
    const QString astral = QString::fromUtf8("\xF0\x9F\x93\xB7 \xE5\x8D\x97");
    for (const QString &name : {quoted, control, astral})
        addVisit(name, 3, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), name);
    for (const QString &name : {quoted, control, astral}) {
        search(3, name);
        QCOMPARE(m_page->resultCount(), 1);
        QCOMPARE(m_page->table()->item(0, 1)->text(), name);
        QCOMPARE(m_page->table()->item(0, 2)->text(), QStringLiteral("OutsideVisitor"));
        QCOMPARE(m_page->table()->item(0, 4)->text(), name);
    }
    // Without a name all three are found again, so none of them was lost or merged when it was
    // stored.
    search(3);
    QCOMPARE(m_page->resultCount(), 3);
}

void VisitorRecordsTest::startAfterStopFindsNothing()
{
    fillRangeFixture();
    // The page searches the range as it is given. Had it turned the ends round, the 130 visits
    // would appear; init() puts the members right for the next test.
    std::swap(m_start, m_stop);
    search();
    QCOMPARE(m_page->resultCount(), 0);
    QCOMPARE(m_page->totalLabel()->text(), QStringLiteral("0"));
}

void VisitorRecordsTest::brokenStoreGivesNoRows_data()
{
    QTest::addColumn<bool>("notADatabase");
    QTest::newRow("store that cannot open") << false;
    QTest::newRow("file that is no database") << true;
}

// A good search comes first, so the table holds rows when the store breaks. The second search must
// clear them; old rows left standing would look like a valid answer.
void VisitorRecordsTest::brokenStoreGivesNoRows()
{
    QFETCH(bool, notADatabase);
    fillRangeFixture();
    search();
    QCOMPARE(m_page->totalLabel()->text(), QStringLiteral("3"));
    if (notADatabase) {
        // The store is closed before its file is overwritten, and the instance() call below opens
        // it again on the spoilt one.
        SqlVisitorDatabase::release();
        QFile file(QLatin1String(SqlVisitorDatabase::kFileName));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        SqlVisitorDatabase::instance();
    } else {
        // A folder in the store's place: the store stays closed.
        SqlVisitorDatabase::release();
        QFile::remove(QLatin1String(SqlVisitorDatabase::kFileName));
        QVERIFY(QDir().mkdir(QLatin1String(SqlVisitorDatabase::kFileName)));
        SqlVisitorDatabase::instance();
    }
    search();
    if (!notADatabase) {
        // The folder is taken away before the checks, since a failing check returns at once and
        // the folder would block the store of later tests. The store is released first, as nothing
        // should still refer to that path.
        SqlVisitorDatabase::release();
        QVERIFY(QDir().rmdir(QLatin1String(SqlVisitorDatabase::kFileName)));
    }
    QCOMPARE(m_page->table()->rowCount(), 0);
    QCOMPARE(m_page->resultCount(), 0);
    QCOMPARE(m_page->totalLabel()->text(), QStringLiteral("0"));
}

// Goes to page 2 before exporting, yet the workbook must begin with position 1 and hold all 130
// results.
void VisitorRecordsTest::exportAllWhateverThePage()
{
    fillRangeFixture();
    search();
    QTest::mouseClick(m_page->nextButton(), Qt::LeftButton);
    const QString path = exportTo(QStringLiteral("all"), true);
    // The proposed name is the clock's time, 2026-03-10 12:00:00, without a suffix.
    QCOMPARE(m_asked, (QStringList{"Save File", "./20260310120000", "Save Excel Files (*.xlsx)"}));
    QCOMPARE(m_session.messages->texts, QStringList{"Succeed to export!"});
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    // Exactly 130 rows: the workbook has no heading row, so row 1 is already the first visit.
    QCOMPARE(sheet.lastRow(), 130);
    for (int row = 1; row <= 130; ++row) {
        // The number is stored as a numeric cell and the name as a text cell, so a spreadsheet can
        // sort and count by the first column.
        QVERIFY(sheet.isNumber(row, 1));
        QCOMPARE(sheet.number(row, 1), double(row));
        QVERIFY(sheet.isText(row, 2));
        QCOMPARE(sheet.text(row, 2), name(row));
        QCOMPARE(sheet.text(row, 3), QStringLiteral("AutoRecog"));
        QCOMPARE(sheet.text(row, 5), QStringLiteral("reason %1").arg(row));
    }
    QCOMPARE(sheet.text(1, 4), QStringLiteral("2026-03-20 18:00:00"));
    QCOMPARE(sheet.text(130, 4), QStringLiteral("2026-03-20 15:51:00"));
    const double widths[] = {10, 20, 20, 40, 50};
    for (int column = 1; column <= 5; ++column)
        QCOMPARE(sheet.columnWidth(column), widths[column - 1]);
    // Nothing with the ".part" suffix may stay beside the finished workbook.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
}

// Exports from the last page, which is not full: 30 rows and no empty ones up to 50.
void VisitorRecordsTest::exportShownPage()
{
    fillRangeFixture();
    search();
    QTest::mouseClick(m_page->lastButton(), Qt::LeftButton);
    const QString path = exportTo(QStringLiteral("page"), false);
    QCOMPARE(m_session.messages->texts, QStringList{"Succeed to export!"});
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.lastRow(), 30);
    for (int row = 1; row <= 30; ++row) {
        QVERIFY(sheet.isNumber(row, 1));
        QCOMPARE(sheet.number(row, 1), double(row));
        // Row 1 of the workbook is position 101, while its number column starts at 1 as in the
        // table.
        QCOMPARE(sheet.text(row, 2), name(100 + row));
        QCOMPARE(sheet.text(row, 3), QStringLiteral("AutoRecog"));
        QCOMPARE(sheet.text(row, 5), QStringLiteral("reason %1").arg(100 + row));
    }
    QCOMPARE(sheet.columnWidth(5), 50.0);
}

void VisitorRecordsTest::exportTypeTexts_data()
{
    typeTexts_data();
}

// Types 0, 5 and -1 are skipped because the page cannot search for them; typeTexts() covers their
// wording. For type 3 the same visit reads "OutsideVisitor" in the table and "OutsideVistor" in
// the workbook.
void VisitorRecordsTest::exportTypeTexts()
{
    QFETCH(int, type);
    QFETCH(QString, tableText);
    QFETCH(QString, exportText);
    if (type < 1 || type > 4)
        QSKIP("the type selector offers the types 1 to 4 only");
    addVisit(QStringLiteral("Ann"), type, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    search(type);
    QCOMPARE(m_page->table()->item(0, 2)->text(), tableText);
    // Both buttons, so that the page export cannot simply copy the table's words.
    for (bool all : {true, false}) {
        const QString path = exportTo(all ? QStringLiteral("all") : QStringLiteral("page"), all);
        XlsxTestReader sheet(path);
        QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
        QCOMPARE(sheet.text(1, 3), exportText);
    }
}

// Text that begins with "=" must be written as a text cell. As a formula, "=1+1" would show 2 in a
// spreadsheet instead of the visitor's name.
void VisitorRecordsTest::formulaLookAlikeStaysText()
{
    addVisit(QStringLiteral("=1+1"), 1, QDateTime(QDate(2026, 3, 5), QTime(9, 0)),
             QStringLiteral("=HYPERLINK(\"x\")"));
    search();
    for (bool all : {true, false}) {
        // Both rounds write "formula.xlsx", so the second export replaces the file of the first
        // without a complaint.
        XlsxTestReader sheet(exportTo(QStringLiteral("formula"), all));
        QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
        QVERIFY(sheet.isText(1, 2));
        QCOMPARE(sheet.text(1, 2), QStringLiteral("=1+1"));
        QVERIFY(sheet.isText(1, 5));
        QCOMPARE(sheet.text(1, 5), QStringLiteral("=HYPERLINK(\"x\")"));
    }
}

// The suffix is added only when it is missing, and capitals count as present: "visits.XLSX" stays
// as it is and does not become "visits.XLSX.xlsx".
void VisitorRecordsTest::exportFileNames_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("file");
    QTest::newRow("no suffix") << "visits" << "visits.xlsx";
    QTest::newRow("with the suffix") << "visits.xlsx" << "visits.xlsx";
    QTest::newRow("suffix in capitals") << "visits.XLSX" << "visits.XLSX";
}

void VisitorRecordsTest::exportFileNames()
{
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QTemporaryDir folder;
    addVisit(QStringLiteral("Ann"), 1, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    search();
    exportTo(folder.filePath(answer), true);
    // The folder was empty, so this list also rules out a doubled suffix or a leftover temporary
    // file.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{file});
    XlsxTestReader sheet(folder.filePath(file));
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.text(1, 2), QStringLiteral("Ann"));
}

// Cancelling is not a failure: no file appears and no message is shown, with either button.
void VisitorRecordsTest::cancelledExportWritesNothing()
{
    fillRangeFixture();
    search();
    // Listed after the search, when the store's own file already exists and cannot be taken for a
    // new one.
    const QStringList before = QDir().entryList(QDir::Files);
    exportTo(QString(), true);
    exportTo(QString(), false);
    QCOMPARE(QDir().entryList(QDir::Files), before);
    QVERIFY(m_session.messages->texts.isEmpty());
}

// Two ways to fail: the folder is missing, which the export does not create, or it is there
// without the right to write. Either way there is one message and no file, not even a partial one.
void VisitorRecordsTest::unwritableFolderFails()
{
    fillRangeFixture();
    search();
    for (bool all : {true, false}) {
        // The session collects messages over the whole test, so the list is emptied before each
        // export to compare with a single one.
        m_session.messages->texts.clear();
        const QString path = exportTo(QStringLiteral("missing/folder/out"), all);
        QCOMPARE(m_session.messages->texts, QStringList{"Fail to export!"});
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    }
    if (::geteuid() == 0)
        return; // root writes into every folder
    // A folder that is there but cannot be written.
    QTemporaryDir folder;
    // Read and search rights stay, so the folder can still be listed; only creating files in it is
    // refused.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    m_session.messages->texts.clear();
    const QString path = exportTo(folder.filePath(QStringLiteral("out")), true);
    // The write right is given back before the checks, so that the temporary folder can be removed
    // even when one of them fails.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(m_session.messages->texts, QStringList{"Fail to export!"});
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// The first three columns take a tenth of the page's width each and the fourth a fifth, rounded
// up. 1500 divides evenly into 150 and 300; 1333 gives 133.3 and 266.6, so 134 and 267, which
// plain truncation would miss.
void VisitorRecordsTest::columnWidthsFollowThePage()
{
    // A hidden page would get no resize event, and the columns would keep their earlier widths.
    m_page->show();
    for (int wanted : {1500, 1333}) {
        m_page->resize(wanted, 600);
        const int width = m_page->width();
        QCOMPARE(width, wanted);
        QTableWidget *table = m_page->table();
        QCOMPARE(table->columnWidth(0), int(std::ceil(width * 0.1)));
        QCOMPARE(table->columnWidth(1), int(std::ceil(width * 0.1)));
        QCOMPARE(table->columnWidth(2), int(std::ceil(width * 0.1)));
        QCOMPARE(table->columnWidth(3), int(std::ceil(width * 0.2)));
    }
}

QTEST_MAIN(VisitorRecordsTest)
#include "tst_visitorrecords.moc"
