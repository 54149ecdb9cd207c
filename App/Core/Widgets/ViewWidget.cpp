/*
 * Keeps a flat tree of plan views in step with the facade's cache and turns mouse input into
 * signals and drags. The slots for added, changed and switched plan views read the record from the
 * cache, so the cache has to hold the new state before the facade signals it. An item is hidden
 * when its plan view is switched off or when the name filter rejects it, and those slots run the
 * stored filter again after their change. The raw pointer to the pressed item links the press
 * handler to the move handler and has to be cleared before that item is deleted.
 */
#include "Widgets/ViewWidget.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Widgets/TickTimer.h"

#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QScrollBar>

const char *const ViewWidget::kPlanViewFormat = "PlanView-text";

namespace {

constexpr int kTickMs = 100;
constexpr int kDragPictureHeight = 16;
constexpr int kDragTextX = 22;

const char kTreeStyle[] =
    "QTreeView::item{ width:80px }"
    "QTreeView::item:hover{ background-color:rgb(229,229,229);width:80px }"
    "QTreeView::item:selected{ background-color:rgb(225,255,225);color:#434343;width:80px }"
    "QScrollBar{ background:transparent; width: 15px; }"
    "QScrollBar::handle{ background:#cbcbcb; border:2px solid transparent; border-radius:2px; }"
    "QScrollBar::handle:hover{ background:#cbcbcb; }";

// The thin vertical scroll bar that trees and tables share.
const char kThinScrollBarStyle[] =
    "QScrollBar:vertical{ background:transparent; width:10px; padding-top:9px; "
    "padding-bottom:9px; }"
    "QScrollBar::handle:vertical{ background:rgba(0,0,0,25%); border-radius:4px; width:8px; "
    "min-height:20px; }"
    "QScrollBar::handle:vertical:hover{ background:rgba(0,0,0,50%); }"
    "QScrollBar::sub-line:vertical{ height:8px; width:9px; subcontrol-position:top; "
    "border-image:url(:/common/up); }"
    "QScrollBar::sub-line:vertical:hover{ border-image:url(:/common/up_hover); }"
    "QScrollBar::add-line:vertical{ height:8px; width:9px; subcontrol-position:bottom; "
    "border-image:url(:/common/down); }"
    "QScrollBar::add-line:vertical:hover{ border-image:url(:/common/down_hover); }"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{ "
    "background:rgba(0,0,0,10%); }";

bool sameId(const QTreeWidgetItem *item, int planviewId)
{
    const QString text = item->data(0, Qt::UserRole).toString();
    return text.left(6) == QString::number(planviewId).left(6);
}

// Keeps ids that sameId could confuse out of the tree: 999999 passes, 1000000 is logged and
// refused. Only the upper bound is tested.
bool outOfRange(int planviewId)
{
    if (planviewId <= ViewWidget::kMaxPlanViewId)
        return false;
    qWarning() << "ViewWidget: plan view" << planviewId << "has more than six digits; not listed";
    return true;
}

} // namespace

ViewWidget::ViewWidget(QWidget *parent) : QTreeWidget(parent), m_doubleClickTimer(new TickTimer(this))
{
    resize(200, 600);
    setColumnCount(1);
    setColumnWidth(0, 80);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QLatin1String(kTreeStyle));
    // A sheet set on the scroll bar itself wins over one inherited from the tree, so these rules
    // override the QScrollBar rules of kTreeStyle for the vertical bar.
    verticalScrollBar()->setStyleSheet(QLatin1String(kThinScrollBarStyle));

    CCommon *facade = CCommon::instance();
    connect(facade, &CCommon::delPlanViewSignal, this, &ViewWidget::delPlanViewSlot);
    connect(facade, &CCommon::addNewViewSuccessSignal, this,
            &ViewWidget::addNewPlanViewSuccessSlot);
    connect(facade, &CCommon::modifyPlanviewSuccessSignal, this, &ViewWidget::modifyPlanviewSlot);
    connect(facade, &CCommon::planviewCheckStateSignal, this,
            &ViewWidget::planviewCheckStateSlot);
    connect(facade, &CCommon::signalTvWallEnable, this, &ViewWidget::initViewTree);
    // Queued, so that both item slots run from the event loop once the base class has finished
    // with the mouse event, not in the middle of it.
    connect(this, &QTreeWidget::itemDoubleClicked, this, &ViewWidget::itemDoubleClickedSlot,
            Qt::QueuedConnection);
    connect(this, &QTreeWidget::itemPressed, this, &ViewWidget::itemPressedSlot,
            Qt::QueuedConnection);
    connect(m_doubleClickTimer, &TickTimer::timeout, this, &ViewWidget::timeoutSlot);
    initViewTree();
}

