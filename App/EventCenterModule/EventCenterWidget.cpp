/*
 * Turns incoming alarm notices into event records and collects them in a mutex-guarded queue that
 * a one-second timer empties into the database and the card view. A notice travels from dispatch
 * through one of two builders to storeEvent; onSlotTimerRunning later writes the batch, shows it
 * unless the page is paused, and frees the records. Selecting an event in the view feeds the
 * detail panel, and device or event changes are passed to both. Floating, docking, resizing and
 * skin changes lead to layoutTitleBar, which shows the page's own title controls while it floats.
 */
#include "EventCenterWidget.h"

#include "EventDetailWidget.h"
#include "EventIntake.h"
#include "EventViewWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlEventDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Records/EventDBInfo.h"
#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

#include <new>

namespace {

constexpr int kDetailWidth = 262;
constexpr int kTitleHeight = 40;

// The button starts hidden; layoutTitleBar shows it while the page floats and hides it again on
// docking.
PushButton *titleButton(QWidget *parent, const QString &tip)
{
    auto *button = new PushButton(parent);
    button->setToolTip(tip);
    button->hide();
    return button;
}

} // namespace

EventCenterWidget::EventCenterWidget(QWidget *parent) : ModulePage(tr("Event Center"), parent)
{
    // Set before addDispatcher registers the page, so the message centre finds the kind already in
    // place.
    kind = kDispatcherKind;
    useOwnTitleBar();

    m_returnButton = titleButton(this, tr("Return"));
    m_maxButton = titleButton(this, tr("Max"));
    m_closeButton = titleButton(this, tr("Close"));
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    m_iconLabel = new QLabel(this);
    m_iconLabel->setGeometry(5, 5, 30, 30);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/toolWidget/yuan-center"))
                               .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_iconLabel->hide();
    m_captionLabel = new QLabel(tr("Event Center"), this);
    m_captionLabel->setGeometry(50, 5, 110, 35);
    m_captionLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    m_captionLabel->hide();

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, body);
    m_splitter->setHandleWidth(4);
    m_splitter->setStyleSheet(QStringLiteral(
        "QSplitter{ background-color:white; }QSplitter::handle{ background:#e5e5e5; }"));
    // Passing the splitter as parent already inserts the widgets; the addWidget calls below settle
    // their order, view at 0 and detail at 1, which the stretch factor relies on.
    m_view = new EventViewWidget(m_splitter);
    m_detail = new EventDetailWidget(m_splitter);
    m_detail->setFixedWidth(kDetailWidth);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(0, 1);
    // Disabled handles cannot be dragged, so the detail panel keeps its 262 pixels and the view
    // takes the rest.
    for (int i = 0; i < m_splitter->count(); ++i)
        m_splitter->handle(i)->setEnabled(false);
    m_statusBar = new BottomWidget(body);
    m_statusBar->hidePopupSwitch(true);
    bodyLayout->addWidget(m_splitter, 1);
    bodyLayout->addWidget(m_statusBar);
    setContent(body);
    layout()->setContentsMargins(5, 5, 5, 5);

    connect(m_returnButton, &PushButton::clicked, this, &EventCenterWidget::returnToParentSlot);
    connect(m_maxButton, &PushButton::clicked, this, &EventCenterWidget::minAndMaxClicked);
    connect(m_closeButton, &PushButton::clicked, this, &EventCenterWidget::closeClicked);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &EventCenterWidget::onSlotChangedSkin);
    // The signal reports later changes, so the current skin is applied once by hand. The slot also
    // runs layoutTitleBar, which is why the title controls and the content must exist by now.
    onSlotChangedSkin(Theme::instance()->isDefaultSkin());

    connect(m_statusBar, &BottomWidget::onClickedPauseRefresh, this,
            &EventCenterWidget::onSlotPauseCardAlarm);
    connect(CDevManager::instance(), &CDevManager::signalDeleteAlarm, this,
            &EventCenterWidget::onSlotDeleteDeviceAlarm);
    connect(CCommon::instance(), &CCommon::signalEventChanged, this,
            &EventCenterWidget::onSlotEventChanged);
    connect(m_view, &EventViewWidget::signalEventSelect, this,
            &EventCenterWidget::onSlotEventSelectd);
    MessageCenter::instance()->addDispatcher(this);

    m_queueTimer = new TickTimer(this);
    connect(m_queueTimer, &TickTimer::timeout, this, &EventCenterWidget::onSlotTimerRunning);
    if (!m_queueTimer->isActive())
        m_queueTimer->start(kQueueIntervalMs);
    layoutTitleBar();
}

