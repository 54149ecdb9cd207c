#pragma once

#include "DecoderBlocks.h"

#include <QList>
#include <QMutex>
#include <QRect>
#include <QWidget>

#include <memory>

class QGridLayout;
class TvwallSingleWnd;

// The grid windows of one virtual screen: window cells in the standard splits or any rows x
// columns grid, the screen's current decoder scene, the selected cell, the decoder's full
// screen toggle and saving the layout as a plan view.
class TvwallWndManager : public QWidget
{
    Q_OBJECT

public:
    explicit TvwallWndManager(QWidget *parent = nullptr);
    ~TvwallWndManager() override;

    // A standard split of at least n windows (1, 4, 6, 8, 9, 16, 25, 36, 49, 64).
    void setSplit(int n);
    void setGrid(int rows, int cols);
    // Takes a scene from the decoder: the grid follows its grid windows, the cells take
    // their sources. Free-window records of the given scene are flagged open.
    void loadScene(DecoderScene *scene);
    // The cells as a scene, windows in cell order.
    void buildScene(DecoderScene *out) const;
    DecoderScene *scene() { return m_scene.get(); }
    const DecoderScene *scene() const { return m_scene.get(); }
    // Writes one window's sources into the owned scene.
    void syncBindDetailsToScene(const TvWallBindDetails *details);
    void appendBindDetails(const TvWallBindDetails *details);
    // The details of cell i (1-based); null outside the cells.
    const TvWallBindDetails *bindDetailsOf(int i) const;
    // Empties cell i, or every cell when i names none.
    void clearBindings(int i);
    // The 1-based cell whose geometry holds the point (manager coordinates); -1 for none.
    int cellAt(const QPoint &point) const;
    void select(int i);
    void setSelectionVisible(bool visible);
    bool isSelectionVisible() const { return m_selectionVisible; }
    int selectedIndex() const { return m_selectedIndex; }
    int shownCount() const { return m_shownCount; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int cellCount() const { return m_cells.size(); }
    TvwallSingleWnd *cell(int i) const;
    TvwallSingleWnd *fullScreenCell() const { return m_fullScreenCell; }
    QRect selectionFrame() const { return m_selectionFrame; }
    void setDecoder(int deviceId) { m_decoderId = deviceId; }
    int decoder() const { return m_decoderId; }
    void setAlarmWindow(bool on);
    void saveAsPlanView(int tvSN, int screenId, const QString &name);

public slots:
    void onSlotSetFullScreenFunc(TvwallSingleWnd *cell);

signals:
    void addNewViewSuccessSignal(int planviewId);
    void signalResetSelFreeWindow();
    void signalSelectedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Hides every cell, takes every item out of the grid and brings the list to `count`.
    void resizeCells(int count);
    void showCells();

    QGridLayout *m_grid;
    TvwallSingleWnd *m_fullScreenCell = nullptr;
    QList<TvwallSingleWnd *> m_cells;
    int m_rows = 1;
    int m_cols = 1;
    int m_shownCount = 0;
    int m_selectedIndex = 1;
    QRect m_selectionFrame{0, 0, -1, -1};
    bool m_selectionVisible = false;
    int m_decoderId = 0;
    std::unique_ptr<DecoderScene> m_scene;
    QMutex m_sceneLock;
};
