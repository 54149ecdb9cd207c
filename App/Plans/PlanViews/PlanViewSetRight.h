/*
 * Reports the user's input outward and keeps just two values of its own, the modify flag and the
 * plan view id. The owner sets both before the user can save a stored plan view, and puts the flag
 * back when the editor is reset.
 */
#pragma once

#include "Managers/CDevManager.h"
#include "Records/PLAYDATA.h"
#include "Records/TreeNodeData.h"

#include <QMap>
#include <QWidget>

class CSearchTree;
class Label;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

// The plan-view editor's right pane: the device tree to drag channels from, the memo, and
// Save and Cancel.
class PlanViewSetRight : public QWidget
{
    Q_OBJECT

public:
    explicit PlanViewSetRight(QWidget *parent = nullptr);

    // On: Save reports a modification of the plan view of setPlanViewId.
    void setModifyMode(bool on) { m_modify = on; }
    bool isModifyMode() const { return m_modify; }
    // Matters only in modify mode, where Save hands this id to the receiver.
    void setPlanViewId(int planviewId) { m_planViewId = planviewId; }
    int planViewId() const { return m_planViewId; }
    QString memoText() const;
    void setMemoText(const QString &text);
    void clearMemo();

    CSearchTree *deviceTree() const { return m_tree; }
    QTextEdit *memo() const { return m_memo; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // Save emits this one outside modify mode and ClickSavePlanviewSignalEx within it, never both
    // for one click.
    void ClickSavePlanviewSignal();
    void ClickSavePlanviewSignalEx(int planviewId);
    void cancel();
    void play(PLAYDATA play);
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);

private slots:
    void saveSlot();
    void cancelSlot();
    void treeDBClickSlot(TreeNodeData data);

private:
    bool m_modify = false;
    // Stays -1 until a stored plan view is loaded.
    int m_planViewId = -1;
    Label *m_treeLabel;
    CSearchTree *m_tree;
    QLabel *m_memoLabel;
    QTextEdit *m_memo;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_labelRow;
    QHBoxLayout *m_buttonRow;
};
