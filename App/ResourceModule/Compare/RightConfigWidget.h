#pragma once

#include "Records/VerifyServerInfo.h"

#include "FaceServerRecords.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class BusyWidget;
class DEVICENOTICE;
class CheckBoxItemWidget;
class DeviceTree;
class LinkedLibraryButton;
class NHeaderView;
class QLabel;
class QPushButton;
class QTableWidget;
class SourceInTypeButton;
struct FaceServer_Groups;
struct VerifyServerChannel;

// The channels a face server analyses: the device tree to pick channels from, the "Add" and
// "Del" arrows and the table of bound channels with their method and face libraries. Keeps
// the store's table_channel rows, the bindings on the server and the tree's check marks in
// step. GUI thread only.
class RightConfigWidget : public QWidget
{
    Q_OBJECT

public:
    enum Column { IndexColumn = 0, NameColumn = 1, MethodColumn = 2, LibraryColumn = 3 };
    static constexpr int kServerRoom = 64;

    explicit RightConfigWidget(QWidget *parent = nullptr);
    ~RightConfigWidget() override;

    void setVerifyServer(VerifyServerInfo server);
    void reset();

    // Every reply buffer and bind record this panel allocates (true) and frees (false), for
    // tests that count them. Unset in the program.
    using BufferObserver = std::function<void(const void *block, bool allocated)>;
    static void setBufferObserver(BufferObserver observer);

    VerifyServerInfo currentServer() const { return m_server; }
    QString capacityText() const;
    DeviceTree *deviceTree() const { return m_tree; }
    QTableWidget *table() const { return m_table; }
    NHeaderView *header() const { return m_header; }
    BusyWidget *busyWidget() const { return m_busy; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    CheckBoxItemWidget *itemAt(int row) const;
    SourceInTypeButton *methodAt(int row) const;
    LinkedLibraryButton *librariesAt(int row) const;

public slots:
    void onSlotSelectAllItemFunc(Qt::CheckState state, int index);
    void onSlotNotifyHeaderCheckStateFunc(int state);
    void onSlotAddConfigFunc();
    void onSlotDelConfigFunc();
    void onSlotConfigAISourceFunc(int method);
    void onSlotConfigAILibrariesFunc(QList<FaceServer_Groups> groupList);
    void onSlotConfigAILibraryFunc(FaceServer_Groups groupInfo, bool bAdd);
    void onSlotMessageReceiveFunc(void *notice);
    void onSlotDeleteDeviceFunc(int devId, int state);

protected:
    // Every resize of the table shares its width out: 15, 20, 30 and 35 %.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCapacity(int used, int unused, int total);
    void showCapacity();
    void startBusy();
    void stopBusy();
    // A row for a stored binding, its record taken from the device registry.
    void addStoredChannelRow(const VerifyServerChannel &channel);
    // A row for one of the server's own analysis devices, written back to the store.
    void addServerDeviceRow(const FaceServer_Device &record);
    void insertRow(int row, const VerifyServerChannel &channel, const FaceServer_Device &record,
                   bool checkStoredLibraries);
    void removeChannelRow(int row);
    // Ticks or unticks the channel's node in the tree; nothing for an unregistered device.
    void markInTree(const QString &device, int channel, bool checked);
    void renumberRows();
    void updateHeaderState();
    // The row whose cell in that column is `cell`; row 0 when none is (as a stray sender).
    int rowOfCell(const QObject *cell, int column) const;
    int findRow(const QString &device, int channel) const;
    QList<FaceServer_Groups> serverLibraries() const;
    bool isOnline() const { return m_online; }
    intptr_t self() const { return reinterpret_cast<intptr_t>(this); }

    void *allocateBuffer(size_t bytes);
    // The reply's buffer when it is one of this panel's, taken from the notice.
    void *takeOwnBuffer(DEVICENOTICE *notice);
    // Frees `block` only when this panel allocated it and has not freed it yet.
    bool releaseBuffer(void *block);
    FaceServer_Device *copyRecord(const FaceServer_Device &record);
    bool releaseRecord(void *record);

    void handleLibrariesReply(DEVICENOTICE *notice);
    void handleBindReply(DEVICENOTICE *notice);
    void handleDevicesReply(DEVICENOTICE *notice);

    VerifyServerInfo m_server;
    bool m_online = false;
    bool m_capacityKnown = true;
    int m_used = 0;
    int m_unused = 0;
    int m_total = 0;
    QSet<void *> m_buffers;
    QSet<void *> m_records;
    DeviceTree *m_tree;
    QPushButton *m_addButton;
    QPushButton *m_deleteButton;
    QLabel *m_capacityLabel;
    QLabel *m_hintLabel;
    QTableWidget *m_table;
    NHeaderView *m_header;
    BusyWidget *m_busy;
};
