/*
 * Turns clicks on the download rows into signals and brings rows, bars and files in line with what
 * is reported back. A task is held twice: in m_tasks, guarded by m_mutex, and as a copy inside its
 * row's DownOperatorWidget. Some methods update one of them and some both, so a change must mind
 * which copy is read later. onSlotRebindRowToButton rebuilds the rows from the list, whose values
 * then win. The mutex is not recursive and covers the list alone; it is released before signals go
 * out, and the widgets belong to the GUI thread.
 */
#include "DownloadDetailWidget.h"

#include "DownOperatorWidget.h"
#include "DownloadTableLook.h"
#include "DownloadTaskQueue.h"
#include "MyProgressBar.h"

#include "FileRevealer.h"
#include "GlobalDataCenter.h"

#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 4;
constexpr int kRowHeight = 42;
constexpr int kBarColumn = 2;
constexpr int kOperatorColumn = 3;
// Shares of the table's width, in per cent, column by column.
constexpr int kColumnShares[kColumns] = {5, 40, 35, 20};
constexpr int kStartAllPauseMs = 5;
constexpr int kCancelPauseMs = 20;
constexpr int kAfterPauseMs = 30;

const QChar kBreakHere(0x200B); // zero-width space

const QString kButtonStyle = QStringLiteral(
    "QPushButton{ width:74px;height:26px;background:#ffffff;border:1px solid #c8c9cd;"
    "border-radius:3px; }QPushButton::hover{ color:#ff0000; }");

// A function-local static, built at first use and shared by all instances of the widget; an empty
// hook means real pauses.
DownloadDetailWidget::PauseHook &pauseHook()
{
    static DownloadDetailWidget::PauseHook hook;
    return hook;
}

QString downloadFolder()
{
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    return folder;
}

QLabel *centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

DownloadDetailWidget::DownloadDetailWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 10, 0);
    m_flag = new QLabel(this);
    m_flag->setPixmap(QPixmap(QStringLiteral(":/download/downflag")));
    m_caption = new QLabel(tr("download progress:"), this);
    m_overall = new QProgressBar(this);
    m_overall->setRange(0, 100);
    m_overall->setValue(0);
    m_overall->setStyleSheet(MyProgressBar::barStyle());
    m_startAll = new QPushButton(tr("start all"), this);
    m_cancelAll = new QPushButton(tr("cancel all"), this);
    m_startAll->setStyleSheet(kButtonStyle);
    m_cancelAll->setStyleSheet(kButtonStyle);
    top->addWidget(m_flag);
    top->addWidget(m_caption);
    top->addWidget(m_overall, 1);
    top->addWidget(m_startAll);
    top->addWidget(m_cancelAll);

    m_table = new QTableWidget(0, kColumns, this);
    setUpDownloadTable(m_table, kRowHeight);
    // The flag column takes 5 %, less than the header's default least width.
    m_table->horizontalHeader()->setMinimumSectionSize(0);
    m_table->setStyleSheet(QStringLiteral(
        "QTableWidget{ border:none;border-top:1px solid #c8c9cd;"
        "alternate-background-color:#eeeff1; }"
        "QTableWidget::item{ border-bottom:1px solid #c8c9cd; }"
        "QTableWidget::item:selected{ background:#ecf5fb;color:#ffffff; }"));
    m_table->installEventFilter(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);

    connect(m_startAll, &QPushButton::clicked, this,
            &DownloadDetailWidget::onSlotStartAllDownTask);
    connect(m_cancelAll, &QPushButton::clicked, this,
            &DownloadDetailWidget::onSlotCancelAllDownTask);
}

DownloadDetailWidget::~DownloadDetailWidget()
{
    clearTasks();
}

void DownloadDetailWidget::setPauseHook(PauseHook hook)
{
    pauseHook() = std::move(hook);
}

void DownloadDetailWidget::pause(int ms)
{
    if (pauseHook())
        pauseHook()(ms);
    else
        QThread::msleep(ulong(ms));
}

