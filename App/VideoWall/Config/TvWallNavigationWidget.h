#pragma once

#include <QWidget>

class PlanEventNavigation;
class TvWallSteps;

// The wall wizard's navigator: the step bar on the left, the step page beside it.
class TvWallNavigationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallNavigationWidget(QWidget *parent = nullptr);

    PlanEventNavigation *stepBar() const { return m_stepBar; }
    TvWallSteps *steps() const { return m_steps; }

signals:
    void signalCancel();
    void signalFinish();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onStepClicked(int btindex);

    PlanEventNavigation *m_stepBar;
    TvWallSteps *m_steps;
};
