#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

// The wizard's bar of equal, clickable steps painted by hand; a click makes a step current
// and says so through click().
class TopStep : public QWidget
{
    Q_OBJECT

public:
    explicit TopStep(QWidget *parent = nullptr);

    void setSteps(const QStringList &texts);

    QList<QRect> stepRects() const { return m_stepRects; }
    QRect currentRect() const { return m_currentRect; }
    int currentStep() const { return m_currentStep; }

signals:
    void click(int step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutSteps();
    void followCurrent();

    QStringList m_texts;
    QList<QRect> m_stepRects;
    QRect m_currentRect;
    int m_currentStep = 0;
    int m_leftMargin = 55;
    int m_rightMargin = 55;
    int m_topMargin = 10;
    int m_bottomMargin = 10;
    QPoint m_pressPos;
};
