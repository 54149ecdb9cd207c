// The "history" tab and the compare detail over the real facade and stores with a fake
// engine: the 806 request, the replies and the page cache, the rows with the registry's
// device and channel, paging, the arrays handed back (808), the detail button's completion,
// and the detail window's strip, arrows, similarity band, pictures, drag and shadow.

#include "FaceSearchTestSupport.h"
#include "KitTest.h"

#include "FaceSearchWaitDialog.h"
#include "TranslateWidget.h"
#include "VerifyDetailListWidget.h"
#include "VerifyHistorySearchWidget.h"
#include "VerifySearchDetailWidget.h"

#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"
#include "Widgets/TickTimer.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using searchtest::deliverHistory;
using searchtest::hit;
using searchtest::logRecord;
using searchtest::messageTexts;
using searchtest::postedOf;

namespace {

// Device id put into the test records. initTestCase() registers a device under the same id, which
// lets the rows show "Gate" and its channel name.
constexpr int kGate = 3;

// A fixed day in local time keeps the expected texts and second counts the same on each run.
QDateTime at(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second), Qt::LocalTime);
}

// Formats a minute after nine o'clock the way the records carry it. The minute has to stay within
// 0 to 59 to form a valid time.
QByteArray timeText(int minute)
{
    return at(9, minute, 0).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
}

// Time, target id and name all derive from the same minute, so a row reveals which record it came
// from. records(3, 20) gives 09:20 to 09:22 with ids t20 to t22 and names P20 to P22.
QVector<QueryAlamrResult> records(int count, int firstMinute = 0)
{
    QVector<QueryAlamrResult> out;
    for (int i = 0; i < count; ++i)
        out << logRecord(timeText(firstMinute + i), kGate, 1,
                         {hit(QByteArray("t") + QByteArray::number(firstMinute + i), 90,
                              QByteArray("P") + QByteArray::number(firstMinute + i))});
    return out;
}

// Gives back what the page handed to the engine with 808, as the engine frees it.
int freeReturnedArrays()
{
    int freed = 0;
    // The array travels in the rects field as an untyped pointer, so it has to be cast back to its
    // element type before delete[].
    for (const Korv_Proto_t &r : postedOf(LOT_Alarm_FreeIntelCompare)) {
        delete[] static_cast<QueryAlamrResult *>(r.rects);
        ++freed;
    }
    // The list still holds the freed pointers; left in place, a second call would delete them
    // again.
    searchtest::engine()->clearPosted();
    return freed;
}

// A cell without an item yields an empty string, so the list has one entry per row and positions
// match row numbers.
QStringList column(QTableWidget *table, int col)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, col) ? table->item(row, col)->text() : QString());
    return texts;
}

} // namespace

