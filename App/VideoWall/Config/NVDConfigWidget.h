#pragma once

#include "DecoderBlocks.h"
#include "Records/NvdNodeDBInfo.h"

#include <QDialog>
#include <QModelIndex>
#include <QPixmap>

#include <cstdint>

class BusyWidget;
class NVDEditWidget;
class NVDOperatorWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class TickTimer;

// The node dialog of a master scene decoder: "online" lists the decoders a node search
// found on the master's LAN, "managed" the nodes linked to it as the node table of the device
// store keeps them. Links, edits and unlinks go to the master (1005); each time the dialog
// loads it reconciles the store with the master's own node list (1006). GUI thread; one
// modal run, deleted by its opener.
class NVDConfigWidget : public QDialog
{
    Q_OBJECT

public:
    explicit NVDConfigWidget(QWidget *parent = nullptr);
    ~NVDConfigWidget() override;

    void setDecoder(int masterId);
    int decoder() const { return m_master; }

    // The credentials a linked or learnt node gets ("config.ini").
    static QString nodeUser();
    static QString nodePassword();

    // The 200 ms before the reconcile and the 2 s between an edit's remove and re-add.
    static constexpr int kReconcileDelayMs = 200;
    static constexpr int kReaddDelayMs = 2000;

    QTableWidget *onlineTable() const { return m_onlineTable; }
    QTableWidget *managedTable() const { return m_managedTable; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *closeButton() const { return m_close; }
    BusyWidget *busyIndicator() const { return m_busyWidget; }
    TickTimer *reconcileTimer() const { return m_reconcileTimer; }
    TickTimer *readdTimer() const { return m_readdTimer; }
    bool isSearching() const { return m_busy; }
    bool hasChanged() const { return m_changed; }
    intptr_t requestValue() const { return m_requestValue; }
    NVDOperatorWidget *operatorOf(QTableWidget *table, int row) const;
    NVDEditWidget *editOf(int row, int column) const;

private slots:
    void onSlotRefreshOnlineFunc();
    void onSlotCloseConfigFunc();
    void onSlotRefreshNodeStatusFunc();
    void onSlotBusyTimeOutFunc();
    void onSlotClickedModifyFunc();
    void onSlotClickedLinkFunc();
    void onSlotClickedUnlinkFunc();
    void onSlotRowChangedFunc(QModelIndex index);
    void onSlotReceiveNoticeFunc(void *pMsg);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void addManagedRow(const NvdNodeDBInfo &record);
    void addOnlineRow(const NvdNodeInfo &node);
    void showSearchResult(const NvdNodeInfo *found, int count);
    void commitRow(int row);
    void leaveEditing(int exceptRow);
    void setRowEnabled(int row, bool enabled);
    void sendReadd();
    void clearTable(QTableWidget *table);
    void removeRow(QTableWidget *table, int row);
    void renumber(QTableWidget *table);
    int rowOf(QTableWidget *table, QObject *cell) const;
    int matchingRow(const NvdNodeStateItem &entry) const;
    void updateOutputCount(int deviceId);
    void setStatus(int row, const QString &text);
    void onNodeList(class DEVICENOTICE *notice);
    void onSearchReply(DEVICENOTICE *notice);
    void onNodeChange(DEVICENOTICE *notice);

    QVBoxLayout *m_mainLayout;
    QHBoxLayout *m_titleLayout;
    QVBoxLayout *m_contentLayout;
    QHBoxLayout *m_onlineHeader;
    QHBoxLayout *m_managedHeader;
    QHBoxLayout *m_bottomLayout;
    QLabel *m_title;
    QPushButton *m_close;
    QLabel *m_onlineLabel;
    QPushButton *m_refresh;
    QTableWidget *m_onlineTable;
    QLabel *m_managedLabel;
    QTableWidget *m_managedTable;
    BusyWidget *m_busyWidget;
    bool m_busy = false;
    int m_master = 0;
    NvdNodeState m_nodeState{};
    QPixmap m_shadow;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_changed = false;
    int m_editedRow = -1;

    intptr_t m_requestValue;
    TickTimer *m_reconcileTimer;
    TickTimer *m_readdTimer;
    // The add an edit sends once the pause after its remove is over.
    char *m_pendingAdd = nullptr;
    NVDOperatorWidget *m_pendingCell = nullptr;
};
