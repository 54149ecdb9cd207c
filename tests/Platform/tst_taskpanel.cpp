// The task-panel stand-in: boxes fold and unfold by call and by a click on their header, and
// the panel's scheme paints every box, added before or after it was set.

#include "iisTaskBox.h"
#include "iisTaskPanel.h"
#include "iisTaskPanelScheme.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Drives the task panel through real widgets: every case but the last builds an iisTaskPanel, adds
// boxes, shows it and waits for exposure before it looks at visibility or pixels. Folding is tried
// by foldMe and by synthetic clicks on the header, and both are judged by the same state, isFolded
// and the visibility of body(). Colours are read back from grabbed images. The cases share no
// data, so each can run alone.
class TaskPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void foldingByCall();
    void headerClicks_data();
    void headerClicks();
    void schemePaintsEveryBox();
    void defaultSchemeIsShared();
};

void TaskPanelTest::foldingByCall()
{
    iisTaskPanel panel;
    auto *box = new iisTaskBox(QStringLiteral("preset point"), true, &panel);
    auto *content = new QLabel(QStringLiteral("content"));
    box->groupLayout()->addWidget(content);
    panel.addWidget(box);
    panel.addStretch();
    panel.resize(200, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(content->isVisible());
    // Adding to groupLayout() makes the content a child of the body, so hiding the body hides the
    // content as well.
    QCOMPARE(content->parentWidget(), box->body());

    QSignalSpy folds(box, &iisTaskBox::foldChanged);
    box->foldMe(true);
    QVERIFY(box->isFolded());
    QVERIFY(!box->body()->isVisible());
    QVERIFY(!content->isVisible());
    QVERIFY(box->header()->isVisible());
    // Folding a box that is already folded must stay silent: the count is still 1 after two calls.
    box->foldMe(true);
    QCOMPARE(folds.count(), 1);
    box->foldMe(false);
    QVERIFY(!box->isFolded());
    QVERIFY(content->isVisible());
    QCOMPARE(folds.count(), 2);
    // at(1) is the second emission and at(0) its first argument, the new folded state.
    QCOMPARE(folds.at(1).at(0).toBool(), false);
}

void TaskPanelTest::headerClicks_data()
{
    QTest::addColumn<bool>("expandable");
    QTest::addColumn<bool>("startFolded");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("foldedAfter");
    QTest::newRow("expandable, open, one click folds") << true << false << 1 << true;
    QTest::newRow("expandable, folded, one click opens") << true << true << 1 << false;
    QTest::newRow("expandable, two clicks come back") << true << false << 2 << false;
    QTest::newRow("fixed box ignores clicks") << false << false << 1 << false;
    // Three clicks, an odd number, so a header that did react would leave the box open: folded,
    // open, folded, open.
    QTest::newRow("fixed box stays folded by call") << false << true << 3 << true;
}

void TaskPanelTest::headerClicks()
{
    QFETCH(bool, expandable);
    QFETCH(bool, startFolded);
    QFETCH(int, clicks);
    QFETCH(bool, foldedAfter);
    iisTaskPanel panel;
    auto *box = new iisTaskBox(QStringLiteral("linear scan"), expandable, &panel);
    box->groupLayout()->addWidget(new QLabel(QStringLiteral("body")));
    panel.addWidget(box);
    panel.resize(200, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The starting state is set by call, which has to work for a box that is not expandable too.
    box->foldMe(startFolded);
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(box->header(), Qt::LeftButton, Qt::NoModifier,
                          box->header()->rect().center());
    QCOMPARE(box->isFolded(), foldedAfter);
    QCOMPARE(box->body()->isVisible(), !foldedAfter);
}

void TaskPanelTest::schemePaintsEveryBox()
{
    // Declared before the panel, which is handed its address, so that it is destroyed after the
    // panel.
    iisTaskPanelScheme scheme;
    scheme.headerColor = QColor(200, 10, 10);
    scheme.headerTextColor = QColor(Qt::white);
    scheme.bodyColor = QColor(10, 200, 10);
    scheme.borderColor = QColor(200, 10, 10);
    scheme.headerHeight = 30;
    iisTaskPanel panel;
    auto *before = new iisTaskBox(QStringLiteral("A"), true, &panel);
    // The spacing gives the body at least 40 pixels, so that the sample 10 pixels under the header
    // falls inside it.
    before->groupLayout()->addSpacing(40);
    panel.addWidget(before);
    panel.setScheme(&scheme);
    auto *after = new iisTaskBox(QStringLiteral("B"), true, &panel);
    after->groupLayout()->addSpacing(40);
    panel.addWidget(after);
    panel.addStretch();
    panel.resize(200, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    for (iisTaskBox *box : {before, after}) {
        QCOMPARE(box->header()->height(), 30);
        const QImage shot = box->grab().toImage();
        // Header band away from its text, and the body under it.
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, 3)), scheme.headerColor);
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, 30 + 10)), scheme.bodyColor);
    }
    // The panel itself shows the body colour between boxes and below them.
    const QImage whole = panel.grab().toImage();
    // Five pixels above the bottom lies in the stretch added after the boxes, where no box covers
    // the panel.
    QCOMPARE(QColor(whole.pixel(100, whole.height() - 5)), scheme.bodyColor);
}

void TaskPanelTest::defaultSchemeIsShared()
{
    iisTaskPanelScheme *first = iisVWS700TaskPanelScheme::defaultScheme();
    QVERIFY(first);
    // The same pointer is expected, not merely an equal scheme.
    QCOMPARE(iisVWS700TaskPanelScheme::defaultScheme(), first);
    QVERIFY(first->headerColor != first->bodyColor);
    QVERIFY(first->headerHeight > 0);
}

QTEST_MAIN(TaskPanelTest)
#include "tst_taskpanel.moc"
