/*
 * Wraps a MonitorWidget and a status bar into a page that can sit inside the main window or stand
 * alone with its own title bar. Most calls from outside are handed straight to the live area
 * within m_body. The page itself keeps two states, m_titleBarShown and m_maximized: the first
 * decides in relayout, painting and mouse handling whether there is a title bar, the second drives
 * the max button. Close and return requests leave as signals for the owner.
 */
#include "RealMonitorWidget.h"

#include "Managers/LiveScreenManager.h"

#include "CustomSplitWidget.h"
#include "MonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "RealVideoWidget.h"
#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/StatusBarLinks.h"
#include "Widgets/TitleBand.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const char kMaxPicture[] = ":/sysButton/max";

} // namespace

RealMonitorWidget::RealMonitorWidget(QWidget *parent)
    : DropShadowWidget(parent), m_outerLayout(nullptr), m_innerLayout(nullptr),
      m_container(nullptr), m_body(nullptr), m_statusBar(nullptr),
      m_closeButton(new PushButton(this)), m_maxButton(new PushButton(this)),
      m_returnButton(new PushButton(this)), m_iconLabel(new QLabel(this)),
      m_titleLabel(new QLabel(tr("Monitor"), this))
{
    setMinimumSize(352, 288);
    setAcceptDrops(true);

    // The title bar's labels and buttons are in no layout; they are placed by hand, and the top
    // margin set in relayout keeps the body clear of them.
    m_iconLabel->setGeometry(5, 5, 30, 30);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/toolWidget/yuan-monitor"))
                               .scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_iconLabel->hide();
    m_titleLabel->setStyleSheet(
        QStringLiteral("QLabel{color:white;background:transparent;border:none;}"));
    m_titleLabel->setGeometry(50, 5, 80, 35);
    m_titleLabel->hide();
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    m_closeButton->setToolTip(tr("Close"));
    m_maxButton->setToolTip(tr("Max"));
    m_returnButton->setToolTip(tr("Return"));
    // Called directly so that the buttons have pictures before the first skin change is signalled.
    onSlotChangedSkin(Theme::instance()->isDefaultSkin());
    m_closeButton->hide();
    m_maxButton->hide();
    m_returnButton->hide();

    m_outerLayout = new QVBoxLayout(this);
    m_innerLayout = new QVBoxLayout;
    m_container = new QWidget(this);
    m_body = new MonitorWidget(this);
    m_statusBar = new BottomWidget(this);
    m_innerLayout->setSpacing(0);
    m_innerLayout->setContentsMargins(4, 4, 4, 4);
    m_innerLayout->addWidget(m_body);
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_container->setContentsMargins(0, 0, 0, 0);
    m_container->setLayout(m_innerLayout);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    m_outerLayout->addWidget(m_container);
    m_outerLayout->addWidget(m_statusBar);

    connect(m_closeButton, &PushButton::clicked, this, &RealMonitorWidget::closeClicked);
    connect(m_maxButton, &PushButton::clicked, this, &RealMonitorWidget::minAndMaxClicked);
    connect(m_returnButton, &PushButton::clicked, this, &RealMonitorWidget::returnToParentSlot);
    // Has to follow the creation of m_statusBar, which it links.
    connectToMainWindow(parent);
    connect(m_body, &MonitorWidget::planviewDoubleClicked, this,
            &RealMonitorWidget::planviewDoubleClicked);
    connect(m_body, &MonitorWidget::pollingSignal, this, &RealMonitorWidget::pollingSignal);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &RealMonitorWidget::onSlotChangedSkin);
}

RealMonitorWidget::~RealMonitorWidget()
{
    // The page's child widgets still exist here, as Qt deletes them later in the base class
    // destructor.
    LiveScreenManager::forgetPage(this);
}

void RealMonitorWidget::connectToMainWindow(QWidget *mainWindow)
{
    using namespace StatusBarLinks;
    link(m_statusBar, mainWindow, {Total, Alarm, Important, Normal, Notice, ShutPopup});
}

RealTimeMonitor *RealMonitorWidget::liveArea() const
{
    return m_body->liveArea();
}

// Sets the live area's page index. The area's monitor index is a separate value, set by
// initMonitorPage.
void RealMonitorWidget::setMonitorIndex(int index)
{
    liveArea()->setPageIndex(index);
}

// Fills the tree of the video panel too, so it does more than store a number.
void RealMonitorWidget::initMonitorPage(int index)
{
    liveArea()->setMonitorIndex(index);
    m_body->videoPanel()->initTree();
}

void RealMonitorWidget::setTitle(const QString &text)
{
    m_titleLabel->setText(text);
}

void RealMonitorWidget::setSplitNum(int count)
{
    liveArea()->setSplitNum(count);
}

void RealMonitorWidget::selectWindow(int index)
{
    liveArea()->setSelectedWnd(index);
}

// Only the id is passed in; the split itself is looked up among the stored templates.
void RealMonitorWidget::applyCustomSplit(int splitId)
{
    liveArea()->onSlotApplyCustomWndSplitFunc(CustomSplitWidget::storedTemplate(splitId));
}

void RealMonitorWidget::closeAllVideo()
{
    liveArea()->closeAllVideo();
}