// The id is padded to six digits and the node kind 3 appended, so id 42 gives "0000423".
QString ViewWidget::planViewCode(int planviewId)
{
    return QString::asprintf("%06d%01d", planviewId, kItemType);
}

int ViewWidget::idOf(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).toInt();
}

QTreeWidgetItem *ViewWidget::makeItem(const QString &name, int planviewId, bool hidden)
{
    auto *item = new QTreeWidgetItem(kItemType);
    item->setText(0, name);
    item->setToolTip(0, name);
    item->setData(0, Qt::UserRole, planviewId);
    // The item has to be in the tree before setHidden, which works through the owning view and
    // does nothing for a detached item.
    addTopLevelItem(item);
    item->setHidden(hidden);
    return item;
}

QTreeWidgetItem *ViewWidget::itemOf(int planviewId) const
{
    // A longer id would match a listed one by its first six characters.
    if (planviewId > kMaxPlanViewId)
        return nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (sameId(topLevelItem(i), planviewId))
            return topLevelItem(i);
    }
    return nullptr;
}

// Rebuilds the tree from the cache; a switchState of 1 creates the item hidden. Selection and
// current item are lost with the old items.
void ViewWidget::initViewTree()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        removeItemWidget(topLevelItem(i), 0);
    // clear() deletes the items, so the pressed pointer goes first; otherwise the next mouse move
    // would use a deleted item.
    m_pressedItem = nullptr;
    clear();
    // The mutex is not recursive: code holding it must not call this method or the add and delete
    // slots.
    QMutexLocker lock(&m_treeMutex);
    QList<PlanViewDBInfo> views;
    CCommon::instance()->GetPlanViews(views);
    for (const PlanViewDBInfo &view : qAsConst(views)) {
        if (outOfRange(view.planviewId))
            continue;
        makeItem(view.name, view.planviewId, view.switchState == 1);
    }
}

void ViewWidget::addNewPlanViewSuccessSlot(int planviewId)
{
    if (outOfRange(planviewId))
        return;
    PlanViewDBInfo view;
    CCommon::instance()->GetPlanView(planviewId, view);
    // The lookup returns no status, so a miss is recognised by the id in the record not being the
    // one asked for.
    if (view.planviewId != planviewId) {
        qWarning() << "ViewWidget: plan view" << planviewId << "is not in the cache";
        return;
    }
    {
        // The lock covers the insertion alone. The item starts visible, and the filter call below
        // hides it if its name does not match.
        QMutexLocker lock(&m_treeMutex);
        makeItem(view.name, view.planviewId, false);
    }
    applyStoredFilter();
}

void ViewWidget::delPlanViewSlot(int planviewId)
{
    QMutexLocker lock(&m_treeMutex);
    if (QTreeWidgetItem *item = itemOf(planviewId)) {
        // The item may be deleted between a press and the following move, so the pointer kept for
        // the drag must not outlive it.
        if (item == m_pressedItem)
            m_pressedItem = nullptr;
        delete item;
    }
}

void ViewWidget::modifyPlanviewSlot(int planviewId)
{
    if (QTreeWidgetItem *item = itemOf(planviewId)) {
        PlanViewDBInfo view;
        CCommon::instance()->GetPlanView(planviewId, view);
        if (view.planviewId == planviewId) {
            // The new name has to be set before the filter runs below, because applyFilter matches
            // the item's text and not the cached name.
            item->setText(0, view.name);
            item->setToolTip(0, view.name);
        }
    }
    applyStoredFilter();
}

// Switches a plan view on or off in the tree, the cache and the database, then selects the first
// visible item and reports it. An empty tree reports id 0; a tree whose items are all hidden
// reports nothing.
void ViewWidget::planviewCheckStateSlot(int planviewId, int checked)
{
    CCommon *facade = CCommon::instance();
    PlanViewDBInfo view;
    facade->GetPlanView(planviewId, view);
    PlanViewDatabase store;
    store.openDatabase();
    // A plan view the cache does not hold is not written anywhere.
    QTreeWidgetItem *item = itemOf(planviewId);
    if (view.planviewId == planviewId && item) {
        // The two values run opposite ways: a checked box (nonzero) stores 0, shown, and an
        // unchecked one stores 1, hidden.
        view.switchState = checked != 0 ? 0 : 1;
        item->setHidden(view.switchState == 1);
        // The cache must be updated before applyStoredFilter below, which reads switchState back
        // from it and would otherwise act on the old value.
        facade->ModifyPlanView(planviewId, view);
        store.modifyPlanView(planviewId, view);
    }
    applyStoredFilter();
    if (topLevelItemCount() == 0)
        emit currentSelectPlanviewId(0);
    bool selected = false;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (!selected && !item->isHidden()) {
            item->setSelected(true);
            selected = true;
            emit currentSelectPlanviewId(idOf(item));
        } else {
            item->setSelected(false);
        }
    }
}

