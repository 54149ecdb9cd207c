#pragma once

#include "Records/LoginVantorDeviceInfo.h"
#include "Records/VerifyServerInfo.h"

#include <QList>
#include <QWidget>

class NewVerifyServerWidget;
class QPushButton;
class SkinedTableWidget;

// The "VerifyServer" page of the device tab: every face-verification server of the face-server
// store with its login state, and adding, modifying and deleting servers.
class VerifyServerManagerWidget : public QWidget
{
    Q_OBJECT

public:
    enum Column { CheckColumn, NameColumn, IpColumn, StatusColumn, MarkColumn, OperatorColumn };

    explicit VerifyServerManagerWidget(QWidget *parent = nullptr);
    ~VerifyServerManagerWidget() override;

    SkinedTableWidget *table() const { return m_table; }
    NewVerifyServerWidget *dialog() const { return m_dialog; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

signals:
    void signalSavedVerifyServer();

public slots:
    void refreshServerTable();
    void onSlotDeleteVerifyServer();
    void onSlotAddVerifyServer();
    void onSlotOperatorDeleteButtonFunc();
    void onSlotOperatorModifyButtonFunc();
    void onSlotSelectedRow(int row);
    void onSlotServerOnlineStatus(QString ip, int port, bool online);
    void onSlotRefreshServerOnlineStatus(QList<LoginVantorDeviceInfo> devices);
    void onSlotModifyChannel(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void addServerRow(const VerifyServerInfo &server);
    void takeRow(int row);
    // Logs the server out, deletes its channels and its row of the store, then its table row;
    // false when the store kept something.
    bool removeServer(int row);
    // The first row whose name column reads the name, or -1.
    int rowOfName(const QString &name) const;
    void setStatus(int row, bool online);
    void recomputeHeader();

    QPushButton *m_deleteButton;
    QPushButton *m_addButton;
    SkinedTableWidget *m_table;
    NewVerifyServerWidget *m_dialog; // top-level, owned here
};
