#pragma once

#include <QWidget>

#include <functional>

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
    // Asked at Finish before the editor saves anything; false stops the Finish there.
    void setFinishCheck(std::function<bool()> check) { m_finishCheck = std::move(check); }

signals:
    void signalCancel();
    void signalFinish();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onStepClicked(int btindex);

    PlanEventNavigation *m_stepBar;
    TvWallSteps *m_steps;
    std::function<bool()> m_finishCheck;
};
