// The profile page's page turner and its organisation menu: which signals a click gives.

#include "KitTest.h"

#include "NMenu.h"
#include "NTurnPage.h"

#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>

// Drives both widgets with synthetic mouse input and counts their signals through QSignalSpy. A
// test method runs once per row of its _data method and builds its widgets as locals, so no state
// passes from row to row. The turner is clicked through its buttons, while a menu gets a
// hand-built press event and the outcome is read at the topmost menu, whatever level was pressed.
class FaceProfileWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void pageTurner_data()
    {
        QTest::addColumn<bool>("next");
        QTest::newRow("Next") << true;
        QTest::newRow("Pre") << false;
    }
    void pageTurner()
    {
        QFETCH(bool, next);
        NTurnPage turner;
        QCOMPARE(turner.layout()->contentsMargins(), QMargins(90, 0, 90, 0));
        QCOMPARE(turner.preButton()->text(), QStringLiteral("Pre"));
        QCOMPARE(turner.nextButton()->text(), QStringLiteral("Next"));
        QCOMPARE(turner.preButton()->width(), 100);
        QSignalSpy nextPage(&turner, &NTurnPage::signalNextPage);
        QSignalSpy prePage(&turner, &NTurnPage::signalPrePage);
        QSignalSpy turned(&turner, &NTurnPage::signalTurnPage);
        turner.show();
        QTest::mouseClick(next ? turner.nextButton() : turner.preButton(), Qt::LeftButton);
        QCOMPARE(nextPage.count(), next ? 1 : 0);
        QCOMPARE(prePage.count(), next ? 0 : 1);
        // A plain click must give the direction signal alone; signalTurnPage stays silent for both
        // buttons.
        QCOMPARE(turned.count(), 0);
        // No page limit of its own: a second click counts again.
        QTest::mouseClick(next ? turner.nextButton() : turner.preButton(), Qt::LeftButton);
        QCOMPARE(nextPage.count() + prePage.count(), 2);
    }

    // The level is an index into the array of menus built by the test, and an empty reported list
    // means that the press must give no signal.
    void nestedMenusReportEveryLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("top, left") << 0 << int(Qt::LeftButton)
                                   << QStringList{"Head Office", "1"};
        QTest::newRow("second level, left") << 1 << int(Qt::LeftButton)
                                            << QStringList{"Branch", "1-2"};
        QTest::newRow("third level, left") << 2 << int(Qt::LeftButton)
                                           << QStringList{"Front Desk", "1-2-5"};
        QTest::newRow("third level, right") << 2 << int(Qt::RightButton) << QStringList();
        QTest::newRow("top, right") << 0 << int(Qt::RightButton) << QStringList();
    }
    void nestedMenusReportEveryLevel()
    {
        QFETCH(int, level);
        QFETCH(int, button);
        QFETCH(QStringList, reported);
        NMenu top(QStringLiteral("Head Office"));
        top.setObjectName(QStringLiteral("1"));
        auto *branch = new NMenu(QStringLiteral("Branch"), &top);
        branch->setObjectName(QStringLiteral("1-2"));
        auto *desk = new NMenu(QStringLiteral("Front Desk"), branch);
        desk->setObjectName(QStringLiteral("1-2-5"));
        desk->addAction(QStringLiteral("Reception"));
        branch->addMenu(desk);
        top.addMenu(branch);
        // Signal is chained to signal, so one spy on the top menu hears any level. A left press on
        // level 2 travels from desk to branch to top and arrives once, as "Front Desk" and
        // "1-2-5".
        connect(desk, &NMenu::signalPressed, branch, &NMenu::signalPressed);
        connect(branch, &NMenu::signalPressed, &top, &NMenu::signalPressed);
        QSignalSpy pressed(&top, &NMenu::signalPressed);
        QSignalSpy closed(&top, &NMenu::signalClose);

        NMenu *menus[] = {&top, branch, desk};
        NMenu *menu = menus[level];
        menu->popup(QPoint(100, 100));
        // The menu's size is read next for its middle point, so the popup has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QPoint inside(menu->width() / 2, menu->height() / 2);
        // On a press the button that changed is also the one held down, hence the same value
        // twice. sendEvent() delivers at once, so the spies can be read without an event loop.
        QMouseEvent press(QEvent::MouseButtonPress, inside, menu->mapToGlobal(inside),
                          Qt::MouseButton(button), Qt::MouseButton(button), Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        if (reported.isEmpty()) {
            QCOMPARE(pressed.count(), 0);
        } else {
            QCOMPARE(pressed.count(), 1);
            QCOMPARE(pressed.first().at(0).toString(), reported.at(0));
            QCOMPARE(pressed.first().at(1).toString(), reported.at(1));
        }
        // Read before hide(), so the count speaks of the press alone.
        QCOMPARE(closed.count(), 0);
        menu->hide();
    }
};

KIT_TEST_MAIN(FaceProfileWidgetsTest)
#include "tst_faceprofilewidgets.moc"
