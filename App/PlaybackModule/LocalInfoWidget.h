#pragma once

#include <QVariant>
#include <QWidget>

class QTableWidget;

// The list of local files found by the "Local record" panel; it takes the time line's place
// under the grid while that tab is current.
class LocalInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LocalInfoWidget(QWidget *parent = nullptr);

    void clearTable();
    // Lists the files the condition (a RecordSearchCond) asks for.
    void searchLocalFiles(const QVariant &cond);
    // The path of the selected file; empty when none.
    QString selectedFilePath() const;
    QTableWidget *table() const { return m_table; }

signals:
    void signalShowSelectFileInfo(QString filePath);

public slots:
    void onSlotSaveRecord();
    void onSlotDownloadRecord();

private:
    QTableWidget *m_table;
};
