// The wall configuration page: the card list with its enable, delete and modify, the opening,
// cancel and finish of the wizard, and the resource window's "TV Wall" tab and node dialog
// through the core's factory.

#include "WallWizardTest.h"

#include "DeviceManage.h"
#include "Managers/VideoWallPages.h"
#include "ResourceManege.h"
#include "VideoWallRegistration.h"

#include "Widgets/PlanViewIconWidget.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>

using namespace wallwizardtest;

namespace {

// Boxes answered with `answer`, their texts recorded.
void answerBoxes(int answer)
{
    // The answer is captured by value, so the hook stays valid after this function returns. It
    // keeps answering until another hook replaces it, which is why cleanup() calls
    // hookMessageBox() after each test.
    NMessageBox::setTestHook([answer](const QString &text, int, const QString &, int) {
        messages().append(text);
        return answer;
    });
}

// QApplication::processEvents() does not deliver deferred deletes posted outside a running event
// loop, so they are sent explicitly first. Without that call a widget released with deleteLater()
// would still exist when a test checks its QPointer.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Returns null when the list has no card for the wall, which deleteNeedsYes() uses as proof that
// the card is gone. Look a card up again after each change of a wall, since the list replaces its
// cards and earlier pointers dangle.
SplitViewWidget *cardOf(CTvWallCardList *list, int wallId)
{
    for (SplitViewWidget *card : list->wallCards()) {
        if (card->wallId() == wallId)
            return card;
    }
    return nullptr;
}

// The point lies in the middle of the card's width, 4 pixels below its top edge. The release
// passes Qt::NoButton as the buttons still held, as Qt itself reports the release of the last
// pressed button.
void clickCard(SplitViewWidget *card)
{
    const QPoint at(card->width() / 2, 4);
    press(card, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    press(card, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a `_data` table, so a
// row never sees the walls, boxes or factories another row left behind.
class WallConfigCardsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutWallsOnlyTheNewWallCard();
    void wallCardsShowTheirWalls();
    void thumbnailPaintsTheVirtualScreens();
    void disablingRewritesActiveAndRebuildsEveryCard();
    void deleteNeedsYes_data();
    void deleteNeedsYes();
    void clicksOpenOnlyFromTheNewWallCard();
    void modifyOpensTheWallInTheWizard();
    void wallOfSizeMinusOneShowsOnlyItsGrid();
    void cancel_data();
    void cancel();
    void finishClosesTheWizardAndListsTheWall();
    void wallDeletedWhileModifying();
    void resourceWindowTabs_data();
    void resourceWindowTabs();
    void nodeDialogFactory();

private:
    // Creates the page and keeps it in m_page for cleanup() to delete. Call it once per test: a
    // second call overwrites the pointer and the first page is never deleted.
    TvWallCfg *newPage();

    TvWallCfg *m_page = nullptr;
};

void WallConfigCardsTest::init()
{
    startSite();
}

// The page goes first, while the site it works on still runs, and the deferred deletes of its
// children are flushed before stopSite(). The two page factories are static state, so they are
// emptied here or the next test would inherit them.
void WallConfigCardsTest::cleanup()
{
    delete m_page;
    m_page = nullptr;
    runDeferredDeletes();
    hookMessageBox();
    VideoWallPages::setConfigPageFactory({});
    VideoWallPages::setNodeDialogFactory({});
    stopSite();
}

// The page is shown and the events processed so that the layout has given the cards their final
// size before a test clicks on them, grabs them or compares their geometry.
TvWallCfg *WallConfigCardsTest::newPage()
{
    m_page = new TvWallCfg;
    m_page->resize(1280, 800);
    m_page->show();
    QApplication::processEvents();
    return m_page;
}

// The card for a new wall is not part of wallCards(). It is told apart by kind -1 and has its
// name, check box and both buttons hidden, since no stored wall stands behind it.
void WallConfigCardsTest::withoutWallsOnlyTheNewWallCard()
{
    CTvWallCardList *list = newPage()->cardList();
    QVERIFY(list->wallCards().isEmpty());
    SplitViewWidget *card = list->newWallCard();
    QCOMPARE(card->kind(), -1);
    QCOMPARE(card->thumbnail()->windowCount(), PlanViewIconWidget::kNewViewCard);
    QVERIFY(card->nameLabel()->isHidden() && card->enableBox()->isHidden());
    QVERIFY(card->modifyButton()->isHidden() && card->deleteButton()->isHidden());
    QCOMPARE(m_page->currentWidget(), list);
}

void WallConfigCardsTest::wallCardsShowTheirWalls()
{
    storeWalls();
    CTvWallCardList *list = newPage()->cardList();
    QCOMPARE(list->wallCards().size(), 2);
    SplitViewWidget *hall = list->wallCards().at(0);
    QCOMPARE(hall->wallId(), kHall);
    QCOMPARE(hall->nameLabel()->text(), QStringLiteral("Hall"));
    QCOMPARE(hall->nameLabel()->toolTip(), QStringLiteral("Hall"));
    QCOMPARE(hall->enableBox()->text(), QStringLiteral("enable"));
    QVERIFY(hall->enableBox()->isChecked());
    QCOMPARE(hall->kind(), 2);
    QCOMPARE(hall->thumbnail()->virtualScreens().size(), 1);
    QVERIFY(!hall->modifyButton()->isHidden() && !hall->deleteButton()->isHidden());
    QCOMPARE(hall->size(), QSize(160, 165));
}

// Comparing pixels avoids fixing a colour. The centre of Hall matches a point near its corner
// because one tile covers both, and it differs from the centre of Lobby, where no tile is painted.
void WallConfigCardsTest::thumbnailPaintsTheVirtualScreens()
{
    storeWalls();
    CTvWallCardList *list = newPage()->cardList();
    const QImage hall = cardOf(list, kHall)->thumbnail()->grab().toImage();
    const QImage lobby = cardOf(list, kLobby)->thumbnail()->grab().toImage();
    const QPoint centre(hall.width() / 2, hall.height() / 2);
    // Hall's one screen covers the whole wall as a tile; Lobby has no screen to paint.
    QCOMPARE(hall.pixel(centre), hall.pixel(QPoint(4, 4)));
    QVERIFY(hall.pixel(centre) != lobby.pixel(centre));
}

// A change of one wall replaces the cards of all walls, Lobby's included. The QPointers turn null
// when the old cards are destroyed, which happens in the deferred deletes and not inside the
// click, because the clicked box belongs to one of those cards.
void WallConfigCardsTest::disablingRewritesActiveAndRebuildsEveryCard()
{
    storeWalls();
    CTvWallCardList *list = newPage()->cardList();
    QSignalSpy announced(CCommon::instance(), &CCommon::signalTvWallEnable);
    QPointer<SplitViewWidget> oldHall = cardOf(list, kHall);
    QPointer<SplitViewWidget> oldLobby = cardOf(list, kLobby);
    oldHall->enableBox()->click();
    QCOMPARE(announced.count(), 1);
    runDeferredDeletes();
    QVERIFY(!oldHall && !oldLobby);
    TvWallInfo wall;
    QVERIFY(TvWallManage::instance()->getTvWall(kHall, wall));
    QCOMPARE(wall.active, 0);
    // The old pointer is null by now, so the rebuilt card is looked up again before its box is
    // read or clicked.
    SplitViewWidget *hall = cardOf(list, kHall);
    QVERIFY(hall);
    QCOMPARE(hall->enableBox()->text(), QStringLiteral("disable"));
    QVERIFY(!hall->enableBox()->isChecked());
    QCOMPARE(list->wallCards().size(), 2);
    // And back.
    hall->enableBox()->click();
    runDeferredDeletes();
    QVERIFY(TvWallManage::instance()->getTvWall(kHall, wall));
    QCOMPARE(wall.active, 1);
    QCOMPARE(cardOf(list, kHall)->enableBox()->text(), QStringLiteral("enable"));
}

void WallConfigCardsTest::deleteNeedsYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Yes") << int(NMessageBox::Yes) << true;
    // The answer can carry the check box's bit beside Yes. It then no longer equals Yes, so this
    // row fails if the page compares the whole value instead of testing the bit.
    QTest::newRow("Yes with the check box") << int(NMessageBox::Yes | NMessageBox::LinkedInfo)
                                            << true;
    QTest::newRow("No") << int(NMessageBox::No) << false;
    QTest::newRow("closed otherwise") << int(NMessageBox::Ok) << false;
    QTest::newRow("no button") << 0 << false;
}

// One click on Hall's delete button is followed through the store, the task rows, the cards, the
// plan view cache and the announcement. An answer without Yes must leave all of them as they were,
// and Lobby's task row survives in either case.
void WallConfigCardsTest::deleteNeedsYes()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    storeWalls();
    addTaskRow(kHall);
    addTaskRow(kLobby);
    CTvWallCardList *list = newPage()->cardList();
    // This plan view is added once the page already exists and without the cache knowing. It can
    // turn up in the cache only if the deletion reloads it, so planViewCached(77) has to equal
    // `deleted`.
    addPlanViewBehindTheCache(77);
    QSignalSpy announced(CCommon::instance(), &CCommon::signalTvWallEnable);
    answerBoxes(answer);
    cardOf(list, kHall)->deleteButton()->click();
    runDeferredDeletes();
    QCOMPARE(messages(), QStringList{QStringLiteral("Delete the TvWall?")});
    TvWallInfo wall;
    QCOMPARE(TvWallManage::instance()->getTvWall(kHall, wall), !deleted);
    QCOMPARE(taskRows(kHall), deleted ? 0 : 1);
    QCOMPARE(taskRows(kLobby), 1);
    QCOMPARE(cardOf(list, kHall) == nullptr, deleted);
    QCOMPARE(list->wallCards().size(), deleted ? 1 : 2);
    QCOMPARE(planViewCached(77), deleted);
    QCOMPARE(announced.count(), deleted ? 1 : 0);
    // Deleting a wall must not write a matrix to its decoder, whatever the answer was.
    QVERIFY(engine()->posted().empty() || postedOf(LOT_Decode_SetVirtualMatrix).empty());
}

void WallConfigCardsTest::clicksOpenOnlyFromTheNewWallCard()
{
    storeWalls();
    TvWallCfg *page = newPage();
    // The edit mode starts from 0 so that a change shows. A click on Hall's card leaves it at 0,
    // while the new wall card sets it to 1 and opens an empty wizard.
    TvWallManage::instance()->setEditMode(0);
    clickCard(cardOf(page->cardList(), kHall));
    QVERIFY(!page->wizard());
    QCOMPARE(TvWallManage::instance()->editMode(), 0);
    clickCard(page->cardList()->newWallCard());
    QVERIFY(page->wizard());
    QCOMPARE(TvWallManage::instance()->editMode(), 1);
    QCOMPARE(page->currentWidget(), page->wizard());
    QVERIFY(page->wizard()->nameEdit()->text().isEmpty());
}

// Modify sets edit mode 2, where a new wall uses 1. The wizard then starts with the stored name,
// and the working list already holds Hall's bindings for monitors 1 and 2.
void WallConfigCardsTest::modifyOpensTheWallInTheWizard()
{
    storeWalls();
    TvWallCfg *page = newPage();
    cardOf(page->cardList(), kHall)->modifyButton()->click();
    QVERIFY(page->wizard());
    QCOMPARE(TvWallManage::instance()->editMode(), 2);
    QCOMPARE(page->wizard()->nameEdit()->text(), QStringLiteral("Hall"));
    QCOMPARE(workingScreens(), QStringLiteral("1,2"));
}

// The row is written straight into the file, and the inner scope closes that connection before the
// caches are reloaded. The page is created afterwards, so its cards are built from the reloaded
// list. Kind 6 comes from 2 rows by 3 columns, not from the stored size of -1.
void WallConfigCardsTest::wallOfSizeMinusOneShowsOnlyItsGrid()
{
    {
        storetest::RawFile raw(walltest::file());
        raw.exec(QStringLiteral("insert into tvwall values (5, 'Bare', -1, 2, 3, 1, '', 14)"), {});
    }
    TvWallManage::instance()->reloadCaches();
    SplitViewWidget *card = cardOf(newPage()->cardList(), 5);
    QVERIFY(card);
    QVERIFY(card->nameLabel()->isHidden() && card->enableBox()->isHidden());
    QVERIFY(card->modifyButton()->isHidden() && card->deleteButton()->isHidden());
    QCOMPARE(card->thumbnail()->rows(), 2);
    QCOMPARE(card->thumbnail()->columns(), 3);
    QCOMPARE(card->kind(), 6);
}

void WallConfigCardsTest::cancel_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("No keeps the wizard") << int(NMessageBox::No) << false;
    QTest::newRow("Yes closes it") << int(NMessageBox::Yes) << true;
    // Nothing stored is lost by a cancel: any answer but No closes.
    QTest::newRow("closed otherwise closes it") << int(NMessageBox::Ok) << true;
}

