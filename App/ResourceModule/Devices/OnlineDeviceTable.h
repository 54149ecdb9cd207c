#pragma once

#include "EngineRecords.h"

#include <QList>
#include <QMap>
#include <QTableWidget>

class BusyWidget;
class CheckBox;
class NHeaderView;

// The devices a LAN search found, by vendor kind and address, with a check box per row; it
// runs the page's search sequence one vendor kind after another and registers the checked
// rows.
class OnlineDeviceTable : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { IndexColumn, AddressColumn, StyleColumn, PortColumn, SerialColumn };

    explicit OnlineDeviceTable(QWidget *parent = nullptr);
    ~OnlineDeviceTable() override;

    void setDeviceClass(int deviceClass) { m_deviceClass = deviceClass; }
    int deviceClass() const { return m_deviceClass; }
    // The vendor kind whose reply is awaited; 0 while idle.
    int currentSearchKind() const { return m_searchKind; }
    const QMap<int, QList<NetDeviceInfo>> &results() const { return m_results; }

    void refresh();
    void addSelected(const QString &user, const QString &password);
    void setAllChecked(bool checked);
    void refillTable();

    CheckBox *checkBoxAt(int row) const;
    NHeaderView *checkHeader() const { return m_header; }
    BusyWidget *busy() const { return m_busy; }

signals:
    void signalRefreshSuccessful();

public slots:
    void onSlotReceiveNoticeFunc(void *notice);
    void selectItemListSlot(int index, bool state);
    void selectAllItemSlot(Qt::CheckState state, int section);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startSearch();
    void endSearch();
    void slotSearchTimeout();
    void fillRow(int row, const NetDeviceInfo &record);
    void placeBusy();

    int m_deviceClass = 0;
    int m_searchKind = 0;
    // Whether the facade took the last start: only then is the next reply this table's.
    bool m_startAccepted = false;
    QMap<int, QList<NetDeviceInfo>> m_results;
    NHeaderView *m_header;
    BusyWidget *m_busy;
};
