#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class Label;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

// The plan-view editor's top bar: the title, the plan's name, the (hidden) virtual-screen box
// of a video-wall plan view and the "Preview" switch, whose state goes to the facade.
class PlanViewBar : public QWidget
{
    Q_OBJECT

public:
    explicit PlanViewBar(QWidget *parent = nullptr);

    QString planName() const;
    void setPlanName(const QString &name);
    // The id of the selected virtual screen; 0 for "Select".
    int currentVirtualScreenId() const;

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QComboBox *screenBox() const { return m_screenBox; }
    QCheckBox *previewBox() const { return m_previewBox; }
    Label *titleLabel() const { return m_title; }

signals:
    void closePlanviewVideo();
    void startPlanviewPreView();
    void signalCurrentVScreenID(int vscreenId);

public slots:
    void stateChangedSlot(int state);
    // Fills the virtual-screen box with the screens of the plan view's wall.
    void setCurrentPlanViewId(int planviewId);

private slots:
    void onSlotScreenCurrentChangedFunc(int index);

private:
    QHBoxLayout *m_layout;
    Label *m_title;
    QLabel *m_nameLabel;
    QLineEdit *m_nameEdit;
    QComboBox *m_screenBox;
    QCheckBox *m_previewBox;
    QFont m_font;
};