// Unlike pause(), this keeps events running, so timers, repaints and queued signals are handled
// during the wait. Rows may have changed when it returns.
void DownloadDetailWidget::waitAfterPause(int ms)
{
    if (pauseHook()) {
        pauseHook()(ms);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString DownloadDetailWidget::unfinishedFileOf(const TaskDownInfo &task)
{
    return downloadFolder() + QLatin1Char('/') + DownloadTaskQueue::taskName(task);
}

QString DownloadDetailWidget::finishedFileOf(const TaskDownInfo &task)
{
    return unfinishedFileOf(task) + QStringLiteral(".dav");
}

// Does nothing if there is no file. The owner's write permission is added first because Windows
// refuses to delete a read-only file.
void DownloadDetailWidget::deleteFinishedFile(const TaskDownInfo &task)
{
    QFile file(finishedFileOf(task));
    if (!file.exists())
        return;
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    file.remove();
}

// Hands out a copy taken under the lock, so the caller can walk it while the list changes.
QList<TaskDownInfo> DownloadDetailWidget::taskList()
{
    QMutexLocker lock(&m_mutex);
    return m_tasks;
}

DownOperatorWidget *DownloadDetailWidget::operatorOf(int row) const
{
    return qobject_cast<DownOperatorWidget *>(m_table->cellWidget(row, kOperatorColumn));
}

QProgressBar *DownloadDetailWidget::barOf(int row) const
{
    auto *cell = qobject_cast<MyProgressBar *>(m_table->cellWidget(row, kBarColumn));
    return cell ? cell->bar() : nullptr;
}

// Compares the copies held by the rows, not m_tasks: by sameTask if sameId is set, otherwise by
// sameSpan. The first match wins and -1 means none. A row found here has its tool widget, and
// insertTaskRow gives it a bar too, which is why callers use operatorOf and barOf without a check.
int DownloadDetailWidget::rowOf(const TaskDownInfo &task, bool sameId) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const DownOperatorWidget *tools = operatorOf(row);
        if (!tools)
            continue;
        const TaskDownInfo held = tools->taskInfo();
        if (sameId ? DownloadTaskQueue::sameTask(held, task)
                   : DownloadTaskQueue::sameSpan(held, task))
            return row;
    }
    return -1;
}

// Removes every match, not just the first; after a removal the index stays, because the next entry
// has moved into it. It takes m_mutex itself, so calling it with the lock held would deadlock.
void DownloadDetailWidget::eraseFromList(const TaskDownInfo &task, bool sameId)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_tasks.size();) {
        const TaskDownInfo &entry = m_tasks.at(i);
        if (sameId ? DownloadTaskQueue::sameTask(entry, task)
                   : DownloadTaskQueue::sameSpan(entry, task))
            m_tasks.removeAt(i);
        else
            ++i;
    }
}

// With later set, the cells are hidden now and deleted once control is back in the event loop.
// Otherwise they are gone on return, and pointers got from operatorOf or barOf for this row must
// not be used again.
void DownloadDetailWidget::removeRow(int row, bool later)
{
    for (int column = 0; column < kColumns; ++column) {
        QWidget *cell = m_table->cellWidget(row, column);
        if (!cell)
            continue;
        m_table->removeCellWidget(row, column);
        // A row's button may be the sender of the slot that runs.
        if (later) {
            cell->hide();
            cell->deleteLater();
        } else {
            delete cell;
        }
    }
    m_table->removeRow(row);
}

void DownloadDetailWidget::clearRows()
{
    while (m_table->rowCount() > 0)
        removeRow(m_table->rowCount() - 1, true);
}

void DownloadDetailWidget::clearTasks()
{
    clearRows();
    QMutexLocker lock(&m_mutex);
    m_tasks.clear();
}

// Rows are inserted in list order, so row i starts out as task i. The lock covers just the append,
// not the building of the widgets.
void DownloadDetailWidget::setTaskList(const QList<TaskDownInfo> &tasks)
{
    clearTasks();
    for (int i = 0; i < tasks.size(); ++i) {
        {
            QMutexLocker lock(&m_mutex);
            m_tasks.append(tasks.at(i));
        }
        insertTaskRow(i, tasks.at(i));
    }
    onSlotCountProgressRate();
}