IPlanViewWindow *RealMonitorWidget::planViewWindow(int index)
{
    return liveArea()->planViewWindow(index);
}

int RealMonitorWidget::getScreenNum() const
{
    return liveArea()->getScreenNum();
}

int RealMonitorWidget::getRunningPlanViewId() const
{
    return liveArea()->getRunningPlanViewId();
}

void RealMonitorWidget::setRunningPlanViewId(int id)
{
    liveArea()->setRunningPlanViewId(id);
}

int RealMonitorWidget::getCurrentPlanViewId() const
{
    return liveArea()->getCurrentPlanViewId();
}

bool RealMonitorWidget::isPolling() const
{
    return liveArea()->isPolling();
}

// Goes to the grid inside the live area, whereas setPollingStatus goes to the area itself.
void RealMonitorWidget::setPollingFlag(bool on)
{
    liveArea()->grid()->setPolling(on);
}

void RealMonitorWidget::setPollingStatus(bool on)
{
    liveArea()->setPollingStatus(on);
}

void RealMonitorWidget::dropTextAt(const QString &text, const QPoint &global)
{
    liveArea()->dropTextAt(text, global);
}

void RealMonitorWidget::showTitleBar()
{
    m_titleBarShown = true;
    relayout();
}

void RealMonitorWidget::hideTitleBar()
{
    m_titleBarShown = false;
    relayout();
}

// Applies m_titleBarShown to the margin and the title widgets. It is safe to repeat, and
// resizeEvent does so because the button positions depend on the width.
void RealMonitorWidget::relayout()
{
    if (!m_titleBarShown) {
        // Without the margin the body moves up and fills the place of the title bar.
        m_outerLayout->setContentsMargins(0, 0, 0, 0);
        m_closeButton->hide();
        m_maxButton->hide();
        m_returnButton->hide();
        m_iconLabel->hide();
        m_titleLabel->hide();
        update();
        return;
    }
    m_outerLayout->setContentsMargins(0, kTitleBarHeight, 0, 0);
    // The buttons are set from the right edge inwards, each measured from the one before, so the
    // order of these moves matters. In a page 1000 wide with buttons of 30, they land at x = 970,
    // 940 and 910.
    m_closeButton->move(width() - m_closeButton->width(), 0);
    m_maxButton->move(m_closeButton->x() - m_maxButton->width(), 0);
    m_returnButton->move(m_maxButton->x() - m_returnButton->width(), 0);
    for (QWidget *widget : {static_cast<QWidget *>(m_closeButton),
                            static_cast<QWidget *>(m_maxButton),
                            static_cast<QWidget *>(m_returnButton),
                            static_cast<QWidget *>(m_iconLabel),
                            static_cast<QWidget *>(m_titleLabel)}) {
        widget->show();
        // Keeps the hand-placed widgets above the container, which was created after them and
        // would otherwise be stacked on top.
        widget->raise();
    }
    update();
}

void RealMonitorWidget::setWindowSize()
{
}

// Puts the flag and the button back to the unmaximized state without touching the window itself;
// closing and returning both use it, so the next showing starts from there.
void RealMonitorWidget::resetMaxButton()
{
    m_maximized = false;
    m_maxButton->setPicName(QLatin1String(kMaxPicture));
    m_maxButton->setToolTip(tr("Max"));
}

// The flag is flipped first, and picture, tooltip and window state all follow the new value. After
// the first click the tooltip reads \"Restore\" and the page is full screen.
void RealMonitorWidget::minAndMaxClicked()
{
    m_maximized = !m_maximized;
    m_maxButton->setPicName(TitleBand::maxPicture(m_maximized, TitleBand::isDefaultSkin()));
    m_maxButton->setToolTip(m_maximized ? tr("Restore") : tr("Max"));
    if (m_maximized)
        showFullScreen();
    else
        showNormal();
}

void RealMonitorWidget::closeClicked()
{
    resetMaxButton();
    // Emitted before close, so that listeners run while the page is still open.
    emit closeWindow();
    close();
}

// Leaves the move back to whoever listens to returnToWidget; the page does not change its parent
// here.
void RealMonitorWidget::returnToParentSlot()
{
    resetMaxButton();
    emit returnToWidget();
}

void RealMonitorWidget::onSlotChangedSkin(bool isDefault)
{
    m_returnButton->setPicName(TitleBand::returnPicture(isDefault));
    m_maxButton->setPicName(TitleBand::maxPicture(false, isDefault));
}

void RealMonitorWidget::onSlotDoubleClickedRunPlanviewFunc(int planviewId)
{
    m_body->onSlotDoubleClickedRunPlanviewFunc(planviewId);
}

// White goes down first over the whole page, and the title band is painted on top only while the
// title bar is shown.
void RealMonitorWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_titleBarShown)
        TitleBand::paint(painter, rect(), kTitleBarHeight);
}

void RealMonitorWidget::resizeEvent(QResizeEvent *event)
{
    DropShadowWidget::resizeEvent(event);
    relayout();
}

// The base class sees mouse moves only for a page with a title bar that is not maximized.
// Otherwise the event is ignored, which lets Qt offer it to the parent widget.
void RealMonitorWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_titleBarShown && !m_maximized)
        DropShadowWidget::mouseMoveEvent(event);
    else
        event->ignore();
}
