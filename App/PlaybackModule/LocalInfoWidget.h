#pragma once

#include "LocalTableWidget.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

class DownloadProgressDialog;

// The list of local recordings, downloads and captures of one channel and span; it takes the
// time line's place under the grid while the "Local record" tab is current. A double click
// asks the page to show the row's file; Save copies it through the save-as dialog.
class LocalInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LocalInfoWidget(QWidget *parent = nullptr);
    ~LocalInfoWidget() override;

    void clearTable();
    // Lists the files the condition (a RecordSearchCond) asks for, from the folders that
    // "config.ini" names at this moment.
    void searchLocalFiles(const QVariant &cond);
    // The path of the current row; empty when none.
    QString selectedFilePath() const;
    void fillTable(const QStringList &paths);
    void addFileRow(const QString &path, int row);
    // The files of one folder whose name starts with `prefix` (any case), of the kind (2
    // pictures, else recordings) and last written from `start` to `stop` (seconds since 1970,
    // both included), in name order ignoring case.
    static QStringList findFiles(const QString &folder, const QString &prefix, int fileType,
                                 uint start, uint stop);

    LocalTableWidget *table() const { return m_table; }
    DownloadProgressDialog *copyDialog() const { return m_copyDialog; }

signals:
    void signalShowSelectFileInfo(QString filePath);

public slots:
    void onSlotSaveRecord();
    void onSlotDownloadRecord();
    void onSlotDoubleClicked(int, int);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LocalTableWidget *m_table;
    DownloadProgressDialog *m_copyDialog;
};
