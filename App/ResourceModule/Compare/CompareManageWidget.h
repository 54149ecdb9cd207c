#pragma once

#include <QWidget>

class RightConfigWidget;
class TabMenuWidget;

// The "Compare Manage" tab: the stored face servers as a strip on the left, the channel
// binding panel of the selected one on the right.
class CompareManageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CompareManageWidget(QWidget *parent = nullptr);

    TabMenuWidget *serverStrip() const { return m_servers; }
    RightConfigWidget *configWidget() const { return m_config; }

public slots:
    void onSlotRefreshServerList();
    void onSlotSelChangedVerifyServer(int index);

private:
    TabMenuWidget *m_servers;
    RightConfigWidget *m_config;
};
