/*
 * Puts a search line and its button in one widget with a device tree, so that a window can place
 * all three as a unit. The three accessors hand out the inner widgets themselves, for direct use
 * beside the calls offered here. The signals have the same signatures as the tree's own;
 * signalGetPlayState passes its map by reference, so its receivers must fill it before the
 * emission returns.
 */
#pragma once

#include "Widgets/DeviceTree.h"

#include <QWidget>

class QLineEdit;
class SearchButton;

// A device tree under a search line with its search button; forwards the tree's signals.
class CSearchTree : public QWidget
{
    Q_OBJECT

public:
    explicit CSearchTree(QWidget *parent = nullptr);
    ~CSearchTree() override;

    void setTreeMode(int mode);
    void setCheckOptions(bool checkable, bool syncCheck);
    void setDragEnabled(bool enabled);
    void getCheckedChannels(QList<ChannelInfo> &out, bool unique);
    int setChannelChecked(int deviceId, int wayNum, int kind, bool checked);
    void setCurrentChannel(int groupId, int deviceId, int wayNum, int kind);

    DeviceTree *tree() const { return m_tree; }
    QLineEdit *searchEdit() const { return m_edit; }
    SearchButton *searchButton() const { return m_button; }

signals:
    void signalItemSeleted(TreeNodeData stData);
    void signalItemChecked(QList<TreeNodeData> listData);
    void signalContextMenuReq(TreeNodeData stData);
    void signalLeftDoubleClick(TreeNodeData stData);
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);

public slots:
    void searchSlot(bool flag);

private:
    QLineEdit *m_edit = nullptr;
    SearchButton *m_button = nullptr;
    DeviceTree *m_tree = nullptr;
};
