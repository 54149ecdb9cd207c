#pragma once

#include "TimeLine/TimelineSegment.h"

#include <QCursor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QTime>
#include <QWidget>

class QLabel;
class QMenu;
class TickTimer;
struct RecordAttribute;

// The 36 record rows of the time line. They draw each window's recorded spans as green bars,
// the play line, the selection, the marks and the cut lines, and answer "is there a record
// here" from the pixels they drew, so what the operator sees is what counts.
class ChannelWindowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelWindowWidget(QWidget *parent = nullptr);

    void setDivisionCount(int count);
    int divisionCount() const { return m_divisionCount; }

    // Whether rect (widget coordinates) covers a visible pixel of a record bar.
    bool hitTest(const QRectF &rect);
    // A record of window row at from, or within from..to when to is valid.
    bool hasRecord(int row, const QDateTime &from, const QDateTime &to = QDateTime());
    // A record at or after t on t's day; row 0 or less means the selected window.
    bool hasRecordFrom(int row, const QDateTime &t);
    double timeToX(const QDateTime &time) const;
    QDateTime xToTime(const QPointF &pos) const;

    void setRecords(int row, const QList<RecordAttribute *> &list);
    void updatePlayTime(int row, const QDateTime &time);
    void setPlayLineVisible(bool on);
    void setPlayLineAllRows(bool on);
    void setCutMode(bool on);
    void setMarkMode(bool on);

    int selectedRow() const { return m_selectedRow; }
    QList<TimelineSegment> records(int window) const { return m_records.value(window); }
    QList<QDateTime> marks(int window) const { return m_marks.value(window); }
    bool cutMode() const { return m_cutMode; }
    bool cutLinesShown() const { return m_cutLinesShown; }
    QPointF cutStart() const { return m_cutStart; }
    QPointF cutStop() const { return m_cutStop; }
    bool markMode() const { return m_markMode; }
    QPointF markPoint() const { return m_markPoint; }
    QPointF playPosition() const { return m_playPosition; }
    bool playLineAllRows() const { return m_allRowsPlayLine; }
    // The row whose play line shows; -1 while it is hidden.
    int playLineRow() const { return m_playRow; }
    QLabel *timeTip() const { return m_timeTip; }
    QMenu *markMenu() const { return m_markMenu; }
    TickTimer *releaseTimer() const { return m_releaseTimer; }

signals:
    void rowSelected(int row);
    void columnSelected(int column);
    void timeSelected(QDateTime tm);
    void signalEnableCutTimeLine(bool bEnable);
    void signalCutTimeLine(QDateTime tmStart, QDateTime tmStop);
    void signalSelectedMarkTime(int row, QDateTime markTm, bool bAdd);

public slots:
    void setSelectedRow(int row);
    void resetSearchLogInfo(int row);
    void onSlotGetTimeSelected(QDateTime &tm);
    void onSlotGetTheFirstRecordTime(QDateTime &tm, int row);
    void onSlotEnableCutTimeLine(bool bEnable);
    void onSlotMenuNewFlag();
    void onSlotMenuDeleteFlag();
    void onSlotWindMarkInfo(int row, QList<QDateTime> info);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum DraggedLine { StartLine = 1, StopLine = 2 };

    // The widget's pixels over area, at a device-pixel ratio of 1 whatever the screen.
    QImage renderPart(const QRect &area);
    // The viewport's columns in widget coordinates; false without a parent.
    bool visibleColumns(int *left, int *right) const;
    bool validCell(const QPointF &pos, int *row) const;
    bool playPositionOnRecord() const;
    bool holdsSegments() const;
    QList<TimelineSegment> sortedRecords(int window);
    void placeTip(const QPointF &at);
    void parkCutLines();
    void paintBars(QPainter &painter, const QRect &exposed);
    void paintMarks(QPainter &painter);
    void paintCutLines(QPainter &painter);
    void paintPlayLine(QPainter &painter);
    void releaseLeft(const QPointF &pos);
    void releaseRight(const QPoint &pos, const QPoint &globalPos);

    int m_divisionCount = 24;
    double m_step = 0;
    int m_selectedRow = -1;
    int m_selectedColumn = -1;
    bool m_pressed = false;
    QMap<int, QList<TimelineSegment>> m_records;
    QDateTime m_playTime;
    QPointF m_playPosition{0, 0};
    int m_playRow = 0;
    bool m_allRowsPlayLine = false;
    QPointF m_lastDoubleClick{-10, 0};

    bool m_cutMode = false;
    bool m_cutLinesShown = false;
    QPointF m_cutStart{-5, 0};
    QPointF m_cutStop{-1, 0};
    QTime m_cutStartTime;
    QTime m_cutStopTime;
    int m_draggedLine = StartLine;
    QPointF m_lastRelease{-10, 0};
    // Started by a qualifying release; a later release counts once it has run out.
    TickTimer *m_releaseTimer;
    bool m_releaseStarted = false;
    bool m_releaseElapsed = false;
    QLabel *m_timeTip;
    QCursor m_openScissors;
    QCursor m_pressedScissors;

    bool m_markMode = false;
    QPointF m_markPoint{-10, 0};
    QMap<int, QList<QDateTime>> m_marks;
    QMenu *m_markMenu;
};
