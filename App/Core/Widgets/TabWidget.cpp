/*
 * Pairs each tab button with a page by the index the stack hands out in addTab(). A click travels
 * from the button's signalSelected to onTabSelected(), which switches through setCurrentIndex()
 * and then emits currentChanged; a direct call to setCurrentIndex() switches silently. The row
 * background, the line under it and the border are painted here, at pixel positions that match the
 * layout margins and the default tab height of 30, so these have to change together.
 */
#include "TabWidget.h"

#include "FrameSlices.h"
#include "TabPushButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const char *const kConfigButtonStyle =
    "QPushButton{ min-width:72px;min-height:24px;border:1px solid #c9c8cd;color:#343434; }"
    "QPushButton:hover{ border:1px solid #32b332; color:#333333; }"
    "QPushButton:pressed{ border:1px solid #c9c8cd; color:#343434; }";
const char *const kCloseButtonStyle =
    "QPushButton{background-color:#EBF6FB;image:url(:/sysButton/exit);color:#cdcdcd;"
    "border:none;}QPushButton:hover{image:url(:/sysButton/exit-hover);color:#cdcdcd;}";
} // namespace

TabWidget::TabWidget(QWidget *parent, bool framed)
    : QWidget(parent)
    , m_framed(framed)
    , m_importButton(new QPushButton(tr("import"), this))
    , m_exportButton(new QPushButton(tr("export"), this))
    , m_closeButton(new QPushButton(this))
    , m_stack(new QStackedWidget(this))
    , m_tabRow(new QHBoxLayout)
    , m_mainLayout(new QVBoxLayout(this))
    , m_selectedStyle(QStringLiteral(
          "background:#ffffff;color:#32B334;border-top:2px solid #32B334;"))
    , m_normalStyle(QStringLiteral("background:#ECF5Fb;color:#333333;border-style:hidden;"
                                   "border-bottom:1px solid #DCE4EB;"))
    , m_framePicture(QStringLiteral(":/resourceManage/addpage"))
{
    QFont kitFont(QStringLiteral("微软雅黑"));
    kitFont.setPixelSize(12);
    setFont(kitFont);
    m_importButton->setObjectName(QStringLiteral("import"));
    m_exportButton->setObjectName(QStringLiteral("export"));
    for (QPushButton *button : {m_importButton, m_exportButton}) {
        button->setStyleSheet(QLatin1String(kConfigButtonStyle));
        // Hidden and outside the layout until setConfigButtonsVisible(true) places them.
        button->hide();
    }
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setStyleSheet(QLatin1String(kCloseButtonStyle));
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_importButton, &QPushButton::clicked, this, &TabWidget::signalImportConfig);
    connect(m_exportButton, &QPushButton::clicked, this, &TabWidget::signalExportConfig);

    m_tabRow->setContentsMargins(0, 0, 0, 0);
    m_tabRow->setSpacing(0);
    // Framed, 5 px stay clear for the frame picture and the border at pixel 4; unframed, 1 px for
    // the border alone. rowStart() and paintEvent() repeat these numbers.
    const int margin = framed ? 5 : 1;
    m_mainLayout->setContentsMargins(margin, margin, margin, margin);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addLayout(m_tabRow);
    m_mainLayout->addWidget(m_stack);
}

int TabWidget::addTab(QWidget *page, const QString &text)
{
    return addTab(page, text, QSize(120, 30));
}

int TabWidget::addTab(QWidget *page, const QString &text, const QSize &size)
{
    if (!page)
        return -1;
    const int index = m_stack->addWidget(page);
    auto *tab = new TabPushButton(this);
    tab->setText(text);
    tab->setToolTip(text);
    tab->setIndex(index);
    tab->setFixedSize(size);
    tab->setStyleSheet(m_normalStyle);
    // The stretch goes in once, behind the first tab, and later tabs are inserted straight after
    // the last one. With tabs at positions 0 and 1, the third goes to 2 and moves the stretch to
    // 3, so the tabs stay packed at the left.
    if (m_tabs.isEmpty()) {
        m_tabRow->addWidget(tab);
        m_tabRow->addStretch();
    } else {
        m_tabRow->insertWidget(m_tabRow->indexOf(m_tabs.last()) + 1, tab);
    }
    m_tabs.append(tab);
    // The stack shows its first page by itself, so the first tab is marked to match, without
    // currentChanged.
    if (!m_currentTab) {
        m_currentTab = tab;
        tab->setStyleSheet(m_selectedStyle);
    }
    connect(tab, &TabPushButton::signalSelected, this, &TabWidget::onTabSelected);
    return index;
}

