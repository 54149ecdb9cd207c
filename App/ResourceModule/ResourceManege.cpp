/*
 * Builds the resource page from four tabs and draws its frame and, when floating, its title bar.
 * The title's buttons lead to slots that change the maximised state or emit the page's closing and
 * returning signals. Layout margins and painting share the same frame and title sizes, so
 * updateTitleBar runs at construction, on each resize and whenever the page is docked or floated.
 */
#include "ResourceManege.h"

#include "Compare/CompareManageWidget.h"
#include "DeviceManage.h"
#include "Groups/GroupManage.h"
#include "Managers/NvdDataManager.h"
#include "Managers/VideoWallPages.h"
#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"
#include "Widgets/TitleBand.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kFrameColour(0xdd, 0xe0, 0xe0);
// Used for the layout margins and for the painted border; the two must agree, or the tabs would
// cover the frame or leave a gap.
constexpr int kFrame = 5;

} // namespace

ResourceManege::ResourceManege(QWidget *parent)
    : ModulePage(tr("Resource Management"), parent, kTitleBarHeight),
      m_tabs(new TabWidget(this)), m_devices(new DeviceManage(this)),
      m_groups(new GroupManage(this)), m_compare(new CompareManageWidget(this)),
      m_title(new FloatingTitleItems(this, QStringLiteral(":/toolWidget/yuan-source"), 150))
{
    useOwnTitleBar();
    setWindowFlags(windowFlags() | Qt::SubWindow | Qt::FramelessWindowHint);
    m_title->setCaption(tr("Resource Management"));
    addTab(m_devices, tr("Device Manage"));
    addTab(m_groups, tr("Group Manage"));
    // The wall configuration lives in the video-wall library, which this module cannot link.
    m_tvWall = VideoWallPages::createConfigPage(this);
    // An empty page stands in when there is no wall page, so the tab numbers still match the Tab
    // enum. Without it, "Compare Manage" would move from 3 to 2 and be taken for TvWallTab.
    addTab(m_tvWall ? m_tvWall : new QWidget(this), tr("TV Wall"));
    addTab(m_compare, tr("Compare Manage"));
    setContent(m_tabs);

    connect(closeButton(), &PushButton::clicked, this, &ResourceManege::closeClicked);
    connect(maxButton(), &PushButton::clicked, this, &ResourceManege::maxClicked);
    connect(returnButton(), &PushButton::clicked, this, &ResourceManege::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &ResourceManege::onSlotChangedSkin);
    // Connected after the tabs are added, so a change of the current tab during that filling does
    // not reach the slot.
    connect(m_tabs, &TabWidget::currentChanged, this, &ResourceManege::onSlotChangedTabWidget);
    updateTitleBar();
}

void ResourceManege::addTab(QWidget *page, const QString &title)
{
    m_tabs->addTab(page, title, QSize(120, 30));
    // Titles and pages are appended in step with the tabs, so one index fits all three.
    m_tabTitles << title;
    m_tabPages << page;
}

bool ResourceManege::isMaximised() const
{
    return m_title->isMaximized();
}

QLabel *ResourceManege::iconLabel() const
{
    return m_title->icon();
}

QLabel *ResourceManege::titleLabel() const
{
    return m_title->caption();
}

PushButton *ResourceManege::returnButton() const
{
    return m_title->returnButton();
}

PushButton *ResourceManege::maxButton() const
{
    return m_title->maxButton();
}

PushButton *ResourceManege::closeButton() const
{
    return m_title->closeButton();
}

void ResourceManege::setOnlineDevicesChecked(bool checked)
{
    m_onlineDevicesChecked = checked;
    note(checked ? QStringLiteral("setOnlineDevicesChecked true")
                 : QStringLiteral("setOnlineDevicesChecked false"));
    m_devices->setOnlineDevicesChecked(checked);
}

void ResourceManege::closeClicked()
{
    // The maximised state is reset before the signal, so receivers find the page already back to
    // normal.
    m_title->resetMax();
    emit closeWindow();
}

void ResourceManege::returnToParentSlot()
{
    m_title->resetMax();
    emit returnToWidget();
}

void ResourceManege::maxClicked()
{
    m_title->toggleMax();
    maxButton()->update();
}

void ResourceManege::onSlotChangedSkin(bool isDefault)
{
    m_title->applySkin(isDefault);
    // The repaint is needed because paintEvent chooses what to draw by the current skin.
    update();
}

void ResourceManege::onSlotChangedTabWidget(int index)
{
    if (index == TvWallTab)
        NvdDataManager::instance()->refreshDecoderInfo(0);
}

// The argument is not needed, as updateTitleBar asks isFloating itself.
void ResourceManege::floatingChanged(bool)
{
    updateTitleBar();
}

void ResourceManege::updateTitleBar()
{
    const bool floating = isFloating();
    // Floating, the top margin is 40 + 5 = 45, which keeps the tabs below the title bar; docked,
    // it is 5 like the other sides.
    layout()->setContentsMargins(kFrame, floating ? kTitleBarHeight + kFrame : kFrame, kFrame,
                                 kFrame);
    m_title->layOut(floating);
    update();
}

void ResourceManege::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    updateTitleBar();
}

void ResourceManege::mouseMoveEvent(QMouseEvent *event)
{
    // Only a floating page that is not maximised gets the base class's move handling; otherwise
    // the event is ignored and goes on to the parent widget.
    if (isFloating() && !m_title->isMaximized())
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}

void ResourceManege::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kFrameColour);
    // The white area leaves a border of 5 pixels: on a page of 800 by 600 it measures 790 by 590.
    painter.fillRect(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame), Qt::white);
    if (!isFloating())
        return;
    TitleBand::paint(painter, rect(), kTitleBarHeight);
    // The white fill also covered the 5 rows just below the title bar, so the default skin paints
    // the frame's top edge again there.
    if (TitleBand::isDefaultSkin())
        painter.fillRect(QRect(0, kTitleBarHeight, width(), kFrame), kFrameColour);
}
