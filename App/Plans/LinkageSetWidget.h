#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QWidget>

class CSearchTree;
class LinkageSetTableWidget;
class QPushButton;
class QStackedWidget;
class SlavePushChannelTable;
class TopStep;
class TvWallPushChannelTable;

// The wizard's "Alarm Link" page: three tabs, each a device tree beside its table: channels
// that pop up live (and record), channels pushed to sub-stations and channels pushed to
// video-wall decoders, at most 16 a tab. "Next" hands the linked channels over; the push
// tables' dialogs write their targets themselves.
class LinkageSetWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxChannels = 16;
    enum Tab { LinkTab, SlaveTab, TvWallTab };

    explicit LinkageSetWidget(QWidget *parent = nullptr);

    void showTab(int step);

    TopStep *tabStrip() const { return m_tabs; }
    CSearchTree *tree(int tab) const { return m_trees.value(tab); }
    LinkageSetTableWidget *linkTable() const { return m_linkTable; }
    SlavePushChannelTable *slaveTable() const { return m_slaveTable; }
    TvWallPushChannelTable *tvWallTable() const { return m_tvWallTable; }
    QStackedWidget *treeStack() const { return m_treeStack; }
    QStackedWidget *tableStack() const { return m_tableStack; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }

signals:
    void cancel();
    void nextStep();
    void preStep();

public slots:
    void cancelSlot();
    void nextStepSlot();
    void preStepSlot();
    void treeItemCheckedSlot(QList<TreeNodeData> data);
    void tableAddDelSlot(int i, int mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void giveToTable(int tab, const QList<TreeNodeData> &nodes);
    void checkStoredLinks();
    static void checkKeys(CSearchTree *tree, const QList<int> &keys);

    TopStep *m_tabs;
    QStackedWidget *m_treeStack;
    QStackedWidget *m_tableStack;
    QList<CSearchTree *> m_trees;
    LinkageSetTableWidget *m_linkTable;
    SlavePushChannelTable *m_slaveTable;
    TvWallPushChannelTable *m_tvWallTable;
    QList<QWidget *> m_tables;
    QPushButton *m_cancel;
    QPushButton *m_previous;
    QPushButton *m_next;
};
