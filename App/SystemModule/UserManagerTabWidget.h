#pragma once

#include "Widgets/ModulePage.h"

class BottomWidget;
class PushButton;
class QLabel;
class RoleManagerWidget;
class TabWidget;
class UserManagerWidget;

// The "User Manage" page: the "User" and "Role" tabs over the alarm status bar. Docked in the
// main window it shows no title; dragged out it floats with its own 40 px title band (icon,
// caption, Return, Max, Close).
class UserManagerTabWidget : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    explicit UserManagerTabWidget(QWidget *parent = nullptr);

    bool isMaximized() const { return m_maximized; }
    TabWidget *tabs() const { return m_tabs; }
    UserManagerWidget *userPage() const { return m_users; }
    RoleManagerWidget *rolePage() const { return m_roles; }
    BottomWidget *statusBar() const { return m_statusBar; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }
    PushButton *closeButton() const { return m_closeButton; }
    PushButton *maxButton() const { return m_maxButton; }
    PushButton *returnButton() const { return m_returnButton; }

public slots:
    void translateLanguage();
    void closeClicked();
    void minAndMaxClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);

protected:
    void floatingChanged(bool floating) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void updateTitleBar();
    void resetMaxButton();

    bool m_maximized = false;
    QLabel *m_iconLabel;
    QLabel *m_captionLabel;
    PushButton *m_closeButton;
    PushButton *m_maxButton;
    PushButton *m_returnButton;
    TabWidget *m_tabs;
    UserManagerWidget *m_users;
    RoleManagerWidget *m_roles;
    BottomWidget *m_statusBar;
};
