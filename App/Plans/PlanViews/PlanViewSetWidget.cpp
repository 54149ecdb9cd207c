/*
 * Runs an editing session from opening to save or cancel. startNewPlanView or
 * loadPlanViewForModify fills the two panes and raises the facade's config-open flag. The save
 * slots read the panes back, check name and bindings, write the store in one transaction and
 * update the facade's cache only after the commit. A successful save and a cancel both hide the
 * editor and go through resetEditor, which lowers the flag and empties the panes, while a failed
 * check or write leaves the input in place for another try.
 */
#include "PlanViews/PlanViewSetWidget.h"

#include "PlanViews/PlanConfigLog.h"
#include "PlanViews/PlanViewBar.h"
#include "PlanViews/PlanViewSetLeft.h"
#include "PlanViews/PlanViewSetRight.h"
#include "PlanViews/PlanViewTableWidget.h"

#include "CCommon.h"
#include "RealTimeMonitor.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/NMessageBox.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int kDefaultInterval = PlanViewTable::kDefaultInterval;
// The window count that resetEditor gives to both the grid and the table.
constexpr int kIdleSplit = 4;

// A grid entry as the binding a save writes: no screen, the window's interval.
ChannelBindDBInfo bindingOf(const PLAYDATA &play, int window, int planviewId, int playTime)
{
    // The lines below overwrite what toBinding took over from the grid entry, so the window passed
    // in decides, not one remembered in the entry.
    ChannelBindDBInfo bind = wallblocks::toBinding(play);
    bind.wndIndex = window;
    bind.planViewId = planviewId;
    bind.playTime = playTime;
    bind.screenId = 0;
    return bind;
}

} // namespace

PlanViewSetWidget::PlanViewSetWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_left(new PlanViewSetLeft(this))
    , m_right(new PlanViewSetRight(this))
{
    m_right->setFixedWidth(190);
    m_layout->setContentsMargins(25, 10, 10, 10);
    m_layout->setSpacing(15);
    m_layout->addWidget(m_left);
    m_layout->addWidget(m_right);

    CCommon *facade = CCommon::instance();
    connect(m_right, &PlanViewSetRight::ClickSavePlanviewSignal, this,
            &PlanViewSetWidget::saveAddNewPlanviewSlot);
    connect(m_right, &PlanViewSetRight::cancel, this, &PlanViewSetWidget::cancelSlot);
    connect(m_right, &PlanViewSetRight::ClickSavePlanviewSignalEx, this,
            &PlanViewSetWidget::saveModifyPlanviewSlot);
    // The success signals are also emitted again by the facade, so pages that know only the facade
    // hear of a save.
    connect(this, &PlanViewSetWidget::modifyPlanviewSuccessSignal, facade,
            &CCommon::modifyPlanviewSuccessSignal);
    connect(this, &PlanViewSetWidget::addNewViewSuccessSignal, facade,
            &CCommon::addNewViewSuccessSignal);
    connect(m_right, &PlanViewSetRight::play, this, &PlanViewSetWidget::playChannelVedioSlot);
    connect(m_right, &PlanViewSetRight::signalGetPlayState, m_left,
            &PlanViewSetLeft::signalGetPlayState);
}

void PlanViewSetWidget::startNewPlanView()
{
    CCommon *facade = CCommon::instance();
    facade->SetPlanViewConfigOpen(true);
    setPolling(true);
    setIdle(false);
    show();
    // The id is a proposal: with a highest id of 7 it is 8, and the number in the name is padded
    // to 00008.
    const int proposed = facade->MaxPlanViewId() + 1;
    setNameAndId(tr("View Plan_") + QStringLiteral("%1").arg(proposed, 5, 10, QLatin1Char('0')),
                 proposed);
    facade->ReloadPlanViewBinds(proposed, 2);
}

