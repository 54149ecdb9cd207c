#pragma once

#include "Records/DownloadDBInfo.h"
#include "Records/LogDBInfo.h"
#include "Records/TaskDownInfo.h"
#include "Widgets/TabWidget.h"

#include <QList>

#include <memory>

class DownloadDetailWidget;
class DownloadFinishedWidget;
class DownloadTaskQueue;
class QPushButton;
class TickTimer;

// The download manager: a frameless application-modal 640 x 480 dialog with the running and
// the finished downloads, and behind them the queue of download tasks. The device record
// panel owns it, opens and hides it, and hands it every new task.
class VideoDownloadWidget : public TabWidget
{
    Q_OBJECT

public:
    explicit VideoDownloadWidget(QWidget *parent = nullptr);
    ~VideoDownloadWidget() override;

    // Queues a copy of the task unless its span is queued already; logs the new task.
    void addTask(TaskDownInfo &task);
    QList<TaskDownInfo> tasks();
    void requestDownload(TaskDownInfo task, bool start);

    DownloadDetailWidget *runningView() const { return m_running; }
    DownloadFinishedWidget *finishedView() const { return m_finished; }
    QPushButton *closeButton() const { return m_close; }
    TickTimer *checkTimer() const { return m_timer; }

    // The operation-log row of a new task and the finished-list row of an ended one, their
    // texts cut to their fields on character boundaries; `now` is local time.
    static LogDBInfo addTaskLog(const TaskDownInfo &task, const QString &user,
                                const QDateTime &now);
    static DownloadDBInfo finishedRow(const TaskDownInfo &task, const QString &name,
                                      const QDateTime &now);

    static constexpr int kAddTaskLogType = 1004;
    static constexpr int kCheckIntervalMs = 2000;

signals:
    void onSignalFinishedTask();
    void signalDealwithTimeoutTask(TaskDownInfo task);

public slots:
    void onSlotTabChanged(int index);
    void onSlotCancelTask(TaskDownInfo task);
    void onSlotStartTask(TaskDownInfo task, bool bStart);
    void onSlotStartTask(TaskDownInfo task) { onSlotStartTask(task, false); }
    void onSlotSingleStartTask(TaskDownInfo task, bool bStart);
    void onStartChanOneByOneFilter(TaskDownInfo task);
    void onSlotNextTaskStart(TaskDownInfo task);
    void onSlotDealwithTimeoutTask(TaskDownInfo task);

private slots:
    void onSlotNotifyMessage(void *p);
    void onSlotHandleCancelTask(int devId, int state);
    void onSlotCheckDownloadTimeout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Port;

    QPushButton *m_close;
    DownloadDetailWidget *m_running;
    DownloadFinishedWidget *m_finished;
    TickTimer *m_timer;
    std::unique_ptr<Port> m_port;
    std::unique_ptr<DownloadTaskQueue> m_queue;
};
