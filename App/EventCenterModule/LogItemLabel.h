#pragma once

#include <QLabel>

struct LogDBInfo;

// Column 0 of an operation-log row: the row number, and the row's record in the loaded list
// (not owned; the table is cleared whenever the records are freed).
class LogItemLabel : public QLabel
{
    Q_OBJECT

public:
    LogItemLabel(int number, LogDBInfo *record, QWidget *parent = nullptr);
    LogDBInfo *record() const { return m_record; }
    void setNumber(int number);
    // White on the selection colour, dark otherwise.
    void setPressed(bool pressed);

private:
    LogDBInfo *m_record;
};
