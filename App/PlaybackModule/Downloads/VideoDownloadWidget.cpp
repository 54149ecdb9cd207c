/*
 * Joins the download queue to the devices, the database and the two tabs of the download dialog.
 * User actions in the running tab arrive as signals and go to the queue; the queue answers through
 * Port, which sends device requests, stores finished rows and updates the views. Device notices
 * come in through onSlotNotifyMessage, are decoded to device, channel and span, and drive the
 * queue's start, stop and progress handling. A timer that the queue switches on and off triggers
 * the stall check.
 */
#include "VideoDownloadWidget.h"

#include "DownloadDetailWidget.h"
#include "DownloadFinishedWidget.h"
#include "DownloadTaskQueue.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "EngineRecords.h"
#include "Managers/CDevManager.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <cstring>

namespace {

const QString kStoreTimeForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int kRecordStartAt = 16;
constexpr int kRecordStopAt = 24;

// The span of a download notice's record: 64-bit seconds at bytes 16 and 24.
bool spanOf(const DEVICENOTICE &notice, int64_t &start, int64_t &stop)
{
    // A notice without data yields false and leaves both values untouched. With data, the block
    // must be at least 32 bytes long, as the second value fills bytes 24 to 31; memcpy is used
    // because the address need not be aligned for a 64-bit read.
    if (!notice.data)
        return false;
    const char *record = static_cast<const char *>(notice.data);
    std::memcpy(&start, record + kRecordStartAt, sizeof start);
    std::memcpy(&stop, record + kRecordStopAt, sizeof stop);
    return true;
}

} // namespace

// Carries the queue's requests out on the devices, the stores and the views.
class VideoDownloadWidget::Port : public DownloadQueuePort
{
public:
    explicit Port(VideoDownloadWidget &dialog) : m_dialog(dialog) {}

    void requestDownload(const TaskDownInfo &task, bool start) override
    {
        m_dialog.requestDownload(task, start);
    }
    void recordFinished(const TaskDownInfo &task, const QString &name) override
    {
        // A row the store refuses is logged there; the queue has moved on already.
        SqlLogDatabase::instance()->addDownload(
            finishedRow(task, name, lumora::clock().localNow()));
    }
    // Reaches the finished tab by way of the dialog's own signal, which the constructor connects
    // to the tab's signal.
    void finishedChanged() override { emit m_dialog.onSignalFinishedTask(); }
    void viewStarted(const TaskDownInfo &task, bool started) override
    {
        m_dialog.m_running->setTaskStarted(task, started);
    }
    void viewReset(const TaskDownInfo &task) override
    {
        m_dialog.m_running->resetTaskState(task, 0);
    }
    void viewProgress(const TaskDownInfo &task, int percent) override
    {
        m_dialog.m_running->updateTaskProgress(task, percent);
    }
    void viewDropDevice(const TaskDownInfo &task) override
    {
        m_dialog.m_running->onSlotCancelDeviceTask(task, false);
    }
    // The queue states the wanted condition after each start, pause, cancel or device change, so
    // the same value often comes twice; the timer is touched only when the condition really
    // changes.
    void setTimerRunning(bool run) override
    {
        if (run && !m_dialog.m_timer->isActive())
            m_dialog.m_timer->start();
        else if (!run && m_dialog.m_timer->isActive())
            m_dialog.m_timer->stop();
    }
    void pause(int ms) override { DownloadDetailWidget::pause(ms); }

private:
    VideoDownloadWidget &m_dialog;
};

