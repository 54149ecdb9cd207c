#pragma once

#include <QWidget>

class DisarmSetWidget;
class QCheckBox;
class QComboBox;
class QPushButton;

// The wizard's "Schedule&Ratings" page: the plan's event level, its on/off flag and its week
// schedule; "Confirm" writes them into the plan being edited and finishes the wizard.
class EnableRatingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EnableRatingWidget(QWidget *parent = nullptr);

    QComboBox *levelCombo() const { return m_level; }
    QCheckBox *enableBox() const { return m_enable; }
    DisarmSetWidget *scheduleEditor() const { return m_schedule; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *confirmButton() const { return m_confirm; }

signals:
    void cancel();
    void preStep();
    void finish();

public slots:
    void cancelSlot();
    void preStepSlot();
    void finishSlot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QComboBox *m_level;
    QCheckBox *m_enable;
    DisarmSetWidget *m_schedule;
    QPushButton *m_cancel;
    QPushButton *m_previous;
    QPushButton *m_confirm;
};
