// The "Face Search" page as the main window holds it: the title bar docked and floating, full
// screen and its reset, the skin pictures, dragging, Escape in the tabs and the painted bands.

#include "FaceSearchTestSupport.h"
#include "KitTest.h"

#include "VerificationTabDialog.h"
#include "VerifyHistorySearchWidget.h"
#include "VerifyPicCompareWidget.h"
#include "VerifySystemWidget.h"

#include "Theme.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Turns the page into a frameless window of its own. Changing the window flags hides a widget, so
// the show call has to come last. It also leaves the page in the normal state, so full screen must
// be entered after this call.
void floatPage(ModulePage *page, QSize size = {1000, 700})
{
    page->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    page->setFloating(true);
    page->resize(size);
    page->showNormal();
}

} // namespace

// Looks at one object through two pointers: m_page is the page as its holder uses it, m_search the
// same widget with its title bar and tabs. The floating state decides whether the title bar shows
// and how large the top margin is; the full screen state decides the picture and tip of the max
// button and whether dragging moves the page. Skin changes reach the buttons through Theme
// signals.
class FaceSearchWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { searchtest::setUpFacade(); }
    void init()
    {
        m_search.reset(new VerifySystemWidget);
        m_page = m_search.get();
    }
    // The page goes first, then the theme it listens to. Dropping the theme keeps a skin chosen in
    // one test from reaching the next.
    void cleanup()
    {
        m_search.reset();
        Theme::destroyInstanceForTests();
    }

    void startsDocked()
    {
        QCOMPARE(m_search->minimumSize(), QSize(352, 288));
        QCOMPARE(m_search->titleLabel()->text(), QStringLiteral("Face Search"));
        QCOMPARE(m_search->titleLabel()->pos(), QPoint(50, 5));
        QCOMPARE(m_search->iconLabel()->geometry(), QRect(5, 5, 30, 30));
        QCOMPARE(m_search->closeButton()->toolTip(), QStringLiteral("Close"));
        QCOMPARE(m_search->maxButton()->toolTip(), QStringLiteral("Max"));
        QCOMPARE(m_search->returnButton()->toolTip(), QStringLiteral("Return"));
        QCOMPARE(m_search->closeButton()->picName(), QStringLiteral(":/sysButton/close"));
        m_page->resize(800, 600);
        m_page->show();
        // Docked, the page needs no room for a title bar, so the top margin equals the other
        // three. The icon and buttons exist but stay hidden.
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        QVERIFY(!m_search->iconLabel()->isVisible());
        QVERIFY(!m_search->closeButton()->isVisible());
        QTabWidget *tabs = m_search->tabDialog()->tabWidget();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("picture"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("history"));
        QCOMPARE(m_search->tabDialog()->backgroundWidget()->objectName(),
                 QStringLiteral("tabbgwidget"));
        QVERIFY(m_search->tabDialog()->windowFlags() & Qt::FramelessWindowHint);
    }

    void floatingTitleBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1000, 700);
        QTest::newRow("narrow") << QSize(500, 400);
    }
    void floatingTitleBar()
    {
        QFETCH(QSize, size);
        // Floated at another size and then resized, so the buttons must follow a resize and not
        // just be placed when the page is first shown.
        floatPage(m_page, QSize(700, 500));
        m_page->resize(size);
        QVERIFY(m_page->calls().contains(QStringLiteral("setFloating true")));
        // The top margin grows from 5 to 45, which gives the title bar 40 pixels above the tabs.
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 45, 5, 5));
        PushButton *close = m_search->closeButton();
        PushButton *max = m_search->maxButton();
        PushButton *ret = m_search->returnButton();
        for (QWidget *w : {static_cast<QWidget *>(m_search->iconLabel()),
                           static_cast<QWidget *>(m_search->titleLabel()),
                           static_cast<QWidget *>(close), static_cast<QWidget *>(max),
                           static_cast<QWidget *>(ret)})
            QVERIFY(w->isVisible());
        // The right edge of a QRect is its last pixel, so for a width of 1000 the close button
        // ends at 999. By the same rule right() + 1 equals the x of the next button when there is
        // no gap between them.
        QCOMPARE(close->geometry().topRight(), QPoint(size.width() - 1, 0));
        QCOMPARE(max->geometry().right() + 1, close->x());
        QCOMPARE(ret->geometry().right() + 1, max->x());
        QCOMPARE(ret->y(), 0);

        // Docking again has to undo both effects, the larger margin and the visible title bar.
        m_page->setFloating(false);
        QCOMPARE(m_page->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        QVERIFY(!close->isVisible());
        QVERIFY(!m_search->titleLabel()->isVisible());
        QVERIFY(m_page->calls().contains(QStringLiteral("setFloating false")));
    }

    void fullScreenResetByCloseAndReturn_data()
    {
        QTest::addColumn<bool>("viaClose");
        QTest::newRow("close") << true;
        QTest::newRow("return") << false;
    }
    // Leaving by either button must reset full screen, or the page would come back later with a
    // "Restore" button and a wrong state.
    void fullScreenResetByCloseAndReturn()
    {
        QFETCH(bool, viaClose);
        floatPage(m_page);
        QSignalSpy closed(m_page, &ModulePage::closeWindow);
        QSignalSpy returned(m_page, &ModulePage::returnToWidget);
        QTest::mouseClick(m_search->maxButton(), Qt::LeftButton);
        QVERIFY(m_search->isFullScreenPage());
        QVERIFY(m_page->isFullScreen());
        QCOMPARE(m_search->maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
        QCOMPARE(m_search->maxButton()->toolTip(), QStringLiteral("Restore"));
        QTest::mouseClick(viaClose ? m_search->closeButton() : m_search->returnButton(),
                          Qt::LeftButton);
        QVERIFY(!m_search->isFullScreenPage());
        QCOMPARE(m_search->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(m_search->maxButton()->toolTip(), QStringLiteral("Max"));
        // Exactly the signal of the clicked button is sent, once, and the other one stays silent.
        QCOMPARE(closed.count(), viaClose ? 1 : 0);
        QCOMPARE(returned.count(), viaClose ? 0 : 1);

        // Goes into full screen and out again, to show that the state after the reset is a usable
        // starting point.
        m_search->minAndMaxClicked();
        m_search->minAndMaxClicked();
        QVERIFY(!m_page->isFullScreen());
        QCOMPARE(m_search->maxButton()->toolTip(), QStringLiteral("Max"));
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
    void skinPictures()
    {
        QFETCH(bool, isDefault);
        QFETCH(QString, returnPicture);
        QFETCH(QString, maxPicture);
        // The signal is sent by hand without changing the skin, so only the choice of pictures is
        // tested. skinPictureWhileFloating covers a real skin.
        emit Theme::instance()->changedToDefaultSkin(isDefault);
        QCOMPARE(m_search->returnButton()->picName(), returnPicture);
        QCOMPARE(m_search->maxButton()->picName(), maxPicture);
    }

    // Only a floating page that is not full screen may be moved. Docked, its place belongs to the
    // holder.
    void dragging_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("moves");
        QTest::newRow("docked") << false << false << false;
        QTest::newRow("floating") << true << false << true;
        QTest::newRow("full screen") << true << true << false;
    }
    void dragging()
    {
        QFETCH(bool, floating);
        QFETCH(bool, maximised);
        QFETCH(bool, moves);
        if (floating)
            floatPage(m_page);
        else
            m_page->show();
        // Has to follow floatPage(), whose showNormal() would end full screen again.
        if (maximised)
            m_search->minAndMaxClicked();
        const QPoint before = m_page->pos();
        // The point lies in the title bar, at height 20. It is taken in global coordinates before
        // the move, because local ones would shift along with the page.
        const QPoint start = m_page->mapToGlobal(QPoint(300, 20));
        kittest::sendMouse(m_page, QEvent::MouseButtonPress, start, Qt::LeftButton);
        kittest::sendMouse(m_page, QEvent::MouseMove, start + QPoint(30, 40), Qt::LeftButton);
        // The page moves by the same 30 and 40 pixels as the mouse, so the grabbed point stays
        // under the pointer.
        QCOMPARE(m_page->pos(), moves ? before + QPoint(30, 40) : before);
        kittest::sendMouse(m_page, QEvent::MouseButtonRelease, start + QPoint(30, 40),
                           Qt::LeftButton);
    }

    void escapeSwallowedInBothTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("picture") << 0;
        QTest::newRow("history") << 1;
    }
    // QDialog answers Escape with reject(), which would hide the tabs and leave an empty page. The
    // key is sent to a widget inside the tab, from where it may travel up, and then to the dialog
    // itself.
    void escapeSwallowedInBothTabs()
    {
        QFETCH(int, tab);
        floatPage(m_page);
        VerificationTabDialog *dialog = m_search->tabDialog();
        dialog->tabWidget()->setCurrentIndex(tab);
        // On the history tab the keyword field is the target, since that is where a user would be
        // typing.
        QWidget *target = tab == 0
                              ? static_cast<QWidget *>(dialog->picturePage())
                              : static_cast<QWidget *>(dialog->historyPage()->keywordEdit());
        QSignalSpy rejected(dialog, &QDialog::rejected);
        QTest::keyClick(target, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 0);
        QVERIFY(dialog->isVisible());
    }

    void paintedBands()
    {
        floatPage(m_page);
        QApplication::processEvents();
        const QImage image = kittest::grab(m_page);
        const QColor theme = Theme::instance()->color();
        // The left edge of the button group. The region between caption and buttons ends here, so
        // it holds nothing but the band.
        const int buttons = m_search->returnButton()->x();
        // From top to bottom: the theme band fills rows 0 to 38, white fills 39 to 44 up to the
        // margin of 45, and the tab band is sampled from row 47.
        const QVector<kittest::Region> regions = {
            {"band left of the icon", QRect(0, 0, 5, 39), theme},
            {"band between caption and buttons", QRect(170, 0, buttons - 170, 39), theme},
            {"white under the band", QRect(0, 39, 1000, 6), Qt::white},
            {"tab band behind the tabs", QRect(300, 47, 600, 30), QColor(0xf2, 0xf6, 0xfc)},
        };
        KIT_COMPARE_REGIONS(image, regions, 2, QStringLiteral("face-search-floating"));
        // The generic band's own title and buttons never show.
        for (QToolButton *button : m_page->findChildren<QToolButton *>())
            QVERIFY(!button->isVisible());
        // Counts the visible captions: the page's own title must show, and a second label with the
        // same text would mean that the generic band shows through.
        int captions = 0;
        for (QLabel *label : m_page->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == QLatin1String("Face Search"))
                ++captions;
        }
        QCOMPARE(captions, 1);

        // The page keeps its width of 1000 when docked, so the top margin can be checked across
        // the whole width.
        m_page->setFloating(false);
        const QImage docked = kittest::grab(m_page);
        const QVector<kittest::Region> dockedRegions = {
            {"docked top margin white", QRect(0, 0, 1000, 5), Qt::white},
        };
        KIT_COMPARE_REGIONS(docked, dockedRegions, 2, QStringLiteral("face-search-docked"));
    }

    // Uses a real skin set before the page floats, so the choice of pictures and the painted
    // background are tested together.
    void skinPictureWhileFloating()
    {
        Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
        QVERIFY(!Theme::instance()->isDefaultSkin());
        QCOMPARE(m_search->returnButton()->picName(),
                 QStringLiteral(":/skin_sysButton/dragreturn"));
        QCOMPARE(m_search->returnButton()->toolTip(), QStringLiteral("Return"));
        floatPage(m_page);
        QApplication::processEvents();
        const QImage image = kittest::grab(m_page);
        // The expected picture is stretched to the page size without keeping its proportions, so a
        // pixel of the page can be compared with the same pixel of the skin.
        const QImage skin = Theme::instance()->skinPixmap(false).toImage().scaled(
            m_page->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The skin stretched over the whole page shows in the title bar and the margins.
        for (const QPoint &at : {QPoint(200, 20), QPoint(2, 400), QPoint(500, 697)})
            QVERIFY2(kittest::near(image.pixel(at), QColor(skin.pixel(at)), 12),
                     qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        // Guards against a title bar still filled with the plain theme colour, which could pass
        // the first check if the skin were close to it.
        QVERIFY(!kittest::near(image.pixel(200, 20), Theme::instance()->color(), 4));
        Theme::instance()->setSkin(QString());
    }

private:
    std::unique_ptr<VerifySystemWidget> m_search;
    // Points to the widget that m_search owns, so it is valid only from init() to cleanup().
    ModulePage *m_page = nullptr;
};

KIT_TEST_MAIN(FaceSearchWindowTest)
#include "tst_facesearchwindow.moc"
