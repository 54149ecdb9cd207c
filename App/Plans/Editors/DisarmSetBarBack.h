#pragma once

#include "Records/EventPlanInfo.h"

#include <QWidget>

// The 96 quarter-hour cells of one day, painted with the mouse: a press toggles a cell, a
// drag to the right paints the pressed cell's new state over the cells it crosses. A day
// keeps at most four armed runs; an edit that would make a fifth is refused.
class DisarmSetBarBack : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCells = WeekSchedule::kQuarters;

    explicit DisarmSetBarBack(QWidget *parent = nullptr);

    void getStates(int out[kCells]) const;
    void setStates(const int in[kCells]);
    int cellWidth() const { return m_cellWidth; }
    bool isPressed() const { return m_pressed; }

    // True when the states hold more than four runs of armed cells.
    static bool exceedsRunLimit(const int states[kCells]);

signals:
    // A mouse edit is finished (release, or a drag ended by the run limit).
    void signalMouseRealse();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The cell under x, or -1 where no cell is (narrow bar, the pixels right of the last cell).
    int cellAt(int x) const;
    void showThresholdMessage();

    int m_mode = 1;
    bool m_pressed = false;
    int m_cellWidth = 0;
    int m_pressIndex = 0;
    int m_lastIndex = 0;
    int m_states[kCells];
};
