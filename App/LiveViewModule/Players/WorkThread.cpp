/*
 * Carries out a file copy on a separate thread: startCopy clears the cancel flag and starts run,
 * which calls copy and then sends finishedCopy. That signal follows success, cancel and failure
 * alike; a failure is told by copyFailed, sent before it. m_cancel is atomic and polled once per
 * chunk, but the paths have no lock, so setFiles must not be called during a copy.
 */
#include "Players/WorkThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

WorkThread::WorkThread(QObject *parent) : QThread(parent)
{
}

WorkThread::~WorkThread()
{
    // A QThread must not be destroyed while running. Raising the flag first shortens the wait to
    // the chunk in hand.
    m_cancel = true;
    wait();
}

void WorkThread::setFiles(const QString &source, const QString &target)
{
    m_source = source;
    m_target = target;
}

void WorkThread::startCopy()
{
    if (isRunning())
        return;
    m_cancel = false;
    start(QThread::InheritPriority);
}

void WorkThread::cancelTask()
{
    if (isRunning())
        m_cancel = true;
}

void WorkThread::run()
{
    if (!m_source.isEmpty() && !m_target.isEmpty())
        copy();
    m_cancel = false;
    emit finishedCopy();
}

void WorkThread::failWrite(const QString &reason)
{
    emit copyFailed(tr("Cannot write file %1:\n%2.").arg(m_target, reason));
}

void WorkThread::copy()
{
    QFile source(m_source);
    if (!source.open(QIODevice::ReadOnly)) {
        emit copyFailed(tr("Cannot read file %1:\n%2.").arg(m_source, source.errorString()));
        return;
    }
    // Writing the source onto itself would empty it before it is read.
    const QString sourcePath = QFileInfo(m_source).canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so a new target passes; links
    // are resolved before comparing.
    if (!sourcePath.isEmpty() && sourcePath == QFileInfo(m_target).canonicalFilePath()) {
        failWrite(tr("it is the file being copied"));
        return;
    }
    QSaveFile target(m_target);
    if (!target.open(QIODevice::WriteOnly)) {
        failWrite(target.errorString());
        return;
    }
    std::vector<char> buffer(kChunkBytes);
    QElapsedTimer copyTime;
    copyTime.start();
    qint64 chunks = 0;
    while (!source.atEnd()) {
        if (m_cancel) {
            target.cancelWriting();
            return;
        }
        const qint64 read = source.read(buffer.data(), kChunkBytes);
        if (read < 0) {
            target.cancelWriting();
            emit copyFailed(tr("Cannot read file %1:\n%2.").arg(m_source, source.errorString()));
            return;
        }
        const qint64 written = m_writer ? m_writer(target, buffer.data(), read)
                                        : target.write(buffer.data(), read);
        if (written != read) {
            const QString reason = target.errorString();
            target.cancelWriting();
            failWrite(reason.isEmpty() ? tr("the disk is full") : reason);
            return;
        }
        emit progress(int(written));
        // Paced to one chunk per 10 ms since the start: the time a chunk took, and a pause
        // that overslept, count towards the next pause.
        const qint64 due = ++chunks * kPauseMs - copyTime.elapsed();
        // After chunk 3, 30 ms are due: with 24 elapsed the pause is 6, with 35 it is 0.
        const int pause = int(std::clamp<qint64>(due, 0, kPauseMs));
        if (m_pause)
            m_pause(pause);
        else if (pause > 0)
            QThread::msleep(pause);
    }
    // A cancel during the last chunk's pause ends the loop unseen, so it is checked again before
    // commit replaces the target.
    if (m_cancel) {
        target.cancelWriting();
        return;
    }
    if (!target.commit())
        failWrite(target.errorString());
}
