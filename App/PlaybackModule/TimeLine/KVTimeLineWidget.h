/*
 * Declares the single widget through which its owner drives the time line. Calls and slots are
 * passed on to the tool bar, the ruler or the rows. Signals report outward, except for three about
 * cutting, resetting and marks, which travel inward to the rows when emitted on this widget.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

class OperatorToolwidget;
class PlayTimeAxisWidget;
class WindowLogInfoWidget;
struct RecordAttribute;

// The playback page's time line: tool bar, ruler and the 36 record rows of one day. It only
// shows and reports: the page searches, plays and stores, and feeds the results back.
class KVTimeLineWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVTimeLineWidget(QWidget *parent = nullptr);

    void setMarkMode(bool on);
    bool markMode() const { return m_markMode; }
    void setCutMode(bool on);
    void setPlayLineVisible(bool on);
    bool hasRecord(int row, const QDateTime &from, const QDateTime &to = QDateTime());
    // Parsed from the label on each call, so it is invalid whenever the text is not in yyyy-MM-dd
    // form.
    QDate selectedDate() const;
    void resetZoom();
    void scrollToRow(int row);
    void setPlayLineAllRows(bool on);
    void setDateText(const QString &text);
    void updatePlayTime(int row, const QDateTime &time);

    OperatorToolwidget *toolBar() const { return m_toolBar; }
    PlayTimeAxisWidget *ruler() const { return m_ruler; }
    WindowLogInfoWidget *rows() const { return m_rows; }

signals:
    void rowSelected(int row);
    void timeSelected(QDateTime tm);
    void signalCutTimeLine(QDateTime tmStart, QDateTime tmStop);
    void signalMarkTimeMake(int row, QDateTime markTime, bool bAdd);
    void signalSelectPrevDay();
    void signalSelectNextDay();
    void signalEnableCutTimeLine(bool bEnable);
    void resetSearchLogInfo(int row);
    void signalRefreshMarkInfo(int row, QList<QDateTime> markList);

public slots:
    void zoom_in();
    void zoom_out();
    void left_shift();
    void right_shift();
    void mark_flag();
    void onSlotWheelAxis(double delta);
    void scrollBarToValue(QDateTime pos);
    void refreshTimeLineRecord(int row, QList<RecordAttribute *> &recordList);
    // The result comes back through tm, with its day replaced by the label's.
    void onSlotGetTimeSelected(QDateTime &tm);
    void onSlotGetFirstTimeSelected(QDateTime &tm, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySelectedDate(QDateTime &tm) const;

    // Children of this widget, which deletes them; the accessors hand them out without ownership.
    OperatorToolwidget *m_toolBar;
    PlayTimeAxisWidget *m_ruler;
    WindowLogInfoWidget *m_rows;
    // Written only by setMarkMode, which tells the rows too.
    bool m_markMode = false;
};
