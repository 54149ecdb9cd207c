#pragma once

#include <QWidget>

class AccessRegisterWidget;
class QPushButton;
class RefuseAccessWidget;

// The operator bar under the gate's panels: "Manual release" and "Refuse to pass", each
// opening its dialog.
class AccessOperatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AccessOperatorWidget(QWidget *parent = nullptr);
    ~AccessOperatorWidget() override;

    AccessRegisterWidget *registerDialog() const { return m_register; }
    RefuseAccessWidget *refuseDialog() const { return m_refuse; }
    QPushButton *manualButton() const { return m_manual; }
    QPushButton *refuseButton() const { return m_reject; }

signals:
    void passSignal();
    void refuseSignal();

public slots:
    void accessManualSlot();
    void accessRejectSlot();

private:
    // Top-level dialogs of their own, owned here.
    AccessRegisterWidget *m_register;
    RefuseAccessWidget *m_refuse;
    QPushButton *m_manual;
    QPushButton *m_reject;
};
