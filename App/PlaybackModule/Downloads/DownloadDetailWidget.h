#pragma once

#include "Records/TaskDownInfo.h"

#include <QList>
#include <QMutex>
#include <QWidget>

#include <functional>

class DownOperatorWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The running downloads of the download manager, tab "downloading": one row per queued task
// with its name, bar and tool buttons, the overall bar, "start all" and "cancel all". The
// clicks become signals the queue carries out; the queue calls back as tasks move.
class DownloadDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadDetailWidget(QWidget *parent = nullptr);
    ~DownloadDetailWidget() override;

    void setTaskList(const QList<TaskDownInfo> &tasks);
    void setTaskStarted(const TaskDownInfo &task, bool started);
    void resetTaskState(const TaskDownInfo &task, int pos);
    void updateTaskProgress(const TaskDownInfo &task, int percent);

    QList<TaskDownInfo> taskList();
    QTableWidget *table() const { return m_table; }
    QProgressBar *overallBar() const { return m_overall; }
    QPushButton *startAllButton() const { return m_startAll; }
    QPushButton *cancelAllButton() const { return m_cancelAll; }
    DownOperatorWidget *operatorOf(int row) const;
    QProgressBar *barOf(int row) const;

    // The download folder followed by "/name.dav" (finished) or "/name" (being written).
    static QString finishedFileOf(const TaskDownInfo &task);
    static QString unfinishedFileOf(const TaskDownInfo &task);

    // For tests: the short pauses ("start all", cancel) and the wait after a pause, in ms,
    // go to the hook instead of sleeping or running a local event loop.
    using PauseHook = std::function<void(int ms)>;
    static void setPauseHook(PauseHook hook);
    // A short blocking pause of the GUI thread, or the hook's call.
    static void pause(int ms);

signals:
    void onSignalCancelTask(TaskDownInfo task);
    void onSignalStartTask(TaskDownInfo task, bool bStop);
    void onSignalSingleStartTask(TaskDownInfo task, bool bStop);
    void signalNextTaskStart(TaskDownInfo task);

public slots:
    void onSlotStartAllDownTask();
    void onSlotCancelAllDownTask();
    void onSlotToolContinueButtonClicked();
    void onSlotToolPauseButtonClicked();
    void onSlotToolCancelButtonClicked();
    void onSlotToolOpenDirButtonClicked();
    void onSlotCountProgressRate();
    void onSlotRebindRowToButton();
    void onSlotCancelDeviceTask(const TaskDownInfo &task, bool deldav);
    void onSlotCancelDeviceTask(const TaskDownInfo &task) { onSlotCancelDeviceTask(task, false); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearTasks();
    void clearRows();
    void removeRow(int row, bool later);
    void insertTaskRow(int row, const TaskDownInfo &task);
    int rowOf(const TaskDownInfo &task, bool sameId) const;
    void eraseFromList(const TaskDownInfo &task, bool sameId);
    static void deleteFinishedFile(const TaskDownInfo &task);
    static void waitAfterPause(int ms);

    QLabel *m_flag;
    QLabel *m_caption;
    QProgressBar *m_overall;
    QPushButton *m_startAll;
    QPushButton *m_cancelAll;
    QTableWidget *m_table;
    QList<TaskDownInfo> m_tasks;
    QMutex m_mutex;
};
