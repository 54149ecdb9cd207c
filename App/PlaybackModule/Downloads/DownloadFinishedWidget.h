#pragma once

#include <QWidget>

// The finished downloads of the download manager, tab "downloaded".
class DownloadFinishedWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadFinishedWidget(QWidget *parent = nullptr);

    // Loads the list of finished downloads again.
    void reloadDownloads();
    // How often the list was loaded.
    int reloadCount() const { return m_reloads; }

signals:
    void onSignalFinishedTask();

private:
    int m_reloads = 0;
};
