#pragma once

#include <QString>
#include <QWidget>

class QProgressDialog;
class WorkThread;

// The small frameless dialog of a save-as copy: "Please wait...", the target's name and the
// bytes copied so far, with a Cancel button. Its host calls startCopy() and then shows it; it
// hides itself when the copy ends or is cancelled. Made once by its host and reused.
class DownloadProgressDialog : public QWidget
{
    Q_OBJECT

public:
    // From this size on the bar counts KiB, so that its range fits an int.
    static constexpr qint64 kScaledFrom = qint64(1) << 31;

    explicit DownloadProgressDialog(QWidget *parent = nullptr);
    // Cancels a running copy and waits for it.
    ~DownloadProgressDialog() override;

    // Starts a copy without showing the dialog; nothing when either path is empty.
    void startCopy(const QString &source, const QString &target);

    QProgressDialog *progressDialog() const { return m_progress; }
    WorkThread *copyThread() const { return m_thread; }
    qint64 total() const { return m_total; }
    QString sourcePath() const { return m_source; }
    QString targetPath() const { return m_target; }

private slots:
    void onSlotProgressTask(int pos);
    void onSlotFinishedCopyFile();
    void onSlotCopyFailed(const QString &text);

private:
    int barValue(qint64 bytes) const;

    QProgressDialog *m_progress;
    QString m_source;
    QString m_target;
    WorkThread *m_thread;
    qint64 m_total = 0;
    bool m_scaled = false;
};
