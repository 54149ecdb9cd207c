#include "UserManagerTabWidget.h"

#include "MainWindowPointer.h"
#include "RoleManagerWidget.h"
#include "Theme.h"
#include "UserManagerWidget.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/StatusBarLinks.h"
#include "Widgets/TabWidget.h"
#include "Widgets/TitleBand.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

UserManagerTabWidget::UserManagerTabWidget(QWidget *parent)
    : ModulePage(tr("User Manage"), parent, kTitleBarHeight)
    , m_iconLabel(new QLabel(this))
    , m_captionLabel(new QLabel(this))
    , m_closeButton(new PushButton(this))
    , m_maxButton(new PushButton(this))
    , m_returnButton(new PushButton(this))
    , m_tabs(nullptr)
    , m_users(nullptr)
    , m_roles(nullptr)
    , m_statusBar(nullptr)
{
    useOwnTitleBar();
    setObjectName(QStringLiteral("UserManagerTabWidget"));
    m_iconLabel->setGeometry(5, 5, 30, 30);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/toolWidget/yuan-user"))
                               .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_captionLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    m_captionLabel->setGeometry(50, 5, 130, 35);
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    onSlotChangedSkin(Theme::instance()->isDefaultSkin());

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
    contentLayout->addWidget(m_tabs, 1);
    contentLayout->addWidget(m_statusBar);
    setContent(content);

    connect(m_roles, &RoleManagerWidget::signalIsChange, m_users, &UserManagerWidget::freshData);
    connect(m_closeButton, &PushButton::clicked, this, &UserManagerTabWidget::closeClicked);
    connect(m_maxButton, &PushButton::clicked, this, &UserManagerTabWidget::minAndMaxClicked);
    connect(m_returnButton, &PushButton::clicked, this,
            &UserManagerTabWidget::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &UserManagerTabWidget::onSlotChangedSkin);
    StatusBarLinks::link(m_statusBar, parent, StatusBarLinks::allClicks());
    // The page is built while the main window is, before the process entry names it.
    QWidget *window = mainWindow() ? mainWindow() : parent;
    if (window && window->metaObject()->indexOfSignal("signalTranslateLanguage()") >= 0)
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()));
    translateLanguage();
    updateTitleBar();
}

void UserManagerTabWidget::translateLanguage()
{
    m_captionLabel->setText(tr("User Manage"));
    m_closeButton->setToolTip(tr("Close"));
    m_maxButton->setToolTip(m_maximized ? tr("Restore") : tr("Max"));
    m_returnButton->setToolTip(tr("Return"));
    m_users->translateLanguage();
    m_roles->translateLanguage();
}

void UserManagerTabWidget::floatingChanged(bool)
{
    updateTitleBar();
}

void UserManagerTabWidget::updateTitleBar()
{
    const bool floating = isFloating();
    layout()->setContentsMargins(0, floating ? kTitleBarHeight : 0, 0, 0);
    if (floating) {
        m_closeButton->move(width() - m_closeButton->width(), 0);
        m_maxButton->move(m_closeButton->x() - m_maxButton->width(), 0);
        m_returnButton->move(m_maxButton->x() - m_returnButton->width(), 0);
    }
    for (QWidget *widget : {static_cast<QWidget *>(m_iconLabel),
                            static_cast<QWidget *>(m_captionLabel),
                            static_cast<QWidget *>(m_closeButton),
                            static_cast<QWidget *>(m_maxButton),
                            static_cast<QWidget *>(m_returnButton)}) {
        widget->setVisible(floating);
        if (floating)
            widget->raise();
    }
    update();
}

void UserManagerTabWidget::resetMaxButton()
{
    m_maximized = false;
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
}

void UserManagerTabWidget::closeClicked()
{
    resetMaxButton();
    emit closeWindow();
    close();
}

void UserManagerTabWidget::minAndMaxClicked()
{
    m_maximized = !m_maximized;
    m_maxButton->setPicName(TitleBand::maxPicture(m_maximized, TitleBand::isDefaultSkin()));
    m_maxButton->setToolTip(m_maximized ? tr("Restore") : tr("Max"));
    if (m_maximized)
        showFullScreen();
    else
        showNormal();
}

void UserManagerTabWidget::returnToParentSlot()
{
    resetMaxButton();
    emit returnToWidget();
}

void UserManagerTabWidget::onSlotChangedSkin(bool isDefault)
{
    m_returnButton->setPicName(TitleBand::returnPicture(isDefault));
    m_maxButton->setPicName(TitleBand::maxPicture(false, isDefault));
}

void UserManagerTabWidget::paintEvent(QPaintEvent *event)
{
    ModulePage::paintEvent(event);
    if (!isFloating())
        return;
    QPainter painter(this);
    TitleBand::paint(painter, rect(), kTitleBarHeight);
}

void UserManagerTabWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    updateTitleBar();
}

void UserManagerTabWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (isFloating() && !m_maximized)
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}
