#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QSaveFile;

// Copies one file to another in 1 MiB chunks on a thread of its own, paced to one chunk per
// 10 ms (at most about 100 MiB a second) so that the disk stays usable. The target is written
// through a temporary file that replaces it only when the whole copy succeeded: a cancel or a
// failed write leaves whatever had the target's name before. Lives on the GUI thread; its signals arrive there queued.
class WorkThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kChunkBytes = 1048576;
    static constexpr int kPauseMs = 10;

    explicit WorkThread(QObject *parent = nullptr);
    ~WorkThread() override;

    void setFiles(const QString &source, const QString &target);
    // Starts the copy unless one runs, at the starting thread's priority.
    void startCopy();
    bool cancelRequested() const { return m_cancel.load(); }

    // Seams for tests and the benchmark, set before a copy starts; they run on the copy thread.
    // The pause gets what is left of the chunk's 10 ms.
    using Pause = std::function<void(int ms)>;
    void setPause(Pause pause) { m_pause = std::move(pause); }
    using Writer = std::function<qint64(QSaveFile &target, const char *data, qint64 size)>;
    void setWriter(Writer writer) { m_writer = std::move(writer); }

signals:
    void progress(int cpBytes);
    void finishedCopy();
    // A message for the operator, filled in on the copy thread and shown on the GUI thread.
    void copyFailed(const QString &text);

public slots:
    void cancelTask();

protected:
    void run() override;

private:
    void copy();
    void failWrite(const QString &reason);

    std::atomic<bool> m_cancel{false};
    QString m_source;
    QString m_target;
    Pause m_pause;
    Writer m_writer;
};