// The port must be declared ahead of the queue in the class, since members are initialised in
// declaration order and the queue is given *m_port. Port only stores the dialog reference at this
// point; the views it uses are created in the body below.
VideoDownloadWidget::VideoDownloadWidget(QWidget *parent)
    : TabWidget(parent), m_timer(new TickTimer(this)), m_port(new Port(*this)),
      m_queue(new DownloadTaskQueue(*m_port))
{
    setFixedSize(640, 480);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    m_close = new QPushButton(this);
    m_running = new DownloadDetailWidget(this);
    m_finished = new DownloadFinishedWidget(this);
    addTab(m_running, tr("downloading"));
    addTab(m_finished, tr("downloaded"));
    m_close->setStyleSheet(QStringLiteral(
        "QPushButton{ image:url(:/sysButton/exit); border:none;background:transparent; }"
        "QPushButton:hover{ image:url(:/sysButton/exit-hover); }"
        "QPushButton:pressed{ image:url(:/sysButton/exit-pressed); }"));
    m_close->setFixedSize(20, 20);
    // The tabs were created after the button and would otherwise lie above it.
    m_close->raise();
    connect(CCommon::instance(), &CCommon::signalExitApp, this, &QWidget::close);
    // The button hides the dialog instead of closing it, so the queue and its timer go on working
    // in the background.
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &VideoDownloadWidget::onSlotNotifyMessage);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &VideoDownloadWidget::onSlotHandleCancelTask);
    connect(this, &VideoDownloadWidget::onSignalFinishedTask, m_finished,
            &DownloadFinishedWidget::onSignalFinishedTask);
    // The slot's name is overloaded, so the version taking a task and a flag has to be picked by
    // its parameter types.
    connect(m_running, &DownloadDetailWidget::onSignalStartTask, this,
            qOverload<TaskDownInfo, bool>(&VideoDownloadWidget::onSlotStartTask));
    connect(m_running, &DownloadDetailWidget::onSignalCancelTask, this,
            &VideoDownloadWidget::onSlotCancelTask);
    connect(m_running, &DownloadDetailWidget::onSignalSingleStartTask, this,
            &VideoDownloadWidget::onSlotSingleStartTask);
    connect(m_running, &DownloadDetailWidget::signalNextTaskStart, this,
            &VideoDownloadWidget::onSlotNextTaskStart);
    connect(m_timer, &TickTimer::timeout, this, &VideoDownloadWidget::onSlotCheckDownloadTimeout);
    connect(this, &VideoDownloadWidget::signalDealwithTimeoutTask, this,
            &VideoDownloadWidget::onSlotDealwithTimeoutTask);
    connect(this, &TabWidget::currentChanged, this, &VideoDownloadWidget::onSlotTabChanged);
    m_finished->reloadDownloads();
    m_timer->setInterval(kCheckIntervalMs);
}

VideoDownloadWidget::~VideoDownloadWidget()
{
    // The timer is a child object and outlives this destructor's body, so it is stopped before the
    // queue its slot calls is gone.
    m_timer->stop();
    // The views go with the dialog's children; the queue's entries go with the queue.
    m_queue.reset();
}

LogDBInfo VideoDownloadWidget::addTaskLog(const TaskDownInfo &task, const QString &user,
                                          const QDateTime &now)
{
    // The log names the channel as the device counts it, 1-based.
    const QString span = QStringLiteral("%1_%2_%3").arg(task.devId).arg(task.chanId)
                             .arg(task.startTime.toString(QStringLiteral("yyyyMMddhhmmss")));
    LogDBInfo entry;
    entry.type = kAddTaskLogType;
    store::setFieldText(entry.alarmtime, now.toString(kStoreTimeForm));
    store::setFieldText(entry.user, user);
    // Both values go in with one arg call, so a user name that contains %2 is not itself filled
    // with the span.
    store::setFieldText(entry.log, tr("user %1 add new download(%2) task!").arg(user, span));
    return entry;
}

// Copies pos as the task last had it: 100 marks a completed download, while one that stalled at 45
// is stored with 45. The name is the base name handed over by the queue, the path the full one
// kept in the task.
DownloadDBInfo VideoDownloadWidget::finishedRow(const TaskDownInfo &task, const QString &name,
                                                const QDateTime &now)
{
    DownloadDBInfo row;
    store::setFieldText(row.name, name);
    store::setFieldText(row.time, now.toString(kStoreTimeForm));
    row.start = int(task.startTime.toSecsSinceEpoch());
    row.stop = int(task.stopTime.toSecsSinceEpoch());
    row.pos = task.pos;
    row.devid = task.devId;
    row.chanid = task.chanId;
    store::setFieldText(row.path, task.filePath);
    return row;
}

// A span already queued leaves no log entry and no change in the view. Otherwise the running tab
// gets the whole list again, because regrouping may have placed the new task in the middle.
void VideoDownloadWidget::addTask(TaskDownInfo &task)
{
    if (!m_queue->addTask(task))
        return;
    LogDBInfo entry = addTaskLog(task, CCommon::instance()->GetCurrentUserName(),
                                 lumora::clock().localNow());
    SqlLogDatabase::instance()->addLog(entry);
    m_running->setTaskList(m_queue->tasks());
}

QList<TaskDownInfo> VideoDownloadWidget::tasks()
{
    return m_queue->tasks();
}

