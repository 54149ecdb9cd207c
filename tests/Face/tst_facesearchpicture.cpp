// The "picture" tab of the face search window over the real facade and stores with a fake
// engine: the picture slots and the file choice, the server list, the 906 request and the
// picture buffer the engine reads, the wait and its time-out, the result cards and their paint.

#include "FaceSearchTestSupport.h"
#include "KitTest.h"

#include "FaceFileDialogs.h"
#include "FaceSearchWaitDialog.h"
#include "ShortListLabel.h"
#include "VerifyPicCompareWidget.h"
#include "VerifyResultItemDelegate.h"

#include "Records/VerifyAlarmInfo.h"
#include "Widgets/TickTimer.h"

#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using searchtest::deliverIdentify;
using searchtest::hit;
using searchtest::messageTexts;
using searchtest::postedOf;

namespace {

// What the fake file dialog saw and what it hands back. A call appends its flag to many, so the
// length of many is also the number of dialogs opened.
struct DialogCalls
{
    QList<bool> many;
    QStringList answer;
};

// At namespace scope because the hook is installed in one function and runs later, from inside a
// click, while the test reads the record afterwards.
DialogCalls g_dialogs;

// Starts a new record, so call it before the clicks whose dialogs are to be counted. The hook
// stays in place until cleanup() replaces it with an empty one.
void answerDialogs(const QStringList &files)
{
    g_dialogs = DialogCalls();
    g_dialogs.answer = files;
    facefiles::setTestHook([](bool many, const QString &filter) {
        g_dialogs.many << many;
        // A call with another filter is still recorded but gets no files, which looks like a
        // cancelled dialog. A test that expects pictures then fails on its slot paths.
        if (filter != QLatin1String("Image Files(*.bmp *.jpg *.png)"))
            return QStringList();
        return g_dialogs.answer;
    });
}

// Writes count small pictures that differ in their red part. For the twelve files of fileChoice
// the last one has red 20 * 11 = 220, still inside the colour range. With count 0 the list is
// empty, which the fake dialog passes on as a cancel.
QStringList pictures(int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << searchtest::writePicture(QStringLiteral("pictures/face%1.jpg").arg(i),
                                          QColor(20 * i, 100, 150));
    return files;
}

// One card as the list paints it, in a 240 x 150 cell.
QImage paintCard(const VerifyAlarmInfo::VerifyPersonInfo &person, int width = 240)
{
    // The delegate reads the person from Qt::UserRole, the same role the replies test reads from
    // the real result list, so a one-row model is enough to paint a card.
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QVariant::fromValue(person), Qt::UserRole);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 150);
    option.state = QStyle::State_Enabled;
    QImage image(width, 150, QImage::Format_ARGB32);
    // Black differs from the expected card colours, so a pixel the delegate leaves unpainted fails
    // the colour checks.
    image.fill(Qt::black);
    QPainter painter(&image);
    VerifyResultItemDelegate().paint(&painter, option, model.index(0, 0));
    return image;
}

// The target id is fixed at "t-1" so that a card without a name can be looked up in the compare
// store. namelessCardUsesCache depends on that id.
VerifyAlarmInfo::VerifyPersonInfo person(int similarity, const QString &name = QString(),
                                         const QString &path = QString())
{
    VerifyAlarmInfo::VerifyPersonInfo p;
    p.similarity = similarity;
    p.targetId = QStringLiteral("t-1");
    p.name = name;
    p.address = QStringLiteral("North Gate");
    p.picturePath = path;
    return p;
}

} // namespace

// Drives one new picture tab per test through its slots, server combo and search slot. A search
// goes over the facade to the fake engine, where the posted record can be inspected; the reply
// comes back as a raw message and shows up in the result list, the recorded message boxes and
// picturesInFlight(). The facade, the engine and the server store are set up once and shared by
// the tests, so a test that adds a server has to remove it again.
class FaceSearchPictureTest : public QObject
{
    Q_OBJECT

private slots:
    // The order of the two calls matters: the tests pick servers by combo position, with "select"
    // at 0, the online server at 1 and the offline one at 2.
    void initTestCase()
    {
        searchtest::setUpFacade();
        m_online = searchtest::storeServer(QStringLiteral("Lobby server"),
                                           searchtest::kServerPort, true);
        m_offline = searchtest::storeServer(QStringLiteral("Cold server"), 19091, false);
    }
    // Also runs before each data row. Messages and posts outlive the tab, so they are emptied
    // here; otherwise the exact counts in the tests would include those of the test before.
    void init()
    {
        searchtest::messages().clear();
        searchtest::engine()->clearPosted();
        m_tab.reset(new VerifyPicCompareWidget);
        m_tab->resize(1000, 700);
    }
    // The dialog hook is not owned by the tab, so destroying the tab does not remove it. Without
    // the empty hook the answers of one test would reach the next.
    void cleanup()
    {
        m_tab.reset();
        facefiles::setTestHook({});
    }

