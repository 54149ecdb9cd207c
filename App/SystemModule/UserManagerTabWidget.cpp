/*
 * Builds the user and role pages as tabs above a status bar and ties them together. A change
 * reported by the role page makes the user page refresh its data, so the two do not drift apart.
 * Language changes arrive from the window and are passed on to the title items and both pages.
 */
#include "UserManagerTabWidget.h"

#include "MainWindowPointer.h"
#include "RoleManagerWidget.h"
#include "UserManagerWidget.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/StatusBarLinks.h"
#include "Widgets/TabWidget.h"

#include <QVBoxLayout>

UserManagerTabWidget::UserManagerTabWidget(QWidget *parent)
    : TitledModulePage(tr("User Manage"), QStringLiteral(":/toolWidget/yuan-user"), 130, parent)
    , m_tabs(nullptr)
    , m_users(nullptr)
    , m_roles(nullptr)
    , m_statusBar(nullptr)
{
    setObjectName(QStringLiteral("UserManagerTabWidget"));

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_tabs = new TabWidget(content);
    m_users = new UserManagerWidget(m_tabs);
    m_roles = new RoleManagerWidget(m_tabs);
    m_statusBar = new BottomWidget(content);
    m_tabs->addTab(m_users, tr("User"));
    m_tabs->addTab(m_roles, tr("Role"));
    // The stretch of 1 gives spare height to the tabs, so the status bar keeps its own.
    contentLayout->addWidget(m_tabs, 1);
    contentLayout->addWidget(m_statusBar);
    setContent(content);

    connect(m_roles, &RoleManagerWidget::signalIsChange, m_users, &UserManagerWidget::freshData);
    StatusBarLinks::link(m_statusBar, parent, StatusBarLinks::allClicks());
    // The page is built while the main window is, before the process entry names it.
    QWidget *window = mainWindow() ? mainWindow() : parent;
    // Connected by name because only a QWidget is known here; a window without the signal is
    // skipped.
    if (window && window->metaObject()->indexOfSignal("signalTranslateLanguage()") >= 0)
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()));
    // Must follow the creation of both pages, since translateLanguage uses their pointers
    // unchecked.
    translateLanguage();
}

void UserManagerTabWidget::translateLanguage()
{
    setCaption(tr("User Manage"));
    titleItems()->translate();
    m_users->translateLanguage();
    m_roles->translateLanguage();
}

