#pragma once

#include "Records/WndSplit.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

// The drawing area of the custom split editor: a grid of cells over which the operator drags a
// rectangle and joins the cells it covers into one window.
class CustomSplitDrawWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CustomSplitDrawWidget(QWidget *parent = nullptr);

    // Rows, columns, block count and the working cells into out; its id and pid stay.
    void currentSplit(WndSplit &out) const;
    void joinSelection();

    // For the dialog's tests and its frame.
    QRectF selection() const { return m_selection; }
    bool selectionShown() const { return m_selectionShown; }
    QMap<int, QRectF> blocks() const { return m_blocks; }

signals:
    void signalCustomSplit(WndSplit split);

public slots:
    void onSlotSplitNumberWindow(int rows, int columns);
    void onSlotUpdateSplitData(WndSplit split);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void computeCellSize();
    void rebuildBlocks();
    QRectF cellRect(const WndSplitDetail &cell) const;

    int m_rows = 4;
    int m_columns = 4;
    WndSplit m_split;
    QList<WndSplitDetail> m_cells;
    bool m_dragging = false;
    QPointF m_pressPoint;
    QPointF m_currentPoint;
    QRectF m_selection;
    bool m_selectionShown = false;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    QMap<int, QRectF> m_blocks;
};
