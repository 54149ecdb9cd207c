/*
 * Shows a row's number and changes its text colour when pressed, while keeping the record pointer
 * it was given for its whole life.
 */
#include "LogItemLabel.h"

LogItemLabel::LogItemLabel(int number, LogDBInfo *record, QWidget *parent)
    : QLabel(parent)
    , m_record(record)
{
    setAlignment(Qt::AlignCenter);
    setPressed(false);
    setNumber(number);
}

void LogItemLabel::setNumber(int number)
{
    setText(QString::number(number));
}

void LogItemLabel::setPressed(bool pressed)
{
    setStyleSheet(pressed ? QStringLiteral("QLabel{ color:#ffffff; }")
                          : QStringLiteral("QLabel{ color:#343434; }"));
}
