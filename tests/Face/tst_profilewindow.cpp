// The profile window as the main window holds it (a ModulePage): its two tabs over the guest
// and blacklist pages, the title bar docked and floating, full screen and the Max button's
// reset by Close and Return, the skin pictures, dragging, the painted band, the blacklist's
// first read 3000 ms after build, and the feature arrays the guest page frees on 903 replies.

#include "FaceWindowTestSupport.h"
#include "KitTest.h"
#include "ProfileTestSupport.h"

#include "BlackGuestWindow.h"
#include "GuestInfoWindow.h"
#include "GuestTable.h"
#include "ProFileWidget.h"

#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Widgets/NTabTitle.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts how often one array is handed to delete[]: the guest page must free a 903 reply's
// feature array exactly once.
namespace {
// The address being watched, or null for none. It is only compared, not read through. Both values
// are atomic because the replaced operators below serve every thread of the program.
std::atomic<void *> g_watched{nullptr};
std::atomic<int> g_watchedFrees{0};
} // namespace

// Replaces the array form for the whole test program. It has to be replaced together with
// delete[], since memory from malloc() must go back through free(). A size of 0 asks for one byte,
// because new[] may not return null.
void *operator new[](std::size_t size)
{
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Counts before freeing, and only for the watched address. The null test keeps a plain delete[] of
// null from counting while nothing is watched.
void operator delete[](void *p) noexcept
{
    if (p && p == g_watched.load())
        ++g_watchedFrees;
    std::free(p);
}
// Either form may be called for a delete[] expression. Passing this one on to the other means that
// each release is counted once.
void operator delete[](void *p, std::size_t) noexcept
{
    operator delete[](p);
}

namespace {

// As the main window floats a page: a frameless top-level window of 1220 x 768.
void floatPage(ModulePage *page)
{
    // Changing the window flags hides a widget, so the page has to be shown again at the end.
    page->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    page->setFloating(true);
    page->resize(1220, 768);
    page->showNormal();
}

// Starts a new count: the fresh array replaces the one watched before, and the counter goes back
// to 0. The caller or the notice it is put in must release it with delete[].
char *watchedArray()
{
    char *array = new char[512];
    g_watched = array;
    g_watchedFrees = 0;
    return array;
}

} // namespace

// Most tests reach the page through its ModulePage base, as its owner does, and use the derived
// class only for its tabs, pages and buttons.
class ProfileWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The store and the face engine are set up before the window, because its pages use them.
    // Every test starts with a docked page of 1200 x 700; those that need a floating one call
    // floatPage().
    void init()
    {
        m_session.start();
        profiletest::installFaceEngine();
        m_profile = std::make_unique<ProFileWidget>();
        // The same object seen through its base class. It owns nothing and is valid only until
        // cleanup().
        m_page = m_profile.get();
        m_page->resize(1200, 700);
        m_page->show();
    }
    void cleanup()
    {
        // The window goes first, while the session its pages work with is still running.
        m_profile.reset();
        m_session.stop();
    }

    void builtWithTwoTabs()
    {
        QCOMPARE(m_page->minimumSize(), QSize(352, 288));
        NTabTitle *tabs = m_profile->tabTitle();
        QCOMPARE(tabs->tabCount(), 2);
        QCOMPARE(tabs->tabButton(0)->text(), QStringLiteral("Guest"));
        QCOMPARE(tabs->tabButton(1)->text(), QStringLiteral("Black"));
        QStackedWidget *stack = m_profile->pageStack();
        // The cast gives both sides of QCOMPARE the same pointer type, which it requires.
        QCOMPARE(stack->widget(0), static_cast<QWidget *>(m_profile->guestPage()));
        QCOMPARE(stack->widget(1), static_cast<QWidget *>(m_profile->blackPage()));
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(m_page->layout()->spacing(), 0);
        QCOMPARE(m_profile->captionLabel()->text(), QStringLiteral("Profile"));
        QCOMPARE(m_profile->captionLabel()->styleSheet(), QStringLiteral("QLabel{color:white;}"));
        QCOMPARE(m_profile->iconLabel()->geometry(), QRect(5, 5, 30, 30));
        QCOMPARE(m_profile->closeButton()->toolTip(), QStringLiteral("Close"));
        QCOMPARE(m_profile->maxButton()->toolTip(), QStringLiteral("Max"));
        QCOMPARE(m_profile->returnButton()->toolTip(), QStringLiteral("Return"));
        QCOMPARE(m_profile->closeButton()->picName(), QStringLiteral(":/sysButton/close"));
    }

    // The second person is stored after the blacklist was read. The count staying at 1 through
    // both switches shows that opening a tab doesn't read the store again.
    void tabsSwitchWithoutReloading()
    {
        QVERIFY(profiletest::addPerson(1, -1, QStringLiteral("Dana Roth")));
        // Fires the first read at once, so the test doesn't wait for the timer.
        m_profile->blackPage()->firstReadTimer()->tick();
        GuestTable *black = m_profile->blackPage()->guestTable();
        QCOMPARE(black->rowCount(), 1);
        QVERIFY(profiletest::addPerson(2, -1, QStringLiteral("Emil Novak")));
        QTest::mouseClick(m_profile->tabTitle()->tabButton(1), Qt::LeftButton);
        QCOMPARE(m_profile->pageStack()->currentIndex(), 1);
        QCOMPARE(black->rowCount(), 1);
        QTest::mouseClick(m_profile->tabTitle()->tabButton(0), Qt::LeftButton);
        QCOMPARE(m_profile->pageStack()->currentIndex(), 0);
        QCOMPARE(black->rowCount(), 1);
    }

    void blacklistReadAfterThreeSeconds()
    {
        QVERIFY(profiletest::addPerson(1, -1, QStringLiteral("Dana Roth")));
        QVERIFY(profiletest::addPerson(2, 1, QStringLiteral("Guest")));
        TickTimer *timer = m_profile->blackPage()->firstReadTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 3000);
        GuestTable *black = m_profile->blackPage()->guestTable();
        // Opening the blacklist early doesn't bring the read forward; the table stays empty until
        // the timer fires.
        QTest::mouseClick(m_profile->tabTitle()->tabButton(1), Qt::LeftButton);
        QCOMPARE(black->rowCount(), 0);
        timer->tick();
        // Only the person under -1 is listed, not the one of organisation 1. The timer has stopped
        // after this one read.
        QCOMPARE(black->rowCount(), 1);
        QCOMPARE(black->item(0, GuestTable::NameColumn)->text(), QStringLiteral("Dana Roth"));
        QVERIFY(!timer->isActive());
        QCOMPARE(black->currentOrg(), -1);
    }

    // Docked, the page has a 5-px frame on all sides. Floating, the top margin grows to 45: the
    // 40-px title band and the same frame below it.
    void dockedAndFloatingTitleBar()
    {
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        QVERIFY(!m_profile->iconLabel()->isVisible());
        QVERIFY(!m_profile->closeButton()->isVisible());
        QVERIFY(!m_profile->maxButton()->isVisible());
        QVERIFY(!m_profile->returnButton()->isVisible());

        floatPage(m_page);
        QVERIFY(m_page->calls().contains(QStringLiteral("setFloating true")));
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 45, 5, 5));
        PushButton *close = m_profile->closeButton();
        PushButton *max = m_profile->maxButton();
        PushButton *ret = m_profile->returnButton();
        for (QWidget *w : {static_cast<QWidget *>(m_profile->iconLabel()),
                           static_cast<QWidget *>(close), static_cast<QWidget *>(max),
                           static_cast<QWidget *>(ret)})
            QVERIFY(w->isVisible());
        // QRect's right edge is x + width - 1, so flush right in a window 1220 wide means 1219.
        // The same rule explains the + 1 in the next two checks, where each button must touch its
        // neighbour without a gap.
        QCOMPARE(close->geometry().topRight(), QPoint(1219, 0));
        QCOMPARE(max->geometry().right() + 1, close->x());
        QCOMPARE(ret->geometry().right() + 1, max->x());
        QCOMPARE(max->y(), 0);
        QCOMPARE(ret->y(), 0);
        // A resize places them again, flush right.
        m_page->resize(900, 600);
        // At a width of 900 the last pixel column is 899. The other buttons follow Close, so their
        // places relative to it stay the same.
        QCOMPARE(close->geometry().right(), 899);
        QCOMPARE(max->geometry().right() + 1, close->x());

        // Docking again must undo both the margin and the visible buttons.
        m_page->setFloating(false);
        QVERIFY(m_page->calls().contains(QStringLiteral("setFloating false")));
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        QVERIFY(!close->isVisible());
        QVERIFY(!m_profile->iconLabel()->isVisible());
    }

    void fullScreenAndTheMaxReset_data()
    {
        QTest::addColumn<bool>("viaClose");
        QTest::newRow("Close") << true;
        QTest::newRow("Return") << false;
    }
    // Close and Return each leave full screen mode behind in the button: picture, tool tip and
    // state go back to "Max". Otherwise a page opened again would offer "Restore" at normal size.
    void fullScreenAndTheMaxReset()
    {
        QFETCH(bool, viaClose);
        floatPage(m_page);
        // Both signals are watched in both rows, so each button must send its own and not the
        // other one.
        QSignalSpy closed(m_page, &ModulePage::closeWindow);
        QSignalSpy returned(m_page, &ModulePage::returnToWidget);
        QTest::mouseClick(m_profile->maxButton(), Qt::LeftButton);
        QVERIFY(m_profile->isMaximizedPage());
        QVERIFY(m_page->isFullScreen());
        QCOMPARE(m_profile->maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
        QCOMPARE(m_profile->maxButton()->toolTip(), QStringLiteral("Restore"));
        QTest::mouseClick(viaClose ? m_profile->closeButton() : m_profile->returnButton(),
                          Qt::LeftButton);
        QVERIFY(!m_profile->isMaximizedPage());
        QCOMPARE(m_profile->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(m_profile->maxButton()->toolTip(), QStringLiteral("Max"));
        QCOMPARE(closed.count(), viaClose ? 1 : 0);
        QCOMPARE(returned.count(), viaClose ? 0 : 1);

        // Max twice: full screen and back to normal size.
        m_profile->minAndMaxClicked();
        // The slot toggles. That the second call ends at normal size also shows that the reset
        // left the state ready for a new round.
        m_profile->minAndMaxClicked();
        QVERIFY(!m_page->isFullScreen());
        QCOMPARE(m_profile->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    }

    void skinPictures_data()
    {
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QString>("returnPicture");
        QTest::addColumn<QString>("maxPicture");
        QTest::newRow("default") << true << ":/sysButton/returntowidget" << ":/sysButton/max";
        QTest::newRow("another skin") << false << ":/skin_sysButton/dragreturn"
                                      << ":/skin_sysButton/max";
    }
    // The page isn't maximised here, so the max button must take the skin's "max" picture and not
    // its "restore" one.
    void skinPictures()
    {
        QFETCH(bool, isDefault);
        QFETCH(QString, returnPicture);
        QFETCH(QString, maxPicture);
        m_profile->onSlotChangedSkin(isDefault);
        QCOMPARE(m_profile->returnButton()->picName(), returnPicture);
        QCOMPARE(m_profile->maxButton()->picName(), maxPicture);
    }

    // The rows and the steps are shared with the other window tests; only the window and the way
    // to float it are given here.
    void dragging_data() { facewindowtest::draggingData(); }
    void dragging() { facewindowtest::dragRow(m_profile.get(), floatPage); }

    void paintedBand()
    {
        floatPage(m_page);
        const QImage image = kittest::grab(m_page);
        const QColor blue(7, 130, 237);
        const QColor grey(0xdd, 0xe0, 0xe0);
        // The left end of the button group is measured, so the regions below don't depend on the
        // width of the buttons.
        const int right = m_profile->returnButton()->x();
        // The blue band covers y = 0 to 39 and the grey frame starts at 40. Under the buttons the
        // band shows only in its last four rows, from 36. The bottom frame is at 768 - 5 = 763.
        const QVector<kittest::Region> regions = {
            {"band left of the icon", QRect(0, 0, 5, 40), blue},
            {"band between caption and buttons", QRect(170, 0, right - 170, 40), blue},
            {"band under the buttons", QRect(right, 36, 1220 - right, 4), blue},
            {"strip under the band", QRect(0, 40, 1220, 5), grey},
            {"left frame", QRect(0, 45, 5, 700), grey},
            {"bottom frame", QRect(0, 763, 1220, 5), grey},
        };
        KIT_COMPARE_REGIONS(image, regions, 2, QStringLiteral("profile-floating"));
        // The generic band's own title and buttons never show.
        for (QToolButton *button : m_page->findChildren<QToolButton *>())
            QVERIFY(!button->isVisible());
        // Exactly one caption may be visible. A second label with the same text would mean that
        // the base page draws its title as well.
        int captions = 0;
        for (QLabel *label : m_page->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == QLatin1String("Profile"))
                ++captions;
        }
        QCOMPARE(captions, 1);

        // Docking doesn't change the size, so the page is still 1220 wide. Its top rows must be
        // grey now, where the blue band was.
        m_page->setFloating(false);
        const QImage docked = kittest::grab(m_page);
        const QVector<kittest::Region> dockedRegions = {
            {"docked top frame", QRect(0, 0, 1220, 5), grey},
        };
        KIT_COMPARE_REGIONS(docked, dockedRegions, 2, QStringLiteral("profile-docked"));
    }

    void replyArraysFreedOnce()
    {
        GuestInfoWindow *guests = m_profile->guestPage();
        // Straight to the handler: a 903 notice, then the same notice again.
        auto *notice = new DEVICENOTICE;
        // Holds a reference of the test's own, so that the notice can still be read after the
        // handler has returned.
        notice->AddRef();
        notice->type = LOT_FaceLib_AddFeature;
        notice->data = watchedArray();
        guests->onDeviceNotice(notice);
        QCOMPARE(g_watchedFrees.load(), 1);
        // The handler clears the pointer after freeing. That is what makes the second delivery
        // harmless: it finds nothing to free and the count stays at 1.
        QVERIFY(!notice->data);
        guests->onDeviceNotice(notice);
        QCOMPARE(g_watchedFrees.load(), 1);
        // Dropping the last reference must not free the array again.
        notice->Release();
        QCOMPARE(g_watchedFrees.load(), 1);

        // Another type's attachment is left alone.
        auto *other = new DEVICENOTICE;
        other->AddRef();
        other->type = LOT_FaceLib_Compare;
        // The pointer is kept apart because the array stays the test's own in this case: neither
        // the handler nor the notice may free it.
        char *array = watchedArray();
        other->data = array;
        guests->onDeviceNotice(other);
        QCOMPARE(other->data, static_cast<void *>(array));
        other->Release();
        QCOMPARE(g_watchedFrees.load(), 0);
        // Freed here by the test. The count going to 1 also proves that the 0 before it came from
        // a working counter.
        delete[] array;
        QCOMPARE(g_watchedFrees.load(), 1);

        // A 903 notice without an attachment.
        auto *empty = new DEVICENOTICE;
        empty->AddRef();
        empty->type = LOT_FaceLib_AddFeature;
        // With no data there is nothing to free, and the call must simply return.
        guests->onDeviceNotice(empty);
        empty->Release();

        // The reply as the engine sends it, through the facade's notice signal.
        Korv_Proto_t reply = facadetest::record(LOT_FaceLib_AddFeature);
        reply.result = 0;
        reply.rects = watchedArray();
        // This time the handler isn't called directly. The count shows that the page is connected
        // to the notice signal and that nothing else on the way frees the array too.
        registrytest::deliver(reply);
        QCOMPARE(g_watchedFrees.load(), 1);
        // The allocator may hand the same address out again, and later frees of it shouldn't be
        // counted.
        g_watched = nullptr;
    }

private:
    profiletest::Session m_session;
    // Declared after the session, so that it is destroyed before it even when cleanup() didn't
    // reset it.
    std::unique_ptr<ProFileWidget> m_profile;
    ModulePage *m_page = nullptr;
};

KIT_TEST_MAIN(ProfileWindowTest)
#include "tst_profilewindow.moc"
