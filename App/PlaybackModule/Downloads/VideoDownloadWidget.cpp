#include "VideoDownloadWidget.h"

#include "DownloadDetailWidget.h"
#include "DownloadFinishedWidget.h"

#include "CCommon.h"

#include <QMutexLocker>
#include <QPushButton>

VideoDownloadWidget::VideoDownloadWidget(QWidget *parent) : TabWidget(parent)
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
    m_close->raise();
    connect(CCommon::instance(), &CCommon::signalExitApp, this, &QWidget::close);
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);
    connect(this, &VideoDownloadWidget::onSignalFinishedTask, m_finished,
            &DownloadFinishedWidget::onSignalFinishedTask);
    connect(this, &TabWidget::currentChanged, this, &VideoDownloadWidget::onSlotTabChanged);
    m_finished->reloadDownloads();
}

void VideoDownloadWidget::addTask(TaskDownInfo &task)
{
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(task);
}

QList<TaskDownInfo> VideoDownloadWidget::tasks()
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue;
}

void VideoDownloadWidget::onSlotTabChanged(int index)
{
    Q_UNUSED(index);
}

void VideoDownloadWidget::resizeEvent(QResizeEvent *event)
{
    TabWidget::resizeEvent(event);
    m_close->move(width() - 30, 6);
}
