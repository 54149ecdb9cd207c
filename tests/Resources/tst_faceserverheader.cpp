// The face-server table's check-box header, offscreen: clicks and set states against the
// recorded states and the signals, and where the three pictures are drawn.

#include "FaceServers/VexHeaderView.h"

#include "Widgets/KitResources.h"

#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Four sections of 120 pixels cover 480 pixels; the click positions and the place beside the last
// section are worked out from these two values.
const int kSections = 4;
const int kSectionWidth = 120;

} // namespace

// Each test works on a fresh header inside a shown table view. The click tests compare the signals
// and the recorded states after a list of steps; the picture test compares grabbed images of the
// header.
class FaceServerHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        lumora::initLumoraResources();
        lumora::installFontRules();
    }
    void init();
    // The view owns the header, so m_header dangles from here until init() sets it again.
    void cleanup() { m_view.reset(); }

    void constructionFixesSectionSizes();
    void clicksAndSetStates_data();
    void clicksAndSetStates();
    void pictureStandsBeforeCaption_data();
    void pictureStandsBeforeCaption();

private:
    QImage grabHeader() const { return m_header->grab().toImage(); }

    // Declared before the view, so it is destroyed after it. It has no rows: the header needs
    // nothing but the captions.
    QStandardItemModel m_model{0, kSections};
    std::unique_ptr<QTableView> m_view;
    VexHeaderView *m_header = nullptr;
};

void FaceServerHeaderTest::init()
{
    m_model.setHorizontalHeaderLabels({"All", "Name", "Ip", "Status"});
    m_view.reset(new QTableView);
    // The view is the parent and takes the header over, so the raw pointer must not be deleted.
    m_header = new VexHeaderView(Qt::Horizontal, m_view.get());
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(&m_model);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    // The sections exist once the model is set; before that there would be nothing to resize.
    for (int i = 0; i < kSections; ++i)
        m_header->resizeSection(i, kSectionWidth);
    m_header->setFixedHeight(35);
    // The extra 40 pixels leave an empty strip to the right of the last section, which the "click
    // -1" step presses.
    m_view->resize(kSections * kSectionWidth + 40, 200);
    m_view->show();
    // When a check in init() fails, Qt Test skips the test function, so no test clicks on a header
    // that did not come up.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// A header with no model and no recorded state: a section reads as unchecked, and it is not
// checkable until setSectionCheckable() is called for it.
void FaceServerHeaderTest::constructionFixesSectionSizes()
{
    VexHeaderView header(Qt::Horizontal);
    QCOMPARE(header.sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(header.checkState(0), int(Qt::Unchecked));
    QVERIFY(!header.isSectionCheckable(0));
}

// Steps: "click N" presses on section N; "set S N" calls setCheckState(S, N). Sections 0 and 2
// are checkable. Signals read "state section"; clicks list the sectionClicked sections.
void FaceServerHeaderTest::clicksAndSetStates_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<QList<int>>("states");

    QTest::newRow("click checks a checkable section")
        << QStringList{"click 0"} << QStringList{"2 0"} << QStringList{"0"}
        << QList<int>{2, 0, 0, 0};
    QTest::newRow("second click clears it")
        << QStringList{"click 0", "click 0"} << QStringList{"2 0", "0 0"}
        << QStringList{"0", "0"} << QList<int>{0, 0, 0, 0};
    // A partly checked box goes to checked, not to unchecked. Setting the partial state sends
    // nothing, so the one signal comes from the click.
    QTest::newRow("click on partial checks and emits once")
        << QStringList{"set 1 0", "click 0"} << QStringList{"2 0"} << QStringList{"0"}
        << QList<int>{2, 0, 0, 0};
    QTest::newRow("plain section only reports the click")
        << QStringList{"click 1"} << QStringList{} << QStringList{"1"}
        << QList<int>{0, 0, 0, 0};
    QTest::newRow("set checked emits")
        << QStringList{"set 2 0"} << QStringList{"2 0"} << QStringList{}
        << QList<int>{2, 0, 0, 0};
    QTest::newRow("set unchecked emits")
        << QStringList{"set 2 0", "set 0 0"} << QStringList{"2 0", "0 0"} << QStringList{}
        << QList<int>{0, 0, 0, 0};
    QTest::newRow("set partial is silent")
        << QStringList{"set 1 0"} << QStringList{} << QStringList{} << QList<int>{1, 0, 0, 0};
    // "set 0 0" comes first because a state for section 1 is taken only once section 0 has been
    // recorded; the row after this one leaves it out and is refused.
    QTest::newRow("set on a plain section is recorded too")
        << QStringList{"set 0 0", "set 2 1"} << QStringList{"0 0", "2 1"} << QStringList{}
        << QList<int>{0, 2, 0, 0};
    QTest::newRow("section beyond the recorded ones is refused")
        << QStringList{"set 2 1"} << QStringList{} << QStringList{} << QList<int>{0, 0, 0, 0};
    // The recorded range grows by one section at a time: the click records 0, then 1 is taken,
    // then 2. The last step sets the partial state and so sends no signal.
    QTest::newRow("one past the recorded ones is taken")
        << QStringList{"click 0", "set 2 1", "set 1 2"} << QStringList{"2 0", "2 1"}
        << QStringList{"0"} << QList<int>{2, 2, 1, 0};
    // After the click on section 2, section 1 is accepted although section 0 was never set; the
    // same step alone is refused two rows above.
    QTest::newRow("clicked checkable section counts as recorded")
        << QStringList{"click 2", "set 2 1"} << QStringList{"2 2", "2 1"} << QStringList{"2"}
        << QList<int>{0, 2, 2, 0};
    QTest::newRow("press beside the sections is no click")
        << QStringList{"click -1"} << QStringList{} << QStringList{} << QList<int>{0, 0, 0, 0};
}

void FaceServerHeaderTest::clicksAndSetStates()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, clicked);
    QFETCH(QList<int>, states);
    m_header->setSectionCheckable(0, true);
    m_header->setSectionCheckable(2, true);
    QStringList seen;
    QStringList seenClicks;
    // The lambdas hold references to local lists while the connections last until cleanup()
    // destroys the header. Nothing may press on the header after this function has returned.
    connect(m_header, &VexHeaderView::signalCheckBoxStateChange, this,
            [&seen](Qt::CheckState state, int index) {
                seen << QStringLiteral("%1 %2").arg(int(state)).arg(index);
            });
    connect(m_header, &QHeaderView::sectionClicked, this,
            [&seenClicks](int section) { seenClicks << QString::number(section); });
    for (const QString &step : steps) {
        const QStringList words = step.split(' ');
        if (words.first() == "click") {
            const int section = words.at(1).toInt();
            // A negative section gives x = 4 * 120 + 10 = 490, beside the last section; section 2
            // gives 240 + 10 = 250.
            const int x = section < 0 ? kSections * kSectionWidth + 10
                                      : m_header->sectionViewportPosition(section) + 10;
            // A header is a scroll area, so the press has to go to its viewport, not to the header
            // widget.
            QTest::mouseClick(m_header->viewport(), Qt::LeftButton, {}, QPoint(x, 10));
        } else {
            m_header->setCheckState(words.at(1).toInt(), words.at(2).toInt());
        }
    }
    QCOMPARE(seen, emitted);
    QCOMPARE(seenClicks, clicked);
    QList<int> recorded;
    // Sections that were never touched are read as well and must give 0, so a state that lands in
    // the wrong section is noticed.
    for (int i = 0; i < kSections; ++i)
        recorded << m_header->checkState(i);
    QCOMPARE(recorded, states);
}