EventCenterWidget::~EventCenterWidget()
{
    // The timer is a child object and still alive here, because Qt deletes children after this
    // body has run. The remaining batch is written as in the timer slot, but without touching the
    // view.
    m_queueTimer->stop();
    QList<EventDBInfo *> taken;
    {
        QMutexLocker lock(&m_queueMutex);
        taken.swap(m_queue);
    }
    if (!taken.isEmpty()) {
        SqlEventDatabase *store = SqlEventDatabase::instance();
        store->addEvents(taken);
        store->addEventMedias(taken);
    }
    qDeleteAll(taken);
}

void EventCenterWidget::selectLevelTab(int index)
{
    m_levelTab = (index >= 0 && index <= 4) ? index : 0;
    note(QStringLiteral("selectLevelTab %1").arg(m_levelTab));
    m_view->selectTab(m_levelTab);
}

// ---- intake

void EventCenterWidget::dispatch(DEVICENOTICE *notice)
{
    if (!notice)
        return;
    // The route depends on the code, on whether the notice carries a picture path, and on its
    // state. A dropped notice reaches neither the queue nor the database.
    switch (eventintake::route(notice->code, !notice->picturePath.isEmpty(), notice->state)) {
    case eventintake::Route::Plain:
        onDealwithAlarm(*notice);
        break;
    case eventintake::Route::Intelligent:
        onDealwithIntelAlarm(*notice);
        break;
    case eventintake::Route::Drop:
        break;
    }
}

void EventCenterWidget::onDealwithAlarm(const DEVICENOTICE &msg)
{
    qDebug() << "EventCenterWidget::onDealwithAlarm----" << msg.code;
    EventDBInfo event;
    eventintake::buildPlainEvent(msg, event);
    // The plan lookup takes the device and channel ids from the built record, so it has to follow
    // buildPlainEvent.
    event.alarmLevel = eventintake::levelFromPlan(
        EventPlanManage::instance()->alarmLevel(msg.code, event.devId, event.chanId));
    storeEvent(event);
}

// Follows the same path as onDealwithAlarm with a different builder, so both kinds share one
// queue.
void EventCenterWidget::onDealwithIntelAlarm(const DEVICENOTICE &msg)
{
    qDebug() << "EventCenterWidget::onDealwithIntelAlarm----" << msg.code;
    EventDBInfo event;
    eventintake::buildIntelligentEvent(msg, event);
    event.alarmLevel = eventintake::levelFromPlan(
        EventPlanManage::instance()->alarmLevel(msg.code, event.devId, event.chanId));
    storeEvent(event);
}

// Queues a heap copy, because the callers pass a local event that ends with their call. The copy
// belongs to the queue until the timer slot or the destructor swaps it out and deletes it.
void EventCenterWidget::storeEvent(EventDBInfo &event)
{
    // With the timer stopped no tick would drain the queue, so the event goes to the database and
    // the view at once.
    if (!m_queueTimer->isActive()) {
        SqlEventDatabase::instance()->addEvent(event);
        m_view->addEvent(event);
        return;
    }
    auto *copy = new (std::nothrow) EventDBInfo(event);
    if (!copy)
        return;
    // The copy is made before locking, so the mutex is held just for the append.
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(copy);
}

int EventCenterWidget::queuedEvents()
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.size();
}

// Handles everything queued since the last tick as one batch: three alarms become one addEvents
// call with three records.
void EventCenterWidget::onSlotTimerRunning()
{
    QList<EventDBInfo *> taken;
    {
        // Swapping with an empty list takes the batch in one short locked step. Alarms that arrive
        // during the slower database writes can then still be queued, and wait for the next tick.
        QMutexLocker lock(&m_queueMutex);
        taken.swap(m_queue);
    }
    if (taken.isEmpty())
        return;
    SqlEventDatabase *store = SqlEventDatabase::instance();
    store->addEvents(taken);
    store->addEventMedias(taken);
    // Pausing holds back the cards, not the storage: a batch taken while paused is written to the
    // database, and this slot does not hand it to the view after resuming.
    if (!m_paused)
        m_view->addEvents(taken);
    // Freed last, since the database and view calls above work through these pointers.
    qDeleteAll(taken);
}

void EventCenterWidget::onSlotPauseCardAlarm()
{
    m_paused = !m_paused;
    m_statusBar->setPauseButtonGreyed(m_paused);
}

void EventCenterWidget::onSlotDeleteDeviceAlarm(int nDev, bool bDel)
{
    m_view->deviceDeleted(nDev, bDel);
    m_detail->deviceDeleted(nDev, bDel);
}

void EventCenterWidget::onSlotEventChanged(EventDBInfo info)
{
    m_view->eventChanged(info);
    m_detail->eventChanged(info);
}

void EventCenterWidget::onSlotEventSelectd(EventDBInfo info)
{
    m_detail->showEventInfo(info);
}

