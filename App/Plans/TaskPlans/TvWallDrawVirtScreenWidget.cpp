/*
 * Draws a wall's monitor grid and keeps one child tile per virtual screen on top of it. setWall()
 * replaces the tiles with those of the given wall, and layoutScreens() maps their wall units to
 * pixels, again after a resize. A press on a tile arrives through the tile's signal, moves the
 * highlight there and goes on to the owner as signalCurrentScreen().
 */
#include "TvWallDrawVirtScreenWidget.h"

#include "DrawVirtScreen.h"

#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallBlocks.h"

#include <QGridLayout>
#include <QPainter>

TvWallDrawVirtScreenWidget::TvWallDrawVirtScreenWidget(QWidget *parent)
    : QLabel(parent)
    , m_layout(new QGridLayout(this))
{
    // Tiles are placed by geometry; the layout only keeps the frame's margins.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);
}

void TvWallDrawVirtScreenWidget::deleteScreens()
{
    // The tiles are also children of this widget; a deleted child leaves its parent, so Qt does
    // not delete it a second time.
    qDeleteAll(m_screens);
    m_screens.clear();
}

void TvWallDrawVirtScreenWidget::setWall(const TvWallInfo &wall)
{
    deleteScreens();
    m_rows = wall.row;
    m_columns = wall.col;
    QList<VirtualScreenInfo> screens;
    TvWallManage::instance()->getVirtualScreens(wall.id, screens);
    for (const VirtualScreenInfo &screen : qAsConst(screens)) {
        auto *tile = new DrawVirtScreen(screen, this);
        // Stays hidden until layoutScreens() has given the tile its place.
        tile->hide();
        connect(tile, &DrawVirtScreen::signalCurrentScreen, this,
                &TvWallDrawVirtScreenWidget::onSlotCurrentVirtualScreen);
        m_screens.append(tile);
    }
    layoutScreens();
}

void TvWallDrawVirtScreenWidget::clearScreens()
{
    deleteScreens();
    m_rows = 0;
    m_columns = 0;
    update();
}

void TvWallDrawVirtScreenWidget::highlightScreen(const QString &vscreenId)
{
    // An id that matches no tile takes the highlight off all of them.
    for (DrawVirtScreen *tile : qAsConst(m_screens))
        tile->setHighlighted(tile->screenId() == vscreenId);
}

void TvWallDrawVirtScreenWidget::setScreenTaskCount(const QString &vscreenId, int count)
{
    for (DrawVirtScreen *tile : qAsConst(m_screens)) {
        if (tile->screenId() == vscreenId)
            tile->setTaskCount(count);
    }
}

QRect TvWallDrawVirtScreenWidget::tileRect(const VirtualScreenInfo &screen, int width,
                                           int height)
{
    // 32-bit steps, product first, as the wall's units map to pixels everywhere.
    const int units = wallblocks::kWallUnits;
    // At a width of 340, a screen over the full wall runs from pixel 1 to 338. One that ends at
    // half the wall ends at pixel 168 and its right neighbour starts at 171, so the grid line at
    // 170 stays visible between them.
    return QRect(QPoint(width * screen.left / units + 1, height * screen.top / units + 1),
                 QPoint(width * screen.right / units - 2, height * screen.bottom / units - 2));
}

void TvWallDrawVirtScreenWidget::layoutScreens()
{
    for (DrawVirtScreen *tile : qAsConst(m_screens)) {
        tile->setGeometry(tileRect(tile->screen(), width(), height()));
        tile->show();
    }
    update();
}

QList<QLineF> TvWallDrawVirtScreenWidget::gridLines() const
{
    QList<QLineF> lines;
    const double w = width();
    const double h = height();
    // Gives the inner lines: 4 rows at a height of 200 give 50, 100 and 150. With 0 or 1 rows the
    // loop does not run, so nothing is divided by 0.
    for (int i = 1; i < m_rows; ++i)
        lines.append(QLineF(0, i * h / m_rows, w, i * h / m_rows));
    for (int i = 1; i < m_columns; ++i)
        lines.append(QLineF(i * w / m_columns, 0, i * w / m_columns, h));
    return lines;
}

void TvWallDrawVirtScreenWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor("#edf1f7"));
    painter.setPen(QColor("#c7d5e0"));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle; the -1
    // keeps them visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawLines(gridLines().toVector());
}

void TvWallDrawVirtScreenWidget::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    layoutScreens();
}

void TvWallDrawVirtScreenWidget::onSlotCurrentVirtualScreen(QString vscreenId)
{
    highlightScreen(vscreenId);
    emit signalCurrentScreen(vscreenId);
}
