/*
 * Declares a card that keeps a plan view id, a name and its child controls, and speaks to its
 * surroundings through signals. The id set at construction or by setPlanViewId is what the modify,
 * delete and check-state signals carry, so it has to be right before the user can act on the card.
 */
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class PlanViewIconWidget;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One card of the plan-view page: name, thumbnail, enable switch, modify and delete; or, made
// with window count -1, the new-view card with its plus sign.
class PlanViewIcon : public QWidget
{
    Q_OBJECT

public:
    PlanViewIcon(QWidget *parent, int planviewId, const QString &name);

    void setWindowCount(int count);
    void setCustomSplit(int splitId);
    void setName(const QString &name);
    // Emits planviewCheckStateSignal when the state really changes.
    void setEnableState(bool enabled);
    void setPlanViewId(int planviewId) { m_planViewId = planviewId; }

    int planViewId() const { return m_planViewId; }
    bool isNewViewCard() const { return m_kind == 1; }
    QString name() const { return m_name; }
    QLabel *nameLabel() const { return m_nameLabel; }
    PlanViewIconWidget *thumbnail() const { return m_thumbnail; }
    QCheckBox *enableBox() const { return m_enableBox; }
    QPushButton *modifyButton() const { return m_modifyButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

signals:
    // Emitted by the modify button and by a left double click on a plan card.
    void modifyPlanView(int planviewId);
    void delPlanView(int planviewId);
    void clicked();
    // The state is a Qt::CheckState value.
    void planviewCheckStateSignal(int planviewId, int state);

public slots:
    void modifySlot();
    void delSlot();
    void stateChangedSlot(int state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // 0 for a plan card, 1 for the new-view card; setWindowCount switches it.
    int m_kind = 0;
    int m_planViewId = 0;
    QFont m_font;
    QString m_name;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_topRow;
    QHBoxLayout *m_bottomRow;
    QLabel *m_nameLabel;
    PlanViewIconWidget *m_thumbnail;
    QCheckBox *m_enableBox;
    QPushButton *m_modifyButton;
    QPushButton *m_deleteButton;
};
