/*
 * Runs a save-as copy on a worker thread and shows its progress in an embedded QProgressDialog.
 * startCopy() sets up the bar before it starts the thread; the worker's signals then come back
 * queued and update the bar, hide the dialog or report an error. Cancel goes the other way, from
 * the progress dialog to the worker's cancelTask().
 */
#include "Players/DownloadProgressDialog.h"

#include "Players/WorkThread.h"

#include "Widgets/NMessageBox.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace {

const char *const kStyle =
    "QWidget{ background-color:#ffffff; }"
    "QPushButton{ width:74px;height:26px;background-color:#ffffff;border:1px solid #c8c9cd;"
    "border-radius:3px; }QPushButton::hover{ color:#ff0000; }"
    "QProgressBar{ border:none;background-color:#dddddd;text-align:center; }"
    "QProgressBar::chunk{ background-color:#008800; }";

} // namespace

DownloadProgressDialog::DownloadProgressDialog(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), m_thread(new WorkThread)
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(400, 100);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progress = new QProgressDialog(this, Qt::SubWindow | Qt::FramelessWindowHint);
    m_progress->setWindowTitle(tr("Please wait..."));
    m_progress->setFixedWidth(400);
    m_progress->setRange(0, 100);
    m_progress->setStyleSheet(QString::fromLatin1(kStyle));
    // Shown with the dialog, not after QProgressDialog's own delay.
    m_progress->setMinimumDuration(0);
    // A QProgressDialog can show itself when its internal timer runs out; the reset stops that
    // before any copy has been asked for.
    m_progress->reset();
    layout->addWidget(m_progress);

    // Queued, so that these slots run from the event loop of the dialog's thread and not inside
    // the worker's copy loop.
    connect(m_thread, &WorkThread::progress, this, &DownloadProgressDialog::onSlotProgressTask,
            Qt::QueuedConnection);
    connect(m_thread, &WorkThread::finishedCopy, this,
            &DownloadProgressDialog::onSlotFinishedCopyFile, Qt::QueuedConnection);
    connect(m_thread, &WorkThread::copyFailed, this, &DownloadProgressDialog::onSlotCopyFailed,
            Qt::QueuedConnection);
    connect(m_progress, &QProgressDialog::canceled, m_thread, &WorkThread::cancelTask);
}

DownloadProgressDialog::~DownloadProgressDialog()
{
    // The worker has no parent and is deleted by hand, which must wait until its thread has ended.
    m_thread->cancelTask();
    m_thread->wait();
    delete m_thread;
    delete m_progress;
}

int DownloadProgressDialog::barValue(qint64 bytes) const
{
    return int(m_scaled ? bytes / 1024 : bytes);
}

void DownloadProgressDialog::startCopy(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty())
        return;
    m_total = 0;
    const qint64 size = QFileInfo(source).size();
    // Set before the first barValue() call, because the range and all later values must use the
    // same unit. A file of 2147483648 bytes gets a range of 2097152.
    m_scaled = size >= kScaledFrom;
    m_progress->setLabelText(tr("Saveas: %1").arg(QFileInfo(target).fileName()));
    // An empty or unreadable source has size 0, and a range from 0 to 0 makes the bar a busy
    // indicator.
    m_progress->setRange(0, barValue(size));
    m_progress->setValue(0);
    m_progress->show();
    m_source = source;
    m_target = target;
    m_thread->setFiles(source, target);
    m_thread->startCopy();
}

void DownloadProgressDialog::onSlotProgressTask(int pos)
{
    // pos is the number of bytes added since the last signal, not a position. The sum is kept in
    // bytes so that small parts are not lost in KiB: three of 500 make 1500, which shows as 1.
    m_total += pos;
    m_progress->setValue(barValue(m_total));
}

void DownloadProgressDialog::onSlotFinishedCopyFile()
{
    hide();
}

void DownloadProgressDialog::onSlotCopyFailed(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}