// Tests the page without a server or real waiting. A search leaves a request in the fake engine's
// posted list, deliverHistory() plays the reply, and timers are ticked by hand. Posted requests
// add up during a test, so the counts compared are totals since init(). The facade, the stores and
// the server login are shared by all tests; a test that changes the login has to restore it.
class FaceSearchHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        searchtest::setUpFacade();
        // The order of storing fixes the combo box: index 0 is "select", 1 this logged-in server,
        // 2 the one left offline. The tests choose servers by these indexes.
        searchtest::storeServer(QStringLiteral("Lobby server"), searchtest::kServerPort, true);
        searchtest::storeServer(QStringLiteral("Cold server"), 19091, false);
        CDevManager::setLogoutPauseMs(0);
        DeviceInfo gate = registrytest::device(kGate, QStringLiteral("Gate"), 0, 2, 0);
        gate.myGroup = CDevManager::instance()->newGroupId();
        CDevManager::instance()->addDevice(gate, true);
    }
    void init()
    {
        searchtest::messages().clear();
        // Dropping the posted list here loses no arrays, since cleanup() has already freed those
        // of the test before.
        searchtest::engine()->clearPosted();
        searchtest::engine()->lookups.clear();
        searchtest::engine()->lookupHandles.clear();
        searchtest::engine()->targets.clear();
        m_tab.reset(new VerifyHistorySearchWidget);
        m_tab->resize(1000, 600);
        // A valid range of one hour and the online server are preset, so a test can search at once
        // and change only what it is about.
        m_tab->startEdit()->setDateTime(at(9, 0, 0));
        m_tab->stopEdit()->setDateTime(at(10, 0, 0));
        m_tab->serverCombo()->setCurrentIndex(1);
    }
    void cleanup()
    {
        // The page is destroyed before the arrays are freed. That way none of its code runs on
        // freed records, and an array it hands back while closing would still be collected.
        m_tab.reset();
        freeReturnedArrays();
    }

    void startsEmpty()
    {
        // Before the first search there are no pages, yet the current page already reads 1.
        QCOMPARE(m_tab->totalPages(), 0);
        QCOMPARE(m_tab->currentPage(), 1);
        // isHidden() asks whether the label itself was hidden. isVisible() would be false in any
        // case here, because the page is not shown.
        QVERIFY(m_tab->totalLabel()->isHidden());
        QCOMPARE(m_tab->table()->columnCount(), 7);
        QStringList headers;
        for (int i = 0; i < 7; ++i)
            headers << m_tab->table()->horizontalHeaderItem(i)->text();
        QCOMPARE(headers, (QStringList{"Index", "Picture", "Device", "Channel", "Time", "Result",
                                       QString()}));
        QCOMPARE(m_tab->serverCombo()->itemText(0), QStringLiteral("select"));
        QVERIFY(m_tab->detailWidget()->isHidden());
        // Without a parent the detail is a window of its own and not a part of the page.
        QVERIFY(!m_tab->detailWidget()->parentWidget());
        VerifyHistorySearchWidget fresh;
        // Integer division makes this lenient: a span from 86400 up to 89999 seconds counts as 24
        // hours.
        QCOMPARE(fresh.startEdit()->dateTime().secsTo(fresh.stopEdit()->dateTime()) / 3600, 24);
        QCOMPARE(fresh.startEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    void queryFields()
    {
        // In UTF-8 this is 254 + 2 + 1 = 257 bytes, and byte 255 is the first half of the accented
        // letter. A plain cut at 255 would leave a broken character.
        const QString keyword = QString(254, QLatin1Char('a')) + QChar(0xe9) + QStringLiteral("b");
        m_tab->keywordEdit()->setText(keyword);
        m_tab->onSlotSearchHistoryFunc();
        const auto posts = postedOf(LOT_Alarm_QueryIntelCompare);
        QCOMPARE(int(posts.size()), 1);
        const Korv_Proto_t &r = posts[0];
        // Two numbers share one int, 153 in the upper 16 bits and 1 in the lower, which gives
        // 10027009.
        QCOMPARE(r.result, (153 << 16) + 1);
        // The page size of 10 sits in the upper half and the page number in the lower, so page 1
        // is 655361 and page 2 is 655362.
        QCOMPARE(r.count, (10 << 16) + 1);
        QCOMPARE(qint64(r.param1), at(9, 0, 0).toSecsSinceEpoch());
        QCOMPARE(qint64(r.param1), qint64(1773133200)); // TZ=UTC
        QCOMPARE(qint64(r.param2), at(10, 0, 0).toSecsSinceEpoch());
        QCOMPARE(r.param3, 1);
        QCOMPARE(r.param4, searchtest::kServerHandle);
        QCOMPARE(searchtest::engine()->postedSync().back(), 0);
        // Cut at 255 bytes, never inside the two bytes of the accented letter.
        QCOMPARE(QByteArray(r.text2), QByteArray(254, 'a'));
        QVERIFY(m_tab->waitDialog()->isVisible());
        QCOMPARE(m_tab->waitDialog()->size(), QSize(200, 200));
    }

    // The offset is in seconds from the start time of 09:00:00. An empty message marks a search
    // that must be accepted.
    void refusedSearches_data()
    {
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("stopOffset");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << 0 << 3600 << "select a server,please!";
        QTest::newRow("stop a second before start")
            << 1 << -1 << "stop time should not less than start time!";
        // The limit itself is allowed: equal times pass, while one second less, in the row above,
        // is refused.
        QTest::newRow("equal times pass") << 1 << 0 << "";
        QTest::newRow("offline server") << 2 << 3600 << "the server is offline!";
    }
    void refusedSearches()
    {
        QFETCH(int, server);
        QFETCH(int, stopOffset);
        QFETCH(QString, message);
        m_tab->serverCombo()->setCurrentIndex(server);
        m_tab->stopEdit()->setDateTime(at(9, 0, 0).addSecs(stopOffset));
        m_tab->onSlotSearchHistoryFunc();
        // Message and request exclude each other: a refused search shows its text and posts
        // nothing, an accepted one posts a single query in silence.
        QCOMPARE(messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), message.isEmpty() ? 1 : 0);
    }

    void firstReplyAndRows()
    {
        m_tab->onSlotSearchHistoryFunc();
        // The reply carries 7 records but announces 23 in all. The page count comes from the
        // total: 23 at 10 a page makes 3 pages.
        QVector<QueryAlamrResult> page = records(7);
        // The count says how many of the target slots are read, so slots 1 and 2 are filled to
        // match. Record 0 then has the names A, B and C.
        page[0].target_count = 3;
        page[0].targets[1] = hit("tb", 80, "B");
        page[0].targets[2] = hit("tc", 70, "C");
        std::strcpy(page[0].targets[0].szName, "A");
        page[6].target_count = 0;
        // Keeps the address of the delivered array to compare it with the one handed back at the
        // end.
        QueryAlamrResult *array = deliverHistory(23, page);
        QVERIFY(!m_tab->waitDialog()->isVisible());
        QCOMPARE(m_tab->totalPages(), 3);
        QCOMPARE(m_tab->totalLabel()->text(), QStringLiteral("total 3"));
        QCOMPARE(m_tab->currentLabel()->text(), QStringLiteral("current 1"));
        QVERIFY(!m_tab->totalLabel()->isHidden());
        QCOMPARE(m_tab->cachedCount(1), 7);
        // The rows come 100 ms later.
        QCOMPARE(m_tab->table()->rowCount(), 0);
        QVERIFY(m_tab->insertTimer()->isActive());
        QCOMPARE(m_tab->insertTimer()->interval(), 100);
        // Stands in for the 100 ms running out, so the test need not wait.
        m_tab->insertTimer()->tick();
        QTableWidget *table = m_tab->table();
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(m_tab->rowsShown(), 7);
        // The index column numbers the rows from the top, although the records run the other way:
        // record r of the seven lands in row 6 - r.
        QCOMPARE(column(table, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
        // Bottom-up: the reply's first record is the last row.
        QCOMPARE(table->item(6, 4)->text(), QString::fromUtf8(timeText(0)));
        QCOMPARE(table->item(0, 4)->text(), QString::fromUtf8(timeText(6)));
        QCOMPARE(table->item(6, 5)->text(), QStringLiteral("A,B,C"));
        // Record 6, the one without hits, has become row 0, and its result cell is blank.
        QCOMPARE(table->item(0, 5)->text(), QString());
        ChannelInfo channel;
        // The expected channel name is asked from the registry, so the test does not depend on how
        // the registry names its channels.
        QVERIFY(CDevManager::instance()->getChannelName(kGate, 2, 1, &channel));
        QCOMPARE(table->item(3, 2)->text(), QStringLiteral("Gate"));
        QCOMPARE(table->item(3, 3)->text(), channel.name);
        auto *button = qobject_cast<TranslateWidget *>(table->cellWidget(2, 6));
        QVERIFY(button);
        // The button carries its row, record and server handle, which a click needs to complete
        // the hits and open the detail.
        QCOMPARE(button->row(), 2);
        QCOMPARE(button->serverHandle(), searchtest::kServerHandle);
        // The device field stays as delivered.
        QCOMPARE(QByteArray(button->record()->device_id), QByteArray::number(kGate));
        QVERIFY(qobject_cast<TranslateWidget *>(table->cellWidget(2, 1)));

        // One 808 with the reply's own array and handle.
        const auto returned = postedOf(LOT_Alarm_FreeIntelCompare);
        QCOMPARE(int(returned.size()), 1);
        // The pointer must be the very one delivered, not a copy, because whoever receives it
        // frees it.
        QCOMPARE(returned[0].rects, static_cast<void *>(array));
        QCOMPARE(returned[0].param1, searchtest::kServerHandle);
    }

    void emptySlotsNotStored()
    {
        m_tab->onSlotSearchHistoryFunc();
        QVector<QueryAlamrResult> page = records(10);
        // An empty compare time marks a slot as unused. Of the ten delivered, slots 7 to 9 are
        // blanked and seven remain to be cached.
        for (int i = 7; i < 10; ++i)
            page[i].compare_time_text[0] = '\0';
        deliverHistory(10, page);
        QCOMPARE(m_tab->cachedCount(1), 7);
    }

    void otherRepliesAndTypes()
    {
        // No total: "no result found!", and no 808 without an array.
        m_tab->onSlotSearchHistoryFunc();
        // The last argument, false, sends the reply without an array, so there is nothing to hand
        // back.
        deliverHistory(0, {}, searchtest::kServerHandle, false);
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("no result found!")});
        QVERIFY(postedOf(LOT_Alarm_FreeIntelCompare).empty());
        QVERIFY(!m_tab->waitDialog()->isVisible());

        // A first record of another type stores nothing but ends the wait.
        searchtest::messages().clear();
        m_tab->onSlotSearchHistoryFunc();
        QVector<QueryAlamrResult> page = records(3);
        // Only the first record's type is changed, and that is enough to keep the whole page out
        // of the cache. The array must still be handed back, as the count of one shows.
        page[0].alarm_kind = 151;
        deliverHistory(3, page);
        QCOMPARE(m_tab->cachedCount(1), 0);
        QVERIFY(!m_tab->waitDialog()->isVisible());
        QVERIFY(m_tab->insertTimer()->isActive());
        QCOMPARE(int(postedOf(LOT_Alarm_FreeIntelCompare).size()), 1);

        // A total without an array, and a notice of another type.
        m_tab->onSlotSearchHistoryFunc();
        // With a total but no array the wait ends quietly. The count of returned arrays stays at
        // the one from the step before.
        deliverHistory(5, {}, searchtest::kServerHandle, false);
        QVERIFY(!m_tab->waitDialog()->isVisible());
        QCOMPARE(int(postedOf(LOT_Alarm_FreeIntelCompare).size()), 1);
        QVERIFY(messageTexts().isEmpty());
        // Hit counts beyond five are read as five.
        m_tab->onSlotSearchHistoryFunc();
        QVector<QueryAlamrResult> wild = records(1);
        // Far above the five target slots a record has; taken literally, it would make the page
        // read past the end of the array.
        wild[0].target_count = 900;
        deliverHistory(1, wild);
        m_tab->insertTimer()->tick();
        // Five names are joined by four commas. Slots without a name still take a place, as this
        // record has just one filled hit.
        QCOMPARE(m_tab->table()->item(0, 5)->text().count(QLatin1Char(',')), 4);
    }

    void paging()
    {
        m_tab->onSlotSearchHistoryFunc();
        // A total of 23 gives three pages of 10, 10 and 3 records, delivered one by one below with
        // minutes that continue from page to page.
        deliverHistory(23, records(10));
        m_tab->insertTimer()->tick();
        // The edits changed since: later pages keep the search's condition.
        m_tab->keywordEdit()->setText(QStringLiteral("changed"));
        m_tab->stopEdit()->setDateTime(at(8, 0, 0));
        QTest::mouseClick(m_tab->nextButton(), Qt::LeftButton);
        auto posts = postedOf(LOT_Alarm_QueryIntelCompare);
        // Two queries in all: the search itself and the one for page 2.
        QCOMPARE(int(posts.size()), 2);
        QCOMPARE(posts[1].count, (10 << 16) + 2);
        // The keyword is still the empty one from the time of the search, not "changed".
        QCOMPARE(QByteArray(posts[1].text2), QByteArray());
        QCOMPARE(qint64(posts[1].param2), at(10, 0, 0).toSecsSinceEpoch());
        QCOMPARE(m_tab->currentLabel()->text(), QStringLiteral("current 2"));
        // The stop edit now lies before the start, so the absence of a message shows that paging
        // does not check the edits again.
        QVERIFY(messageTexts().isEmpty());
        // Paging while waiting does nothing.
        QTest::mouseClick(m_tab->nextButton(), Qt::LeftButton);
        QTest::mouseClick(m_tab->prevButton(), Qt::LeftButton);
        // The reply for page 2 is still due, so neither arrow may post a query or move the page
        // number.
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), 2);
        QCOMPARE(m_tab->currentPage(), 2);
        deliverHistory(23, records(10, 10));
        m_tab->insertTimer()->tick();
        QCOMPARE(m_tab->table()->rowCount(), 10);
        QTest::mouseClick(m_tab->nextButton(), Qt::LeftButton);
        QCOMPARE(postedOf(LOT_Alarm_QueryIntelCompare).back().count, (10 << 16) + 3);
        deliverHistory(23, records(3, 20));
        m_tab->insertTimer()->tick();
        QCOMPARE(m_tab->table()->rowCount(), 3);
        // The end stops.
        QTest::mouseClick(m_tab->nextButton(), Qt::LeftButton);
        QCOMPARE(m_tab->currentPage(), 3);
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), 3);
        // Back to page 2 from the cache, without a query.
        QTest::mouseClick(m_tab->prevButton(), Qt::LeftButton);
        QCOMPARE(m_tab->currentPage(), 2);
        // No timer is ticked after this click: a cached page fills the table at once, unlike a
        // fresh reply.
        QCOMPARE(m_tab->table()->rowCount(), 10);
        // The last row holds the first record of its page. 09:10 is the first minute delivered for
        // page 2, so the rows really belong to that page.
        QCOMPARE(m_tab->table()->item(9, 4)->text(), QString::fromUtf8(timeText(10)));
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), 3);
        // Forward again from the cache.
        QTest::mouseClick(m_tab->nextButton(), Qt::LeftButton);
        QCOMPARE(m_tab->table()->rowCount(), 3);
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), 3);
        // One array goes back per reply received. The two visits to cached pages add none.
        QCOMPARE(int(postedOf(LOT_Alarm_FreeIntelCompare).size()), 3);

        // A second search starts at page 1 with an empty cache.
        m_tab->stopEdit()->setDateTime(at(10, 0, 0));
        // A new search reads the edits again, which is why the stop time was put back to 10:00
        // first; with 08:00 it would be refused.
        m_tab->onSlotSearchHistoryFunc();
        QCOMPARE(m_tab->currentPage(), 1);
        QCOMPARE(m_tab->cachedCount(2), 0);
        QCOMPARE(m_tab->table()->rowCount(), 0);
        QCOMPARE(postedOf(LOT_Alarm_QueryIntelCompare).back().count, (10 << 16) + 1);
    }

    void pagingAnOfflineServer()
    {
        m_tab->onSlotSearchHistoryFunc();
        deliverHistory(23, records(10));
        m_tab->insertTimer()->tick();
        const QString ip = QLatin1String(searchtest::kServerIp);
        // Goes offline between two pages. The status must be checked for a page request too, not
        // just when a search starts.
        FaceCompareDataManager::instance()->logoutServer(ip, searchtest::kServerPort);
        QTest::mouseClick(m_tab->nextButton(), Qt::LeftButton);
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("the server is offline!")});
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), 1);
        QVERIFY(!m_tab->waitDialog()->isVisible());
        // The login lives in a shared manager, so it must be restored here, or later tests would
        // find the server at index 1 offline.
        FaceCompareDataManager::instance()->loginServer(ip, searchtest::kServerPort,
                                                        QStringLiteral("face-user"),
                                                        QStringLiteral("face-secret"));
        // The fake engine's login reply is delivered by hand, and it brings back the same handle
        // that the other tests expect.
        registrytest::deliver(searchtest::loginReply(ip, searchtest::kServerPort,
                                                     searchtest::kServerHandle));
        QVERIFY(FaceCompareDataManager::instance()->getServerStaus(ip, searchtest::kServerPort));
    }

    void waitTimesOut()
    {
        m_tab->onSlotSearchHistoryFunc();
        QVERIFY(m_tab->waitDialog()->isVisible());
        // Fires the dialog's timeout directly, as if no reply had come in time.
        m_tab->waitDialog()->timeoutTimer()->tick();
        QVERIFY(!m_tab->waitDialog()->isVisible());
        m_tab->onSlotSearchHistoryFunc();
        // The second query shows that the timeout also ended the waiting state; otherwise the page
        // would refuse to search again.
        QCOMPARE(int(postedOf(LOT_Alarm_QueryIntelCompare).size()), 2);
    }

    void detailButtonCompletes()
    {
        // This target is complete in the local store with name, address and picture path, so the
        // server need not be asked for it.
        QVERIFY(SqlCompareDatabase::instance()->addCompareTarget(
            hit("known", 0, "Kim", "West Hall", QStringLiteral("facecompare/known.jpg"))));
        searchtest::engine()->targets.insert("fetched", {"Fay", "East", true});
        searchtest::engine()->targets.insert("nopic", {"Nia", "South", false});
        m_tab->onSlotSearchHistoryFunc();
        // The four hits cover four cases: "known" comes from the local store, "fetched" from the
        // server with a picture, "nopic" from the server without one, and "whole" already carries
        // its name and picture.
        QVector<QueryAlamrResult> page{logRecord(timeText(1), kGate, 0,
                                                 {hit("known", 91), hit("fetched", 88),
                                                  hit("nopic", 80),
                                                  hit("whole", 70, "Will", "",
                                                      QStringLiteral("x.jpg"))})};
        deliverHistory(1, page);
        m_tab->insertTimer()->tick();
        auto *button = qobject_cast<TranslateWidget *>(m_tab->table()->cellWidget(0, 6));
        QSignalSpy detail(button, &TranslateWidget::signalClickedRowDetail);
        QTest::mouseClick(button->detailButton(), Qt::LeftButton);
        QCOMPARE(detail.count(), 1);
        // Just the two hits that neither the record nor the store can complete are looked up, in
        // the order of the hits.
        QCOMPARE(searchtest::engine()->lookups, (QList<QByteArray>{"fetched", "nopic"}));
        QCOMPARE(searchtest::engine()->lookupHandles,
                 (QList<int>{searchtest::kServerHandle, searchtest::kServerHandle}));
        const QueryAlamrResult *record = button->record();
        QCOMPARE(QByteArray(record->targets[0].szName), QByteArray("Kim"));
        QCOMPARE(QByteArray(record->targets[0].szAddress), QByteArray("West Hall"));
        QCOMPARE(QByteArray(record->targets[1].szName), QByteArray("Fay"));
        QVERIFY(QFile::exists(QString::fromUtf8(record->targets[1].szTargetPath)));
        QCOMPARE(QByteArray(record->targets[2].szName), QByteArray("Nia"));
        // Cached only with both name and picture.
        FaceTargetInfo *rows = nullptr;
        int count = 0;
        // The query hands out a buffer through its pointer arguments. It has to be released with
        // freeQueryBuffer() and the count that came with it.
        SqlCompareDatabase::instance()->getCompareTarget("fetched", &rows, &count);
        QCOMPARE(count, 1);
        QCOMPARE(QByteArray(rows[0].szName), QByteArray("Fay"));
        SqlCompareDatabase::freeQueryBuffer(rows, count);
        // Both are reset after the release, so the next query does not start with a pointer to
        // freed rows.
        rows = nullptr;
        count = 0;
        SqlCompareDatabase::instance()->getCompareTarget("nopic", &rows, &count);
        // The name from the server did reach the record, but without a picture the target is not
        // stored.
        QCOMPARE(count, 0);
        SqlCompareDatabase::freeQueryBuffer(rows, count);
        // The detail window opens with the row selected.
        QVERIFY(m_tab->detailWidget()->isVisible());
        QCOMPARE(m_tab->table()->currentRow(), 0);
        m_tab->detailWidget()->hide();
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("700") << 700;
        QTest::newRow("1000") << 1000;
        QTest::newRow("1333") << 1333;
    }
    void columnWidths()
    {
        QFETCH(int, width);
        m_tab->show();
        m_tab->resize(width, 600);
        // Lets the resize reach the table through the layout before its width is measured.
        QApplication::processEvents();
        const int w = m_tab->table()->width();
        // The shares add up to 0.99 and each product is cut to a whole number. A table 1000 wide
        // gets 40, four times 150, 250 and 100, together 990, so the columns stay within the
        // table.
        const QList<int> expected{int(0.04 * w), int(0.15 * w), int(0.15 * w), int(0.15 * w),
                                  int(0.15 * w), int(0.25 * w), int(0.1 * w)};
        QList<int> widths;
        for (int i = 0; i < 7; ++i)
            widths << m_tab->table()->columnWidth(i);
        QCOMPARE(widths, expected);
    }

    // The detail window.

    void detailStripCompletes()
    {
        VerifySearchDetailWidget detail;
        const QString captured =
            searchtest::writePicture(QStringLiteral("captured.jpg"), Qt::blue, {110, 130});
        const QString kept =
            searchtest::writePicture(QStringLiteral("facecompare/kept.jpg"), Qt::green);
        const QString gone =
            searchtest::writePicture(QStringLiteral("facecompare/gone.jpg"), Qt::green);
        // The record below still names this path, so the hit has a name and a path but no file
        // behind it.
        QFile::remove(gone);
        searchtest::engine()->targets.insert("gone", {"Gil", "Pier", true});
        searchtest::engine()->targets.insert("bare", {"Bea", "Dock", true});
        // The compare-target cache is not asked by the strip.
        QVERIFY(SqlCompareDatabase::instance()->addCompareTarget(
            hit("bare", 0, "Cached", "Cache")));
        // Three hits in three states: "kept" is complete and its file exists, "gone" has lost its
        // file, and "bare" has nothing but an id.
        const QueryAlamrResult record = logRecord(
            timeText(2), kGate, 0,
            {hit("kept", 96, "Kay", "Quay", kept), hit("gone", 88, "Gil", "Pier", gone),
             hit("bare", 70)},
            captured);
        detail.setData(record, searchtest::kServerHandle);
        detail.show();
        QCOMPARE(detail.capturedPath(), captured);
        QApplication::processEvents();
        // Looks at the middle of the 110 by 130 picture, with a tolerance for the loss of JPEG
        // encoding.
        QVERIFY(kittest::near(kittest::grab(detail.capturedLabel()).pixel(55, 65), Qt::blue, 20));
        // Right after setData() the captured picture is there, but no hit is selected and the
        // server has not been asked. Both wait for the strip's refresh timer.
        QVERIFY(detail.targetName().isEmpty());
        QVERIFY(searchtest::engine()->lookups.isEmpty());
        QVERIFY(detail.strip()->refreshTimer()->isActive());
        QCOMPARE(detail.strip()->refreshTimer()->interval(), 100);
        detail.strip()->refreshTimer()->tick();
        // "kept" is not asked for, while "gone" is, although its name is known: the missing file
        // alone calls for a lookup.
        QCOMPARE(searchtest::engine()->lookups, (QList<QByteArray>{"gone", "bare"}));
        // The name is the server's "Bea" and not "Cached" from the local store.
        QCOMPARE(QByteArray(detail.strip()->record().targets[2].szName), QByteArray("Bea"));
        // The tick also selects the first hit, which fills the name, address and similarity
        // labels.
        QCOMPARE(detail.targetName(), QStringLiteral("Kay"));
        QCOMPARE(detail.nameLabel()->text(), QStringLiteral("Kay"));
        QCOMPARE(detail.addressLabel()->text(), QStringLiteral("Quay"));
        QCOMPARE(detail.similarityLabel()->text(), QStringLiteral("96%"));
        // The selected thumbnail is drawn larger, 100 by 115 against 95 by 110. The size is thus
        // the sign of the selection.
        QCOMPARE(detail.strip()->thumbnail(0)->size(), QSize(100, 115));
        QCOMPARE(detail.strip()->thumbnail(1)->size(), QSize(95, 110));
        QApplication::processEvents();
        QVERIFY(kittest::near(kittest::grab(detail.libraryLabel()).pixel(55, 65), Qt::green, 30));
    }

    void detailSelection()
    {
        searchtest::engine()->targets.insert("a", {"A", "", true});
        searchtest::engine()->targets.insert("b", {"B", "", true});
        VerifySearchDetailWidget detail;
        detail.setData(logRecord(timeText(3), kGate, 0, {hit("a", 90, "A", "", "a.jpg"),
                                                         hit("b", 80, "B", "", "b.jpg")}),
                       searchtest::kServerHandle);
        detail.show();
        detail.strip()->refreshTimer()->tick();
        // Created after the tick, so that the automatic selection of the first hit is not counted.
        QSignalSpy changed(detail.strip(), &VerifyDetailListWidget::signalPicChanged);
        // Thumbnails 3 to 5 stand for no hit.
        for (int k = 2; k < 5; ++k)
            QTest::mousePress(detail.strip()->thumbnail(k), Qt::LeftButton);
        QCOMPARE(changed.count(), 0);
        // The first hit is already selected. The left arrow stops there instead of wrapping round,
        // and gives no signal.
        detail.onSlotLeftPicture();
        QCOMPARE(changed.count(), 0);
        QTest::mousePress(detail.strip()->thumbnail(1), Qt::LeftButton);
        QCOMPARE(detail.strip()->currentIndex(), 1);
        QCOMPARE(detail.targetName(), QStringLiteral("B"));
        detail.onSlotRightPicture();
        QCOMPARE(detail.strip()->currentIndex(), 1);
        // The one change is the press on the second thumbnail; the right arrow at the last of two
        // hits added none.
        QCOMPARE(changed.count(), 1);
        detail.onSlotLeftPicture();
        QCOMPARE(detail.strip()->currentIndex(), 0);
        // Going back also has to swap the sizes: the first thumbnail grows again and the second
        // shrinks.
        QCOMPARE(detail.strip()->thumbnail(0)->size(), QSize(100, 115));
        QCOMPARE(detail.strip()->thumbnail(1)->size(), QSize(95, 110));

        // A record without hits shows only its captured picture.
        searchtest::engine()->lookups.clear();
        // The window is reused for a second record, so nothing of the two earlier hits may remain
        // selectable.
        detail.setData(logRecord(timeText(4), kGate, 0), searchtest::kServerHandle);
        detail.strip()->refreshTimer()->tick();
        QVERIFY(searchtest::engine()->lookups.isEmpty());
        detail.onSlotRightPicture();
        QCOMPARE(detail.strip()->currentIndex(), 0);
    }

    // The rows sit on both sides of the borders: 95 and above has its own colour, 85 to 94 share
    // one, and 64 falls below the band that holds 65. Since 84 and 65 differ, another border lies
    // between them.
    void similarityStyles_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("colour");
        QTest::newRow("95") << 95 << "#f29c9f";
        QTest::newRow("94") << 94 << "#f6b37f";
        QTest::newRow("85") << 85 << "#f6b37f";
        QTest::newRow("84") << 84 << "#fff799";
        QTest::newRow("65") << 65 << "#cce198";
        QTest::newRow("64") << 64 << "#cccccc";
    }
    void similarityStyles()
    {
        QFETCH(int, rate);
        QFETCH(QString, colour);
        VerifySearchDetailWidget detail;
        // The slot is called directly, without setData(), so the label depends on this one hit
        // alone.
        detail.onSlotShowPicture(hit("x", rate, "X"));
        QCOMPARE(detail.similarityLabel()->styleSheet(),
                 QStringLiteral("QLabel{ border:none;background:%1; }").arg(colour));
        // arg() replaces just the %1; the second percent sign stays as text, which gives "95%" for
        // 95.
        QCOMPARE(detail.similarityLabel()->text(), QStringLiteral("%1%").arg(rate));
    }

    void libraryPictureFromCache()
    {
        const QString cached =
            searchtest::writePicture(QStringLiteral("facecompare/cached.jpg"), Qt::magenta);
        QVERIFY(SqlCompareDatabase::instance()->addCompareTarget(
            hit("only-id", 0, "Cora", "Cellar", cached)));
        VerifySearchDetailWidget detail;
        detail.show();
        // The hit brings an id and a rate but no name or picture; both have to come from the entry
        // stored above.
        detail.onSlotShowPicture(hit("only-id", 77));
        QApplication::processEvents();
        const QImage library = kittest::grab(detail.libraryLabel());
        QCOMPARE(detail.libraryPath(), cached);
        QCOMPARE(detail.targetName(), QStringLiteral("Cora"));
        // The label shows the blank name of the hit that was passed in, while targetName() already
        // gives the one from the store.
        QVERIFY(detail.nameLabel()->text().isEmpty());
        QVERIFY(kittest::near(library.pixel(55, 65), Qt::magenta, 30));
    }

    void detailDragAndShadow()
    {
        VerifySearchDetailWidget detail;
        QCOMPARE(detail.size(), QSize(500, 460));
        QVERIFY(detail.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(detail.windowModality(), Qt::ApplicationModal);
        detail.move(100, 100);
        detail.show();
        // Global coordinates are needed because the window itself moves during the drag; a point
        // relative to it would shift along.
        const QPoint start = detail.mapToGlobal(QPoint(250, 300));
        kittest::sendMouse(&detail, QEvent::MouseButtonPress, start, Qt::LeftButton);
        kittest::sendMouse(&detail, QEvent::MouseMove, start + QPoint(30, 40), Qt::LeftButton);
        // The window follows the pointer's offset from the press: 100 + 30 and 100 + 40.
        QCOMPARE(detail.pos(), QPoint(130, 140));
        kittest::sendMouse(&detail, QEvent::MouseButtonRelease, start + QPoint(30, 40),
                           Qt::LeftButton);
        // The move still names the left button, so it is the release that must have ended the
        // drag.
        kittest::sendMouse(&detail, QEvent::MouseMove, start + QPoint(90, 90), Qt::LeftButton);
        QCOMPARE(detail.pos(), QPoint(130, 140));

        QImage image(detail.size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels. Clearing them to transparent makes the alpha values
        // read below those of the window's painting alone.
        image.fill(Qt::transparent);
        // Without the flag for children the labels and the strip are left out, and only the
        // window's own shadow and body are drawn.
        detail.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // Rings 4 to 1 from the edge in: alpha 13, 29, 50, 100 softened by the antialiasing,
        // then the white body.
        QList<int> alphas;
        for (int y = 0; y < 5; ++y)
            alphas << qAlpha(image.pixel(250, y));
        QCOMPARE(alphas[0], 0);
        // The outermost ring has a nominal alpha of 13; smoothing may weaken it to 5 or lift it to
        // 14.
        QVERIFY2(alphas[1] >= 5 && alphas[1] <= 14, qPrintable(QString::number(alphas[1])));
        // From there the shadow must grow denser with each pixel inwards until the opaque body
        // starts at the sixth row.
        for (int y = 2; y < 5; ++y)
            QVERIFY2(alphas[y] > alphas[y - 1], qPrintable(QString::number(alphas[y])));
        QCOMPARE(qAlpha(image.pixel(250, 5)), 255);
        // The left edge is compared with the top at the same depth, so the shadow has to be even
        // on both sides.
        QCOMPARE(qAlpha(image.pixel(1, 250)), alphas[1]);
        QCOMPARE(image.pixel(20, 440), QColor(Qt::white).rgba());
        detail.close();
        // The window is a local object and is still used after close(), so closing may hide it but
        // must not delete it.
        QVERIFY(detail.isHidden());
    }

private:
    // Qt Test runs all test methods on one object of this class. init() therefore builds a new
    // page for each run and cleanup() drops it, or the cache and the current page would carry
    // over.
    std::unique_ptr<VerifyHistorySearchWidget> m_tab;
};

KIT_TEST_MAIN(FaceSearchHistoryTest)
#include "tst_facesearchhistory.moc"
