#pragma once

#include "Records/VirtualScreenInfo.h"

#include <QLabel>
#include <QString>

// One virtual screen's tile on the screen chooser: highlighted while chosen, with the
// screen's task count in the middle.
class DrawVirtScreen : public QLabel
{
    Q_OBJECT

public:
    DrawVirtScreen(const VirtualScreenInfo &screen, QWidget *parent = nullptr);

    QString screenId() const;
    const VirtualScreenInfo &screen() const { return m_screen; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    int taskCount() const { return m_taskCount; }
    void setTaskCount(int count);
    // Where the count is written: centred by integer halves.
    QRect countRect() const;

signals:
    void signalCurrentScreen(QString vscreenId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
    int m_taskCount = 0;
    VirtualScreenInfo m_screen;
};