// ---- window

void EventCenterWidget::floatAsWindow()
{
    ModulePage::floatAsWindow();
    layoutTitleBar();
}

void EventCenterWidget::dockToMainWindow()
{
    ModulePage::dockToMainWindow();
    layoutTitleBar();
}

void EventCenterWidget::floatingChanged(bool floating)
{
    Q_UNUSED(floating);
    layoutTitleBar();
}

// Recomputes positions from the current width, so it can be repeated after any change. The buttons
// are placed from right to left: at a width of 800 with buttons 30 wide, close sits at 770, max at
// 740 and return at 710.
void EventCenterWidget::layoutTitleBar()
{
    const bool floating = isFloating();
    // A floating page reserves 45 pixels at the top, 40 for the title band and 5 for the strip
    // painted below it.
    if (layout())
        layout()->setContentsMargins(0, floating ? kTitleHeight + 5 : 5, 0, 0);
    m_closeButton->move(width() - m_closeButton->width(), 0);
    m_maxButton->move(m_closeButton->x() - m_maxButton->width(), 0);
    m_returnButton->move(m_maxButton->x() - m_returnButton->width(), 0);
    for (QWidget *control : {static_cast<QWidget *>(m_returnButton),
                             static_cast<QWidget *>(m_maxButton),
                             static_cast<QWidget *>(m_closeButton),
                             static_cast<QWidget *>(m_iconLabel),
                             static_cast<QWidget *>(m_captionLabel)}) {
        control->setVisible(floating);
        // The content widget is a sibling of these controls, so they are raised to stay above it.
        if (floating)
            control->raise();
    }
    update();
}

void EventCenterWidget::onSlotChangedSkin(bool isDefault)
{
    m_returnButton->setPicName(isDefault ? QStringLiteral(":/sysButton/returntowidget")
                                         : QStringLiteral(":/skin_sysButton/dragreturn"));
    if (m_maximised)
        m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/restore")
                                          : QStringLiteral(":/skin_sysButton/restore"));
    else
        m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/max")
                                          : QStringLiteral(":/skin_sysButton/max"));
    layoutTitleBar();
}

// Picture and tooltip name the next action, not the present state: after going full screen the
// button offers Restore. The flag also feeds dragsAllowed, which stops a full-screen page from
// being dragged.
void EventCenterWidget::minAndMaxClicked()
{
    const bool isDefault = Theme::instance()->isDefaultSkin();
    if (m_maximised) {
        m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/max")
                                          : QStringLiteral(":/skin_sysButton/max"));
        m_maxButton->setToolTip(tr("Max"));
        showNormal();
        m_maximised = false;
    } else {
        m_maxButton->setPicName(isDefault ? QStringLiteral(":/sysButton/restore")
                                          : QStringLiteral(":/skin_sysButton/restore"));
        m_maxButton->setToolTip(tr("Restore"));
        showFullScreen();
        m_maximised = true;
    }
    layoutTitleBar();
}

void EventCenterWidget::closeClicked()
{
    // Put back before the signal is emitted, so a directly connected receiver sees a page that is
    // no longer maximised.
    m_maximised = false;
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
    emit closeWindow();
}

void EventCenterWidget::returnToParentSlot()
{
    m_maximised = false;
    m_maxButton->setPicName(Theme::instance()->isDefaultSkin()
                                ? QStringLiteral(":/sysButton/max")
                                : QStringLiteral(":/skin_sysButton/max"));
    emit returnToWidget();
}

void EventCenterWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    layoutTitleBar();
}

void EventCenterWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin()) {
        painter.setPen(theme->color());
        painter.setBrush(theme->color());
        // The outline pen makes drawRect reach one row beyond the 40-pixel band. The strip filled
        // next covers rows 40 to 44 and paints over that row, so it has to come second.
        painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 1, kTitleHeight - 1)));
        painter.fillRect(QRect(0, kTitleHeight, width(), 5), QColor(QStringLiteral("#dde0e0")));
    } else {
        // The skin picture is stretched over the whole page; a null pixmap leaves the white fill
        // showing.
        const QPixmap skin = theme->skinPixmap(false);
        if (!skin.isNull())
            painter.drawPixmap(rect(), skin);
    }
}

// Press, move and release share one gate, so the base class sees none of them while the page is
// docked or maximised.
void EventCenterWidget::mousePressEvent(QMouseEvent *event)
{
    if (dragsAllowed())
        ModulePage::mousePressEvent(event);
}

void EventCenterWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragsAllowed())
        ModulePage::mouseMoveEvent(event);
}

void EventCenterWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragsAllowed())
        ModulePage::mouseReleaseEvent(event);
}