// No wall is stored at the start, so the empty list at the end proves that neither answer saved
// anything. The name and the binding are entered beforehand to show that No keeps both of them.
void WallConfigCardsTest::cancel()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    TvWallCfg *page = newPage();
    clickCard(page->cardList()->newWallCard());
    QPointer<TvWallWizard> wizard = page->wizard();
    wizard->nameEdit()->setText(QStringLiteral("North"));
    QVERIFY(bindScene(wizard, 1, QStringLiteral("OUT-1")));
    answerBoxes(answer);
    stepsOf(wizard)->cancelButton()->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("Are you sure to cancel?")});
    // Deleted only once control is back in the event loop.
    QVERIFY(wizard);
    runDeferredDeletes();
    QCOMPARE(wizard.isNull(), closed);
    QCOMPARE(page->wizard() == nullptr, closed);
    QCOMPARE(page->currentWidget() == page->cardList(), closed);
    if (!closed) {
        QCOMPARE(wizard->nameEdit()->text(), QStringLiteral("North"));
        QCOMPARE(workingScreens(), QStringLiteral("1"));
    }
    QVERIFY(storedWalls().isEmpty());
}

// The QPointer shows that Finish really destroys the wizard and does not merely hide it. An empty
// message list proves that the save went through without a question or a refusal.
void WallConfigCardsTest::finishClosesTheWizardAndListsTheWall()
{
    TvWallCfg *page = newPage();
    clickCard(page->cardList()->newWallCard());
    QPointer<TvWallWizard> wizard = page->wizard();
    QVERIFY(bindScene(wizard, 1, QStringLiteral("OUT-1")));
    stepsOf(wizard)->nextButton()->click();
    wizard->nameEdit()->setText(QStringLiteral("North"));
    stepsOf(wizard)->finishButton()->click();
    QVERIFY(messages().isEmpty());
    runDeferredDeletes();
    QVERIFY(!wizard);
    QVERIFY(!page->wizard());
    QCOMPARE(page->currentWidget(), page->cardList());
    QCOMPARE(page->cardList()->wallCards().size(), 1);
    QCOMPARE(page->cardList()->wallCards().at(0)->nameLabel()->text(), QStringLiteral("North"));
    // A second run starts from a fresh wizard.
    clickCard(page->cardList()->newWallCard());
    QVERIFY(page->wizard());
    QVERIFY(page->wizard()->nameEdit()->text().isEmpty());
}

