// The "Visitor" window as the main window holds it (a ModulePage): its tab bar over the
// registration and records pages, the stop time refreshed when the records page shows, the
// title bar docked and floating, full screen and the Max button's reset, the skin pictures,
// dragging, both paintings, and the status bar's clicks reaching the main window.

#include "FaceWindowTestSupport.h"
#include "KitTest.h"
#include "ProfileTestSupport.h"

#include "VisitorCtrlBar.h"
#include "VisitorLogingQueryWidget.h"
#include "VisitorRegisterWidget.h"
#include "VisitorSystemWidget.h"

#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"
#include "lumora/Clock.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

// As the main window floats a page: frameless top-level of 1220 x 768, then floatAsWindow().
void floatPage(ModulePage *page)
{
    // Changing window flags hides a widget in Qt, so the page needs the showNormal() below to come
    // back on screen. The flags also have to be set before that call for it to open as a frameless
    // top-level window.
    page->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    page->resize(1220, 768);
    page->floatAsWindow();
    page->showNormal();
}

} // namespace

// Stands in for the main window: the slots of the status bar's clicks, counted by name.
class MainWindowStandIn : public QWidget
{
    Q_OBJECT

public:
    // Filled in the order the slots run, so a test can check the sequence of deliveries as well as
    // their number.
    QStringList calls;

public slots:
    // The page cannot know this class, which is defined only in this file, so it can reach these
    // slots only through the meta-object. Their exact names, the slots section and Q_OBJECT are
    // therefore all needed for the links to be made.
    void onSlotClickedTotal() { calls << QStringLiteral("Total"); }
    void onSlotClickedAlarm() { calls << QStringLiteral("Alarm"); }
    void onSlotClickedImportant() { calls << QStringLiteral("Important"); }
    void onSlotClickedNormal() { calls << QStringLiteral("Normal"); }
    void onSlotClickedNotice() { calls << QStringLiteral("Notice"); }
    void onSlotClickedShutSound() { calls << QStringLiteral("ShutSound"); }
    void onSlotClickedShutPopup() { calls << QStringLiteral("ShutPopup"); }
};

