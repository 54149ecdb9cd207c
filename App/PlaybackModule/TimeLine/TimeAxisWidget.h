#pragma once

#include <QDateTime>
#include <QWidget>

// The tick ruler of one day. It remembers the time under the pointer, so a zoom step can keep
// that time under it.
class TimeAxisWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TimeAxisWidget(QWidget *parent = nullptr);

    void setDivisionCount(int count);
    int divisionCount() const { return m_divisionCount; }
    QDateTime hoverTime() const { return m_hoverTime; }
    // Emits signalMakeOffset with the hover time's x at the current width.
    void makeOffset();

signals:
    void wheelAxis(double delta);
    void signalMakeOffset(double xoffset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_divisionCount = 24;
    double m_step = 0;
    QDateTime m_hoverTime;
    double m_lastX = 0;
    double m_lastY = 0;
};
