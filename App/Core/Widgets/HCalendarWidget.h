#pragma once

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QTime>
#include <QWidget>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

// The pop-up date and time picker of the search forms: a month calendar, a time field and
// "Ok" / "Cancel". The chosen moment leaves through clicked().
class HCalendarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HCalendarWidget(QWidget *parent = nullptr);

    // Presets the picker; turning the page to the preset's month is no page change.
    void setDateTime(const QDateTime &dateTime);
    // Puts the picker's right edge 21 pixels left of p.
    void popupAt(const QPoint &p);
    // The control the picker was opened for, so its answer reaches the right field.
    void setOwner(QWidget *owner) { m_owner = owner; }
    QWidget *owner() const { return m_owner; }

signals:
    void clicked(QDateTime datetime);

public slots:
    void clickedCalendar(QDate date);
    void onSlotClickedOk();

protected:
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onPageChanged(int year, int month);
    void endUse();

    QCalendarWidget *m_calendar;
    QTimeEdit *m_timeEdit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QDate m_pickedDate;
    bool m_datePicked = false;
    QTime m_time;
    bool m_presetting = false;
    QPointer<QWidget> m_owner;
};
