#pragma once

#include "Records/MapDevDBInfo.h"

#include <QColor>
#include <QGraphicsObject>
#include <QPixmap>

class RotateWidget;

// A camera placed on a map: its icon turned by the stored angle with the channel's name
// beside it. Every move and turn is written to the e-map store when it happens.
class gxMoveItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit gxMoveItem(const QString &name, QGraphicsItem *parent = nullptr);

    void setHighLightFlag(bool on);
    bool highLightFlag() const { return m_colour != Qt::black; }
    // Copies the record in and adds it to the store, which inserts it only when the map has no
    // camera of that name; the new row id comes back into the record.
    void setRecord(const MapDevDBInfo &record);
    MapDevDBInfo toRecord() const { return m_record; }
    void savePosition(double x, double y);
    // Renders the icon at this angle; with `store` the angle becomes the record's.
    void rotateIcon(int angle, bool store);
    void recalcBounds();
    QColor colour() const { return m_colour; }
    QPixmap rotatedIcon() const { return m_rotated; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

signals:
    void resetAllItemStatus();
    void refreshSceneXYWH(int x, int y, int width, int height);
    void refreshScene();
    void showChanVideo(int devId, int chanId);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

public:
    // "Rotate" of the context menu: the dial at that screen position, set to the stored angle.
    RotateWidget *openRotateDial(const QPoint &screenPos);

private:
    MapDevDBInfo m_record;
    QString m_name;
    QPixmap m_icon;
    QPixmap m_rotated;
    QRectF m_bounds;
    QColor m_colour = Qt::black;
};
