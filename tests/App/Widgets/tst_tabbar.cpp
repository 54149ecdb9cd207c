// The tab bar: adding, clicking and selecting tabs, the import and export buttons, and both
// looks of its painting.
#include "KitTest.h"

#include "Widgets/TabPushButton.h"
#include "Widgets/TabWidget.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <algorithm>

namespace {

// findChildren() returns the tabs in child order, not by position, so they are sorted by x. Call
// this only once the window has been shown and laid out; before that the x values say nothing
// about the order.
QList<TabPushButton *> tabsLeftToRight(TabWidget &tabs)
{
    QList<TabPushButton *> list = tabs.findChildren<TabPushButton *>();
    std::sort(list.begin(), list.end(),
              [](TabPushButton *a, TabPushButton *b) { return a->x() < b->x(); });
    return list;
}

} // namespace

class TabBarTest : public QObject
{
    Q_OBJECT

private slots:
    void beforeTheFirstTab();
    void operations_data();
    void operations();
    void configButtonsSitAtTheRightEnd();
    void looks_data();
    void looks();
};

// A null page is refused: addTab() returns -1, creates no button and leaves the current index at
// -1.
void TabBarTest::beforeTheFirstTab()
{
    TabWidget tabs(nullptr, false);
    QCOMPARE(tabs.currentIndex(), -1);
    QCOMPARE(tabs.addTab(nullptr, QStringLiteral("none")), -1);
    QCOMPARE(tabs.currentIndex(), -1);
    QVERIFY(tabs.findChildren<TabPushButton *>().isEmpty());
    tabs.resize(300, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // The row fill and its bottom line take the whole row.
    const QImage shot = kittest::grab(&tabs);
    // The plain look keeps 1 pixel free on each side, hence 300 - 2 = 298. The fill covers y 1 to
    // 29 and the line lies directly below at y 30.
    const QVector<kittest::Region> regions = {
        {"row fill", QRect(1, 1, 298, 29), QColor("#ECF5Fb")},
        {"row line", QRect(1, 30, 298, 1), QColor("#DCE4EB")},
    };
    KIT_COMPARE_REGIONS(shot, regions, 2, QStringLiteral("tabs-empty"));
}

void TabBarTest::operations_data()
{
    // Three tabs over pages 0, 1, 2; "click N" clicks the tab of page N, "set N" calls
    // setCurrentIndex(N). Expected: the current index after each step and the signals.
    QTest::addColumn<QStringList>("steps");
    // This list needs one entry per step, while the emitted list holds the signals of all steps
    // together and may be shorter.
    QTest::addColumn<QList<int>>("current");
    QTest::addColumn<QList<int>>("emitted");
    // With no steps the loop in the test does not run, so this row checks the state right after
    // the tabs are added.
    QTest::newRow("the first tab is current") << QStringList() << QList<int>() << QList<int>();
    QTest::newRow("click another tab: one signal")
        << QStringList{"click 2"} << QList<int>{2} << QList<int>{2};
    QTest::newRow("click the current tab: nothing")
        << QStringList{"click 0"} << QList<int>{0} << QList<int>();
    QTest::newRow("setCurrentIndex never signals")
        << QStringList{"set 1", "set 2"} << QList<int>{1, 2} << QList<int>();
    // Both 7 and -1 lie outside the pages 0 to 2, so index 1 set by the first step must survive
    // them.
    QTest::newRow("unknown index keeps the current tab")
        << QStringList{"set 1", "set 7", "set -1"} << QList<int>{1, 1, 1} << QList<int>();
    // The second click on tab 1 finds it already current and is silent, so three clicks give two
    // signals.
    QTest::newRow("click back and forth")
        << QStringList{"click 1", "click 1", "click 0"} << QList<int>{1, 1, 0}
        << QList<int>{1, 0};
}

void TabBarTest::operations()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, current);
    QFETCH(QList<int>, emitted);
    TabWidget tabs(nullptr, true);
    // The pages are declared after the tab widget and so are destroyed before it. A destroyed
    // child leaves its parent, so the tab widget cannot delete these stack objects a second time.
    QWidget pages[3];
    const QStringList names{"Live", "Playback", "Download"};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tabs.addTab(&pages[i], names.at(i)), i);
    tabs.resize(500, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // Fetched after the window is exposed, when the x positions are final. From here on, position
    // i in the list is the tab of page i.
    const QList<TabPushButton *> buttons = tabsLeftToRight(tabs);
    QCOMPARE(buttons.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons.at(i)->text(), names.at(i)); // in order at the left of the row
        QCOMPARE(buttons.at(i)->size(), QSize(120, 30));
        QCOMPARE(buttons.at(i)->toolTip(), names.at(i));
    }
    // The framed look insets the row by 5 pixels, so the first tab starts there.
    QCOMPARE(buttons.at(0)->x(), 5);
    QCOMPARE(tabs.currentIndex(), 0);
    QCOMPARE(tabs.currentWidget(), &pages[0]);

    // The spy is created after the tabs are added, so anything sent while adding them is not
    // counted.
    QSignalSpy changed(&tabs, &TabWidget::currentChanged);
    for (int i = 0; i < steps.size(); ++i) {
        // The step is split at the space: "set -1" gives -1. A click step must name a page from 0
        // to 2, since the number also indexes the button list.
        const int index = steps.at(i).section(QLatin1Char(' '), 1).toInt();
        if (steps.at(i).startsWith(QLatin1String("click")))
            QTest::mouseClick(buttons.at(index), Qt::LeftButton);
        else
            tabs.setCurrentIndex(index);
        QCOMPARE(tabs.currentIndex(), current.at(i));
        // The page shown has to follow the index in every step, including those where an unknown
        // index is ignored.
        QCOMPARE(tabs.currentWidget(), &pages[current.at(i)]);
    }
    QList<int> heard;
    for (const QVariantList &args : qAsConst(changed))
        heard << args.first().toInt();
    QCOMPARE(heard, emitted);
    // Exactly the current tab wears the selected style.
    for (TabPushButton *button : buttons)
        QCOMPARE(button->styleSheet().contains(QLatin1String("#32B334")),
                 button->index() == tabs.currentIndex());
}

