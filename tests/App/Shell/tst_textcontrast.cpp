// Every text of the home page and the title bar reads on its ground in every built-in skin:
// measured on grabs, at least 4.5:1 between a text's strongest pixel and its ground, and a
// hovered tab keeps the bar's own ground.
#include "ShellTest.h"
#include "TextContrast.h"

#include "BarChart.h"
#include "ContentWidget.h"
#include "HomeWidget.h"
#include "TitleWidget.h"
#include "Widgets/ToolButton.h"

#include <qwt_scale_widget.h>

#include <QLabel>
#include <QVBoxLayout>


using kittest::contrastOf;
using kittest::groundOf;
using kittest::luminance;
using kittest::ratio;

namespace {

// Paints what the main window paints behind its pages: the skin picture, or nothing.
class SkinnedHost : public shelltest::Host
{
protected:
    // White goes down first and stays as the whole ground in the default skin. In the other skins
    // drawPixmap() stretches the picture to the host's current size.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!Theme::instance()->isDefaultSkin())
            painter.drawPixmap(rect(), Theme::instance()->skinPixmap(false));
    }
};

// One text and its contrast against its ground, as the x of x:1. The name is there for the failure
// message of check().
struct Measured
{
    QString what;
    double contrast;
};

} // namespace

class TextContrastTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void homePageTexts_data();
    void homePageTexts();
    void titleBarCaptions_data();
    void titleBarCaptions();

private:
    QImage grabHost();
    void check(const QList<Measured> &measured);

    SkinnedHost *m_host = nullptr;
};

// Branding and configuration are written before the host and the pages exist, so they are in place
// when a page is built. The skin is left to each test, which takes it from its data row.
void TextContrastTest::init()
{
    shelltest::writeBranding();
    shelltest::setConfig(QStringLiteral("system/syslayout"), 2);
    m_host = new SkinnedHost;
    setMainWindow(m_host);
}

// Deleting the host removes the page or bar of this row. The skin of the row goes back to skin_1,
// since the theme is shared by all rows.
void TextContrastTest::cleanup()
{
    delete m_host;
    m_host = nullptr;
    setMainWindow(nullptr);
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
}

// Four skins in two window sizes make eight rows, used by both tests. The skin column holds the
// bare name, to which the tests add the resource path.
static void addSkinRows()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QSize>("size");
    for (const char *skin : {"skin_1", "skin_2", "skin_3", "skin_4"}) {
        QTest::addRow("%s, 1280 x 800", skin) << QString::fromLatin1(skin) << QSize(1280, 800);
        QTest::addRow("%s, 1024 x 700", skin) << QString::fromLatin1(skin) << QSize(1024, 700);
    }
}

// Grabs the host and not the page, because the skin behind the texts is painted by the host.
// Pending layout and paint events run first, and RGB32 leaves plain opaque pixels to measure.
QImage TextContrastTest::grabHost()
{
    QApplication::processEvents();
    return m_host->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Gathers every text below the limit before failing, so one run names them all. An empty list
// fails too, as it would mean that nothing was measured.
void TextContrastTest::check(const QList<Measured> &measured)
{
    QVERIFY(!measured.isEmpty());
    QStringList poor;
    for (const Measured &m : measured) {
        // Exactly 4.5 still passes. A text at 4.2 is reported as its name followed by 4.20:1.
        if (m.contrast < 4.5)
            poor << QStringLiteral("%1 %2:1").arg(m.what).arg(m.contrast, 0, 'f', 2);
    }
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QStringLiteral("; "))));
}

void TextContrastTest::homePageTexts_data()
{
    addSkinRows();
}