void DownloadDetailWidget::insertTaskRow(int row, const TaskDownInfo &task)
{
    if (row < 0)
        return;
    m_table->insertRow(row);
    QLabel *flag = centredLabel(m_table);
    flag->setPixmap(QPixmap(QStringLiteral(":/download/videoflag")));
    QLabel *name = centredLabel(m_table);
    // The name is longer than its column: it may break before the stop time.
    const QString caption = DownloadTaskQueue::taskName(task);
    // The break goes behind the last underscore: for "a_b_c" lastIndexOf gives 3, cut is 4, and
    // the break lands between "a_b_" and "c". Without an underscore cut is 0 and the break stands
    // in front of the whole name.
    const int cut = caption.lastIndexOf(QLatin1Char('_')) + 1;
    name->setText(caption.left(cut) + kBreakHere + caption.mid(cut));
    name->setWordWrap(true);
    name->setToolTip(caption);
    auto *bar = new MyProgressBar(m_table);
    auto *tools = new DownOperatorWidget(task, m_table);
    m_table->setCellWidget(row, 0, flag);
    m_table->setCellWidget(row, 1, name);
    m_table->setCellWidget(row, kBarColumn, bar);
    m_table->setCellWidget(row, kOperatorColumn, tools);
    connect(tools, &DownOperatorWidget::onClickedContinueButton, this,
            &DownloadDetailWidget::onSlotToolContinueButtonClicked);
    connect(tools, &DownOperatorWidget::onClickedPauseButton, this,
            &DownloadDetailWidget::onSlotToolPauseButtonClicked);
    connect(tools, &DownOperatorWidget::onClickedCancelButton, this,
            &DownloadDetailWidget::onSlotToolCancelButtonClicked);
    connect(tools, &DownOperatorWidget::onClickedOpenDirButton, this,
            &DownloadDetailWidget::onSlotToolOpenDirButtonClicked);
    // A pos of 1 can also mean "started, no progress yet": the row gets the pause button but its
    // bar is left alone. From 2 on the bar shows pos, at most 100.
    tools->showPage(task.pos < 1 ? 0 : 1);
    if (task.pos > 1)
        bar->bar()->setValue(qMin(task.pos, 100));
}

// Rebuilds all rows from m_tasks, so whatever only a row's copy knew is dropped. The old cells are
// deleted later, which lets a row's own button lead here.
void DownloadDetailWidget::onSlotRebindRowToButton()
{
    clearRows();
    const QList<TaskDownInfo> tasks = taskList();
    for (int i = 0; i < tasks.size(); ++i)
        insertTaskRow(i, tasks.at(i));
    onSlotCountProgressRate();
}

void DownloadDetailWidget::onSlotStartAllDownTask()
{
    // The tasks to start are picked under the lock and signalled without it, so a handler
    // that comes back into the view cannot block on it.
    QList<TaskDownInfo> starts;
    {
        QMutexLocker lock(&m_mutex);
        if (m_tasks.isEmpty())
            return;
        // The following entries are compared with current, which moves on only when the channel
        // changes. One task is thus considered per run of neighbours on the same channel: of A, A,
        // B, B entries 0 and 2 are started, and if entry 0 already has a pos of 1 or more, only
        // entry 2.
        TaskDownInfo current = m_tasks.first();
        if (m_tasks.first().pos < 1) {
            m_tasks.first().pos = 1;
            starts.append(current);
        }
        for (TaskDownInfo &entry : m_tasks) {
            if (DownloadTaskQueue::sameChannel(entry, current))
                continue;
            if (entry.pos < 1) {
                entry.pos = 1;
                starts.append(entry);
            }
            current = entry;
        }
    }
    // The flag is true to start; onSignalSingleStartTask uses it the same way and sends false to
    // pause. Without a hook each signal is followed by 5 ms in which the GUI thread is blocked, so
    // ten tasks cost 50 ms.
    for (const TaskDownInfo &task : qAsConst(starts)) {
        emit onSignalStartTask(task, true);
        pause(kStartAllPauseMs);
    }
}