void TabWidget::onTabSelected(int index)
{
    // A click on the current tab ends here, so currentChanged reports real changes only.
    if (m_currentTab && m_currentTab->index() == index)
        return;
    setCurrentIndex(index);
    // Emitted after the switch, so a receiver that asks for currentIndex() gets the new page.
    emit currentChanged(index);
}

int TabWidget::currentIndex() const
{
    return m_currentTab ? m_currentTab->index() : -1;
}

QWidget *TabWidget::currentWidget() const
{
    return m_stack->currentWidget();
}

void TabWidget::setCurrentIndex(int index)
{
    if (m_currentTab && m_currentTab->index() == index)
        return;
    TabPushButton *found = nullptr;
    for (TabPushButton *tab : qAsConst(m_tabs)) {
        if (tab->index() == index) {
            found = tab;
            break;
        }
    }
    if (!found)
        return;
    m_previousTab = m_currentTab;
    m_currentTab = found;
    m_currentTab->setStyleSheet(m_selectedStyle);
    m_stack->setCurrentIndex(index);
    if (m_previousTab)
        m_previousTab->setStyleSheet(m_normalStyle);
    update();
}

void TabWidget::setConfigButtonsVisible(bool visible)
{
    if (visible) {
        m_tabRow->addWidget(m_importButton);
        m_tabRow->addSpacing(10);
        m_tabRow->addWidget(m_exportButton);
        m_tabRow->addSpacing(10);
    } else {
        m_tabRow->removeWidget(m_importButton);
        m_tabRow->removeWidget(m_exportButton);
    }
    // removeWidget() only takes a button out of the layout; it would stay on screen as a child if
    // it were not hidden here.
    m_importButton->setVisible(visible);
    m_exportButton->setVisible(visible);
}

int TabWidget::rowStart() const
{
    // Before the first tab the row fill and its bottom line take the whole row.
    if (m_tabs.isEmpty())
        return m_framed ? 5 : 1;
    // QRect::right() is the last pixel inside, hence the 1: a first tab 120 px wide at x 5 ends at
    // 124, and the row fill starts at 125.
    return m_tabs.last()->geometry().right() + 1;
}

void TabWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int start = rowStart();
    if (m_framed)
        drawFrameSlices(painter, m_framePicture, size());
    const int inner = m_framed ? 5 : 1;
    // Both corner points belong to the QRect, so this fills 30 rows: 4 to 33 framed, 1 to 30
    // unframed.
    painter.fillRect(QRect(QPoint(start, m_framed ? 4 : 1), QPoint(w - inner - 1,
                                                                   (m_framed ? 4 : 1) + 29)),
                     QColor(QStringLiteral("#ECF5Fb")));
    painter.fillRect(QRect(QPoint(inner, m_framed ? 35 : 31), QPoint(w - inner - 1, h - inner - 1)),
                     Qt::white);
    // Framed and 200 px wide, the border runs from x 4 to 4 + 191 = 195, just outside the white
    // fill, which ends at 194.
    painter.setPen(QColor(QStringLiteral("#C8C9CC")));
    painter.setBrush(Qt::NoBrush);
    // A stroked rectangle covers one pixel more than its size.
    if (m_framed)
        painter.drawRect(4, 4, w - 9, h - 9);
    else
        painter.drawRect(0, 0, w - 1, h - 1);
    // Carries on the bottom border of the unselected tabs: a 30 px tab ends at y 34 framed or 30
    // unframed. The selected style has no such border, so that tab opens onto its page.
    painter.setPen(QColor(QStringLiteral("#DCE4EB")));
    if (m_framed)
        painter.drawLine(start, 34, w - 6, 34);
    else
        painter.drawLine(start, 30, w - 1, 30);
}

void TabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button is in no layout, so it is moved by hand; being 20 px wide, it leaves 9 px free at
    // the right.
    m_closeButton->move(width() - 29, 6);
}