bool PlanViewSetWidget::loadPlanViewForModify(int planviewId)
{
    PlanViewDBInfo view;
    QList<ChannelBindDBInfo> rows;
    if (m_store.openDatabase()) {
        m_store.getPlanViewById(view, planviewId);
        m_store.getChannelBinds(planviewId, rows);
    }
    // No pane has been touched yet, so a store that cannot be opened or a plan view that is not
    // found ends here with the editor as it was.
    if (planviewId <= 0 || view.planviewId != planviewId)
        return false;
    CCommon::instance()->SetPlanViewConfigOpen(true);

    setModifyMode(true);
    setIdle(false);
    setMemo(view.demo);
    setNameAndId(view.name, planviewId);
    // A cuspid above 0 selects a custom split; otherwise the window count alone picks the layout.
    // The table gets its rows from wndNum in both cases.
    if (view.cuspid > 0)
        applyCustomSplit(view.cuspid);
    else
        setSplitNum(view.wndNum);
    setWindowRows(view.wndNum);

    PlanViewTable::BindMap tableMap;
    PlayMap gridMap;
    for (const ChannelBindDBInfo &row : qAsConst(rows)) {
        // A window the grid does not have would land on its first window.
        if (row.wndIndex < 1 || row.wndIndex > PlanViewTable::kMaxWindows)
            continue;
        // A wall's plan view stores its channels one below the editor's.
        ChannelBindDBInfo bind = row;
        // The row id is not carried along, because a modifying save deletes the stored rows and
        // inserts new ones.
        bind.id = 0;
        if (view.tvSN > 0)
            ++bind.waynum;
        // Table and grid are filled from the same adjusted binding, so both show the same channel
        // numbers.
        tableMap[row.wndIndex].append(bind);
        const PLAYDATA play = wallblocks::toPlayData(bind);
        gridMap[row.wndIndex].append(play);
    }
    setLoadedName(view.name);
    initViewMonitorData(gridMap);
    initTable(tableMap);
    setPlanViewId(planviewId);
    show();
    setPolling(true);
    CCommon::instance()->ReloadPlanViewBinds(planviewId, 1);
    return true;
}

// Shared end of both saves and of cancel. Polling and preview stop first, before the bindings and
// the split they run on are taken away.
void PlanViewSetWidget::resetEditor()
{
    CCommon *facade = CCommon::instance();
    m_left->setPolling(false);
    m_left->stopPreviewVideo();
    m_left->clearAllBindings();
    m_left->setPlanName(QString());
    m_left->setSplitNum(kIdleSplit);
    m_left->clearTable();
    // The table's rows are set separately from the grid's split, so both calls need the same
    // count.
    m_left->slotScreenNumChanged(kIdleSplit);
    m_left->selectWindow(1);
    m_left->setPlanViewId(-1);
    m_right->clearMemo();
    m_left->setLoadedName(QString());
    m_right->setModifyMode(false);
    facade->SetPlanViewPreviewState(0);
    facade->ClearPlanViewBinds(0);
    facade->ResetPreview();
    facade->SetPlanViewConfigOpen(false);
    m_left->setPreviewChecked(false);
    m_idle = true;
}

void PlanViewSetWidget::setModifyMode(bool on)
{
    m_right->setModifyMode(on);
}

void PlanViewSetWidget::setMemo(const QString &text)
{
    m_right->setMemoText(text);
}

// The id goes only to the bar here; the ids kept by the two panes are set by setPlanViewId.
void PlanViewSetWidget::setNameAndId(const QString &name, int planviewId)
{
    m_left->setPlanName(name);
    m_left->bar()->setCurrentPlanViewId(planviewId);
}

// Both panes keep a copy and must agree; the right pane's copy is the one a modifying save is
// written under.
void PlanViewSetWidget::setPlanViewId(int planviewId)
{
    m_left->setPlanViewId(planviewId);
    m_right->setPlanViewId(planviewId);
}

void PlanViewSetWidget::setLoadedName(const QString &name)
{
    m_left->setLoadedName(name);
}

void PlanViewSetWidget::setSplitNum(int count)
{
    m_left->setSplitNum(count);
}

void PlanViewSetWidget::applyCustomSplit(int splitId)
{
    m_left->applyCustomSplit(splitId);
}

