#pragma once

#include "Records/EventDBInfo.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

// The "No" cell of the alarm table: the event's level as a coloured dot and "level#n", the
// flag of a marked event at the right end (a click on it takes the mark off and stores it),
// and the row's own copy of its event, from which the table reads a row's event.
class EventGradeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EventGradeWidget(QWidget *parent = nullptr);

    // Copies the event; the flag shows when it is marked. Null is ignored.
    void setEvent(const EventDBInfo *event);
    EventDBInfo *eventInfo() { return &m_event; }
    const EventDBInfo *eventInfo() const { return &m_event; }
    void setMarked(bool marked);
    void setLevel(int level);
    void setNumber(int number);

    int level() const { return m_level; }
    int number() const { return m_number; }
    bool isFlagShown() const { return m_flagShown; }
    QRect flagRect() const { return m_flagRect; }
    // "alarm#3" and its colour, as drawn.
    QString levelText() const;
    static QString levelName(int level);
    static QColor levelColor(int level);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    EventDBInfo m_event;
    int m_level = 0;
    int m_number = 0;
    bool m_flagShown = false;
    QRect m_flagRect;
    bool m_pressed = false;
};
