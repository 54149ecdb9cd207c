/*
 * Shows a camera on the map and handles its selection, dragging, turning and live-view request.
 * m_icon keeps the upright picture, while m_rotated is the turned one that gets painted and sets
 * the bounds. Changes of position and angle go through m_record to the database. The item reaches
 * the rest of the map through signals: a press asks for the other items to be reset, and a
 * double-click asks for video. The turning dial previews without storing until the operator saves.
 */
#include "gxMoveItem.h"

#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "EMapItemRoles.h"
#include "RotateWidget.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

// The shorter side becomes 32 pixels: 64 by 128 turns into 32 by 64, and 128 by 64 into 64 by 32.
// A missing picture gives a null pixmap, which the bounds and paint code handle.
QPixmap cameraIcon()
{
    const QPixmap picture(QStringLiteral(":/emap/c2"));
    if (picture.isNull())
        return picture;
    // Square or taller: width 32; wider: height 32.
    return picture.width() <= picture.height()
        ? picture.scaledToWidth(32, Qt::SmoothTransformation)
        : picture.scaledToHeight(32, Qt::SmoothTransformation);
}

} // namespace

// m_rotated starts as a copy of m_icon. This relies on m_icon being declared first in the class,
// since members are initialized in declaration order.
gxMoveItem::gxMoveItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_name(name), m_icon(cameraIcon()), m_rotated(m_icon)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    recalcBounds();
}

// The colour itself is the flag: highLightFlag() reads any colour but black as highlighted. The
// selection follows along, so switching off also deselects the camera.
void gxMoveItem::setHighLightFlag(bool on)
{
    m_colour = on ? QColor(QStringLiteral("#ff0000")) : QColor(Qt::black);
    setSelected(on);
    update();
}

void gxMoveItem::setRecord(const MapDevDBInfo &record)
{
    m_record = record;
    store::setFieldText(m_record.name, store::fieldText(record.name));
    store::setFieldText(m_record.mark, store::fieldText(record.mark));
    SqlEMapDatabase::instance()->addMapDevice(m_record);
}

// Updates the record and its row; the item itself is not moved here.
void gxMoveItem::savePosition(double x, double y)
{
    m_record.x = x;
    m_record.y = y;
    SqlEMapDatabase::instance()->modifyMapDevice(m_record);
}

void gxMoveItem::rotateIcon(int angle, bool store)
{
    // Starts from the upright m_icon each time. Turning m_rotated again would add up the angles,
    // blur the picture and enlarge it with each slider step.
    if (!m_icon.isNull())
        m_rotated = m_icon.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    recalcBounds();
    // A preview leaves m_record.angle untouched, which is what lets a cancelled turn go back to
    // it.
    if (store) {
        m_record.angle = angle;
        SqlEMapDatabase::instance()->modifyMapDevice(m_record);
    }
    emit refreshSceneXYWH(0, 0, 0, 0);
}

void gxMoveItem::recalcBounds()
{
    prepareGeometryChange();
    if (m_icon.isNull()) {
        m_bounds = QRectF(-2, -2, 104, 104);
        return;
    }
    const int w = m_rotated.width() + QFontMetrics(QApplication::font()).horizontalAdvance(m_name);
    const int h = m_rotated.height();
    // Leaves a margin of 2 on each side. A 32 by 32 icon with a name 50 wide gives a rectangle at
    // (-2, -2) of 86 by 36.
    m_bounds = QRectF(-2, -2, w + 4, h + 4);
}

QRectF gxMoveItem::boundingRect() const
{
    return m_bounds;
}

void gxMoveItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPoint corner = m_bounds.topLeft().toPoint();
    if (!m_rotated.isNull())
        painter->drawPixmap(corner, m_rotated);
    if (isSelected()) {
        QPen frame(Qt::green, 1, Qt::DotLine);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_bounds);
    }
    // Set after the frame, whose green pen would otherwise colour the name.
    painter->setBrush(m_colour);
    painter->setPen(m_colour);
    painter->setFont(QApplication::font());
    // With a 32 by 32 icon the text starts at x = 30 on the baseline y = 14, both counted from the
    // corner at (-2, -2).
    painter->drawText(QPoint(corner.x() + m_rotated.width(), corner.y() + m_rotated.height() / 2),
                      m_name);
}

void gxMoveItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    // The receiver may deselect this camera along with the others, so it is selected again
    // afterwards.
    emit resetAllItemStatus();
    setSelected(true);
}

void gxMoveItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // The default handler moves the item first, so the refresh sees the new position.
    QGraphicsObject::mouseMoveEvent(event);
    emit refreshScene();
}

void gxMoveItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // For a camera, RoleParent holds the device id. Both roles must be set by whoever creates the
    // item, as an absent one reads as 0.
    emit showChanVideo(data(emap::RoleParent).toInt(), data(emap::RoleChannel).toInt());
    setHighLightFlag(false);
}

void gxMoveItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::PointingHandCursor);
}

void gxMoveItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::ArrowCursor);
}

void gxMoveItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    QAction *rotate =
        menu.addAction(lumora::pictureIcon(QStringLiteral(":/emap/rotate")), tr("Rotate"));
    // exec() returns null when the menu is dismissed, and then nothing opens.
    if (menu.exec(event->screenPos()) == rotate)
        openRotateDial(event->screenPos());
}

// The angle is set before the signals are connected, so opening the dial triggers no turn. With 90
// stored and the slider moved to 120, the icon shows 120 while the record keeps 90; Save stores
// 120, and Cancel draws 90 again. The dial deletes itself on closing, so use the returned pointer
// only while it is open.
RotateWidget *gxMoveItem::openRotateDial(const QPoint &screenPos)
{
    auto *dial = new RotateWidget;
    dial->move(screenPos);
    dial->setValue(int(m_record.angle));
    // Connected with the item as context, so a dial outliving its item calls nothing.
    connect(dial, &RotateWidget::signalValueChanged, this,
            [this](int angle) { rotateIcon(angle, false); });
    connect(dial, &RotateWidget::signalSave, this, [this](int angle) { rotateIcon(angle, true); });
    connect(dial, &RotateWidget::signalNotSave, this,
            [this] { rotateIcon(int(m_record.angle), false); });
    dial->show();
    return dial;
}