void TabBarTest::configButtonsSitAtTheRightEnd()
{
    TabWidget tabs(nullptr, false);
    QWidget first;
    QWidget second;
    tabs.addTab(&first, QStringLiteral("Users"));
    // The third argument replaces the default tab size of 120 x 30, which is why this tab is
    // checked for a width of 90.
    tabs.addTab(&second, QStringLiteral("Roles"), QSize(90, 30));
    tabs.setConfigButtonsVisible(true);
    tabs.resize(600, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // The buttons are found by object name, so renaming those objects makes findChild() return
    // null and breaks the test.
    auto *import = tabs.findChild<QPushButton *>(QStringLiteral("import"));
    auto *exportButton = tabs.findChild<QPushButton *>(QStringLiteral("export"));
    QVERIFY(import->isVisible() && exportButton->isVisible());
    QCOMPARE(import->text(), QStringLiteral("import"));
    QCOMPARE(exportButton->text(), QStringLiteral("export"));
    const QList<TabPushButton *> buttons = tabsLeftToRight(tabs);
    QCOMPARE(buttons.at(1)->width(), 90);
    // A gap of more than 100 pixels shows that the free space lies between the tabs and the
    // buttons, keeping the buttons at the right end.
    QVERIFY(import->x() > buttons.at(1)->geometry().right() + 100);
    // QRect::right() is the last pixel inside, one less than the real edge, hence the + 1. The
    // edge must be at 589, which leaves 10 of spacing and 1 of margin up to 600.
    QCOMPARE(exportButton->geometry().right() + 1 + 10, 600 - 1); // 10 px spacing, 1 px margin
    QCOMPARE(exportButton->x(), import->geometry().right() + 1 + 10);
    QSignalSpy importSpy(&tabs, &TabWidget::signalImportConfig);
    QSignalSpy exportSpy(&tabs, &TabWidget::signalExportConfig);
    QTest::mouseClick(import, Qt::LeftButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QCOMPARE(importSpy.count(), 1);
    QCOMPARE(exportSpy.count(), 1);
    tabs.setConfigButtonsVisible(false);
    QVERIFY(!import->isVisible() && !exportButton->isVisible());
}

void TabBarTest::looks_data()
{
    QTest::addColumn<bool>("framed");
    QTest::newRow("framed") << true;
    QTest::newRow("plain") << false;
}

void TabBarTest::looks()
{
    QFETCH(bool, framed);
    TabWidget tabs(nullptr, framed);
    QWidget first;
    QWidget second;
    tabs.addTab(&first, QStringLiteral("Devices"));
    tabs.addTab(&second, QStringLiteral("Groups"));
    tabs.resize(500, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    const QImage shot = kittest::grab(&tabs);
    // The inset of the content: 5 inside the frame picture, 1 in the plain look. The border line
    // lies one pixel further out, at x 4 or x 0.
    const int m = framed ? 5 : 1;
    // The tabs end at 245 when framed and at 241 when plain.
    const int rowEnd = m + 240; // two 120-pixel tabs
    const QColor border("#C8C9CC");
    // The samples stay 2 pixels clear of the tab and row ends. Framed, the row fill starts at 247
    // and is 500 - 245 - 5 - 4 = 246 wide, ending at 493, 2 short of the border at 495. The first
    // tab added is the selected one, so the green border is looked for there.
    const QVector<kittest::Region> regions = {
        {"selected tab top border", QRect(m + 2, m, 116, 2), QColor("#32B334")},
        {"selected tab body", QRect(m + 2, m + 4, 10, 20), Qt::white},
        {"row fill", QRect(rowEnd + 2, framed ? 6 : 2, 500 - rowEnd - m - 4, 26),
         QColor("#ECF5Fb")},
        {"row bottom line", QRect(rowEnd + 2, framed ? 34 : 30, 100, 1), QColor("#DCE4EB")},
        {"white page area", QRect(m + 2, framed ? 40 : 36, 490 - 2 * m, 250), Qt::white},
        {"border left", QRect(framed ? 4 : 0, 60, 1, 200), border},
        {"border right", QRect(framed ? 495 : 499, 60, 1, 200), border},
        {"border bottom", QRect(40, framed ? 295 : 299, 400, 1), border},
    };
    KIT_COMPARE_REGIONS(shot, regions, 3,
                        framed ? QStringLiteral("tabs-framed") : QStringLiteral("tabs-plain"));
    if (framed) {
        // Outside the border the frame picture's shadow, over the window's background.
        const QImage frame = QImage(QStringLiteral(":/resourceManage/addpage"))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QColor under = tabs.palette().color(QPalette::Window);
        // Columns 0 to 3 are those left of the border at x 4.
        for (int x = 0; x < 4; ++x) {
            // The picture is read at y 180 but the window at y 150, so this relies on the shadow
            // being even along that part of the left side.
            const QRgb p = frame.pixel(x, 180);
            const int a = qAlpha(p);
            // The picture's colours are already multiplied by alpha, so only the background is
            // scaled before adding. A black shadow with alpha 51 over a channel of 240 gives 0 +
            // 240 * 204 / 255 = 192.
            const QColor shadow(qRed(p) + under.red() * (255 - a) / 255,
                                qGreen(p) + under.green() * (255 - a) / 255,
                                qBlue(p) + under.blue() * (255 - a) / 255);
            // If the picture were fully transparent here, the next check would pass on bare
            // background, so the shadow has to differ from it first.
            QVERIFY(shadow != under);
            QVERIFY(kittest::near(shot.pixel(x, 150), shadow, 3));
        }
    }
}

KIT_TEST_MAIN(TabBarTest)
#include "tst_tabbar.moc"
