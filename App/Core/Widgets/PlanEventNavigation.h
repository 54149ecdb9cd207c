#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

// The step column of a wizard: three buttons that only show which step is current. The
// event-plan wizard shows its three steps; the video-wall wizard hides them and relabels the
// ones it needs.
class PlanEventNavigation : public QWidget
{
    Q_OBJECT

public:
    explicit PlanEventNavigation(QWidget *parent = nullptr);

    void activateFirstStep();
    void activateSecondStep();
    void activateThirdStep();
    void hideSteps();
    // A step 0, 1 or 2 gets the text and is shown; other steps change nothing.
    void setStepText(int step, const QString &text);

    QPushButton *stepButton(int step) const { return m_steps.value(step); }
    int activeStep() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void activate(int step);

    QList<QPushButton *> m_steps;
    int m_active = 0;
};
