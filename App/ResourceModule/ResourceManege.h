#pragma once

#include "Widgets/ModulePage.h"

#include <QStringList>

class CompareManageWidget;
class DeviceManage;
class FloatingTitleItems;
class GroupManage;
class PushButton;
class QLabel;
class TabWidget;

// The "Resource Management" page: tabs for devices, groups, the video wall and face compare.
// Floating, it draws its own title bar with Return, Max and Close.
class ResourceManege : public ModulePage
{
    Q_OBJECT

public:
    enum Tab { DeviceTab = 0, GroupTab = 1, TvWallTab = 2, CompareTab = 3 };
    static constexpr int kTitleBarHeight = 40;

    explicit ResourceManege(QWidget *parent = nullptr);

    // The encoder page's LAN search rows checked or unchecked.
    void setOnlineDevicesChecked(bool checked);
    bool onlineDevicesChecked() const { return m_onlineDevicesChecked; }
    DeviceManage *deviceManage() const { return m_devices; }
    CompareManageWidget *compareManage() const { return m_compare; }
    GroupManage *groupManage() const { return m_groups; }
    TabWidget *tabWidget() const { return m_tabs; }
    QStringList tabTitles() const { return m_tabTitles; }
    QWidget *tabPage(int index) const { return m_tabPages.value(index); }
    // The "TV Wall" page when the video-wall library registered it, else null.
    QWidget *tvWallPage() const { return m_tvWall; }
    bool isMaximised() const;
    QLabel *iconLabel() const;
    QLabel *titleLabel() const;
    PushButton *returnButton() const;
    PushButton *maxButton() const;
    PushButton *closeButton() const;

signals:
    // closeWindow() and returnToWidget() come from ModulePage.

public slots:
    void closeClicked();
    void maxClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);
    void onSlotChangedTabWidget(int index);

protected:
    void floatingChanged(bool floating) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addTab(QWidget *page, const QString &title);
    void updateTitleBar();

    TabWidget *m_tabs;
    DeviceManage *m_devices;
    GroupManage *m_groups;
    QWidget *m_tvWall = nullptr;
    CompareManageWidget *m_compare;
    FloatingTitleItems *m_title;
    QStringList m_tabTitles;
    QList<QWidget *> m_tabPages;
    bool m_onlineDevicesChecked = false;
};