void PlanViewSetWidget::setWindowRows(int count)
{
    m_left->slotScreenNumChanged(count);
}

void PlanViewSetWidget::initViewMonitorData(const PlayMap &map)
{
    m_left->initViewMonitorData(map);
}

void PlanViewSetWidget::initTable(const PlanViewTable::BindMap &map)
{
    m_left->initTable(map);
}

void PlanViewSetWidget::setPolling(bool on)
{
    m_left->setPolling(on);
}

void PlanViewSetWidget::setMonitorIndex(int index)
{
    m_left->setMonitorIndex(index);
}

void PlanViewSetWidget::removeDeviceBindings(int deviceId)
{
    CCommon::instance()->RemovePreviewDevice(deviceId);
    m_left->tableHolder()->deleteDeviceMapResetSlot(deviceId, 0);
}

// Gives the row and column numbers of a wall screen's record. 6 shares side 3 with 9, and 8 shares
// side 4 with 16, although they do not fill those squares.
int PlanViewSetWidget::sideOf(int windowCount)
{
    switch (windowCount) {
    case 4:
        return 2;
    case 6:
    case 9:
        return 3;
    case 8:
    case 16:
        return 4;
    case 25:
        return 5;
    case 36:
        return 6;
    case 49:
        return 7;
    case 64:
        return 8;
    default:
        return 1;
    }
}

// Walks all ids from 1 to the highest and compares window count, channels and intervals in turn;
// the first difference moves on to the next id.
bool PlanViewSetWidget::isRepeatedPlanView(int n, const PlayMap &bindings,
                                           const QList<int> &intervals, int ignoreId)
{
    CCommon *facade = CCommon::instance();
    if (!facade->HasPlanViewWithWindowCount(n))
        return false;
    const int last = facade->MaxPlanViewId();
    for (int id = 1; id <= last; ++id) {
        QMap<int, QList<ChannelBindDBInfo>> stored;
        facade->LoadPlanViewBindMap(id, stored);
        QList<int> storedTimes;
        // An id without bindings ends up as n empty windows here. It cannot match a plan view
        // being added, since checkNameAndBindings has already refused one with nothing bound.
        for (int k = 1; k <= n; ++k) {
            // Looking a window up leaves an entry for it, as the window counts compare below.
            const QList<ChannelBindDBInfo> &window = stored[k];
            // The first binding speaks for the window, as a save writes the same interval to all
            // bindings of a window.
            storedTimes.append(window.isEmpty() ? kDefaultInterval : window.first().playTime);
        }
        // The grid's map has an entry per window, empty or not. With n = 4, a stored plan view
        // that also binds window 6 has 5 entries against 4 and is skipped.
        if (bindings.size() != stored.size())
            continue;
        bool same = true;
        for (int k = 1; same && k <= bindings.size(); ++k) {
            const QList<PLAYDATA> mine = bindings.value(k);
            const QList<ChannelBindDBInfo> theirs = stored.value(k);
            same = mine.size() == theirs.size();
            // Device and channel are compared position by position, so the same channels in
            // another order make a different plan view.
            for (int i = 0; same && i < mine.size(); ++i)
                same = mine.at(i).deviceId == theirs.at(i).deviceId
                    && mine.at(i).channel == theirs.at(i).waynum;
        }
        if (!same)
            continue;
        bool sameTimes = true;
        // Windows count from 1 and the interval list from 0, so window 3 is compared by entry 2; a
        // missing entry counts as the default.
        for (int k = 1; k <= n; ++k)
            sameTimes = sameTimes && intervals.value(k - 1, kDefaultInterval) == storedTimes[k - 1];
        // Ids start at 1, so the ignoreId of 0 passed by the add save sets no plan view aside.
        if (sameTimes && id != ignoreId)
            return true;
    }
    return false;
}

