// The plan-view cards: the page with only the new-view card, the thumbnails of fixed and
// custom splits and of a wall's virtual screens (real pixels), the enable switch, deleting a
// plan view with its log entry in the store's order, adding and refreshing one card, and the
// heights of the flow widget.

#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "PlanViewTestSupport.h"
#include "RegistryTestSupport.h"
#include "TvWallTestSupport.h"

#include "CCommon.h"
#include "Database/SqlWndSplitDatabase.h"
#include "PlanViews/FlowLayoutWidget.h"
#include "PlanViews/PlanViewCardWidget.h"
#include "PlanViews/PlanViewIcon.h"
#include "Widgets/FlowLayout.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PlanViewIconWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace planviewtest;

namespace {

constexpr int kWall = 4;
// This is both the pid of the stored split and the id that thumbnails and plan views refer to. The
// 902 used below has no stored split.
constexpr int kSplit = 901;
// Colours are compared exactly, so a changed shade in the painting fails the tests: this one fills
// tiles, and dividing lines are white.
const QRgb kTile = qRgb(0xc6, 0xc8, 0xcb);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(0xc0, 0xc0, 0xc0);

// RGB32 makes pixel() return an opaque value, which compares equal to qRgb whatever format the
// grabbed pixmap has. grab() also renders a widget that was never shown, so the thumbnail cases
// need no show().
QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Every pixel of the rectangle (corners included) has the colour.
bool filled(const QImage &image, const QRect &area, QRgb colour)
{
    // QRect's bottom() and right() are the last pixels inside, hence <=. QRect(2, 2, 116, 116) is
    // checked from 2 to 117.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != colour)
                return false;
        }
    }
    return true;
}

// A 3 x 3 split whose top left 2 x 2 cells form one window.
void storeCustomSplit()
{
    WndSplit split;
    split.id = 1;
    split.pid = kSplit;
    split.row = 3;
    split.col = 3;
    split.count = 6;
    int combine = 2;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            WndSplitDetail cell;
            cell.pid = kSplit;
            cell.idx = y * 3 + x;
            // Cells with the same combine value form one window. The four top left cells share 1
            // and the others take the next number in row order: (2, 0) gets 2, (2, 1) gets 3 and
            // the bottom row 4, 5 and 6.
            cell.combine = x < 2 && y < 2 ? 1 : combine++;
            cell.x1 = x;
            cell.y1 = y;
            cell.x2 = x + 1;
            cell.y2 = y + 1;
            split.cells.append(cell);
        }
    }
    QVERIFY(SqlWndSplitDatabase::instance()->replaceAll({split}));
}

QStringList cardNames(const PlanViewCardWidget &page)
{
    QStringList names;
    for (PlanViewIcon *card : page.cards())
        names << QStringLiteral("%1 %2").arg(card->planViewId()).arg(card->name());
    return names;
}

} // namespace

class PlanViewCardsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CCommon::instance()->SetCurrentUser(QStringLiteral("op1"), QByteArray(), 0xFFFF);
        walltest::freshStore();
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, kWall, QStringLiteral("Hall wall"), 0);
        // One virtual screen over the top row of the 2 x 2 wall.
        QVERIFY(raw.exec(QStringLiteral("insert into virtualScreen values (1, 'top', '1', ?, "
                                        "0, 0, 8192, 4096, '#000', '')"), {kWall}));
    }
    void cleanupTestCase()
    {
        TvWallManage::destroyInstance();
        CCommon::destroyInstance();
    }
    void init()
    {
        clearStores();
        TvWallManage::instance()->reloadCaches();
        m_answer = NMessageBox::Yes;
        m_messages.clear();
        // The hook answers in place of a modal box, which would block the test, and keeps the text
        // for comparison. It captures this test object, so cleanup takes it out again.
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            m_messages << text;
            return m_answer;
        });
    }
    void cleanup()
    {
        // Objects passed to deleteLater() are destroyed now, while the hook is still set, so that
        // none of them reaches into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NMessageBox::setTestHook(nullptr);
    }

    void onlyTheNewViewCard()
    {
        PlanViewCardWidget page;
        // No plan view is stored, so the list is empty although the page already has its new-view
        // card, which newViewCard() returns separately.
        QVERIFY(page.cards().isEmpty());
        PlanViewIcon *card = page.newViewCard();
        QVERIFY(card->isNewViewCard());
        QCOMPARE(card->size(), QSize(180, 185));
        QVERIFY(card->nameLabel()->isHidden());
        QVERIFY(card->enableBox()->isHidden());
        page.show();
        QCoreApplication::processEvents();
        PlanViewIconWidget *thumbnail = card->thumbnail();
        const QImage image = picture(thumbnail);
        const int w = image.width();
        const int h = image.height();
        // The plus sign: 60 pixels across and 10 thick.
        QCOMPARE(image.pixel(w / 2, h / 2), kGrey);
        // The arms reach 30 pixels from the centre and are 5 wide to either side of it. Offsets 29
        // and 4 lie just inside, while 36 along an arm and 7 across it lie outside and must be
        // white.
        QCOMPARE(image.pixel(w / 2 - 29, h / 2 + 4), kGrey);
        QCOMPARE(image.pixel(w / 2 + 29, h / 2 - 4), kGrey);
        QCOMPARE(image.pixel(w / 2 + 3, h / 2 - 29), kGrey);
        QCOMPARE(image.pixel(w / 2 - 36, h / 2), kWhite);
        QCOMPARE(image.pixel(w / 2 + 7, h / 2 - 20), kWhite);
        QCOMPARE(image.pixel(w / 4, h / 4), kWhite);
        // The frame is dashed: grey and white along the left edge.
        int grey = 0;
        // The corners are left out. The loop visits h - 6 pixels, so a solid frame would count h -
        // 6 and fail the upper limit of h - 10, and a missing frame would fail the lower limit.
        for (int y = 3; y < h - 3; ++y)
            grey += image.pixel(1, y) == kGrey ? 1 : 0;
        QVERIFY2(grey > 5 && grey < h - 10, qPrintable(QString::number(grey)));
    }

    void thumbnails_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("tvSN");
        QTest::addColumn<QList<QPoint>>("lines");
        // Rectangles that must have the tile colour throughout. With 8 windows the cells are 40
        // pixels wide and the large window takes 3 x 3 of them, up to 120; the small window from
        // 40 to 80 is checked from 42 to 77, clear of its lines.
        QTest::addColumn<QList<QRect>>("tiles");
        // Lines of the large window and of the seven small ones; their insides plain.
        QTest::newRow("8 windows")
            << 8 << 0 << 0
            << QList<QPoint>{{140, 40}, {140, 80}, {60, 120}, {40, 140}, {80, 140}, {120, 60}}
            << QList<QRect>{QRect(2, 2, 116, 116), QRect(122, 2, 36, 36), QRect(122, 42, 36, 36),
                            QRect(122, 82, 36, 36), QRect(2, 122, 36, 36),
                            QRect(42, 122, 36, 36), QRect(82, 122, 36, 36),
                            QRect(122, 122, 36, 36)};
        // Ten windows leave the picture plain: the tile covers all 160 x 160 pixels, so a single
        // line anywhere would fail.
        QTest::newRow("10 windows") << 10 << 0 << 0 << QList<QPoint>{}
                                    << QList<QRect>{QRect(0, 0, 160, 160)};
        // A cell is 160 / 3, about 53.3 pixels, so the combined window ends near 106. Its tile
        // runs from 2 to 101 and so crosses 53, where a line would show if the four cells were
        // drawn apart.
        QTest::newRow("custom split outlines its combined cells")
            << 0 << kSplit << 0 << QList<QPoint>{{106, 30}, {30, 106}, {140, 53}}
            << QList<QRect>{QRect(2, 2, 100, 100), QRect(110, 110, 46, 46)};
        QTest::newRow("unknown custom split") << 0 << 902 << 0 << QList<QPoint>{}
                                              << QList<QRect>{QRect(0, 0, 160, 160)};
        // The screen ends at 4096 of 8192, half the height or y 80. Its tile runs unbroken across
        // x 80, so the wall's own dividing line is not drawn there; the lower row still shows it
        // at 80, 120.
        QTest::newRow("2 x 2 wall, one screen over the top row")
            << 0 << 0 << kWall << QList<QPoint>{{80, 120}, {40, 80}, {120, 80}}
            << QList<QRect>{QRect(QPoint(1, 1), QPoint(159, 79)), QRect(2, 82, 76, 76),
                            QRect(82, 82, 76, 76)};
    }
    void thumbnails()
    {
        QFETCH(int, windows);
        QFETCH(int, split);
        QFETCH(int, tvSN);
        QFETCH(QList<QPoint>, lines);
        QFETCH(QList<QRect>, tiles);
        storeCustomSplit();
        PlanViewIconWidget thumbnail;
        QCOMPARE(thumbnail.size(), QSize(160, 160));
        if (tvSN > 0) {
            // The wall call comes last and takes over from the window count, which is 4 before it
            // and 0 after it.
            thumbnail.setWindowCount(4);
            thumbnail.setGrid(2, 2);
            thumbnail.setNvdTvwallSplit(tvSN);
            QCOMPARE(thumbnail.virtualScreens().size(), 1);
            QCOMPARE(thumbnail.windowCount(), 0);
        } else if (split > 0) {
            thumbnail.setCustomSplit(split);
        } else {
            thumbnail.setWindowCount(windows);
        }
        const QImage image = picture(&thumbnail);
        for (const QPoint &point : lines)
            QVERIFY2(image.pixel(point) == kWhite,
                     qPrintable(QStringLiteral("line at %1,%2").arg(point.x()).arg(point.y())));
        for (const QRect &tile : tiles)
            QVERIFY2(filled(image, tile, kTile),
                     qPrintable(QStringLiteral("tile %1,%2 %3x%4").arg(tile.x()).arg(tile.y())
                                    .arg(tile.width()).arg(tile.height())));
    }

    void enableSwitch()
    {
        storePlanView(planView(1, QStringLiteral("Shown"), 4));
        storePlanView(planView(2, QStringLiteral("Hidden"), 9, 0, 0, 1));
        // The spy stands before the page is built, because building the card of a switched-off
        // plan view already emits the signal. Plan view 1 emits nothing, so the count is 1.
        QSignalSpy states(CCommon::instance(), &CCommon::planviewCheckStateSignal);
        PlanViewCardWidget page;
        QCOMPARE(cardNames(page), QStringList({"1 Shown", "2 Hidden"}));
        QCOMPARE(page.cards().at(0)->enableBox()->isChecked(), true);
        QCOMPARE(page.cards().at(0)->enableBox()->text(), QStringLiteral("Enabled"));
        QCOMPARE(page.cards().at(1)->enableBox()->isChecked(), false);
        QCOMPARE(page.cards().at(1)->enableBox()->text(), QStringLiteral("Disenable"));
        QCOMPARE(states.count(), 1);
        // The arguments are the plan-view id and the Qt check state: 0 is unchecked and 2 is
        // checked.
        QCOMPARE(states.at(0), QVariantList({2, 0}));

        storePlanView(planView(3, QStringLiteral("Saved later"), 16));
        page.addPlanViewCard(3);
        PlanViewIcon *added = page.cards().last();
        QCOMPARE(added->name(), QStringLiteral("Saved later"));
        QVERIFY(added->enableBox()->isChecked());
        QCOMPARE(added->enableBox()->text(), QStringLiteral("Enabled"));
        QCOMPARE(added->thumbnail()->windowCount(), 16);
        added->enableBox()->setChecked(false);
        QCOMPARE(added->enableBox()->text(), QStringLiteral("Disenable"));
        QCOMPARE(states.last(), QVariantList({3, 0}));
        added->enableBox()->setChecked(true);
        QCOMPARE(added->enableBox()->text(), QStringLiteral("Enable"));
        QCOMPARE(states.last(), QVariantList({3, 2}));
    }

    void cardActions()
    {
        storePlanView(planView(1, QStringLiteral("Gate"), 4));
        PlanViewCardWidget page;
        QSignalSpy modify(&page, &PlanViewCardWidget::modifyPlanViewSignal);
        QSignalSpy add(&page, &PlanViewCardWidget::addNewPlanView);
        page.cards().first()->modifyButton()->click();
        QTest::mouseDClick(page.cards().first(), Qt::LeftButton);
        // A left press alone is enough, without a release; the right press must be ignored, so the
        // add count stays at 1.
        QTest::mousePress(page.newViewCard(), Qt::LeftButton);
        QTest::mousePress(page.newViewCard(), Qt::RightButton);
        QCOMPARE(modify.count(), 2);
        QCOMPARE(modify.at(0).at(0).toInt(), 1);
        QCOMPARE(add.count(), 1);
        // A change of the walls rebuilds every card.
        storePlanView(planView(2, QStringLiteral("Lobby"), 9));
        // The page knew only plan view 1 until now. The signal is emitted by hand, and the rebuilt
        // list shows that the page reads the plan views again.
        emit CCommon::instance()->signalTvWallEnable();
        QCOMPARE(cardNames(page), QStringList({"1 Gate", "2 Lobby"}));
    }

    void deleting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(NMessageBox::Yes);
        QTest::newRow("no") << int(NMessageBox::No);
    }
    void deleting()
    {
        QFETCH(int, answer);
        m_answer = answer;
        storePlanView(planView(1, QStringLiteral("Gate"), 4));
        storePlanView(planView(2, QStringLiteral("Wall view"), 4, kWall),
                      {{1, 11, 1}, {2, 12, 1}});
        storeScreenRow(2, kWall, 1, 4);
        {
            storetest::RawFile raw(QStringLiteral("db_viewplan.db"));
            QVERIFY(raw.exec(QStringLiteral("create table deletions (id integer primary key "
                                            "autoincrement, what text)")));
            // The triggers write one entry per deleted row, and the growing id keeps their order.
            // The final state of the tables alone would not show it.
            for (const char *table : {"ChannelBindTable", "PlanViewTable", "PlanViewScreenTable"})
                QVERIFY(raw.exec(QStringLiteral("create trigger gone_%1 after delete on %1 begin "
                                                "insert into deletions (what) values ('%1'); end")
                                     .arg(QLatin1String(table))));
        }
        PlanViewCardWidget page;
        QSignalSpy deleted(CCommon::instance(), &CCommon::delPlanViewSignal);
        page.cards().at(1)->deleteButton()->click();
        QCOMPARE(m_messages, QStringList({"Delete the planview?"}));
        const QStringList order = selectRows(QStringLiteral("db_viewplan.db"),
                                             QStringLiteral("select what from deletions order by id"));
        {
            storetest::RawFile raw(QStringLiteral("db_viewplan.db"));
            for (const char *table : {"ChannelBindTable", "PlanViewTable", "PlanViewScreenTable"})
                raw.exec(QStringLiteral("drop trigger gone_%1").arg(QLatin1String(table)));
        }
        if (answer == NMessageBox::No) {
            QCOMPARE(cardNames(page), QStringList({"1 Gate", "2 Wall view"}));
            QCOMPARE(deleted.count(), 0);
            QCOMPARE(order, QStringList());
            QCOMPARE(logRows(), QStringList());
            QCOMPARE(cachedPlanViews().size(), 2);
            return;
        }
        QCOMPARE(cardNames(page), QStringList({"1 Gate"}));
        // One remaining card plus the new-view card.
        QCOMPARE(page.flowWidget()->flowLayout()->count(), 2);
        QCOMPARE(logRows(),
                 QStringList({"1006|op1|User op1 delete the planview config(Wall view)!"}));
        // The bindings go first, one entry for each of the two, then the plan view itself, then
        // its screen row.
        QCOMPARE(order, QStringList({"ChannelBindTable", "ChannelBindTable", "PlanViewTable",
                                     "PlanViewScreenTable"}));
        QCOMPARE(planViewRows(), QStringList({"1 Gate 4 tv0 c0"}));
        QCOMPARE(cachedPlanViews(), QStringList({"1 Gate 4 tv0 c0"}));
        QCOMPARE(screenRowCount(2), 0);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toInt(), 2);
    }

    void refreshing()
    {
        storePlanView(planView(1, QStringLiteral("Gate"), 4));
        storePlanView(planView(2, QStringLiteral("Lobby"), 9));
        PlanViewCardWidget page;
        PlanViewDBInfo changed = planView(2, QStringLiteral("Lobby west"), 0, 0, kSplit);
        // This changes the facade's data but not the page: the card keeps its old name until it is
        // refreshed by its id.
        CCommon::instance()->ModifyPlanView(2, changed);
        page.refreshPlanViewCard(7);
        QCOMPARE(cardNames(page), QStringList({"1 Gate", "2 Lobby"}));
        QCOMPARE(page.cards().at(1)->thumbnail()->windowCount(), 9);
        page.refreshPlanViewCard(2);
        QCOMPARE(cardNames(page), QStringList({"1 Gate", "2 Lobby west"}));
        QCOMPARE(page.cards().at(1)->nameLabel()->toolTip(), QStringLiteral("Lobby west"));
        QCOMPARE(page.cards().at(1)->thumbnail()->customSplitId(), kSplit);
    }

    void heights_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("flowHeight");
        QTest::addColumn<int>("rows");
        // Nine plan views and the new-view card are ten cards. At 180 pixels of width, five fit in
        // a row of 1000, giving 2 rows; the flow widget takes 600, the height of the page.
        QTest::newRow("1000 pixels wide") << 1000 << 600 << 2;
        // Narrower than a card, so the ten stand one below the other, at least 10 x 185 = 1850
        // pixels high.
        QTest::newRow("150 pixels wide") << 150 << 10 * 185 << 10;
    }
    void heights()
    {
        QFETCH(int, width);
        QFETCH(int, flowHeight);
        QFETCH(int, rows);
        for (int id = 1; id <= 9; ++id)
            storePlanView(planView(id, QStringLiteral("View %1").arg(id), 4));
        PlanViewCardWidget page;
        page.resize(width, 600);
        page.show();
        QCoreApplication::processEvents();
        QCOMPARE(page.cards().size(), 9);
        FlowLayoutWidget *flow = page.flowWidget();
        QCOMPARE(flow->flowLayout()->rowCount(), rows);
        QVERIFY2(flow->height() >= flowHeight, qPrintable(QString::number(flow->height())));
        // The exact height is compared in the wide case only; for 150 pixels just the lower limit
        // above applies.
        if (width >= 190)
            QCOMPARE(flow->height(), flowHeight);
        QCOMPARE(PlanViewCardWidget::flowHeight(9, 1000), 600);
        QCOMPARE(PlanViewCardWidget::flowHeight(9, 150), 2200);
    }

private:
    int m_answer = NMessageBox::Yes;
    QStringList m_messages;
};


KIT_TEST_MAIN(PlanViewCardsTest)
#include "tst_planviewcards.moc"
