#pragma once

#include "Records/GridItemInfo.h"
#include "Records/TvWallInfo.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QAction;
class QGridLayout;
class QMenu;
class QVBoxLayout;
class TvWallCombineCtrlBar;
class TvWallPoorCtrBar;
class TvWallSmallScreen;
struct DecodingInfo;

// The picture of the wall being edited in the wall wizard: a grid of up to 8 x 8 monitors.
// Binding mode (0) binds decoder outputs to cells and sets the split; joining mode (1) joins
// rectangles of cells into virtual screens and splits them again. The bindings and virtual
// screens live in the wall store's working set; the grid items are stored at Finish.
class TvWallRichScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBarHeight = 44;

    explicit TvWallRichScreen(QWidget *parent = nullptr);

    void setTvWall(const TvWallInfo &wall);
    void setSplit(int rows, int cols);
    void setCellText(int number, const QString &text);
    void setCellDecoding(int number, const DecodingInfo &decoding);
    void showSplitBar(bool show);
    void setStepMode(int mode);
    int stepMode() const { return m_mode; }
    int gridSize(int &rows, int &cols) const;
    bool layoutChanged() const { return m_layoutChanged; }
    void saveLayout();

    // For the wizard's tests and the gallery.
    TvWallSmallScreen *cell(int number) const;
    int cellListSize() const { return m_cells.size(); }
    TvWallPoorCtrBar *splitBar() const { return m_splitBar; }
    TvWallCombineCtrlBar *joinBar() const { return m_joinBar; }
    QRect selection() const { return m_selection; }
    int currentCell() const { return m_currentCell; }
    QList<GridItemInfo> gridItems() const { return m_gridItems; }
    // The cell's rectangle in the editor, spans included.
    QRect cellRect(const TvWallSmallScreen *cell) const;
    // The cell's place and span in the grid; false when it is not laid out.
    bool cellPlace(const TvWallSmallScreen *cell, int &row, int &col, int &rowSpan,
                   int &colSpan) const;

signals:
    // Declared for the wizard's connection; the editor does not emit it.
    void signalSelectScreen(int deviceid, QString decodeid);

public slots:
    void onSlotDevChange(int deviceid, int mode);
    void onSlotBindMasterFunc(int deviceId);
    void onSlotReceiveNoticeFunc(void *notice);
    void onSlotSelectScreen(int deviceid, const QString &decodeid);
    void onSlotClearCurBindFunc();
    void onSlotClearAllBindFunc();
    void onSlotJointScreenFunc();
    void onSlotUnjointScreenFunc();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TvWallSmallScreen *newCell(int number);
    void splitWindow(int rows, int cols);
    void clearByBar();
    void onSplitChanged();
    void takeCellsOut();
    void rebuildGrid();
    bool gridItemsCoverGrid() const;
    void relayout();
    QRect widened(const QRect &rect) const;
    QRect computeSelection() const;
    void updateSelection();
    struct LaidOutCell
    {
        TvWallSmallScreen *cell;
        GridItemInfo item; // its place as laid out now, with no screen id
    };
    // The cells in grid-position order.
    QList<LaidOutCell> laidOutCells() const;
    bool checkJoin(const QList<TvWallSmallScreen *> &selected);

    QVBoxLayout *m_mainLayout = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<TvWallSmallScreen *> m_cells;
    int m_cellCount = 1;
    int m_rows = 1;
    int m_cols = 1;
    TvWallInfo m_wall;
    int m_masterId = 0;
    QList<GridItemInfo> m_gridItems;
    TvWallPoorCtrBar *m_splitBar = nullptr;
    TvWallCombineCtrlBar *m_joinBar = nullptr;
    QRect m_selection;
    qint8 m_currentCell = 1;
    bool m_layoutChanged = false;
    bool m_pressed = false;
    QPointF m_pressPoint;
    QPointF m_movePoint;
    int m_mode = 0;
    QMenu *m_menu = nullptr;
    QAction *m_clearCurrentAction = nullptr;
    QAction *m_clearAllAction = nullptr;
};