// Qt Test runs initTestCase() once, then init() and cleanup() around every test function and every
// data row. Each row thus gets a newly built page, docked and shown, with skin_1 and the clock at
// noon. A function named with the suffix _data supplies the rows for the test of the same name.
class VisitorWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lumora::initLumoraResources(); }
    void init()
    {
        // The manual clock is installed before the page is built, so that times read during
        // construction and later all come from it. It stands still until a test moves it, which
        // lets the tests compare exact times.
        m_clock = std::make_unique<lumora::ScopedManualClock>(
            QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toSecsSinceEpoch());
        m_session.start();
        profiletest::installFaceEngine();
        // Theme is one instance shared by the whole process, so the skin is set explicitly before
        // the page is built rather than taken from whatever ran earlier.
        Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
        m_visitor = std::make_unique<VisitorSystemWidget>();
        m_page = m_visitor.get();
        m_page->resize(1200, 700);
        // The page has to be shown here, because isVisible() on a child is false while its parent
        // is hidden. The checks on the title items would otherwise say nothing about the items
        // themselves.
        m_page->show();
    }
    void cleanup()
    {
        // Teardown starts with the page, so it is gone before the skin changes and before the
        // session and clock it was built under go away. From here until the next init(), m_page
        // points to a deleted object and must not be used.
        m_visitor.reset();
        Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
        m_session.stop();
        m_clock.reset();
    }

    void builtWithTwoTabs()
    {
        QCOMPARE(m_page->minimumSize(), QSize(352, 288));
        QVERIFY(m_page->windowFlags() & Qt::FramelessWindowHint);
        VisitorCtrlBar *bar = m_visitor->ctrlBar();
        QCOMPARE(bar->height(), 35);
        QCOMPARE(bar->registerButton()->text(), QStringLiteral("Access registration"));
        QCOMPARE(bar->recordButton()->text(), QStringLiteral("Access record"));
        QCOMPARE(bar->registerButton()->size(), QSize(120, 35));
        QCOMPARE(bar->registerButton()->font().pixelSize(), 12);
        QCOMPARE(bar->registerButton()->styleSheet(), VisitorCtrlBar::selectedStyle());
        QCOMPARE(bar->recordButton()->styleSheet(), VisitorCtrlBar::unselectedStyle());
        QStackedWidget *stack = m_visitor->pageStack();
        QCOMPARE(stack->widget(0), static_cast<QWidget *>(m_visitor->registerPage()));
        QCOMPARE(stack->widget(1), static_cast<QWidget *>(m_visitor->recordPage()));
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(stack->contentsMargins(), QMargins(5, 0, 5, 0));
        QCOMPARE(m_page->layout()->spacing(), 0);
        // Tab bar, pages, status bar from top to bottom.
        QVERIFY(bar->geometry().bottom() < stack->mapTo(m_page, QPoint(0, 0)).y() + 1);
        // Mapping the point at y = height() gives the first row below the stack, so a status bar
        // that starts exactly there passes.
        QVERIFY(m_visitor->statusBar()->mapTo(m_page, QPoint(0, 0)).y()
                >= stack->mapTo(m_page, QPoint(0, stack->height())).y());
        QCOMPARE(m_visitor->captionLabel()->text(), QStringLiteral("Visitor"));
        QCOMPARE(m_visitor->captionLabel()->styleSheet(), QStringLiteral("QLabel{color:white;}"));
        QCOMPARE(m_visitor->iconLabel()->geometry(), QRect(5, 5, 30, 30));
        QCOMPARE(m_visitor->closeButton()->picName(), QStringLiteral(":/sysButton/close"));
        // Max and Return have the skin's pictures from the start.
        QCOMPARE(m_visitor->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(m_visitor->returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
        QCOMPARE(m_visitor->closeButton()->toolTip(), QStringLiteral("Close"));
        QCOMPARE(m_visitor->maxButton()->toolTip(), QStringLiteral("Max"));
        QCOMPARE(m_visitor->returnButton()->toolTip(), QStringLiteral("Return"));
    }

    void tabsAndTheStopTime()
    {
        VisitorCtrlBar *bar = m_visitor->ctrlBar();
        QDateTimeEdit *stop = m_visitor->recordPage()->stopTimeEdit();
        // The clock has not moved since init(), so this is also the time at which the page was
        // built, 12:00:00. The steps below move the clock to offsets of 60, 120 and 180 seconds
        // from it.
        const QDateTime built = lumora::clock().localNow();
        QSignalSpy records(bar, &VisitorCtrlBar::showRecordInOutPageSignal);
        (*m_clock)->setWallSeconds(built.toSecsSinceEpoch() + 60);
        QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
        QCOMPARE(records.count(), 1);
        QCOMPARE(m_visitor->pageStack()->currentIndex(), 1);
        QCOMPARE(bar->recordButton()->styleSheet(), VisitorCtrlBar::selectedStyle());
        QCOMPARE(bar->registerButton()->styleSheet(), VisitorCtrlBar::unselectedStyle());
        // The clock was moved to 12:01:00 before the click, so the field must show the moment the
        // page was opened, not the moment it was built.
        QCOMPARE(stop->dateTime(), built.addSecs(60));
        // Staying on the page does not refresh it.
        (*m_clock)->setWallSeconds(built.toSecsSinceEpoch() + 120);
        QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
        // The clock now reads 12:02:00, yet the field keeps 12:01:00, since the second click left
        // the index at 1.
        QCOMPARE(stop->dateTime(), built.addSecs(60));
        QTest::mouseClick(bar->registerButton(), Qt::LeftButton);
        QCOMPARE(m_visitor->pageStack()->currentIndex(), 0);
        QCOMPARE(bar->registerButton()->styleSheet(), VisitorCtrlBar::selectedStyle());
        QCOMPARE(bar->recordButton()->styleSheet(), VisitorCtrlBar::unselectedStyle());
        // Leaving the records page does not refresh it either: the field still shows 12:01:00
        // while the clock reads 12:02:00.
        QCOMPARE(stop->dateTime(), built.addSecs(60));
        (*m_clock)->setWallSeconds(built.toSecsSinceEpoch() + 180);
        QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
        // Coming back from the other tab is a real page change, so the field jumps straight to
        // 12:03:00.
        QCOMPARE(stop->dateTime(), built.addSecs(180));
        // Other indexes change nothing.
        m_visitor->changeCurrentTimeSlot(0);
        m_visitor->changeCurrentTimeSlot(2);
        QCOMPARE(stop->dateTime(), built.addSecs(180));
    }

    void dockedAndFloatingTitleBar()
    {
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        for (QWidget *w : titleItems())
            QVERIFY(!w->isVisible());
        ModulePage *page = m_page;
        floatPage(page);
        QVERIFY(page->isFloating());
        QVERIFY(page->calls().contains(QStringLiteral("floatAsWindow")));
        // Floating adds 40 to the top margin, 5 to 45: the title band takes rows 0 to 39 and the
        // usual 5 pixel frame follows beneath it. The other three margins stay as they were.
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 45, 5, 5));
        for (QWidget *w : titleItems())
            QVERIFY(w->isVisible());
        PushButton *close = m_visitor->closeButton();
        PushButton *max = m_visitor->maxButton();
        PushButton *ret = m_visitor->returnButton();
        // QRect's right edge is x + width - 1, so in a page 1220 wide the last column is 1219. The
        // same rule explains the + 1 in the next two checks: Max ends right where Close begins,
        // and Return right where Max begins.
        QCOMPARE(close->geometry().topRight(), QPoint(1219, 0));
        QCOMPARE(max->geometry().right() + 1, close->x());
        QCOMPARE(ret->geometry().right() + 1, max->x());
        QCOMPARE(max->y(), 0);
        QCOMPARE(ret->y(), 0);
        // The buttons must follow the right edge when a floating page is resized, not just when it
        // is first floated. At width 900 the last column is 899.
        m_page->resize(900, 600);
        QCOMPARE(close->geometry().right(), 899);
        QCOMPARE(max->geometry().right() + 1, close->x());
        QCOMPARE(ret->geometry().right() + 1, max->x());
        page->dockToMainWindow();
        QVERIFY(!page->isFloating());
        QVERIFY(page->calls().contains(QStringLiteral("dockToMainWindow")));
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        for (QWidget *w : titleItems())
            QVERIFY(!w->isVisible());
    }

    // Both rows do the same steps; only the resource prefix differs, :/sysButton for skin_1 and
    // :/skin_sysButton for skin_2.
    void fullScreenInBothSkins_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("maxPicture");
        QTest::addColumn<QString>("restorePicture");
        QTest::newRow("built-in skin") << ":/skin/skin_1" << ":/sysButton/max"
                                       << ":/sysButton/restore";
        QTest::newRow("another skin") << ":/skin/skin_2" << ":/skin_sysButton/max"
                                      << ":/skin_sysButton/restore";
    }
    void fullScreenInBothSkins()
    {
        QFETCH(QString, skin);
        QFETCH(QString, maxPicture);
        QFETCH(QString, restorePicture);
        // The skin is switched on a page that already exists, so the pictures checked below also
        // depend on the page following the change.
        Theme::instance()->setSkin(skin);
        floatPage(m_page);
        QTest::mouseClick(m_visitor->maxButton(), Qt::LeftButton);
        QVERIFY(m_visitor->isMaximizedPage());
        QVERIFY(m_page->isFullScreen());
        // The button shows what the next click will do: restore while the page is full screen, max
        // once it is back.
        QCOMPARE(m_visitor->maxButton()->picName(), restorePicture);
        QCOMPARE(m_visitor->maxButton()->toolTip(), QStringLiteral("Restore"));
        QTest::mouseClick(m_visitor->maxButton(), Qt::LeftButton);
        QVERIFY(!m_visitor->isMaximizedPage());
        QVERIFY(!m_page->isFullScreen());
        QCOMPARE(m_visitor->maxButton()->picName(), maxPicture);
        QCOMPARE(m_visitor->maxButton()->toolTip(), QStringLiteral("Max"));
    }

    void closeAndReturnResetMax_data()
    {
        QTest::addColumn<bool>("viaClose");
        QTest::newRow("Close") << true;
        QTest::newRow("Return") << false;
    }
    void closeAndReturnResetMax()
    {
        QFETCH(bool, viaClose);
        // skin_2 is needed to tell the two ways out of full screen apart. Clicking Max again under
        // this skin gives :/skin_sysButton/max, whereas Close and Return must give
        // :/sysButton/max. Under skin_1 both would be the same name.
        Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
        floatPage(m_page);
        QSignalSpy closed(m_page, &ModulePage::closeWindow);
        QSignalSpy returned(m_page, &ModulePage::returnToWidget);
        m_visitor->minAndMaxClicked();
        QVERIFY(m_visitor->isMaximizedPage());
        QTest::mouseClick(viaClose ? m_visitor->closeButton() : m_visitor->returnButton(),
                          Qt::LeftButton);
        QVERIFY(!m_visitor->isMaximizedPage());
        // The built-in picture, whatever the skin.
        QCOMPARE(m_visitor->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(m_visitor->maxButton()->toolTip(), QStringLiteral("Max"));
        // Each button raises its own signal exactly once and leaves the other one silent.
        QCOMPARE(closed.count(), viaClose ? 1 : 0);
        QCOMPARE(returned.count(), viaClose ? 0 : 1);
    }

    void skinChangeWhileDocked_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("returnPicture");
        QTest::addColumn<QString>("maxPicture");
        QTest::newRow("another skin") << ":/skin/skin_2" << ":/skin_sysButton/dragreturn"
                                      << ":/skin_sysButton/max";
        QTest::newRow("back to the built-in") << ":/skin/skin_1" << ":/sysButton/returntowidget"
                                              << ":/sysButton/max";
    }
    void skinChangeWhileDocked()
    {
        QFETCH(QString, skin);
        QFETCH(QString, returnPicture);
        QFETCH(QString, maxPicture);
        // init() has already set skin_1, so the row that ends on skin_1 first goes to skin_2.
        // Without this step it would test no change at all.
        if (skin.endsWith(QLatin1Char('1')))
            Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
        Theme::instance()->setSkin(skin);
        // The title buttons are hidden while docked but still have to take the new pictures, so
        // that they are right when the page is floated later.
        QVERIFY(!m_visitor->returnButton()->isVisible());
        QCOMPARE(m_visitor->returnButton()->picName(), returnPicture);
        QCOMPARE(m_visitor->maxButton()->picName(), maxPicture);
    }

    void dragging_data() { facewindowtest::draggingData(); }
    // floatPage is handed over as a function, so the shared dragging code can float this page the
    // same way as the other tests here do.
    void dragging() { facewindowtest::dragRow(m_visitor.get(), floatPage); }

    void paintings()
    {
        const QColor grey(0xdd, 0xe0, 0xe0);
        const QColor blue(7, 130, 237);
        const QColor barColour(241, 248, 251);
        // The regions below are written for exactly this size; the bottom frame, for example,
        // covers rows 763 to 767 of 768.
        m_page->resize(1220, 768);
        const QImage docked = kittest::grab(m_page);
        VisitorCtrlBar *bar = m_visitor->ctrlBar();
        const QRect barRect(bar->mapTo(m_page, QPoint(0, 0)), bar->size());
        // Measured in the tab bar's own coordinates, 20 pixels past the record tab, so the sample
        // stays on bare background even if the tabs change width. barRect.x() is added later to
        // turn it into page coordinates.
        const int barFree = bar->recordButton()->geometry().right() + 20;
        const QVector<kittest::Region> dockedRegions = {
            {"top frame", QRect(0, 0, 1220, 5), grey},
            {"left frame", QRect(0, 0, 5, 768), grey},
            {"bottom frame", QRect(0, 763, 1220, 5), grey},
            {"tab bar right of the tabs",
             QRect(barRect.x() + barFree, barRect.y() + 2, 200, barRect.height() - 4), barColour},
        };
        KIT_COMPARE_REGIONS(docked, dockedRegions, 2, QStringLiteral("visitor-docked"));
        // The bar's last row is a light grey line. The region above trims two rows at top and
        // bottom, which keeps this line out of the background check, so it is sampled separately
        // here.
        const QRgb line = docked.pixel(barRect.x() + barFree + 50, barRect.bottom());
        QVERIFY(kittest::near(line, QColor(Qt::lightGray), 2));

        floatPage(m_page);
        const QImage image = kittest::grab(m_page);
        // Return is the leftmost of the three buttons, so its x is where the free part of the band
        // ends. The band region runs from 170 up to it.
        const int right = m_visitor->returnButton()->x();
        const QVector<kittest::Region> regions = {
            {"band left of the icon", QRect(0, 0, 5, 40), blue},
            {"band between caption and buttons", QRect(170, 0, right - 170, 40), blue},
            {"strip under the band", QRect(0, 40, 1220, 5), grey},
            {"left frame", QRect(0, 45, 5, 700), grey},
            {"bottom frame", QRect(0, 763, 1220, 5), grey},
        };
        KIT_COMPARE_REGIONS(image, regions, 2, QStringLiteral("visitor-floating"));
        // The generic band's title never shows beside the page's own.
        int captions = 0;
        // findChildren() searches all levels, so a second visible label with this text is counted
        // wherever it sits in the page.
        for (QLabel *label : m_page->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == QLatin1String("Visitor"))
                ++captions;
        }
        QCOMPARE(captions, 1);
    }

    void recordsPagePaintsWhite()
    {
        QTest::mouseClick(m_visitor->ctrlBar()->recordButton(), Qt::LeftButton);
        VisitorLogingQueryWidget *records = m_visitor->recordPage();
        // Only the records page is grabbed, so the region is relative to its own top left corner:
        // the 18 leftmost columns over the full height.
        const QImage image = kittest::grab(records);
        const QVector<kittest::Region> regions = {
            {"outer margin", QRect(0, 0, 18, image.height()), Qt::white},
        };
        KIT_COMPARE_REGIONS(image, regions, 2, QStringLiteral("visitor-records"));
    }

    void statusBarReachesTheMainWindow()
    {
        // The window must be declared before the page. Locals are destroyed in reverse order, so
        // the page goes first and takes itself off its parent's child list; the other way round,
        // the window would delete a page that lives on the stack.
        MainWindowStandIn window;
        VisitorSystemWidget page(&window);
        BottomWidget *bar = page.statusBar();
        // The signals are raised by name through the meta-object, with no need for the status
        // bar's own controls. invokeMethod() returns false for an unknown name, so a renamed
        // signal fails here.
        for (const char *signal : {"onClickedTotal", "onClickedAlarm", "onClickedImportant",
                                   "onClickedNormal", "onClickedNotice", "onClickedShutSound",
                                   "onClickedShutPopup"})
            QVERIFY(QMetaObject::invokeMethod(bar, signal));
        // Queued: served once the event loop turns.
        QVERIFY(window.calls.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(window.calls, (QStringList{"Total", "Alarm", "Important", "Normal", "Notice",
                                            "ShutPopup"}));
        // Without a main window nothing is linked and nothing breaks.
        QVERIFY(QMetaObject::invokeMethod(m_visitor->statusBar(), "onClickedTotal"));
        // Turning the event loop here lets anything queued by the signal run inside this test,
        // while the page still exists.
        QCoreApplication::processEvents();
    }

private:
    // The five items that appear when the page floats and vanish when it docks. The list is
    // rebuilt on each call, so it refers to the current test's page.
    QList<QWidget *> titleItems() const
    {
        return {m_visitor->iconLabel(), m_visitor->captionLabel(), m_visitor->closeButton(),
                m_visitor->maxButton(), m_visitor->returnButton()};
    }

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    profiletest::Session m_session;
    std::unique_ptr<VisitorSystemWidget> m_visitor;
    // Not an owner: it is the same object as m_visitor, seen through its base class, and is set
    // again in every init().
    ModulePage *m_page = nullptr;
};

// QTEST_MAIN creates the application object that widgets need before any test runs. The moc file
// has to be included below because the Q_OBJECT classes are defined in this source file and not in
// a header.
QTEST_MAIN(VisitorWindowTest)
#include "tst_visitorwindow.moc"
