#pragma once

#include "TimeLine/ZoomScale.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class ChannelWindowWidget;
class LeftWindowWidget;
class QScrollArea;
struct RecordAttribute;

// The lower part of the time line: the window column and the record rows in two scroll
// areas that scroll together vertically. It relays the rows' signals and runs their zoom;
// horizontally the rows follow the ruler.
class WindowLogInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WindowLogInfoWidget(QWidget *parent = nullptr);

    void zoom(int step);
    void resetZoom();
    void scrollToRow(int row);
    void setRecords(int row, QList<RecordAttribute *> &recordList);
    bool hasRecord(int row, const QDateTime &from, const QDateTime &to = QDateTime());
    void updatePlayTime(int row, const QDateTime &time);
    void setPlayLineVisible(bool on);
    void setPlayLineAllRows(bool on);
    void setMarkMode(bool on);
    void setCutMode(bool on);

    int zoomLevel() const { return m_scale.level(); }
    // The rows' width at level 0: the part of the right area beside its vertical scroll bar.
    int visibleWidth() const;
    ChannelWindowWidget *channelRows() const { return m_rows; }
    LeftWindowWidget *windowColumn() const { return m_column; }
    QScrollArea *leftArea() const { return m_leftArea; }
    QScrollArea *rightArea() const { return m_rightArea; }

signals:
    void setRowSelected(int row);
    void rowSelected(int row);
    void selectedTime(QDateTime time);
    void signalEnableCutTimeLine(bool bEnable);
    void signalCutTimeLine(QDateTime tmStart, QDateTime tmStop);
    void signalRefreshMarkInfo(int row, QList<QDateTime> markList);
    void selectedMarkTime(int row, QDateTime markTime, bool bAdd);
    void resetSearchLogInfo(int row);
    void hScrollValueChanged(int value);

public slots:
    void onSlotSetHScrollValue(int value);
    void onSlotGetTimeSelected(QDateTime &tm);
    void onSlotGetFirstTimeSelected(QDateTime &tm, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QScrollArea *m_leftArea;
    QScrollArea *m_rightArea;
    LeftWindowWidget *m_column;
    ChannelWindowWidget *m_rows;
    ZoomScale m_scale;
};
