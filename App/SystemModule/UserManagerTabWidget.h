#pragma once

#include "Widgets/TitledModulePage.h"

class BottomWidget;
class RoleManagerWidget;
class TabWidget;
class UserManagerWidget;

// The "User Manage" page: the "User" and "Role" tabs over the alarm status bar. Docked in the
// main window it shows no title; dragged out it floats with its own 40 px title band (icon,
// caption, Return, Max, Close).
class UserManagerTabWidget : public TitledModulePage
{
    Q_OBJECT

public:
    explicit UserManagerTabWidget(QWidget *parent = nullptr);

    TabWidget *tabs() const { return m_tabs; }
    UserManagerWidget *userPage() const { return m_users; }
    RoleManagerWidget *rolePage() const { return m_roles; }
    BottomWidget *statusBar() const { return m_statusBar; }

public slots:
    void translateLanguage();

private:
    TabWidget *m_tabs;
    UserManagerWidget *m_users;
    RoleManagerWidget *m_roles;
    BottomWidget *m_statusBar;
};
