#pragma once

#include "Records/TreeNodeData.h"
#include "Widgets/ShadowPop.h"

class AlarmParameterList;
class QComboBox;
class QPushButton;
class QScrollArea;

// The subscription dialog of one device-tree node: its alarm types with their schedules, and
// "Save" for the node alone, every channel of its group or every channel of its device. It
// deletes itself when it closes.
class AlarmSubscribeSet : public ShadowPop
{
    Q_OBJECT

public:
    enum Scope { ThisChannel = 0, SameGroup = 1, SameDevice = 2 };

    explicit AlarmSubscribeSet(QWidget *parent = nullptr);

    void setNodeData(int rowId, const TreeNodeData &node);

    AlarmParameterList *parameterList() const { return m_list; }
    QComboBox *scopeCombo() const { return m_scope; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *titleCloseButton() const { return m_closeButton; }

signals:
    void signalCancel(int rowId);
    void signalSave(int rowId);

private:
    void initUi();
    void loadSubscription();
    void onSaveClicked();
    void onCancelClicked();
    void onTitleClose();

    int m_rowId = -1;
    TreeNodeData m_node;
    QScrollArea *m_scrollArea = nullptr;
    AlarmParameterList *m_list = nullptr;
    QComboBox *m_scope = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
