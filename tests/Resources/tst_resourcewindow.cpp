// The resource window: its tabs, the device tab's switch and pages, the collapse bars, the
// title bar it draws while floating and the decoder refresh of the "TV Wall" tab.

#include "DeviceRegistrationFixture.h"
#include "LanSearchSupport.h"

#include "Compare/CompareManageWidget.h"
#include "DEVICENOTICE.h"
#include "Devices/HasManageDeviceWidget.h"
#include "Devices/OnlineDeviceTable.h"
#include "Devices/OnlineDeviceWidget.h"
#include "Groups/GroupManage.h"
#include "Widgets/CheckBox.h"
#include "ConfigKeys.h"
#include "DeviceManage.h"
#include "DeviceManageLeftWidget.h"
#include "Encoder.h"
#include "FaceServers/VerifyServerManagerWidget.h"
#include "ResourceManege.h"
#include "SwitchCtrlBar.h"
#include "Theme.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabPushButton.h"
#include "Widgets/TabWidget.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using registrytest::engine;

namespace {

// Looks through the tab widget's descendants at any depth and returns the first TabPushButton
// whose text equals `text` exactly, or null when there is none. The tests use the result at once,
// so the string they pass must be the title of an existing tab.
TabPushButton *tabButton(ResourceManege &window, const QString &text)
{
    for (TabPushButton *b : window.tabWidget()->findChildren<TabPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Counts the decoder requests still held in the engine's posted list and takes nothing out, so the
// number grows over a test until the list is cleared. One refresh of one decoder counts as three,
// one for each of the request kinds tested here.
int decoderRequests()
{
    int count = 0;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == LOT_Decode_GetNodeState || r.id == LOT_Decode_GetVideoOutCfg
            || r.id == LOT_Decode_GetVirtualMatrix)
            ++count;
    }
    return count;
}

// The decoder blocks go back as their replies would hand them back.
void freeDecoderBlocks()
{
    // The record's `rects` holds the block to release, so the loop has to run before the list is
    // cleared. Clearing also drops the other posted records, which makes a following
    // decoderRequests() start from zero.
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == LOT_Decode_GetNodeState || r.id == LOT_Decode_GetVideoOutCfg
            || r.id == LOT_Decode_GetVirtualMatrix)
            releaseNoticeData(r.rects);
    }
    engine()->clearPosted();
}

