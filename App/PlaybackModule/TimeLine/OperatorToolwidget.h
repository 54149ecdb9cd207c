#pragma once

#include <QWidget>

class PushButton;
class QLabel;
class QPushButton;

// The time line's tool bar: day paging, the page's date, and the scale's shift, zoom and mark
// buttons. Its signals come only from its buttons.
class OperatorToolwidget : public QWidget
{
    Q_OBJECT

public:
    explicit OperatorToolwidget(QWidget *parent = nullptr);

    QLabel *dateLabel() const { return m_dateLabel; }
    QPushButton *prevDayButton() const { return m_prevDay; }
    QPushButton *nextDayButton() const { return m_nextDay; }
    PushButton *leftButton() const { return m_left; }
    PushButton *rightButton() const { return m_right; }
    PushButton *zoomInButton() const { return m_zoomIn; }
    PushButton *zoomOutButton() const { return m_zoomOut; }
    PushButton *markButton() const { return m_mark; }

signals:
    void select_prevday();
    void select_nextday();
    void left_axis();
    void right_axis();
    void zoomin_axis();
    void zoomout_axis();
    void mark_axis();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PushButton *pictureButton(const QString &picture, const QString &tip);

    QPushButton *m_prevDay;
    QPushButton *m_nextDay;
    QLabel *m_dateLabel;
    PushButton *m_left;
    PushButton *m_right;
    PushButton *m_zoomIn;
    PushButton *m_zoomOut;
    PushButton *m_mark;
};
