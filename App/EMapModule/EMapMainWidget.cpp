/*
 * Builds the e-map page and switches it between viewing and editing. The map view and the device
 * tree share a splitter, with a bar of eight buttons below. The first two buttons change the mode
 * here, and the other six go directly to the view's edit slots, so this class holds no edit logic.
 * Each mode change sets panning, scroll bars, button visibility and the scene's edit mode
 * together. When the view reports that it has no map, the page falls back to view mode and hides
 * the bar's buttons.
 */
#include "EMapMainWidget.h"

#include "EMapGraphicsScene.h"
#include "EMapGraphicsView.h"
#include "Widgets/CSearchTree.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const char kButtonStyle[] =
    "QPushButton{min-width:80px; min-height:25px; border:1px solid #888888; border-radius: 3;"
    "color:#383838;background:#c8c9cd; }QPushButton::hover{ color:#333333;background:#888888; }";

// How many buttons at the front of the bar belong to the mode switch. The stretch in the bar and
// the loop in setEditButtonsVisible both depend on it.
constexpr int kModeButtons = 2;

} // namespace

EMapMainWidget::EMapMainWidget(QWidget *parent)
    : ModulePage(tr("E-Map"), parent)
{
    auto *content = new QWidget;
    resize(1024, 670);
    content->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(0);

    m_view = new EMapGraphicsView;
    auto *panel = new QWidget;
    panel->setFixedWidth(200);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    m_tree = new CSearchTree(panel);
    panelLayout->addWidget(m_tree);
    m_tree->setDragEnabled(true);
    m_tree->setTreeMode(3);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(panel);
    m_splitter->setHandleWidth(5);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Extra width goes to the map, as the tree panel is fixed at 200 pixels.
    m_splitter->setStretchFactor(0, 1);
    // Handle 1 sits between the two widgets; Qt keeps handle 0 hidden. Disabling it stops the
    // operator from dragging the border.
    m_splitter->handle(1)->setEnabled(false);
    outer->addWidget(m_splitter, 0);

    auto *bar = new QWidget;
    bar->setStyleSheet(QStringLiteral("QWidget{ background:#ffffff; }"));
    auto *barLayout = new QHBoxLayout(bar);
    // The order is binding: the connections below and onMapIsNull pick buttons by index.
    const QStringList texts = {tr("View model"), tr("Edit model"), tr("Delete device"),
        tr("Edit map"), tr("Delete map"), tr("Add hotzone"), tr("Edit hotzone"),
        tr("Delete hotzone")};
    for (const QString &text : texts) {
        auto *button = new QPushButton(text, bar);
        button->setStyleSheet(QLatin1String(kButtonStyle));
        barLayout->addWidget(button);
        // Tested before the append, so the size is 1 while the second button is added. The stretch
        // then lands behind "Edit model" and pushes the edit buttons to the right.
        if (m_buttons.size() == kModeButtons - 1)
            barLayout->addStretch();
        m_buttons.append(button);
    }
    outer->addWidget(bar, 0, Qt::AlignBottom);

    connect(m_buttons[0], &QPushButton::clicked, this, &EMapMainWidget::onClickedPreviewMap);
    connect(m_buttons[1], &QPushButton::clicked, this, &EMapMainWidget::onClickedEditMap);
    connect(m_buttons[2], &QPushButton::clicked, m_view, &EMapGraphicsView::onSlotDelDevice);
    connect(m_buttons[3], &QPushButton::clicked, m_view, &EMapGraphicsView::onSlotModMap);
    connect(m_buttons[4], &QPushButton::clicked, m_view, &EMapGraphicsView::onSlotDelMap);
    connect(m_buttons[5], &QPushButton::clicked, m_view, &EMapGraphicsView::onSlotAddHotzone);
    connect(m_buttons[6], &QPushButton::clicked, m_view, &EMapGraphicsView::onSlotModHotzone);
    connect(m_buttons[7], &QPushButton::clicked, m_view, &EMapGraphicsView::onSlotDelHotzone);
    connect(m_view, &EMapGraphicsView::signalMapIsNull, this, &EMapMainWidget::onMapIsNull);

    setEditButtonsVisible(false);
    // The connection above came too late for a signal sent while the view was being constructed,
    // so the empty state is asked for here. onClickedPreviewMap runs first, then the mode buttons
    // go as well.
    if (m_view->isMapNull()) {
        onClickedPreviewMap();
        for (QPushButton *button : qAsConst(m_buttons))
            button->hide();
    }
    setContent(content);
}

// Covers indexes 2 to 7 and leaves the mode buttons alone.
void EMapMainWidget::setEditButtonsVisible(bool visible)
{
    for (int i = kModeButtons; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(visible);
}

// Also the common way back to a known state: the constructor and onMapIsNull call it before they
// decide on the buttons.
void EMapMainWidget::onClickedPreviewMap()
{
    m_view->mapScene()->clearSelectedItems();
    m_view->setPanEnabled(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditButtonsVisible(false);
    m_view->setSceneEditMode(false);
    m_view->emitEmapChanged();
}

void EMapMainWidget::onClickedEditMap()
{
    m_view->setPanEnabled(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditButtonsVisible(true);
    m_view->setSceneEditMode(true);
}

void EMapMainWidget::onMapIsNull(bool b)
{
    onClickedPreviewMap();
    if (b) {
        for (QPushButton *button : qAsConst(m_buttons))
            button->hide();
    } else {
        // The six edit buttons stay hidden until onClickedEditMap shows them.
        m_buttons[0]->show();
        m_buttons[1]->show();
    }
}

void EMapMainWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#f1f1f1")));
}
