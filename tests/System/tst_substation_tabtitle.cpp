// The tab row of the widget kit that heads the sub-station page and the profile page.

#include "KitTest.h"

#include "Widgets/NTabTitle.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {

// The style sheets are compared as whole strings, so even a reordered property in the widget fails
// these tests.
const char kSelected[] = "background-color:white;color:#32b431;border-top-style:solid;"
                         "border-top-width:2px;border-top-color:#32b431;";
const char kNormal[] = "background-color:#f1f8fb;color:#323535;border-style:hidden;";

} // namespace

// Checks the tab row through its buttons: the state it starts in, its layout and switching by a
// click, and the handling of counts and indexes out of range. Each test builds its own widget, so
// they share nothing but the two expected style sheets.
class SubStationTabTitleTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOneSelectedTab()
    {
        NTabTitle title;
        QCOMPARE(title.height(), 40);
        QCOMPARE(title.tabCount(), 1);
        QPushButton *first = title.tabButton(0);
        QCOMPARE(first->text(), QStringLiteral("0"));
        QCOMPARE(first->objectName(), QStringLiteral("0"));
        QCOMPARE(first->geometry(), QRect(0, 0, 100, 40));
        QCOMPARE(first->styleSheet(), QLatin1String(kSelected));
    }

    void threeTabsSideBySide()
    {
        NTabTitle title;
        title.resize(400, 40);
        // The row is shown before the count grows. Qt does not show a child added to a visible
        // parent by itself, so the isVisible() check proves that the row shows its new buttons.
        title.show();
        title.setTabCount(3);
        QCOMPARE(title.tabCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QPushButton *button = title.tabButton(i);
            QCOMPARE(button->objectName(), QString::number(i));
            QCOMPARE(button->geometry(), QRect(i * 100, 0, 100, 40));
            QVERIFY(button->isVisible());
        }
        QCOMPARE(title.tabButton(1)->text(), QString());
        // The spy starts after setTabCount(), so the one signal it counts comes from the click.
        QSignalSpy changed(&title, &NTabTitle::signalCurrentTabChange);
        QTest::mouseClick(title.tabButton(2), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), 2);
        QCOMPARE(title.tabButton(2)->styleSheet(), QLatin1String(kSelected));
        QCOMPARE(title.tabButton(0)->styleSheet(), QLatin1String(kNormal));
        QCOMPARE(title.tabButton(1)->styleSheet(), QLatin1String(kNormal));
        // The band behind the tabs.
        const QImage image = kittest::grab(&title);
        // Three tabs of 100 end at x = 299, so x = 350 in the 400 wide row lies beyond them.
        QCOMPARE(QColor(image.pixel(350, 20)), QColor(241, 245, 251));
    }

    void fewerTabsAndTexts()
    {
        NTabTitle title;
        title.setTabCount(4);
        // The guarded pointer shows that a dropped tab's button is really destroyed, which may
        // happen in a later turn of the event loop.
        QPointer<QPushButton> last = title.tabButton(3);
        title.setTabCount(2);
        QCOMPARE(title.tabCount(), 2);
        QTRY_VERIFY(last.isNull());
        // Zero and negative counts are ignored, and the row keeps its two tabs.
        title.setTabCount(0);
        title.setTabCount(-3);
        QCOMPARE(title.tabCount(), 2);
        QCOMPARE(title.setTabText(1, QStringLiteral("Guests")), 0);
        QCOMPARE(title.tabButton(1)->text(), QStringLiteral("Guests"));
        // With two tabs the valid indexes are 0 and 1, so 2 is the first one past the end; a
        // refused call returns -1.
        QCOMPARE(title.setTabText(2, QStringLiteral("out")), -1);
        QCOMPARE(title.setTabText(-1, QStringLiteral("out")), -1);
        QCOMPARE(title.tabButton(0)->text(), QStringLiteral("0"));
    }
};

KIT_TEST_MAIN(SubStationTabTitleTest)
#include "tst_substation_tabtitle.moc"