void TextContrastTest::homePageTexts()
{
    QFETCH(QString, skin);
    QFETCH(QSize, size);
    Theme::instance()->setSkin(QStringLiteral(":/skin/") + skin);
    auto *layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The main window can be made smaller than the page would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto *home = new HomeWidget(m_host);
    layout->addWidget(home);
    // Every bar has a value. The largest is 37, so the value axis runs to 39 in steps of 4 and
    // shows numbers of one and two digits.
    QMap<int, double> counts{{2, 12}, {3, 37}, {4, 5}, {5, 21}, {300, 9}};
    home->content()->chart()->onSlotUpdateHistogram(counts);
    m_host->resize(size);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    // Shows that the skin of the row really took effect: skin_1 alone counts as the default.
    // Otherwise the row would measure some other ground.
    QCOMPARE(Theme::instance()->isDefaultSkin(), skin == QLatin1String("skin_1"));
    const QImage shown = grabHost();

    QList<Measured> measured;
    // Each label with text is checked twice, for contrast and for fit: a wrapped one by the height
    // it needs at its width, a single-line one by the width of its text.
    for (QLabel *label : home->content()->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // The label's place in host coordinates, since the grab covers the whole host.
        const QRect area(label->mapTo(m_host, QPoint(0, 0)), label->size());
        measured.append({label->text(), contrastOf(shown.copy(area))});
        // A text cut off mid-word would not fit its label.
        if (label->wordWrap())
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(label->text()));
        else
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text())
                         <= label->contentsRect().width(),
                     qPrintable(label->text()));
    }
    BarChart *chart = home->content()->chart();
    // The scale numbers are painted by the axis widgets and are not labels, so the loop above does
    // not reach them.
    for (int axis : {QwtPlot::yLeft, QwtPlot::xBottom}) {
        QWidget *scale = chart->axisWidget(axis);
        const QRect area(scale->mapTo(m_host, QPoint(0, 0)), scale->size());
        measured.append({QStringLiteral("chart axis %1").arg(axis), contrastOf(shown.copy(area))});
    }
    check(measured);
}

void TextContrastTest::titleBarCaptions_data()
{
    addSkinRows();
}

void TextContrastTest::titleBarCaptions()
{
    QFETCH(QString, skin);
    QFETCH(QSize, size);
    Theme::instance()->setSkin(QStringLiteral(":/skin/") + skin);
    auto *bar = new TitleWidget(m_host);
    // With Home and Emap this makes five open tabs.
    bar->showTabEventCenter();
    bar->showTabPlayBack();
    bar->showTabReal1();
    m_host->resize(size.width(), 200);
    bar->setGeometry(0, 0, size.width(), 98);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    // Puts the highlight on Home, so that Emap is hovered but not pressed.
    bar->selectHomeTab();
    // The pointer over the Emap tab, as the style sees it.
    ToolButton *hovered = bar->tab(TitleWidget::TabEmap);
    // Styles take the mouse-over state from this attribute. The enter event after it serves code
    // that reacts to the event itself, and no real pointer has to be moved.
    hovered->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(hovered, &enter);
    hovered->update();
    const QImage shown = grabHost();

    QList<Measured> measured;
    for (ToolButton *tab : bar->openTabs()) {
        // Tabs that went to the overflow menu are hidden and have no caption in the grab.
        if (!tab->isVisible())
            continue;
        // The caption sits under the picture.
        const QRect whole(tab->mapTo(m_host, QPoint(0, 0)), tab->size());
        // Keeps the lowest 24 pixels of the tab; with a tab 80 high these are its rows 56 to 79.
        const QRect caption = whole.adjusted(0, whole.height() - 24, 0, 0);
        measured.append({tab->text(), contrastOf(shown.copy(caption))});
    }
    // At least four of the five open tabs must have been in the row, or too few captions were
    // measured.
    QVERIFY(measured.size() >= 4);
    check(measured);

    // The hovered tab paints no box of its own: its ground is the bar's beside it.
    const QRect tab(hovered->mapTo(m_host, QPoint(0, 0)), hovered->size());
    // right() is the last column inside the tab, so right() + 1 is the first one outside it. The
    // strip is one pixel wide and as high as the tab.
    const QRect beside = QRect(QPoint(tab.right() + 1, tab.top()), QSize(1, tab.height()));
    const QRgb own = groundOf(shown.copy(tab.adjusted(4, 4, -4, -30)));
    const QRgb bars = groundOf(shown.copy(beside));
    // A ratio of 1 means equal brightness. The limit of 1.3 leaves room for a skin picture that
    // changes a little from place to place.
    QVERIFY2(ratio(luminance(own), luminance(bars)) < 1.3,
             qPrintable(QStringLiteral("%1 against %2").arg(own, 0, 16).arg(bars, 0, 16)));
}

SHELL_TEST_MAIN(TextContrastTest)
#include "tst_textcontrast.moc"