// Sends a release with no press before it, so the receiver is tested on the release alone.
// sendEvent() delivers synchronously, which is why the event may live on the stack and why callers
// can check the outcome on their next line.
void release(QWidget *widget, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(5, 5), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Answers every kind of the running LAN search with `found` first, then nothing, until the
// search ends; true when one had started (a 414 was posted).
bool finishSearch(const QList<NetDeviceInfo> &found = {})
{
    bool started = false;
    QList<NetDeviceInfo> next = found;
    // Each round takes what has been posted and answers a search request with one reply, which may
    // make the page post the request for its next kind. The loop ends at the first round without a
    // search request. The limit of 20 keeps a search that goes on posting from hanging the test.
    for (int i = 0; i < 20; ++i) {
        bool posted = false;
        for (const Korv_Proto_t &r : engine()->takePosted()) {
            posted = posted || r.id == LOT_Device_Search;
            // Records taken here are gone from the engine's list, so freeDecoderBlocks() could no
            // longer find them. Their blocks have to be released in this loop.
            if (r.id == LOT_Decode_GetNodeState || r.id == LOT_Decode_GetVideoOutCfg
                || r.id == LOT_Decode_GetVirtualMatrix)
                releaseNoticeData(r.rects);
        }
        if (!posted)
            break;
        started = true;
        // The reply is built from `next` before the list is emptied, so the first kind gets the
        // found devices and later kinds get an empty answer. A device passed in is thus reported
        // once.
        registrytest::deliver(lansearchtest::searchReply(next));
        next.clear();
    }
    return started;
}

// A search kind of 0 stands for no search running; any other value means the page is waiting for
// replies.
bool searching(Encoder *page)
{
    return page->lanSearchPanel()->table()->currentSearchKind() != 0;
}

bool isColour(const QImage &image, int x, int y, const QColor &colour)
{
    // Masks off the alpha byte, since a grabbed image and a QColor may differ there while showing
    // the same colour. The coordinates are image pixels, which equal widget coordinates at a
    // device pixel ratio of 1.
    return (image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, so moving a declaration changes
// what state a test finds. Each test builds its own window or device page, while the engine, the
// device manager and the theme are reached through process-wide accessors and carry over between
// tests.
class ResourceWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fixture.start();
        m_fixture.freshRegistry();
    }
    void cleanupTestCase() { m_fixture.stop(); }
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // left the function early. It puts the default skin back, answers a search still running and
    // frees decoder blocks, so the next test does not inherit them.
    void cleanup()
    {
        Theme::instance()->setSkin(ConfigKeys::skinPathDefault);
        finishSearch();
        freeDecoderBlocks();
    }

    // First: the decoder page searches by itself only the first time in the process.
    void lanSearches();
    void tabsInOrder();
    void tvWallRefreshesDecodersEachTime();
    void leftSwitch_data();
    void leftSwitch();
    void dockedHasNoTitleBarAndIgnoresDrags();
    void floatingTitleBar();
    void maximiseThenClose_data();
    void maximiseThenClose();
    void skinPictures();
    void collapseBarsAndClose();
    void floatingPicture();

private:
    // One fixture serves the whole run, from initTestCase() to cleanupTestCase(). Devices are not
    // reset between tests, so a test that registers one has to delete it again.
    DeviceRegistrationFixture m_fixture;
};

void ResourceWindowTest::tabsInOrder()
{
    ResourceManege window;
    QCOMPARE(window.tabTitles(), (QStringList{"Device Manage", "Group Manage", "TV Wall",
                                              "Compare Manage"}));
    QCOMPARE(window.tabPage(0), static_cast<QWidget *>(window.deviceManage()));
    QCOMPARE(window.tabPage(3), static_cast<QWidget *>(window.compareManage()));
    // The cast checks the page's real type, and the comparison after it checks that the accessor
    // returns this same object and not a second GroupManage.
    QVERIFY(qobject_cast<GroupManage *>(window.tabPage(1)));
    QCOMPARE(window.tabPage(1), static_cast<QWidget *>(window.groupManage()));
    QCOMPARE(window.tabWidget()->currentIndex(), 0);
    for (const QString &title : window.tabTitles())
        QCOMPARE(tabButton(window, title)->size(), QSize(120, 30));
    QCOMPARE(window.minimumSize(), QSize(352, 288));
}

void ResourceWindowTest::tvWallRefreshesDecodersEachTime()
{
    DeviceInfo decoder = registrytest::siteDevice(5, QStringLiteral("Wall"), 37100,
                                                  QStringLiteral("Nvd-secret"),
                                                  QStringLiteral("NVD"));
    // The decoder is registered before the window is built, so there is one device for the tab to
    // ask about. With none registered, the counts below would have nothing to count.
    CDevManager::instance()->addDevice(decoder, true);
    ResourceManege window;
    // Drops whatever building the window has posted, so that the counts below come from the tab
    // clicks alone.
    freeDecoderBlocks();
    tabButton(window, QStringLiteral("Compare Manage"))->click();
    QCOMPARE(decoderRequests(), 0);
    tabButton(window, QStringLiteral("TV Wall"))->click();
    QCOMPARE(decoderRequests(), 3);
    // The tab is already current, so this click is not a new showing and the count stays at 3.
    // Leaving for another tab and coming back does refresh again, which takes it from 3 to 6.
    tabButton(window, QStringLiteral("TV Wall"))->click();
    QCOMPARE(decoderRequests(), 3);
    tabButton(window, QStringLiteral("Device Manage"))->click();
    tabButton(window, QStringLiteral("TV Wall"))->click();
    QCOMPARE(decoderRequests(), 6);
    // Takes out the decoder added under number 5, because later tests share the device manager.
    // The blocks of the six requests are still held at this point and are released in cleanup().
    CDevManager::instance()->deleteDevice(5, false);
}

void ResourceWindowTest::leftSwitch_data()
{
    // The number is an index into the button list in leftSwitch(), where 0 is the encoder, 1 the
    // decoder and 2 the face servers. The same number is expected as the page index.
    QTest::addColumn<int>("button");
    QTest::newRow("decoder") << 1;
    QTest::newRow("face servers") << 2;
    QTest::newRow("encoder again") << 0;
}

void ResourceWindowTest::leftSwitch()
{
    QFETCH(int, button);
    DeviceManage devices;
    DeviceManageLeftWidget *left = devices.leftWidget();
    // The order here must match the page order in DeviceManage and the `pages` list below, since
    // one index is used for all three.
    const QList<QPushButton *> buttons{left->encoderButton(), left->decoderButton(),
                                       left->verifyServerButton()};
    QCOMPARE(buttons[0]->styleSheet(), DeviceManageLeftWidget::selectedStyle());
    QCOMPARE(devices.currentIndex(), 0);
    QCOMPARE(buttons[1]->text(), QStringLiteral("Decoder"));
    QCOMPARE(buttons[2]->size(), QSize(125, 35));
    QVERIFY(DeviceManageLeftWidget::selectedStyle().contains(
        QLatin1String("border-left:2px solid #429be8")));
    QVERIFY(DeviceManageLeftWidget::selectedStyle().contains(QLatin1String("color:#429be8")));
    QVERIFY(DeviceManageLeftWidget::plainStyle().contains(QLatin1String("color:#383838")));
    QVERIFY(DeviceManageLeftWidget::plainStyle().contains(QLatin1String("background:#f1f8fb")));
    // The encoder button is selected from the start, so clicking it straight away would prove
    // nothing. Going to the face servers first makes the click on button 0 a real change back.
    if (button == 0)
        buttons[2]->click();
    buttons[button]->click();
    // Checks all three buttons, so a button that kept the selected style after another was chosen
    // fails as well as one that did not get it.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(buttons[i]->styleSheet(), i == button ? DeviceManageLeftWidget::selectedStyle()
                                                       : DeviceManageLeftWidget::plainStyle());
    QCOMPARE(devices.currentIndex(), button);
    const QList<QWidget *> pages{devices.encoderPage(), devices.decoderPage(),
                                 static_cast<QWidget *>(devices.verifyServerPage())};
    QVERIFY(qobject_cast<VerifyServerManagerWidget *>(pages[2]));
    // `devices` is not shown in this test, so isVisible() would be false for all three pages.
    // isVisibleTo() tells whether a page would appear if its parent were shown.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pages[i]->isVisibleTo(&devices), i == button);
    QCOMPARE(devices.encoderPage()->deviceClass(), 1);
    QCOMPARE(devices.decoderPage()->deviceClass(), 2);
    QCOMPARE(devices.encoderDevices()->deviceClass(), 1);
}

