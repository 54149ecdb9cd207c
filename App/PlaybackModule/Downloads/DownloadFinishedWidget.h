#pragma once

#include "Records/DownloadDBInfo.h"

#include <QList>
#include <QString>
#include <QWidget>

class FinishedOperatorWidget;
class QLabel;
class QPushButton;
class QTableWidget;
class VideoDisplayWidget;

// The finished downloads of the download manager, tab "downloaded": one row per record of
// the download table, finished or broken off, with play, show and delete buttons, and
// "clean all". Every file lies in the download folder, named after its record.
class DownloadFinishedWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadFinishedWidget(QWidget *parent = nullptr);
    ~DownloadFinishedWidget() override;

    // Loads the list of finished downloads again.
    void reloadDownloads();
    // How often the list was loaded.
    int reloadCount() const { return m_reloads; }

    // The download folder + "/" + the file-name part of the stored name + ".dav": a stored
    // name with folders in it never reaches outside the download folder.
    static QString filePathOf(const DownloadDBInfo &record);

    QTableWidget *table() const { return m_table; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *cleanAllButton() const { return m_cleanAll; }
    VideoDisplayWidget *player() const { return m_player; }
    const QList<DownloadDBInfo> &records() const { return m_records; }
    FinishedOperatorWidget *operatorOf(int row) const;

signals:
    void onSignalFinishedTask();

public slots:
    void onSlotClearAllDownloaded();
    void onSlotToolPlayButtonClicked();
    void onSlotToolOpenDirButtonClicked();
    void onSlotToolClearButtonClicked();
    void onSlotUpdateDownloadedNum();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearRows();
    void insertDownloadRow(int row, const DownloadDBInfo &record);
    int rowOfSender() const;
    void resizeColumns();
    static void removeFile(const DownloadDBInfo &record);

    QLabel *m_picture;
    QLabel *m_count;
    QPushButton *m_cleanAll;
    QTableWidget *m_table;
    VideoDisplayWidget *m_player;
    QList<DownloadDBInfo> m_records;
    int m_reloads = 0;
};