// Stops at the first failed check after showing its message. The caller works out nameTaken,
// because a modification may keep its own name while a new plan view may not reuse a stored one.
bool PlanViewSetWidget::checkNameAndBindings(const QString &name, bool nameTaken, int *windows,
                                             PlayMap *bindings, QList<int> *intervals)
{
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("The planview name is empty,\n please input again !"),
                                 NMessageBox::Ok, tr("Empty planview name"));
        return false;
    }
    if (nameTaken) {
        NMessageBox::showMessage(tr("The planview name already exists,\n please input again !"),
                                 NMessageBox::Ok, tr("Repeat planview name"));
        return false;
    }
    // The three results are filled only once the name has passed, so callers must not use them
    // after a false return.
    m_left->switchIntervals(*intervals);
    *bindings = m_left->collectBindings();
    *windows = m_left->screenCount();
    bool bound = false;
    // One channel in any window within the window count is enough; the other windows may stay
    // empty.
    for (auto it = bindings->cbegin(); it != bindings->cend() && !bound; ++it)
        bound = it.key() <= *windows && !it.value().isEmpty();
    if (!bound) {
        NMessageBox::showMessage(tr("The planview does not bind any data !"), NMessageBox::Ok,
                                 tr("Empty bind data"));
        return false;
    }
    return true;
}

void PlanViewSetWidget::saveAddNewPlanviewSlot()
{
    CCommon *facade = CCommon::instance();
    const QString name = m_left->planName();
    PlanViewDBInfo taken;
    const bool nameTaken = !name.isEmpty() && facade->FindPlanViewByName(name, taken);
    int n = 0;
    PlayMap bindings;
    QList<int> intervals;
    if (!checkNameAndBindings(name, nameTaken, &n, &bindings, &intervals))
        return;
    if (isRepeatedPlanView(n, bindings, intervals, 0)) {
        NMessageBox::showMessage(tr("This planview is repeated !"), NMessageBox::Ok,
                                 tr("Planview repeat"));
        return;
    }
    plans::writePlanConfigLog(tr("User %1 add new planview config(%2)!"), name);

    PlanViewDBInfo view;
    // The highest id is asked for again, so the saved id can differ from the number in the
    // proposed name.
    view.planviewId = facade->MaxPlanViewId() + 1;
    view.name = name;
    view.wndNum = n;
    view.switchState = 0;
    view.demo = m_right->memoText();
    view.cuspid = m_left->customSplitId();
    view.tvSN = 0;
    if (!finishWrite(writeNewPlanView(view, bindings, intervals)))
        return;
    facade->AddPlanView(view);
    // The reset empties the panes, so the signal below takes its id from the local record, and its
    // receivers find an idle editor.
    hide();
    resetEditor();
    emit addNewViewSuccessSignal(view.planviewId);
}

void PlanViewSetWidget::saveModifyPlanviewSlot(int planviewId)
{
    CCommon *facade = CCommon::instance();
    const QString name = m_left->planName();
    PlanViewDBInfo taken;
    // An unchanged name is not looked up, since the search would find this very plan view and
    // refuse the save.
    const bool nameTaken = !name.isEmpty() && name != m_left->loadedName()
        && facade->FindPlanViewByName(name, taken);
    int n = 0;
    PlayMap bindings;
    QList<int> intervals;
    if (!checkNameAndBindings(name, nameTaken, &n, &bindings, &intervals))
        return;
    PlanViewDBInfo view;
    facade->GetPlanView(planviewId, view);
    // A plan view another page deleted meanwhile is not written back.
    if (!finishWrite(view.planviewId == planviewId))
        return;
    plans::writePlanConfigLog(tr("User %1 modify the planview config(%2)!"), name);

    // Only these four fields come from the editor; the others, such as switchState, keep the
    // values GetPlanView delivered.
    view.name = name;
    view.wndNum = n;
    view.demo = m_right->memoText();
    view.cuspid = m_left->customSplitId();
    const int screenId = m_left->currentVirtualScreenId();
    if (!finishWrite(writeModifiedPlanView(planviewId, view, screenId, bindings, intervals)))
        return;
    // writeModifiedPlanView may have set tvSN to 0 in this record, so the cache receives the same
    // values as the store.
    facade->ModifyPlanView(planviewId, view);
    hide();
    resetEditor();
    emit modifyPlanviewSuccessSignal(planviewId);
}