void ViewWidget::setFilter(bool enabled, const QString &text)
{
    m_filterEnabled = enabled;
    m_filterText = text;
}

// Works on the arguments without storing them; setFilter is what later slot calls reuse. An empty
// text is contained in every name and so rejects nothing.
void ViewWidget::applyFilter(bool enabled, const QString &text)
{
    CCommon *facade = CCommon::instance();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        PlanViewDBInfo view;
        facade->GetPlanView(idOf(item), view);
        const bool switchedOn = view.switchState == 0;
        // Three outcomes: a name that fails an enabled filter is hidden, a passing one that is
        // switched on is shown, and a passing one that is switched off keeps its present state, so
        // the filter never reveals it.
        if (enabled && !item->text(0).contains(text, Qt::CaseSensitive))
            item->setHidden(true);
        else if (switchedOn)
            item->setHidden(false);
    }
}

// Clearing the selection leaves the current item in place, and currentPlanViewCode reads the
// current item, so both are reset.
void ViewWidget::resetSelection()
{
    clearSelection();
    setCurrentItem(nullptr);
    collapseAll();
}

// Leaves *out untouched when there is no current item, so the caller should preset it; out must
// not be null.
void ViewWidget::currentPlanViewCode(QString *out) const
{
    if (const QTreeWidgetItem *item = currentItem())
        *out = planViewCode(idOf(item));
}

void ViewWidget::itemPressedSlot(QTreeWidgetItem *item, int)
{
    if (item && item->type() == kItemType)
        emit currentSelectPlanviewId(idOf(item));
}

// A nonzero tick count means that the guard period of an earlier double click is still running,
// and this one is dropped.
void ViewWidget::itemDoubleClickedSlot(QTreeWidgetItem *item, int)
{
    if (!item || m_tickCount != 0)
        return;
    m_doubleClickTimer->start(kTickMs);
    emit planviewDoubleClicked(planViewCode(idOf(item)));
}

// Counts the guard period. Ticks 1 to 20 leave the count nonzero; the 21st, about 2.1 s after the
// start, stops the timer and resets the count, which lets double clicks through again.
void ViewWidget::timeoutSlot()
{
    ++m_tickCount;
    if (m_tickCount > kGuardTicks) {
        m_doubleClickTimer->stop();
        m_tickCount = 0;
    }
}

// For id 42 the custom format carries "0000423" and the plain text "planview-42". The caller owns
// the result until it hands it to a QDrag.
QMimeData *ViewWidget::createMimeData(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int planviewId = idOf(item);
    auto *data = new QMimeData;
    data->setData(QLatin1String(kPlanViewFormat), planViewCode(planviewId).toLatin1());
    data->setText(QStringLiteral("planview-%1").arg(planviewId));
    return data;
}

// The text starts at x 22, which leaves 6 pixels after a 16-pixel icon. Without an item the
// picture is still 22 pixels wide, so painting on it works.
QPixmap ViewWidget::dragPixmap(const QTreeWidgetItem *item) const
{
    const QFontMetrics metrics(QApplication::font());
    const QString text = item ? item->text(0) : QString();
    QPixmap picture(metrics.horizontalAdvance(text) + kDragTextX, kDragPictureHeight);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(QApplication::font());
    if (item && !item->icon(0).isNull())
        painter.drawPixmap(0, 0, item->icon(0).pixmap(16, 16));
    painter.setPen(QColor(QStringLiteral("#333333")));
    painter.drawText(QRect(kDragTextX, 0, picture.width() - kDragTextX, kDragPictureHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

// The base class handles the press first. A left press on empty space stores null, which keeps the
// next move from starting a drag.
void ViewWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressedItem = itemAt(event->pos());
}

// The first move with the left button held starts the drag at once, with no minimum distance, and
// does not reach the base class.
void ViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressedItem) {
        QTreeWidgetItem *item = m_pressedItem;
        // Cleared before exec(), which runs its own event loop: one press starts one drag, and
        // slots running meanwhile may delete the item.
        m_pressedItem = nullptr;
        if (QMimeData *data = createMimeData(item)) {
            auto *drag = new QDrag(this);
            drag->setMimeData(data);
            drag->setPixmap(dragPixmap(item));
            drag->exec(Qt::MoveAction);
        }
        return;
    }
    m_pressedItem = nullptr;
    QTreeWidget::mouseMoveEvent(event);
}