void DownloadDetailWidget::onSlotCancelAllDownTask()
{
    // The tasks are copied out of the rows first, because a handler of the cancel signal may come
    // back and change the table.
    QList<TaskDownInfo> cancelled;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (const DownOperatorWidget *tools = operatorOf(row))
            cancelled.append(tools->taskInfo());
    }
    for (const TaskDownInfo &task : qAsConst(cancelled)) {
        const bool started = task.pos >= 1;
        emit onSignalCancelTask(task);
        pause(kCancelPauseMs);
        // Only a started task has a file of its own; a ".dav" of a task that never ran is an
        // earlier download of the same span.
        if (started)
            deleteFinishedFile(task);
    }
    clearTasks();
    onSlotCountProgressRate();
}

void DownloadDetailWidget::onSlotToolContinueButtonClicked()
{
    auto *tools = qobject_cast<DownOperatorWidget *>(sender());
    if (!tools)
        return;
    tools->showPage(1);
    tools->repaint();
    emit onSignalSingleStartTask(tools->taskInfo(), true);
}

void DownloadDetailWidget::onSlotToolPauseButtonClicked()
{
    auto *tools = qobject_cast<DownOperatorWidget *>(sender());
    if (!tools)
        return;
    emit onSignalSingleStartTask(tools->taskInfo(), false);
    // The stop is under way before the slot returns; progress may arrive meanwhile.
    waitAfterPause(kAfterPauseMs);
}

void DownloadDetailWidget::onSlotToolCancelButtonClicked()
{
    auto *tools = qobject_cast<DownOperatorWidget *>(sender());
    if (!tools)
        return;
    const TaskDownInfo task = tools->taskInfo();
    // "Start all" writes pos 1 into m_tasks alone, so the row's copy may still say 0 for a started
    // task. Either copy with 1 or more counts as started.
    bool started = task.pos >= 1;
    {
        QMutexLocker lock(&m_mutex);
        for (const TaskDownInfo &entry : qAsConst(m_tasks))
            started = started || (DownloadTaskQueue::sameSpan(entry, task) && entry.pos >= 1);
    }
    emit onSignalCancelTask(task);
    pause(kCancelPauseMs);
    if (started)
        deleteFinishedFile(task);
    // The row is looked up by pointer after the signal, since a handler may have shifted the rows.
    // Its removal is deferred because tools is the sender of this very slot.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (operatorOf(row) == tools) {
            removeRow(row, true);
            break;
        }
    }
    eraseFromList(task, false);
    onSlotRebindRowToButton();
}

void DownloadDetailWidget::onSlotToolOpenDirButtonClicked()
{
    auto *tools = qobject_cast<DownOperatorWidget *>(sender());
    if (!tools)
        return;
    const TaskDownInfo task = tools->taskInfo();
    // A file name held by the row wins over the one built from the task; a progress report can
    // supply it.
    const QString name = task.fileName.isEmpty() ? DownloadTaskQueue::taskName(task)
                                                 : task.fileName;
    FileRevealer::reveal(downloadFolder() + QLatin1Char('/') + name);
}

// Shows the rounded mean of the bars still in the table: 25 and 50 give 37.5, shown as 38.
// Finished rows are gone and no longer count, so the value can fall: 98 and 20 show 59, and once
// the first has finished, 20.
void DownloadDetailWidget::onSlotCountProgressRate()
{
    const int rows = m_table->rowCount();
    if (rows == 0) {
        m_overall->setValue(0);
        return;
    }
    int sum = 0;
    for (int row = 0; row < rows; ++row) {
        if (const QProgressBar *bar = barOf(row))
            sum += bar->value();
    }
    m_overall->setValue(qRound(double(sum) / rows));
}

