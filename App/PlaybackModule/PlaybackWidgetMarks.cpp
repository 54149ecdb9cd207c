// The playback page's marks on the time line rows, the clip cut that becomes a download task,
// and the search of a plan view's channels into their windows.

#include "PlaybackWidget.h"

#include "DeviceVideoWidget.h"
#include "PlanViewBindings.h"
#include "PlaybackRequest.h"
#include "TimeLine/KVTimeLineWidget.h"

#include "RealTimeMonitor.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "GlobalDataCenter.h"
#include "Records/TaskDownInfo.h"
#include "Widgets/NMessageBox.h"

namespace {

// Rows count from 1, so marks are taken on rows 1 to 36.
constexpr int kMaxRows = 36;
// Leaving cut mode stops the channel's play only if the last search held at most this many
// channels.
constexpr int kCutStopsUpTo = 4;
// A plan view filling 4 windows is searched without the sub stream, one filling 5 with it.
constexpr int kSubStreamFrom = 5;
const char kDayFormat[] = "yyyy-MM-dd";
const char kTimeOfDay[] = "hh:mm:ss";
const char kStoreTime[] = "yyyy-MM-dd hh:mm:ss";

int g_cutTasks = 0;

void showMessage(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

// A time of day on a day, as the store and the download queue take it.
QString onDayText(const QDate &day, const QDateTime &time)
{
    return day.toString(QLatin1String(kDayFormat)) + QLatin1Char(' ')
           + time.toString(QLatin1String(kTimeOfDay));
}

} // namespace

void PlaybackWidget::resetCutTaskCounter()
{
    g_cutTasks = 0;
}

// ---- marks

void PlaybackWidget::onSlotNewMarkTime(int row, QDateTime time, bool bAdd)
{
    // The row number doubles as the window number, so the row's channel is found through the
    // window's binding.
    int deviceId = 0, channel = 0;
    if (row < 1 || row > kMaxRows || !bindingChannel(row, &deviceId, &channel))
        return;
    // The time line hands midnight when no mark was picked.
    if (!time.isValid() || time.time() == QTime(0, 0)) {
        showMessage(tr("Please select a mark at first!"));
        return;
    }
    MarkDBInfo mark;
    mark.devid = deviceId;
    mark.chanid = channel;
    // Only the time of day is taken from the argument; its date is dropped for the page's current
    // day. With the page on 2024-05-03, a mark at 2024-05-01 10:20:30 is stored as "2024-05-03
    // 10:20:30".
    const QByteArray text = onDayText(m_currentDay.date(), time).toLatin1();
    // qstrncpy cuts text that is too long and still ends it with a null; the full text needs 20
    // bytes.
    qstrncpy(mark.time, text.constData(), sizeof mark.time);
    if (bAdd)
        SqlLogDatabase::instance()->addMark(mark);
    else
        SqlLogDatabase::instance()->deleteMark(mark);
    // Read back from the store, so the row follows an added and a deleted mark alike.
    loadMarks(row, deviceId, channel, m_currentDay);
}

// ---- cut

void PlaybackWidget::onSlotCutRecord(bool status)
{
    m_timeLine->setMarkMode(false);
    int window = 0, hwnd = 0;
    const bool selected = selectedHandle(&window, &hwnd);
    // No selected window, no binding and no records all end in the same refusal, which also puts
    // the cut button and the time line back out of cut mode.
    const WndBindInfo *binding = selected ? m_records.binding(window) : nullptr;
    if (!binding || m_records.recordCount(binding->key) <= 0) {
        m_devicePanel->resetCutButton();
        m_timeLine->setCutMode(false);
        showMessage(tr("Channel has no records!"));
        return;
    }
    // Both ends begin at the same moment, an empty range until the time line hands over the chosen
    // one.
    if (status) {
        m_cutStart = playbackrequest::now();
        m_cutStop = m_cutStart;
    }
    m_cutMode = status;
    // Leaving cut mode, the time line hands back the chosen range before this goes on.
    emit signalEnableCutTimeLine(m_cutMode);
    if (m_cutMode || m_searchCond.channelList.size() > kCutStopsUpTo)
        return;
    int deviceId = 0, channel = 0, stream = 0;
    if (!bindingChannel(window, &deviceId, &channel, &stream))
        return;
    CCommon::instance()->StopPlayback(deviceId, channel, 0, 1, stream);
    onResetQueryObject(deviceId, channel, stream);
}

void PlaybackWidget::onSlotCutTimeLine(QDateTime tmStart, QDateTime tmStop)
{
    // The range is kept before the checks, so it is remembered even when no task comes of it.
    m_cutStart = tmStart;
    m_cutStop = tmStop;
    const int window = selectedWindow();
    if (window <= 0)
        return;
    if (!m_timeLine->hasRecord(window, tmStart, tmStop)) {
        m_devicePanel->resetCutButton();
        return;
    }
    int deviceId = 0, channel = 0;
    if (!bindingChannel(window, &deviceId, &channel))
        return;
    // Both ends are put on the time line's selected day, so a cut lies within one day whatever
    // dates the arguments carry.
    const QDate day = m_timeLine->selectedDate();
    TaskDownInfo task;
    // Counted up only after the checks have passed, so a refused cut uses no number.
    task.taskId = ++g_cutTasks;
    task.devId = deviceId;
    task.chanId = channel;
    task.streamType = 0;
    // Going through text also drops the milliseconds: 10:00:00.500 becomes 10:00:00.
    task.startTime = QDateTime::fromString(onDayText(day, m_cutStart), QLatin1String(kStoreTime));
    task.stopTime = QDateTime::fromString(onDayText(day, m_cutStop), QLatin1String(kStoreTime));
    GlobalDataCenter::instance()->downFilePath(task.filePath);
    m_devicePanel->newDownloadTask(task);
}

// ---- plan views

void PlaybackWidget::onSlotCurrentSelectPlanviewId(int viewId)
{
    // The store reads plan view 0 as every plan view.
    if (viewId < 1)
        return;
    PlanViewDBInfo view;
    QList<ChannelBindDBInfo> binds;
    m_planViews->openDatabase();
    m_planViews->getPlanViewById(view, viewId);
    m_planViews->getChannelBinds(viewId, binds);
    // A view without a positive window count leaves the grid's split and selection as they are.
    if (view.wndNum <= 0)
        return;
    m_grid->setSplitNum(view.wndNum);
    m_grid->setSelectedWnd(1);
    m_timeLine->scrollToRow(1);
}

void PlaybackWidget::onSlotPlanviewDoubleClicked(QString viewIdType)
{
    const int viewId = planviewbindings::planViewOfKey(viewIdType);
    if (viewId < 1)
        return;
    QList<ChannelBindDBInfo> binds;
    m_planViews->openDatabase();
    m_planViews->getChannelBinds(viewId, binds);
    if (binds.isEmpty()) {
        resetTimeLineRows(0);
        showMessage(tr("No channels found!"));
        return;
    }
    QVariant times;
    // Asked before anything is stopped, so a failed condition leaves the current play and bindings
    // alone.
    if (m_devicePanel->getSearchCondition(times) != 0)
        return;
    showBusy();
    const QList<ChannelBindDBInfo> kept = planviewbindings::oneChannelPerWindow(binds);
    m_timeLine->setMarkMode(false);
    // Old play and bindings go before the loop, so that this reset cannot undo what the new
    // queries set up.
    onSlotStopAllWndVideoPlaying();
    resetWindowBindInfomation(0);
    // Counted after the reduction to one channel per window, and one choice holds for the whole
    // view: six bindings sharing four windows count as 4.
    const bool subStream = kept.size() >= kSubStreamFrom;
    for (const ChannelBindDBInfo &bind : kept) {
        // Each channel starts from a fresh copy of the panel's condition, so nothing set for one
        // window carries over to the next.
        RecordSearchCond cond = times.value<RecordSearchCond>();
        cond.searchType = 1;
        cond.deviceId = bind.deviceId;
        cond.channel = bind.waynum;
        cond.wndIndex = bind.wndIndex;
        queryWindow(QVariant::fromValue(cond), subStream);
    }
}
