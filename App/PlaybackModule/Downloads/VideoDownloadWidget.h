#pragma once

#include "Records/TaskDownInfo.h"
#include "Widgets/TabWidget.h"

#include <QList>
#include <QMutex>

class DownloadDetailWidget;
class DownloadFinishedWidget;
class QPushButton;

// The download manager: a frameless application-modal 640 x 480 dialog with the running and
// the finished downloads, and behind them the queue of download tasks. The device record
// panel owns it, opens and hides it, and hands it every new task.
class VideoDownloadWidget : public TabWidget
{
    Q_OBJECT

public:
    explicit VideoDownloadWidget(QWidget *parent = nullptr);

    // Queues a copy of the task.
    void addTask(TaskDownInfo &task);
    QList<TaskDownInfo> tasks();

    DownloadDetailWidget *runningView() const { return m_running; }
    DownloadFinishedWidget *finishedView() const { return m_finished; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void onSignalFinishedTask();

public slots:
    void onSlotTabChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_close;
    DownloadDetailWidget *m_running;
    DownloadFinishedWidget *m_finished;
    QList<TaskDownInfo> m_queue;
    QMutex m_queueMutex;
};