bool PlanViewSetWidget::writeNewPlanView(const PlanViewDBInfo &view, const PlayMap &bindings,
                                         const QList<int> &intervals)
{
    // Nothing has been written when either call fails, so this return needs no rollback.
    if (!m_store.openDatabase() || !m_store.beginTransaction())
        return false;
    // The first failed insert turns written false, which skips the remaining inserts and makes
    // endTransaction roll back the plan view row as well.
    bool written = m_store.addPlanView(view);
    for (int w = 1; written && w <= view.wndNum; ++w) {
        for (const PLAYDATA &play : bindings.value(w)) {
            written = written
                && m_store.addChannelBind(bindingOf(play, w, view.planviewId,
                                                    intervals.value(w - 1, kDefaultInterval)));
        }
    }
    return endTransaction(written);
}

bool PlanViewSetWidget::writeModifiedPlanView(int planviewId, PlanViewDBInfo &view,
                                              int screenId, const PlayMap &bindings,
                                              const QList<int> &intervals)
{
    if (!m_store.openDatabase() || !m_store.beginTransaction())
        return false;
    PlanViewScreenDBInfo filter;
    filter.planViewId = planviewId;
    bool written = true;
    if (screenId > 0) {
        // A known tvSN narrows the update to this wall's record; otherwise the plan view id alone
        // selects it.
        if (view.tvSN > 0)
            filter.tvSN = view.tvSN;
        PlanViewScreenDBInfo values;
        values.wndNum = view.wndNum;
        values.row = values.col = sideOf(view.wndNum);
        values.cuspid = view.cuspid;
        written = m_store.modifyPlanViewTvScreen(filter, values);
    } else {
        // Without a virtual screen the plan view no longer belongs to a video wall.
        written = m_store.deletePlanViewTvScreen(filter);
        // Has to happen before modifyPlanView stores the record and before the bindings copy tvSN
        // from it.
        view.tvSN = 0;
    }
    // The old bindings go before the new ones are added, so a channel removed in the editor leaves
    // no row behind.
    written = written && m_store.modifyPlanView(planviewId, view)
        && m_store.delChannelBindByPlanviewId(planviewId);
    for (int w = 1; written && w <= view.wndNum; ++w) {
        for (const PLAYDATA &play : bindings.value(w)) {
            ChannelBindDBInfo bind = bindingOf(play, w, planviewId,
                                               intervals.value(w - 1, kDefaultInterval));
            bind.tvSN = view.tvSN;
            if (screenId > 0) {
                // Takes back the one that loading added for a wall's plan view: channel 5 in the
                // editor is stored as 4.
                --bind.waynum;
                // Bindings of the wall's other screens stay on their own screens.
                bind.screenId = play.screenId > 0 ? play.screenId : screenId;
            }
            written = written && m_store.addChannelBind(bind);
        }
    }
    return endTransaction(written);
}

// A commit that fails is rolled back like a failed write, so true means that the whole series is
// stored.
bool PlanViewSetWidget::endTransaction(bool written)
{
    if (written && m_store.commitTransaction())
        return true;
    m_store.rollbackTransaction();
    return false;
}

// Returns its argument unchanged, so a caller can show the message and leave in a single
// condition.
bool PlanViewSetWidget::finishWrite(bool written)
{
    if (!written)
        NMessageBox::showMessage(tr("The planview could not be saved!"), NMessageBox::Ok);
    return written;
}

void PlanViewSetWidget::cancelSlot()
{
    hide();
    resetEditor();
    emit cancel();
}

void PlanViewSetWidget::playChannelVedioSlot(PLAYDATA play)
{
    m_left->grid()->playVedio(play);
    // The selected window is read after the grid has taken the channel, so the table follows if
    // the grid moved its selection.
    m_left->tableHolder()->selectRow(m_left->selectedWindow());
}

void PlanViewSetWidget::paintEvent(QPaintEvent *)
{
    // Painted by hand so that the margins and the gap between the panes are white as well.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
