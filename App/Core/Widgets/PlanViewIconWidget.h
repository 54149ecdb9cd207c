#pragma once

#include "Records/VirtualScreenInfo.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QWidget>

// The thumbnail of a window layout: a plan view's fixed or custom split, the new-view card's
// plus sign, or a video wall's monitor grid with its virtual screens as tiles. Plan-view
// cards and the video-wall card list paint with it.
class PlanViewIconWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kNewViewCard = -1;

    explicit PlanViewIconWidget(QWidget *parent = nullptr);

    // Window count n (-1: the new-view card); rows and columns stay.
    void setWindowCount(int count);
    // A custom split of the split store by its pid; an unknown one paints a plain tile.
    void setCustomSplit(int splitId);
    void setGrid(int rows, int cols);
    // The wall's virtual screens; a wall without any leaves the thumbnail as it was.
    void setNvdTvwallSplit(int tvSN);

    int windowCount() const { return m_windowCount; }
    int customSplitId() const { return m_customSplitId; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const QMap<int, QRectF> &combinedCells() const { return m_combinedCells; }
    const QList<VirtualScreenInfo> &virtualScreens() const { return m_virtualScreens; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadCustomSplit(int splitId);
    void paintNewViewCard(QPainter &painter) const;
    void paintCustomSplit(QPainter &painter) const;
    void paintWall(QPainter &painter) const;
    void paintGrid(QPainter &painter) const;
    void paintFixedSplit(QPainter &painter) const;

    int m_customSplitId = 0;
    QMap<int, QRectF> m_combinedCells; // per combine value, in cells
    int m_rows = 0;
    int m_columns = 0;
    QList<VirtualScreenInfo> m_virtualScreens;
    int m_windowCount = 0;
};