void FaceServerHeaderTest::pictureStandsBeforeCaption_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("section");
    QTest::newRow("unchecked") << 0 << ":/common/checkbox" << 0;
    QTest::newRow("partly checked") << 1 << ":/common/checkbox_indeterm" << 0;
    QTest::newRow("checked") << 2 << ":/common/checkbox_checked" << 0;
    // "Status" is wider than "All", so this row fails if the picture's place does not follow the
    // width of the caption.
    QTest::newRow("checked, wider caption") << 2 << ":/common/checkbox_checked" << 3;
}

// The header with the box, against the same header without it with the picture painted where
// it belongs: they must be the same to the pixel.
void FaceServerHeaderTest::pictureStandsBeforeCaption()
{
    QFETCH(int, state);
    QFETCH(QString, picture);
    QFETCH(int, section);
    const QImage plain = grabHeader();
    m_header->setSectionCheckable(section, true);
    // setCheckState() refuses a section too far beyond the recorded ones, so section 3 is reached
    // by way of 0, 1 and 2. Those three are not checkable and must show no picture, although they
    // now have a state.
    for (int i = 0; i <= section; ++i)
        m_header->setCheckState(state, i);
    const QImage boxed = grabHeader();
    // Makes sure that the box changed the image at all before its exact place is checked.
    QVERIFY(boxed != plain);

    const QPixmap pixmap(picture);
    QVERIFY(!pixmap.isNull());
    const QRect rect(m_header->sectionViewportPosition(section), 0,
                     m_header->sectionSize(section), m_header->height());
    const QString caption = m_model.headerData(section, Qt::Horizontal).toString();
    const int captionWidth = m_header->fontMetrics().horizontalAdvance(caption);
    // The picture ends 5 pixels before the centred caption. For instance, in section 0 with a
    // caption 20 wide and a picture 16 wide, x is 0 + 60 - 10 - 16 - 5 = 29.
    const int x = rect.left() + rect.width() / 2 - captionWidth / 2 - pixmap.width() - 5;
    // Whole-number division counts here: a height of 35 gives 17, and a picture 16 high then
    // starts at 17 - 8 = 9. Rounding in another way would shift the picture by a pixel and fail
    // the comparison.
    const int y = rect.top() + rect.height() / 2 - pixmap.height() / 2;
    QImage expected = plain;
    {
        // The inner block ends the painting before the image is compared.
        QPainter painter(&expected);
        painter.drawPixmap(x, y, pixmap);
    }
    QCOMPARE(boxed, expected);
}

QTEST_MAIN(FaceServerHeaderTest)
#include "tst_faceserverheader.moc"