// Start and stop fill the same record, so a stop names the same span as the start it ends.
void VideoDownloadWidget::requestDownload(TaskDownInfo task, bool start)
{
    // A download by time: the span, and the record's own size where the file value goes.
    RecordAttribute record;
    // Clears the fields not set below as well, so that no stray stack contents reach the device
    // call.
    std::memset(&record, 0, sizeof record);
    record.mode = 2;
    record.kind = 1;
    record.recordType = 1;
    record.startTime = task.startTime.toSecsSinceEpoch();
    record.stopTime = task.stopTime.toSecsSinceEpoch();
    record.fileValue = int32_t(sizeof record);
    CCommon *common = CCommon::instance();
    if (!start) {
        common->StopRecordDownload(task.devId, task.chanId, record);
        return;
    }
    // Starting from 0 means that a status call which fills in nothing counts as no playback, and
    // the download is requested directly.
    int live = 0, playback = 0, recording = 0, alarmVideo = 0;
    common->GetChannelStatus(task.devId, task.chanId, 0, live, playback, recording, alarmVideo);
    // The channel cannot play back and download at once; an offline device still gets the
    // download request, and its refusal comes back as a failed answer.
    if (playback > 0)
        common->StopPlayback(task.devId, task.chanId, 0, 1, 0);
    common->DownloadByTime(task.devId, task.chanId, record, task.filePath, task.streamType);
}

void VideoDownloadWidget::onSlotTabChanged(int index)
{
    Q_UNUSED(index);
}

void VideoDownloadWidget::onSlotCancelTask(TaskDownInfo task)
{
    m_queue->cancel(task);
}

void VideoDownloadWidget::onSlotStartTask(TaskDownInfo task, bool bStart)
{
    m_queue->startTask(task, bStart);
}

void VideoDownloadWidget::onSlotSingleStartTask(TaskDownInfo task, bool bStart)
{
    m_queue->singleStart(task, bStart);
}

void VideoDownloadWidget::onStartChanOneByOneFilter(TaskDownInfo task)
{
    m_queue->startChannelOneByOne(task);
}

void VideoDownloadWidget::onSlotNextTaskStart(TaskDownInfo task)
{
    m_queue->nextTaskStart(task);
}

void VideoDownloadWidget::onSlotDealwithTimeoutTask(TaskDownInfo task)
{
    m_queue->dealWithTimeout(task);
}

// Takes an untyped pointer, so the sender must pass a DEVICENOTICE or null. The reference taken
// here is given back at the end; a return added in between would leave the notice with one
// reference too many.
void VideoDownloadWidget::onSlotNotifyMessage(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    int64_t start = 0;
    int64_t stop = 0;
    const int type = notice->type;
    if ((type == LOT_PlayBack_StartDownload || type == LOT_PlayBack_StopDownload
         || type == LOT_PlayBack_DownloadProgress)
        && spanOf(*notice, start, stop)) {
        bool numeric = false;
        // A device id such as "7" is used, while "cam7" fails the conversion and the notice is
        // passed over by the empty branch, since the queue knows devices by number only.
        const int devId = notice->deviceId.toInt(&numeric);
        // Notices count channels from 0 and the queue from 1, so channel 2 here is the task with
        // chanId 3; without the step an answer would reach the neighbouring channel's tasks.
        const int chanId = notice->channel + 1;
        if (!numeric) {
        } else if (type == LOT_PlayBack_StartDownload) {
            m_queue->onStartAnswer(devId, chanId, start, stop, notice->state == 1);
        } else if (type == LOT_PlayBack_StopDownload) {
            m_queue->onStopAnswer(devId, chanId, start, stop);
        } else {
            // The report time comes from the same clock that onSlotCheckDownloadTimeout reads; the
            // stall check subtracts the two, so they have to stay on one clock.
            m_queue->onProgress(devId, chanId, start, stop, notice->value2, notice->text,
                                lumora::clock().wallSeconds());
        }
    }
    notice->Release();
}

// The device is asked for its status only on a change. For the other states online stays 0, which
// has no effect: the queue drops a removed device's tasks either way and ignores an added device.
void VideoDownloadWidget::onSlotHandleCancelTask(int devId, int state)
{
    int online = 0, live = 0, playback = 0, recording = 0, alarmVideo = 0;
    if (state == 1)
        CCommon::instance()->GetDeviceStatus(devId, online, live, playback, recording,
                                             alarmVideo);
    m_queue->onDeviceChange(devId, state, online > 0);
}

void VideoDownloadWidget::onSlotCheckDownloadTimeout()
{
    m_queue->checkStalled(lumora::clock().wallSeconds());
}

void VideoDownloadWidget::resizeEvent(QResizeEvent *event)
{
    TabWidget::resizeEvent(event);
    // Keeps the button near the right edge: at a width of 640 it starts at 610 and, being 20 wide,
    // leaves a gap of 10.
    m_close->move(width() - 30, 6);
}

void VideoDownloadWidget::mousePressEvent(QMouseEvent *event)
{
    // The frameless dialog is dragged by any empty spot.
    if (event->button() == Qt::LeftButton && !childAt(event->pos()) && windowHandle()) {
        // Hands the drag to the window system. The native window handle is null until the window
        // has been created, hence the test above; presses with other buttons or on a child go to
        // the base class.
        windowHandle()->startSystemMove();
        return;
    }
    TabWidget::mousePressEvent(event);
}
