#pragma once

#include "Records/MapDBInfo.h"

#include <QGraphicsObject>
#include <QPixmap>

// A sub-map on its parent map: a pin with the sub-map's name. A double-click opens the
// sub-map; a move is written to the sub-map's row.
class gxHotZoneItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit gxHotZoneItem(const QString &name, QGraphicsItem *parent = nullptr);

    // Copies the record in and writes it to the store.
    void updateRecord(const MapDBInfo &record);
    MapDBInfo toRecord() const { return m_record; }
    void savePosition(double x, double y);
    void recalcBounds();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

signals:
    void showMapDetail(int mapid);
    void refreshScene();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    MapDBInfo m_record;
    QString m_name;
    QPixmap m_icon;
    QRectF m_bounds;
};