    // filled is the number of slots that hold a chosen file afterwards. It is -1 for a cancel,
    // because 0 would mean that all eight slots were emptied.
    void fileChoice_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("filled");
        QTest::newRow("twelve files fill eight slots") << 12 << 8;
        QTest::newRow("three files empty slots 4 to 8") << 3 << 3;
        QTest::newRow("cancel changes nothing") << 0 << -1;
    }
    void fileChoice()
    {
        QFETCH(int, chosen);
        QFETCH(int, filled);
        // The slots are filled beforehand so that emptying can be seen. With three files chosen,
        // slots 0 to 2 take them and slots 3 to 7 must lose their old path; after a cancel all
        // eight keep it.
        const QStringList before = pictures(8);
        for (int i = 0; i < 8; ++i)
            m_tab->slotAt(i)->setPicturePath(before.at(i));
        const QStringList files = pictures(chosen);
        answerDialogs(files);
        QTest::mouseClick(m_tab->uploadButton(), Qt::LeftButton);
        // One dialog for the whole upload, asked for several files at once. A click on an empty
        // slot asks with false instead.
        QCOMPARE(g_dialogs.many, QList<bool>{true});
        for (int i = 0; i < 8; ++i) {
            const QString expected =
                filled < 0 ? before.at(i) : (i < filled ? files.at(i) : QString());
            QCOMPARE(m_tab->slotAt(i)->picturePath(), expected);
        }
        if (filled < 0) {
            // Setting a path does not select a slot, so after a cancel there is still no
            // selection. A real choice selects the first slot.
            QVERIFY(!m_tab->selectedSlot());
        } else {
            QCOMPARE(m_tab->selectedSlot(), m_tab->slotAt(0));
            QVERIFY(m_tab->slotAt(0)->isSelected());
        }
    }

    void slotClicks()
    {
        const QStringList files = pictures(2);
        m_tab->slotAt(0)->setPicturePath(files.at(0));
        // Installed before the first click, so that the empty record after it proves that a filled
        // slot opens no dialog.
        answerDialogs({files.at(1)});
        // A filled slot is only selected.
        QTest::mouseClick(m_tab->slotAt(0), Qt::LeftButton);
        QVERIFY(g_dialogs.many.isEmpty());
        QCOMPARE(m_tab->selectedSlot(), m_tab->slotAt(0));
        // An empty one is selected and asks for its picture.
        QTest::mouseClick(m_tab->slotAt(3), Qt::LeftButton);
        QCOMPARE(g_dialogs.many, QList<bool>{false});
        QCOMPARE(m_tab->slotAt(3)->picturePath(), files.at(1));
        QCOMPARE(m_tab->selectedSlot(), m_tab->slotAt(3));
        // Selection is exclusive: choosing slot 3 has to clear the mark on slot 0 as well as
        // change selectedSlot().
        QVERIFY(!m_tab->slotAt(0)->isSelected());
        // Its delete button empties it and keeps it selected.
        m_tab->slotAt(3)->onSlotDeletePicture();
        QVERIFY(m_tab->slotAt(3)->picturePath().isEmpty());
        QVERIFY(m_tab->slotAt(3)->isSelected());
        // An empty slot shows a pixmap of its own. slotPictures checks the other side: a readable
        // picture is painted by the slot and leaves pixmap() null.
        QVERIFY(!m_tab->slotAt(3)->pixmap(Qt::ReturnByValue).isNull());
    }

    void slotPictures()
    {
        // isVisible() is false for a child of a hidden window, so the delete button checks below
        // need the tab to be shown.
        m_tab->show();
        ShortListLabel *slot = m_tab->slotAt(0);
        QFile junk(QStringLiteral("junk.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture at all");
        junk.close();
        // The file exists and has a picture suffix but cannot be decoded. The slot then keeps a
        // pixmap, as it does when it is empty.
        slot->setPicturePath(QStringLiteral("junk.jpg"));
        QVERIFY(!slot->pixmap(Qt::ReturnByValue).isNull());

        const QString red = searchtest::writePicture(QStringLiteral("red.jpg"), Qt::red);
        slot->setPicturePath(red);
        QVERIFY(slot->pixmap(Qt::ReturnByValue).isNull());
        QImage image = kittest::grab(slot);
        // Sampled in the middle and 3 pixels from the left edge, to show that the picture reaches
        // across the slot. The tolerance is wide because JPEG does not keep colours exactly.
        QVERIFY(kittest::near(image.pixel(47, 55), Qt::red, 30));
        QVERIFY(kittest::near(image.pixel(3, 55), Qt::red, 30));
        slot->select();
        image = kittest::grab(slot);
        // The selection is a green frame on the outermost pixels, over the picture. It is sampled
        // on the left and top edges, and the left one must turn red again after deselect().
        QVERIFY(kittest::near(image.pixel(0, 55), Qt::green, 30));
        QVERIFY(kittest::near(image.pixel(47, 0), Qt::green, 30));
        slot->deselect();
        QVERIFY(kittest::near(kittest::grab(slot).pixel(0, 55), Qt::red, 40));

        QVERIFY(!slot->deleteButton()->isVisible());
        // Enter and leave are sent by hand, so the result does not depend on where the real mouse
        // pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(slot, &enter);
        QVERIFY(slot->deleteButton()->isVisible());
        // The slot is 95 wide: the button starts at 95 - 17 = 78 and ends before 90, which leaves
        // a gap of 5 on the right, equal to the gap at the top.
        QCOMPARE(slot->deleteButton()->geometry(), QRect(95 - 17, 5, 12, 12));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(slot, &leave);
        QVERIFY(!slot->deleteButton()->isVisible());
    }

    void serverList()
    {
        QComboBox *combo = m_tab->serverCombo();
        QCOMPARE(combo->itemText(0), QStringLiteral("select"));
        // The first entry is a prompt and carries the number 0, while the entries after it carry a
        // VerifyServerInfo.
        QCOMPARE(combo->itemData(0).toInt(), 0);
        QCOMPARE(combo->itemText(1), QStringLiteral("Lobby server"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Cold server"));
        QCOMPARE(combo->itemData(1).value<VerifyServerInfo>().port, searchtest::kServerPort);
        const int before = combo->count();
        VerifyServerInfo extra;
        extra.name = QStringLiteral("Yard server");
        extra.ip = QStringLiteral("127.0.0.1");
        extra.port = 19092;
        extra.user = QStringLiteral("face-user");
        extra.pass = QStringLiteral("face-secret");
        QVERIFY(SqlVerifyServDatabase::instance()->addVerifyServer(extra));
        // A real server is selected first, so that the final check for index 0 shows that the
        // refresh returns to the prompt instead of keeping the old choice.
        combo->setCurrentIndex(1);
        emit CCommon::instance()->signalRefreshVerifyServer();
        QCOMPARE(combo->count(), before + 1);
        // The old entries end at before - 1, so the new server has to be appended at index before.
        QCOMPARE(combo->itemText(before), QStringLiteral("Yard server"));
        QCOMPARE(combo->currentIndex(), 0);
        // The store outlives this test, so the extra server is taken out to keep later tabs at the
        // two known ones.
        SqlVerifyServDatabase::instance()->deleteVerifyServer(extra);
    }

    // server is a combo position. Each row breaks one condition and keeps the others valid, so the
    // message can only come from that condition. An empty slotFile leaves the tab with no selected
    // slot.
    void refusedSearches_data()
    {
        QTest::addColumn<int>("server");
        QTest::addColumn<QString>("slotFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << 0 << "face" << "select a server,please!";
        QTest::newRow("no slot") << 1 << "" << "select a picture,please!";
        QTest::newRow("empty file") << 1 << "empty" << "select a picture,please!";
        QTest::newRow("offline server") << 2 << "face" << "the server is offline!";
    }
    void refusedSearches()
    {
        QFETCH(int, server);
        QFETCH(QString, slotFile);
        QFETCH(QString, message);
        if (slotFile == QLatin1String("face")) {
            m_tab->slotAt(0)->setPicturePath(pictures(1).first());
            m_tab->slotAt(0)->select();
        } else if (slotFile == QLatin1String("empty")) {
            // A file of zero bytes: the slot has a path and is selected, yet the search is refused
            // as if no picture had been chosen.
            QFile empty(QStringLiteral("empty.jpg"));
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
            m_tab->slotAt(0)->setPicturePath(QStringLiteral("empty.jpg"));
            m_tab->slotAt(0)->select();
        }
        m_tab->serverCombo()->setCurrentIndex(server);
        m_tab->onSlotPictureSearchFunc();
        // Compares the whole list, so a second message box after the first refusal would fail too.
        QCOMPARE(messageTexts(), QStringList{message});
        QCOMPARE(searchtest::messages().first().mask, int(NMessageBox::Ok));
        QVERIFY(searchtest::messages().first().title.isEmpty());
        // A refusal has to stop before the request and the wait dialog; otherwise the user would
        // wait for a reply that cannot come.
        QVERIFY(postedOf(LOT_FServer_IdentifyFace).empty());
        QVERIFY(!m_tab->waitDialog()->isVisible());
    }

    // Follows one picture from file to reply. The request holds a bare pointer to the bytes, so
    // the tab has to keep its buffer alive after the search slot returns and may release it only
    // when the reply has been handled.
    void postKeepsPictureUntilReply()
    {
        const QString file = pictures(1).first();
        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        m_tab->slotAt(0)->setPicturePath(file);
        m_tab->slotAt(0)->select();
        m_tab->serverCombo()->setCurrentIndex(1);
        m_tab->thresholdBox()->setValue(77);
        m_tab->onSlotPictureSearchFunc();
        const auto posts = postedOf(LOT_FServer_IdentifyFace);
        QCOMPARE(int(posts.size()), 1);
        // The request record carries the threshold in result, the picture length in param1, the
        // server handle in param2 and the picture address in rects.
        QCOMPARE(posts[0].result, 77);
        QCOMPARE(posts[0].param1, bytes.size());
        QCOMPARE(int(posts[0].param2), searchtest::kServerHandle);
        QCOMPARE(searchtest::engine()->postedSync().back(), 0);
        // This is the address given to the engine, not a copy. Reading through it later shows
        // whether the tab still holds the bytes.
        const char *posted = static_cast<const char *>(posts[0].rects);
        QCOMPARE(QByteArray(posted, bytes.size()), bytes);
        QVERIFY(m_tab->waitDialog()->isVisible());
        QCOMPARE(m_tab->waitDialog()->size(), QSize(200, 200));

        // A second search while waiting posts nothing but still empties the list.
        new QListWidgetItem(m_tab->resultList());
        m_tab->onSlotPictureSearchFunc();
        QCOMPARE(int(postedOf(LOT_FServer_IdentifyFace).size()), 1);
        QCOMPARE(m_tab->resultList()->count(), 0);

        // The engine still reads the bytes when its reply goes out.
        QByteArray seenAtReply;
        // The callback reads the posted bytes during delivery, so a buffer released or reused
        // before that moment would show up as different bytes.
        Korv_Proto_t reply = facadetest::record(LOT_FServer_IdentifyFace);
        searchtest::engine()->deliver(reply, [&] {
            seenAtReply = QByteArray(posted, bytes.size());
        });
        searchtest::engine()->waitIdle();
        QCOMPARE(seenAtReply, bytes);
        // The delivered reply still waits in the facade, so the picture counts as in flight. Only
        // drainRawMessage() lets the tab handle the reply, release the buffer and close the wait
        // dialog.
        QCOMPARE(m_tab->picturesInFlight(), 1);
        CCommon::instance()->drainRawMessage();
        QCOMPARE(m_tab->picturesInFlight(), 0);
        QVERIFY(!m_tab->waitDialog()->isVisible());
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("no result found!")});
    }

    // A time-out ends the waiting but not the request. The first picture must survive it, and the
    // next search needs a buffer of its own, since both replies can still arrive.
    void timeOutTakesNewSearches()
    {
        const QStringList files = pictures(2);
        m_tab->slotAt(0)->setPicturePath(files.at(0));
        m_tab->slotAt(1)->setPicturePath(files.at(1));
        m_tab->slotAt(0)->select();
        m_tab->serverCombo()->setCurrentIndex(1);
        m_tab->onSlotPictureSearchFunc();
        QVERIFY(m_tab->waitDialog()->isVisible());
        QCOMPARE(m_tab->waitDialog()->timeoutTimer()->interval(), 30000);
        // The 30 second timer is fired by hand, so the test does not have to wait.
        m_tab->waitDialog()->timeoutTimer()->tick();
        QVERIFY(!m_tab->waitDialog()->isVisible());

        const char *first =
            static_cast<const char *>(postedOf(LOT_FServer_IdentifyFace).back().rects);
        // A deep copy taken while the request is open, to compare with the live buffer after the
        // second search.
        const QByteArray firstBytes(first, int(postedOf(LOT_FServer_IdentifyFace).back().param1));
        m_tab->slotAt(1)->select();
        m_tab->onSlotPictureSearchFunc();
        const auto posts = postedOf(LOT_FServer_IdentifyFace);
        QCOMPARE(int(posts.size()), 2);
        // Two open requests must not share a buffer. If the second search reused the first one,
        // the engine would read the wrong picture for the first request.
        QVERIFY(posts[1].rects != posts[0].rects);
        QCOMPARE(m_tab->picturesInFlight(), 2);
        // The first picture is still whole while its reply is outstanding.
        QCOMPARE(QByteArray(first, firstBytes.size()), firstBytes);
        // Each reply releases one picture, so the count goes 2, 1, 0. A late reply after the
        // time-out is still needed to free its buffer.
        deliverIdentify({});
        QCOMPARE(m_tab->picturesInFlight(), 1);
        deliverIdentify({});
        QCOMPARE(m_tab->picturesInFlight(), 0);
    }

    // noResult separates two kinds of empty list: the message appears when the reply has no hits
    // or failed, but not when hits came and all fell below the threshold. In the first row 88 is
    // under 90 and drops out, while 96 and 91 stay in reply order.
    void replies_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<bool>("noResult");
        QTest::newRow("threshold 90 keeps 96 and 91 in order")
            << 90 << QList<int>{96, 88, 91} << 0 << QList<int>{96, 91} << false;
        QTest::newRow("all below: empty list, no message")
            << 90 << QList<int>{60, 70} << 0 << QList<int>{} << false;
        QTest::newRow("at the threshold counts") << 85 << QList<int>{85, 84} << 0
                                                 << QList<int>{85} << false;
        QTest::newRow("no hits") << 85 << QList<int>{} << 0 << QList<int>{} << true;
        QTest::newRow("failed reply") << 0 << QList<int>{} << -4 << QList<int>{} << true;
        QTest::newRow("more than five hits read as five")
            << 0 << QList<int>{90, 91, 92, 93, 94, 95, 96} << 0 << QList<int>{90, 91, 92, 93, 94}
            << false;
    }
    void replies()
    {
        QFETCH(int, threshold);
        QFETCH(QList<int>, rates);
        QFETCH(int, result);
        QFETCH(QList<int>, shown);
        QFETCH(bool, noResult);
        m_tab->thresholdBox()->setValue(threshold);
        QVector<FaceTargetInfo> hits;
        for (int rate : rates)
            hits << hit(QByteArray("t") + QByteArray::number(rate), rate, "Name");
        // No search is started here: the reply alone, read against the current threshold, fills
        // the list.
        deliverIdentify(hits, result);
        QList<int> cards;
        for (int i = 0; i < m_tab->resultList()->count(); ++i)
            cards << m_tab->resultList()
                         ->item(i)
                         ->data(Qt::UserRole)
                         .value<VerifyAlarmInfo::VerifyPersonInfo>()
                         .similarity;
        QCOMPARE(cards, shown);
        QCOMPARE(messageTexts(),
                 noResult ? QStringList{QStringLiteral("no result found!")} : QStringList());
    }

    // Every byte of the hit is 'x', so no text has a terminating zero. The lengths checked below
    // show that reading stops at a fixed limit for each field instead of running into the next
    // one.
    void unterminatedHitTexts()
    {
        FaceTargetInfo raw;
        std::memset(&raw, 'x', sizeof raw);
        // Set after the fill, which also overwrote the rate. Together with threshold 0 this makes
        // sure the hit gets a card.
        raw.nRate = 90;
        m_tab->thresholdBox()->setValue(0);
        deliverIdentify({raw});
        const auto p = m_tab->resultList()->item(0)->data(Qt::UserRole)
                           .value<VerifyAlarmInfo::VerifyPersonInfo>();
        QCOMPARE(p.targetId.size(), 63);
        QCOMPARE(p.name.size(), 63);
        QCOMPARE(p.address.size(), 255);
        QCOMPARE(p.picturePath.size(), 511);
    }

    // Lower limits are inclusive, so each limit is paired with the value just below it: 85 still
    // has the colour of 94, while 84 falls into the next band.
    void bandColours_data()
    {
        QTest::addColumn<int>("similarity");
        QTest::addColumn<QColor>("band");
        QTest::newRow("95") << 95 << QColor("#f29c9f");
        QTest::newRow("94") << 94 << QColor("#f6b37f");
        QTest::newRow("85") << 85 << QColor("#f6b37f");
        QTest::newRow("84") << 84 << QColor("#fff799");
        QTest::newRow("75") << 75 << QColor("#fff799");
        QTest::newRow("74") << 74 << QColor("#cce198");
        QTest::newRow("65") << 65 << QColor("#cce198");
        QTest::newRow("64") << 64 << QColor("#cccccc");
    }
    void bandColours()
    {
        QFETCH(int, similarity);
        QFETCH(QColor, band);
        const QString red = searchtest::writePicture(QStringLiteral("card.png"), Qt::red);
        const QImage card = paintCard(person(similarity, QStringLiteral("Ann"), red));
        // The band covers x 10 to 109 and y 130 to 144. Two points just inside opposite corners
        // must have its colour, and x = 9 must already be card background.
        QVERIFY(kittest::near(card.pixel(11, 131), band, 1));
        QVERIFY(kittest::near(card.pixel(108, 143), band, 1));
        QVERIFY(kittest::near(card.pixel(9, 137), QColor("#f2f7fc"), 1));
        // The picture fills its rectangle and no more.
        QVERIFY(kittest::near(card.pixel(10, 10), Qt::red, 20));
        QVERIFY(kittest::near(card.pixel(109, 125), Qt::red, 20));
        QVERIFY(kittest::near(card.pixel(111, 60), QColor("#f2f7fc"), 1));
        // The "%1%" text sits in the middle of the band.
        int left = 200, right = -1;
        for (int x = 10; x <= 109; ++x) {
            for (int y = 130; y <= 144; ++y) {
                if (!kittest::near(card.pixel(x, y), band, 40)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY(right > left);
        // The middle of the band is (10 + 109) / 2 = 59 in whole numbers. Two pixels of play allow
        // for the uneven edges of the glyphs.
        QVERIFY2(qAbs((left + right) / 2 - 59) <= 2, qPrintable(QString::number(left)));
    }

    // The delegate has to fill in a missing name from the compare store by target id. The card of
    // an unknown id is the counter-check: without the lookup it would look the same as the first
    // card.
    void namelessCardUsesCache()
    {
        QVERIFY(SqlCompareDatabase::instance()->addCompareTarget(
            hit("t-1", 0, "Cached Ann", "North Gate")));
        const QImage fromCache = paintCard(person(90));
        const QImage named = paintCard(person(90, QStringLiteral("Cached Ann")));
        const QImage unnamed = paintCard([] {
            auto p = person(90);
            p.targetId = QStringLiteral("unknown");
            return p;
        }());
        QCOMPARE(fromCache, named);
        QVERIFY(fromCache != unnamed);
    }

    // Several widths, odd ones among them, because the card width is a quarter of the list rounded
    // down.
    void fourCardsARow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1200") << 1200;
        QTest::newRow("1401") << 1401;
        QTest::newRow("1600") << 1600;
        QTest::newRow("1803") << 1803;
    }
    void fourCardsARow()
    {
        QFETCH(int, width);
        m_tab->thresholdBox()->setValue(0);
        m_tab->show();
        m_tab->resize(width, 700);
        // Lets the layout settle, so the cards are created for the real list width.
        QApplication::processEvents();
        QVector<FaceTargetInfo> hits;
        for (int i = 0; i < 5; ++i)
            hits << hit(QByteArray("t") + QByteArray::number(i), 90);
        deliverIdentify(hits);
        // The width changes after the cards exist, so the sizes checked below must have been
        // recomputed on resize and not just set when the reply came.
        m_tab->resize(width + 20, 700);
        QApplication::processEvents();
        QListWidget *list = m_tab->resultList();
        // For a list 1190 wide this gives 297 - 4 = 293. Four such cards take 1172 and leave 18
        // pixels spare, too few for a fifth.
        QCOMPARE(list->item(0)->sizeHint(), QSize(list->width() / 4 - 4, 150));
        // An equal top means the same row: items 1 to 3 must share that of item 0, and item 4 must
        // wrap below it.
        const int top = list->visualItemRect(list->item(0)).top();
        for (int i = 1; i < 4; ++i)
            QCOMPARE(list->visualItemRect(list->item(i)).top(), top);
        QVERIFY(list->visualItemRect(list->item(4)).top() > top);
    }

private:
    std::unique_ptr<VerifyPicCompareWidget> m_tab;
    VerifyServerInfo m_online;
    VerifyServerInfo m_offline;
};

KIT_TEST_MAIN(FaceSearchPictureTest)
#include "tst_facesearchpicture.moc"
