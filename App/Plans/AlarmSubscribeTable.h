#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QPointer>
#include <QTableWidget>

class AlarmSubscribeSet;
class RadioGroup;

// One row per checked node of the subscription page's tree: its names, its subscription
// switched on ("Subscribe") or off ("Undo"), and Delete and Modify. What the table knows lives
// in its rows; a row id is the row's index when the rows were built.
class AlarmSubscribeTable : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { NumberColumn, GroupColumn, DeviceColumn, ChannelColumn, StateColumn,
                  OperationColumn };
    static constexpr int kNodeRole = Qt::UserRole + 1;

    explicit AlarmSubscribeTable(QWidget *parent = nullptr);

    RadioGroup *radioGroupOfRow(int row) const;
    // The dialog the last "Subscribe" opened, while it lives.
    AlarmSubscribeSet *openDialog() const;

signals:
    void signalDeleteChan(TreeNodeData stData);

public slots:
    void slotItemChecked(QList<TreeNodeData> listData);

private slots:
    void radioGroupCliakSlot(int s, int id, int type);
    void modifySlot(int id);
    void deleteSlot(int id);
    void cancelSlot(int id);
    void saveSlot(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The node of the first row built with that id; an empty node when none was.
    TreeNodeData nodeOfRow(int id) const;
    int rowOfId(int id) const;
    static int stateOf(const TreeNodeData &node);
    AlarmSubscribeSet *makeDialog(int id, const TreeNodeData &node);
    void showState(RadioGroup *group, int state);

    QPointer<AlarmSubscribeSet> m_lastDialog;
};