void ResourceWindowTest::lanSearches()
{
    ResourceManege window;
    DeviceManage *devices = window.deviceManage();
    Encoder *encoders = devices->encoderPage();
    Encoder *decoders = devices->decoderPage();
    QCOMPARE(encoders->lanSearchPanel()->table()->deviceClass(), 1);
    QCOMPARE(decoders->lanSearchPanel()->table()->deviceClass(), 2);
    // Empties the list after construction, so the searches found below are due to showing the
    // window and choosing pages. Building the window alone must not start one, as the next check
    // states.
    engine()->clearPosted();
    QVERIFY(!searching(encoders));
    window.resize(1024, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first showing searches on the encoder page.
    QVERIFY(searching(encoders));
    QVERIFY(finishSearch());

    // Choosing a page alone: only the decoder page's first choice searches.
    devices->leftWidget()->decoderButton()->click();
    QVERIFY(searching(decoders));
    QVERIFY(finishSearch());
    devices->leftWidget()->encoderButton()->click();
    devices->leftWidget()->decoderButton()->click();
    // finishSearch() returns false when no search request is waiting, so this one check covers
    // both clicks: neither going back to the encoder page nor choosing the decoder page again has
    // searched.
    QVERIFY(!finishSearch());

    // Each showing of the device tab searches on the current page.
    tabButton(window, QStringLiteral("Group Manage"))->click();
    tabButton(window, QStringLiteral("Device Manage"))->click();
    // The decoder page was left current, so it is the one that searches when the device tab comes
    // back, and the encoder page stays idle.
    QVERIFY(searching(decoders));
    QVERIFY(!searching(encoders));
    QVERIFY(finishSearch());
    // With the face server page current, showing the device tab again starts no LAN search.
    // Choosing the encoder page afterwards starts none either, since that is a page choice and not
    // a showing of the tab.
    devices->leftWidget()->verifyServerButton()->click();
    tabButton(window, QStringLiteral("Compare Manage"))->click();
    tabButton(window, QStringLiteral("Device Manage"))->click();
    QVERIFY(!finishSearch());
    devices->leftWidget()->encoderButton()->click();
    QVERIFY(!finishSearch());
    // Hiding and showing the whole window counts as a showing of the device tab too, so the
    // current encoder page searches although no tab was clicked.
    window.hide();
    window.show();
    QVERIFY(searching(encoders));
    QVERIFY(finishSearch());
}

void ResourceWindowTest::dockedHasNoTitleBarAndIgnoresDrags()
{
    QWidget host;
    host.resize(1100, 800);
    // The host owns the window through the parent link and deletes it when it goes out of scope,
    // so the test must not delete it.
    auto *window = new ResourceManege(&host);
    window->setGeometry(0, 0, 1024, 768);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!window->isFloating());
    QCOMPARE(window->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    // The host is on screen by now, so isVisible() being false means that the item itself is
    // hidden and not merely that its parent has not been shown.
    for (QWidget *item : {static_cast<QWidget *>(window->iconLabel()),
                          static_cast<QWidget *>(window->titleLabel()),
                          static_cast<QWidget *>(window->returnButton()),
                          static_cast<QWidget *>(window->maxButton()),
                          static_cast<QWidget *>(window->closeButton())})
        QVERIFY(!item->isVisible());
    const QPoint before = window->pos();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    // Built by hand to look like a drag: no button changes while the left one is held. The press
    // was at (300, 20), so a window that followed the move to (400, 120) would end up 100 pixels
    // right and down of `before`.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 120), window->mapToGlobal(QPoint(400, 120)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(400, 120));
    QCOMPARE(window->pos(), before);
}

void ResourceWindowTest::floatingTitleBar()
{
    ResourceManege window;
    window.floatAsWindow();
    window.resize(1024, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.isFloating());
    // The top margin of 45 is the docked margin of 5 plus 40 for the title band. floatingPicture()
    // relies on the same split when it samples rows 0 to 39 as band and rows 40 to 44 as frame.
    QCOMPARE(window.layout()->contentsMargins(), QMargins(5, 45, 5, 5));
    PushButton *close = window.closeButton();
    PushButton *max = window.maxButton();
    PushButton *back = window.returnButton();
    for (PushButton *b : {close, max, back}) {
        QVERIFY(b->isVisible());
        QCOMPARE(b->y(), 0);
    }
    // QRect::right() is x + width - 1, so a button flush with the edge of a 1024 wide window ends
    // at 1023. For the same reason one is added below to compare a button's right side with the x
    // of its neighbour.
    QCOMPARE(close->geometry().right(), window.width() - 1);
    QCOMPARE(max->geometry().right() + 1, close->x());
    QCOMPARE(back->geometry().right() + 1, max->x());
    QCOMPARE(close->toolTip(), QStringLiteral("Close"));
    QCOMPARE(max->toolTip(), QStringLiteral("Max"));
    QCOMPARE(back->toolTip(), QStringLiteral("Return"));
    QCOMPARE(close->picName(), QStringLiteral(":/sysButton/close"));
    QCOMPARE(window.iconLabel()->geometry(), QRect(5, 5, 30, 30));
    QVERIFY(window.iconLabel()->isVisible());
    QCOMPARE(window.titleLabel()->text(), QStringLiteral("Resource Management"));
    QCOMPARE(window.titleLabel()->pos(), QPoint(50, 5));
    QVERIFY(window.titleLabel()->width() >= 150);

    // Resizing keeps the buttons flush with the right edge.
    window.resize(900, 700);
    QCOMPARE(close->geometry().right(), 899);

    window.dockToMainWindow();
    QCOMPARE(window.layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    QVERIFY(!close->isVisible());
    // The window records its calls in order, and this compares the whole list, so an extra float
    // or dock call made internally would fail here as well.
    QCOMPARE(window.calls(), (QStringList{"floatAsWindow", "dockToMainWindow"}));
}

void ResourceWindowTest::maximiseThenClose_data()
{
    // Both ways out must undo the maximising; they differ in which signal the window sends.
    QTest::addColumn<bool>("viaReturn");
    QTest::newRow("close") << false;
    QTest::newRow("return") << true;
}

void ResourceWindowTest::maximiseThenClose()
{
    QFETCH(bool, viaReturn);
    ResourceManege window;
    window.floatAsWindow();
    window.resize(1024, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The spies have to exist before the buttons are clicked, because a QSignalSpy records only
    // what is emitted after it was created.
    QSignalSpy closed(&window, &ModulePage::closeWindow);
    QSignalSpy returned(&window, &ModulePage::returnToWidget);
    window.maxButton()->click();
    QVERIFY(window.isMaximised());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Restore"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
    // Maximised, the window does not move.
    const QPoint at = window.pos();
    // Against the press at (300, 20), the local position is 100 pixels to the right and the global
    // one 300 right and 200 down. A handler that moved the window by either of them would change
    // its position.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 20), window.mapToGlobal(QPoint(600, 220)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    QApplication::sendEvent(&window, &move);
    QCOMPARE(window.pos(), at);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));

    (viaReturn ? window.returnButton() : window.closeButton())->click();
    // Checks both counts, so that a button sending the other signal as well as its own is caught
    // too.
    QCOMPARE(closed.count(), viaReturn ? 0 : 1);
    QCOMPARE(returned.count(), viaReturn ? 1 : 0);
    QVERIFY(!window.isMaximised());
    // Goes through docked and floating once more, to show that the max button comes back with its
    // normal tip and picture and nothing of the maximised state is left.
    window.dockToMainWindow();
    window.floatAsWindow();
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Max"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));

    // Max twice: back to normal size.
    window.maxButton()->click();
    window.maxButton()->click();
    QVERIFY(!window.isMaximised());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Max"));
}

void ResourceWindowTest::skinPictures()
{
    {
        ResourceManege window;
        QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
        QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QImage skin(64, 48, QImage::Format_RGB32);
        skin.fill(QColor(0x20, 0x60, 0x30));
        QVERIFY(skin.save(QStringLiteral("skin-test.png")));
        // The window already exists when the skin is set, so the checks that follow show that it
        // swaps its pictures in place. The image has to be saved first, since the skin is given as
        // a file path.
        Theme::instance()->setSkin(QStringLiteral("skin-test.png"));
        QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
        QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
    }
    // Built under a skin: that skin's pictures at once.
    ResourceManege window;
    // The first window ended with its block while the skin stayed set, so this one took the skin's
    // pictures when it was built, without a skin change to prompt it.
    QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
    window.floatAsWindow();
    window.maxButton()->click();
    // Changing to the restore picture has to stay within the current skin's set and not fall back
    // to the default path.
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/skin_sysButton/restore"));
    window.maxButton()->click();
    Theme::instance()->setSkin(ConfigKeys::skinPathDefault);
    QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
}

void ResourceWindowTest::collapseBarsAndClose()
{
    ResourceManege window;
    DeviceManage *devices = window.deviceManage();
    for (Encoder *page : {devices->encoderPage(), devices->decoderPage()}) {
        SwitchCtrlBar *bar = page->switchBar();
        QCOMPARE(bar->height(), 20);
        QVERIFY(bar->isExpanded());
        QSignalSpy clicked(bar, &SwitchCtrlBar::clicked);
        // A release of the right button must neither emit the signal nor toggle the bar.
        release(bar, Qt::RightButton);
        QVERIFY(clicked.isEmpty());
        release(bar, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The argument is true for the click that collapses the panel and false for the one that
        // expands it again, so it matches the state before the click and not the one isExpanded()
        // reports afterwards.
        QCOMPARE(clicked[0][0].toBool(), true);
        QVERIFY(!bar->isExpanded());
        QVERIFY(!page->lanSearchPanel()->isVisibleTo(page));
        QVERIFY(page->managedDevices()->isVisibleTo(page));
        release(bar, Qt::LeftButton);
        QCOMPARE(clicked[1][0].toBool(), false);
        QVERIFY(page->lanSearchPanel()->isVisibleTo(page));
        // This third click leaves the bar collapsed on purpose. Without it, the checks after
        // resetSwitchBars() would pass even if the reset did nothing.
        release(bar, Qt::LeftButton);
    }
    // A LAN search with one camera on each page, every row checked.
    engine()->clearPosted();
    for (Encoder *page : {devices->encoderPage(), devices->decoderPage()}) {
        page->startLanSearch();
        const bool encoder = page->deviceClass() == 1;
        // The record's type follows the page, IPC for the encoder page and NVD for the decoder
        // page. finishSearch() has to return true, which confirms that startLanSearch() posted a
        // request even with the panel collapsed.
        QVERIFY(finishSearch({lansearchtest::record(1, encoder ? "10.3.0.1" : "10.4.0.1", 80,
                                                    encoder ? "IPC" : "NVD")}));
    }
    window.setOnlineDevicesChecked(true);
    OnlineDeviceTable *encoderRows = devices->encoderPage()->lanSearchPanel()->table();
    OnlineDeviceTable *decoderRows = devices->decoderPage()->lanSearchPanel()->table();
    QCOMPARE(encoderRows->rowCount(), 1);
    QCOMPARE(encoderRows->checkBoxAt(0)->checkState(), Qt::Checked);
    // The decoder rows are checked one by one, since the window's call is expected to act on the
    // encoder page. They must be checked beforehand for the later test that unchecking leaves them
    // alone.
    for (int row = 0; row < decoderRows->rowCount(); ++row)
        decoderRows->checkBoxAt(row)->setCheckState(Qt::Checked);

    // Closing, as the main window does it: the encoder page's rows unchecked, the decoder
    // page's left as they are.
    window.setOnlineDevicesChecked(false);
    devices->resetSwitchBars();
    QCOMPARE(devices->switchBarResets(), 1);
    // The recorded entry includes the argument, so this finds the call with false and not the
    // earlier one with true.
    QVERIFY(window.calls().contains(QStringLiteral("setOnlineDevicesChecked false")));
    QCOMPARE(encoderRows->checkBoxAt(0)->checkState(), Qt::Unchecked);
    for (int row = 0; row < decoderRows->rowCount(); ++row)
        QCOMPARE(decoderRows->checkBoxAt(row)->checkState(), Qt::Checked);
    for (Encoder *page : {devices->encoderPage(), devices->decoderPage()}) {
        QVERIFY(page->switchBar()->isExpanded());
        QVERIFY(page->lanSearchPanel()->isVisibleTo(page));
    }
}

void ResourceWindowTest::floatingPicture()
{
    ResourceManege window;
    window.floatAsWindow();
    window.resize(1024, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is 1024 by 768, and the fixed sample points below depend on that size.
    const QImage image = window.grab().toImage();
    const QColor band = Theme::instance()->color();
    const QColor frame(0xdd, 0xe0, 0xe0);
    // Clear of the icon, the caption and the buttons.
    for (int y = 0; y < 40; ++y) {
        QVERIFY2(isColour(image, 2, y, band), qPrintable(QString::number(y)));
        QVERIFY(isColour(image, 512, y, band));
    }
    // These five rows are the frame strip between the band and the body, sampled at the left edge,
    // inside and at the last column, 1023, so it has to run the full width.
    for (int y = 40; y < 45; ++y) {
        for (int x : {0, 300, 1023})
            QVERIFY2(isColour(image, x, y, frame), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
    // The frame round the body.
    QVERIFY(isColour(image, 2, 400, frame));
    // The side and bottom frames are 5 pixels wide, so the right one covers columns 1019 to 1023
    // and the bottom one rows 763 to 767. The samples at 1021 and 765 fall in the middle of them.
    QVERIFY(isColour(image, 1021, 400, frame));
    QVERIFY(isColour(image, 512, 765, frame));
    // The generic band's buttons never show.
    for (QToolButton *b : window.findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY(!b->isVisible());

    // Docked: no band.
    window.dockToMainWindow();
    const QImage docked = window.grab().toImage();
    // The same point had the band's colour while floating, so a match here would mean that the
    // band is still painted after docking.
    QVERIFY(!isColour(docked, 512, 20, band));
}

// The tests create widgets, so they need the application object that QTEST_MAIN sets up. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(ResourceWindowTest)
#include "tst_resourcewindow.moc"
