#pragma once

#include <QLabel>

// A header cell of the task grid: a title over either one value (kind 1, the task count) or
// the three captions of a task (kind 0).
class MyHeadViewLabel : public QLabel
{
    Q_OBJECT

public:
    enum Kind { Task = 0, Count = 1 };

    MyHeadViewLabel(QWidget *parent, int kind);

    // Kind 1 shows the number as its value, kind 0 titles itself "task n".
    void setNumber(int n);

    QString titleText() const;
    QString valueText() const;

private:
    int m_kind;
    QLabel *m_title = nullptr;
    QLabel *m_value = nullptr;
};
