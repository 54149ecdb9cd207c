#pragma once

#include "Records/LocusDBInfo.h"

#include <QWidget>

class LocusOperatorWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The "track locus" box: records a camera's PTZ track under a name and lists, runs, stops,
// renames and deletes the stored tracks of the selected channel.
class TrackLocusWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TrackLocusWidget(QWidget *parent = nullptr);

    void setChannel(int deviceId, int channel);
    int deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }
    int addLocusRow(const LocusDBInfo *info);
    void clearRows();
    void reloadLoci();

    bool isRecording() const { return m_recording; }
    QTableWidget *table() const { return m_table; }
    LocusOperatorWidget *rowWidget(int row) const;
    QPushButton *recordStartButton() const { return m_recordStart; }
    QPushButton *recordStopButton() const { return m_recordStop; }

public slots:
    void onSlotRecordStartFunc();
    void onSlotRecordStopFunc();
    void onSlotRecordDeleteFunc(int row);
    void onSlotItemChangedFunc(QTableWidgetItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString rowName(const LocusDBInfo &info, int row) const;

    int m_deviceId = 0;
    int m_channel = 0;
    bool m_recording = false;
    int m_recordingRow = -1;
    QPushButton *m_recordStart;
    QPushButton *m_recordStop;
    QTableWidget *m_table;
};
