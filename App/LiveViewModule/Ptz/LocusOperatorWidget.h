#pragma once

#include "Records/LocusDBInfo.h"

#include <QWidget>

class QPushButton;

// The buttons of one stored track's row: run, stop and delete.
class LocusOperatorWidget : public QWidget
{
    Q_OBJECT

public:
    LocusOperatorWidget(const LocusDBInfo &info, int row, QWidget *parent = nullptr);

    LocusDBInfo locusInfo() const { return m_info; }
    void setLocusInfo(const LocusDBInfo &info) { m_info = info; }
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    // Back to the stopped look, as when the channel changes.
    void showStopped();

    QPushButton *runButton() const { return m_run; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *deleteButton() const { return m_delete; }

signals:
    void signalSelectRow(int row);
    void signalDeleteLocus(int row);

public slots:
    void onSlotStartLocusFunc();
    void onSlotStopLocusFunc();
    void onSlotDeleteLocusFunc();

private:
    void send(bool start);

    LocusDBInfo m_info;
    int m_row;
    QPushButton *m_run;
    QPushButton *m_stop;
    QPushButton *m_delete;
};