// Drops the rows of all tasks on the same channel as the given one. With deldav set, at most one
// file goes, that of the given task: the finished one if it exists, otherwise the unfinished one.
void DownloadDetailWidget::onSlotCancelDeviceTask(const TaskDownInfo &task, bool deldav)
{
    if (deldav) {
        QFile finished(finishedFileOf(task));
        QFile unfinished(unfinishedFileOf(task));
        QFile &file = finished.exists() ? finished : unfinished;
        if (file.exists()) {
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
            file.remove();
        }
    }
    for (int row = 0; row < m_table->rowCount();) {
        const DownOperatorWidget *tools = operatorOf(row);
        if (tools && DownloadTaskQueue::sameChannel(tools->taskInfo(), task)) {
            // The list entry goes first, as removeRow deletes tools at once. The row index then
            // stays, because the next row has taken this place.
            eraseFromList(tools->taskInfo(), false);
            removeRow(row, false);
        } else {
            ++row;
        }
    }
    onSlotRebindRowToButton();
}

// Changes the row only; m_tasks keeps its pos. Starting keeps progress already held (40 stays 40,
// 0 becomes 1) and stopping sets 0. The bar returns to 0 in both cases until progress is next
// reported.
void DownloadDetailWidget::setTaskStarted(const TaskDownInfo &task, bool started)
{
    const int row = rowOf(task, false);
    if (row < 0)
        return;
    DownOperatorWidget *tools = operatorOf(row);
    tools->showPage(started ? 1 : 0);
    TaskDownInfo held = tools->taskInfo();
    held.pos = started ? qMax(held.pos, 1) : 0;
    tools->setTaskInfo(held);
    tools->repaint();
    barOf(row)->setValue(0);
    onSlotCountProgressRate();
}

// Puts the same pos into the row, the list and the bar, and offers the start button again. The
// task is matched by sameSpan, while updateTaskProgress goes by sameTask.
void DownloadDetailWidget::resetTaskState(const TaskDownInfo &task, int pos)
{
    const int row = rowOf(task, false);
    if (row < 0)
        return;
    DownOperatorWidget *tools = operatorOf(row);
    TaskDownInfo held = tools->taskInfo();
    held.pos = pos;
    tools->setTaskInfo(held);
    tools->showPage(0);
    tools->repaint();
    {
        QMutexLocker lock(&m_mutex);
        for (TaskDownInfo &entry : m_tasks) {
            if (DownloadTaskQueue::sameSpan(entry, task))
                entry.pos = pos;
        }
    }
    barOf(row)->setValue(pos);
    onSlotCountProgressRate();
}

// Negative values are ignored and larger ones capped, so 250 counts as 100. A report for a task
// without a row changes nothing, not even the list.
void DownloadDetailWidget::updateTaskProgress(const TaskDownInfo &task, int percent)
{
    if (percent < 0)
        return;
    percent = qMin(percent, 100);
    const int row = rowOf(task, true);
    if (row < 0)
        return;
    DownOperatorWidget *tools = operatorOf(row);
    TaskDownInfo held = tools->taskInfo();
    held.pos = percent;
    if (!task.fileName.isEmpty())
        held.fileName = task.fileName;
    tools->setTaskInfo(held);
    // The button follows the pos inside the reported task, not percent.
    if (task.pos > 0)
        tools->showPage(1);
    {
        QMutexLocker lock(&m_mutex);
        for (TaskDownInfo &entry : m_tasks) {
            if (DownloadTaskQueue::sameTask(entry, task))
                entry.pos = percent;
        }
    }
    barOf(row)->setValue(percent);
    // Row and list entry go before the signal, so a handler that picks the next task no longer
    // finds this one, and the lock is free for it. After removeRow tools is a dangling pointer.
    if (percent > 99) {
        removeRow(row, false);
        eraseFromList(task, true);
        emit signalNextTaskStart(task);
        update();
    }
    onSlotCountProgressRate();
}

// Sets the column widths on a resize of the table and still lets the table have the event. Integer
// division cuts the shares: 815 px give 40, 326, 285 and 163, which leaves 1 px over.
bool DownloadDetailWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::Resize) {
        const int width = m_table->width();
        for (int column = 0; column < kColumns; ++column)
            m_table->setColumnWidth(column, width * kColumnShares[column] / 100);
    }
    return QWidget::eventFilter(watched, event);
}
