/*
 * Draws a sub-map as a named pin and keeps its database row in step. The owner creates the item
 * with a name and then passes the row to updateRecord, which stores a copy in m_record. Later
 * position saves and the double-click signal work from that copy. The bounds come from the pin and
 * the width of the name, and decide both the painted area and where the mouse hits.
 */
#include "gxHotZoneItem.h"

#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

const QString kPin = QStringLiteral(":/common/map-hotzone");
const QString kPinSelected = QStringLiteral(":/common/map-hotzone-selected");

} // namespace

gxHotZoneItem::gxHotZoneItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_name(name), m_icon(kPin)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    recalcBounds();
}

// Writes to the database on every call, even when the record has just been read from there.
void gxHotZoneItem::updateRecord(const MapDBInfo &record)
{
    store::setFieldText(m_record.name, store::fieldText(record.name));
    store::setFieldText(m_record.picture, store::fieldText(record.picture));
    store::setFieldText(m_record.mark, store::fieldText(record.mark));
    m_record.id = record.id;
    m_record.parentMap = record.parentMap;
    m_record.x = record.x;
    m_record.y = record.y;
    recalcBounds();
    update();
    SqlEMapDatabase::instance()->modifyMap(m_record);
}

// Saves coordinates only; it does not move the item. The whole record is written, so it must have
// been filled by updateRecord first.
void gxHotZoneItem::savePosition(double x, double y)
{
    m_record.x = x;
    m_record.y = y;
    SqlEMapDatabase::instance()->modifyMap(m_record);
}

void gxHotZoneItem::recalcBounds()
{
    // Qt needs this call before the bounds change, or the scene's index keeps the old area.
    prepareGeometryChange();
    if (m_icon.isNull()) {
        m_bounds = QRectF(0, 0, 100, 100);
        return;
    }
    // A pin 32 pixels wide and a name of 50 give bounds 82 wide and as high as the pin.
    const int textWidth = QFontMetrics(QApplication::font()).horizontalAdvance(m_name);
    m_bounds = QRectF(0, 0, m_icon.width() + textWidth, m_icon.height());
}

QRectF gxHotZoneItem::boundingRect() const
{
    return m_bounds;
}

void gxHotZoneItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The selection decides the pin at each paint. m_bounds is not recomputed here, so both
    // pictures need the same size.
    m_icon = QPixmap(isSelected() ? kPinSelected : kPin);
    const QPoint corner = m_bounds.topLeft().toPoint();
    if (!m_icon.isNull())
        painter->drawPixmap(corner, m_icon);
    painter->setFont(QApplication::font());
    // The y value is the text's baseline, so the letters stand on the pin's middle line.
    painter->drawText(QPoint(m_icon.width(), m_icon.height() / 2), m_name);
}

void gxHotZoneItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Control-click pins the zone against the default dragging, for good.
    if (event->modifiers() == Qt::ControlModifier)
        setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    QGraphicsObject::mousePressEvent(event);
}

void gxHotZoneItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    emit refreshScene();
    QGraphicsObject::mouseMoveEvent(event);
}

void gxHotZoneItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseDoubleClickEvent(event);
    // Carries the id from m_record, and goes out last so that nothing here uses the item after a
    // receiver has switched maps.
    emit showMapDetail(m_record.id);
}

void gxHotZoneItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::PointingHandCursor);
}

void gxHotZoneItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::ArrowCursor);
}