// The store's wall list changes under an open wizard: a refusal or nothing, never a crash.
void WallConfigCardsTest::wallDeletedWhileModifying()
{
    storeWalls();
    TvWallCfg *page = newPage();
    cardOf(page->cardList(), kHall)->modifyButton()->click();
    TvWallWizard *wizard = page->wizard();
    TvWallManage::instance()->deleteTvWall(kHall);
    // The signal is emitted by hand because the wall was deleted directly in the store. It
    // rebuilds the cards while the wizard stays open, so `wizard` must still be valid for the two
    // clicks below.
    emit CCommon::instance()->signalTvWallEnable();
    runDeferredDeletes();
    QCOMPARE(page->cardList()->wallCards().size(), 1);
    stepsOf(wizard)->nextButton()->click();
    stepsOf(wizard)->finishButton()->click();
    runDeferredDeletes();
    // Both outcomes pass: a refusal leaves Lobby alone, and a save adds at most one wall to it.
    QVERIFY(storedWalls().size() <= 2);
}

void WallConfigCardsTest::resourceWindowTabs_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("with the video-wall pages") << true;
    QTest::newRow("without them") << false;
}

void WallConfigCardsTest::resourceWindowTabs()
{
    QFETCH(bool, registered);
    // Without this call no factory is set, because cleanup() empties it after each row. The row
    // without the pages therefore does not depend on the order of the rows.
    if (registered)
        registerVideoWallPages();
    ResourceManege window;
    // The wall configuration is always the third tab; an empty page holds its place.
    QCOMPARE(window.tabTitles().size(), 4);
    QCOMPARE(window.tabPage(0), static_cast<QWidget *>(window.deviceManage()));
    QCOMPARE(window.tabTitles().at(2), QStringLiteral("TV Wall"));
    if (registered) {
        auto *page = qobject_cast<TvWallCfg *>(window.tabPage(2));
        QVERIFY(page);
        QCOMPARE(window.tvWallPage(), page);
        // A parent means the window's widget tree owns the page and deletes it, so the test must
        // not.
        QVERIFY(page->parent() != nullptr);
    } else {
        QVERIFY(!window.tvWallPage());
        QVERIFY(!qobject_cast<TvWallCfg *>(window.tabPage(2)));
    }
    window.deviceManage()->resetSwitchBars();
    QCOMPARE(window.deviceManage()->switchBarResets(), 1);
}

// Without a factory the result is null, which callers have to expect. With one, the decoder id 12
// is passed through unchanged, and the dialog comes back without a parent, so the caller owns it
// and holds it in a unique_ptr.
void WallConfigCardsTest::nodeDialogFactory()
{
    QVERIFY(!VideoWallPages::createNodeDialog(12));
    VideoWallPages::setNodeDialogFactory([](int decoderId) {
        auto *dialog = new QDialog;
        dialog->setProperty("decoder", decoderId);
        return dialog;
    });
    std::unique_ptr<QDialog> dialog(VideoWallPages::createNodeDialog(12));
    QVERIFY(dialog);
    QVERIFY(!dialog->parent());
    QCOMPARE(dialog->property("decoder").toInt(), 12);
}

// The macro supplies main() with a QApplication, which widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WallConfigCardsTest)
#include "tst_wallconfig_cards.moc"
