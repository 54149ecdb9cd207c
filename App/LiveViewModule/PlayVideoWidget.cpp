#include "PlayVideoWidget.h"

#include "Widgets/NMessageBox.h"

#include "nativewindow/WindowRegistry.h"

#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QColor kNoVideo(0x60, 0x60, 0x60);
const QColor kSelection(0, 255, 0);
const QColor kDrag3d(0x28, 0xFF, 0x00);
constexpr int kSelectionWidth = 4;
// Level k shows (13 - k) / 12 of the surface's width or height: level 1 is the whole side, level
// 12 a twelfth of it.
constexpr int kDeepestLevel = 12;

} // namespace

PlayVideoWidget::PlayVideoWidget(QWidget *parent) : nativewindow::VideoSurface(parent)
{
    // Moves arrive without a pressed button too, so mouseMoveEvent has to check m_pressed itself.
    setMouseTracking(true);
    setShowsFrames(false);
}

PlayVideoWidget::~PlayVideoWidget() = default;

void PlayVideoWidget::setHasVideo(bool hasVideo)
{
    m_hasVideo = hasVideo;
    setShowsFrames(hasVideo);
    update();
}

// Resets the whole zoom state whether it switches on or off; mouseMoveEvent calls it with true
// just for that reset. The rectangle of width and height -1 is invalid, which tells wheelZoom that
// there is no selection to centre on.
void PlayVideoWidget::setZoomMode(bool on)
{
    m_zoomMode = on;
    m_zoomRect = QRect(0, 0, -1, -1);
    m_zoomState = 0;
    m_wheelSteps = 0;
    m_zoomLevelX = 1.0;
    m_zoomLevelY = 1.0;
    m_rubberBand = QRect();
    hideRubberBand();
}

void PlayVideoWidget::setPtz3dMode(bool on)
{
    // Positioning needs a picture to point into; switching off without one keeps the mode.
    if (m_hasVideo)
        m_ptz3dMode = on;
    if (!on)
        setCursor(Qt::ArrowCursor);
    update();
}

void PlayVideoWidget::setBackgroundImage(const QString &path)
{
    // If the file is missing, an earlier picture is painted over in gray; a null pixmap stays null
    // and paintEvent falls back to the gray fill.
    if (QFile::exists(path))
        m_picture.load(path);
    else if (!m_picture.isNull())
        m_picture.fill(kNoVideo);
    update();
}

void PlayVideoWidget::onSlotPauseScreenShot(bool pause)
{
    // Pausing keeps the current frame as the picture, or a grab of the widget when there is no
    // frame to convert. Resuming grays the picture, so the paused image cannot turn up later as
    // the background.
    if (pause) {
        // The frame the surface shows: a grab of the screen finds nothing offscreen.
        const nativewindow::FramePtr frame = currentFrame();
        const QImage image = frame ? nativewindow::toImage(*frame) : QImage();
        m_picture = image.isNull() ? grab() : QPixmap::fromImage(image);
    } else if (!m_picture.isNull()) {
        m_picture.fill(kNoVideo);
    }
    update();
}

QRect PlayVideoWidget::screenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

QPoint PlayVideoWidget::clampedGlobal(const QPoint &global) const
{
    // Only points beyond an edge are moved. With a left edge at 100 and a width of 200, right() is
    // 299: x = 350 becomes 298, x = 50 becomes 101, and x = 299 stays.
    const QRect edge = screenRect();
    QPoint p = global;
    if (p.x() < edge.left())
        p.setX(edge.left() + 1);
    if (p.y() < edge.top())
        p.setY(edge.top() + 1);
    if (p.x() > edge.right())
        p.setX(edge.right() - 1);
    if (p.y() > edge.bottom())
        p.setY(edge.bottom() - 1);
    return p;
}

void PlayVideoWidget::showRubberBand(const QRect &global)
{
    m_rubberBand = global;
    m_rubberVisible = true;
    update();
}

void PlayVideoWidget::hideRubberBand()
{
    m_rubberVisible = false;
    update();
}

// Shifts the rectangle without changing its size, so the zoom level survives a pan against the
// edge. m_zoomRect stays in screen coordinates while the signal carries widget coordinates. With
// the surface at x = 100, a rectangle spanning 90 to 189 is moved to 100 to 199 and sent as left
// 0, right 99, the right edge being inclusive.
void PlayVideoWidget::applyZoomRect(QRect r)
{
    const QRect edge = screenRect();
    if (r.left() < edge.left())
        r.translate(edge.left() - r.left(), 0);
    if (r.top() < edge.top())
        r.translate(0, edge.top() - r.top());
    if (r.right() > edge.right())
        r.translate(edge.right() - r.right(), 0);
    if (r.bottom() > edge.bottom())
        r.translate(0, edge.bottom() - r.bottom());
    m_zoomRect = r;
    const QPoint topLeft = mapFromGlobal(r.topLeft());
    const QPoint bottomRight = mapFromGlobal(r.bottomRight());
    CUS_RECT rect;
    rect.left = topLeft.x();
    rect.top = topLeft.y();
    rect.right = bottomRight.x();
    rect.bottom = bottomRight.y();
    emit signalRectMsg(rect);
}

// Moves the zoom by one level for each wheel event, whatever the size of its delta. The level on
// an axis is the one fixed by the last selection plus the wheel steps since then; the two axes can
// differ when the selection had other proportions than the surface.
void PlayVideoWidget::wheelZoom(QWheelEvent *event)
{
    const int w = width();
    const int h = height();
    const int delta = event->angleDelta().y();
    if (w <= 0 || h <= 0 || delta == 0)
        return;
    double kx = m_zoomLevelX + m_wheelSteps;
    double ky = m_zoomLevelY + m_wheelSteps;
    if (delta > 0) {
        // Checked before the step, so a fractional level such as 11.5 may still go to 12.5, but 13
        // - kx stays above 0.
        if (kx >= kDeepestLevel || ky >= kDeepestLevel)
            return;
        m_zoomState = 1;
        ++m_wheelSteps;
        kx = std::max(1.0, kx + 1);
        ky = std::max(1.0, ky + 1);
    } else {
        // Reaching the full picture leaves m_zoomState at 1; the next step outwards ends here and
        // sets it to 0, so that a drag selects again instead of panning.
        if (kx <= 1 && ky <= 1) {
            m_zoomState = 0;
            return;
        }
        --m_wheelSteps;
        // The axis that reaches 1 first stays there while the other goes on shrinking its level.
        kx = std::max(1.0, kx - 1);
        ky = std::max(1.0, ky - 1);
    }
    // On a surface 1200 wide, a step from level 1 to 2 gives 11 * 1200 / 12 = 1100 pixels.
    QRect next(0, 0, int((13 - kx) * w / 12), int((13 - ky) * h / 12));
    // Without a selection yet the surface's middle is the centre.
    next.moveCenter(m_zoomRect.isValid() ? m_zoomRect.center() : screenRect().center());
    applyZoomRect(next);
}

bool PlayVideoWidget::ptz3dValues(QPoint press, QPoint release, const QSize &surface,
                                  QPoint &offset, int &zoom)
{
    const int w = surface.width();
    const int h = surface.height();
    if (w <= 0 || h <= 0)
        return false;
    QPoint p = press;
    QPoint q = release;
    // A drag that ends left of its start asks to zoom out; the points are swapped so that p is the
    // left one and boxWidth is at least 1.
    const bool zoomOut = p.x() > q.x();
    if (zoomOut)
        std::swap(p, q);
    const int centreX = (w - 1) / 2;
    const int centreY = (h - 1) / 2;
    // On 800 x 600, a drag from (100,100) to (299,249) has its middle at (199,174) against a
    // centre of (399,299), giving the offset (-4096,-3413). The box of 200 x 150 fits 16 times
    // into the surface, so zoom is 16; the same drag backwards gives -16.
    offset.setX(((p.x() + q.x()) / 2 - centreX) * 16384 / w);
    offset.setY(((p.y() + q.y()) / 2 - centreY) * 16384 / h);
    const int64_t boxWidth = q.x() - p.x() + 1;
    const int64_t boxHeight = q.y() - p.y() + 1;
    // boxHeight is 0 when q lies one row above p; zoom is then 0 instead of a division by zero.
    // The products are 64-bit so that large surfaces do not overflow.
    zoom = boxWidth == 0 || boxHeight == 0
               ? 0
               : int(int64_t(w) * h / (boxWidth * boxHeight));
    if (zoomOut)
        zoom = -zoom;
    return true;
}

void PlayVideoWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (m_ptz3dMode || m_zoomMode)) {
        // A new area or a 3D drag starts here; once zoomed, the press takes hold of the picture to
        // pan it.
        if (m_ptz3dMode || m_zoomState == 0) {
            m_pressPos = event->pos();
            m_currentPos = m_pressPos;
            m_pressGlobal = event->globalPos();
            m_currentGlobal = m_pressGlobal;
            m_pressed = true;
            hideRubberBand();
            // The empty rectangle paints nothing until the first move gives it a size.
            if (!m_ptz3dMode)
                showRubberBand(QRect(m_pressGlobal, QSize(0, 0)));
        } else {
            m_pressGlobal = event->globalPos();
            m_currentGlobal = m_pressGlobal;
            m_pressed = true;
            setCursor(Qt::ClosedHandCursor);
        }
    }
    // The window selects itself on the same press.
    event->ignore();
}

void PlayVideoWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_currentPos = event->pos();
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        m_currentGlobal = clampedGlobal(event->globalPos());
        if (m_ptz3dMode || (m_zoomMode && m_zoomState == 0)) {
            showRubberBand(QRect(m_pressGlobal, m_currentGlobal).normalized());
        } else if (m_zoomMode) {
            const int w = width();
            const int h = height();
            const int rw = m_zoomRect.width();
            const int rh = m_zoomRect.height();
            // Guards the two divisions below: a zoom rectangle wider or higher than the surface
            // makes the integer ratio 0. The zoom then starts afresh.
            if (rw <= 0 || rh <= 0 || w / rw == 0 || h / rh == 0) {
                setZoomMode(true);
            } else {
                // Screen distance is scaled down by the zoom ratio. With a 300 pixel rectangle on
                // a 1200 pixel surface the ratio is 4, so dragging 40 to the right moves the
                // rectangle 10 to the left and the picture follows the pointer.
                const int dx = (m_currentGlobal.x() - m_pressGlobal.x()) / (w / rw);
                const int dy = (m_currentGlobal.y() - m_pressGlobal.y()) / (h / rh);
                if (std::abs(dx) > 1 || std::abs(dy) > 1) {
                    // The start point advances only when a move is applied, so small movements add
                    // up: at ratio 4, 7 pixels do nothing yet and 8 pixels give dx = 2.
                    m_pressGlobal = m_currentGlobal;
                    applyZoomRect(m_zoomRect.translated(-dx, -dy));
                }
            }
        }
    }
    event->ignore();
}

void PlayVideoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        m_currentPos = event->pos();
        if (m_ptz3dMode) {
            QPoint offset;
            int zoom = 0;
            if (ptz3dValues(m_pressPos, event->pos(), size(), offset, zoom))
                emit Rect3dSit(m_channel, offset, zoom);
            update();
        } else if (m_zoomMode && m_hasVideo) {
            if (m_zoomState == 0) {
                hideRubberBand();
                const QRect r = QRect(m_pressGlobal, m_currentGlobal).normalized();
                const int w = width();
                const int h = height();
                if (w > 0 && h > 0) {
                    // The inverse of the size formula in wheelZoom: a selection 400 wide on a
                    // surface of 1200 gives 13 - 4 = 9. Below 100 pixels the level exceeds 12 and
                    // the selection is refused, which also catches a click without a drag.
                    const double levelX = 13 - 12.0 * r.width() / w;
                    const double levelY = 13 - 12.0 * r.height() / h;
                    if (levelX <= kDeepestLevel && levelY <= kDeepestLevel) {
                        m_zoomLevelX = levelX;
                        m_zoomLevelY = levelY;
                        m_zoomRect = r;
                        m_zoomState = 1;
                        // The new levels already describe the selection, so steps left from
                        // earlier wheel turns would count twice.
                        m_wheelSteps = 0;
                        applyZoomRect(r);
                    } else {
                        NMessageBox::showMessage(tr("Selceted zone is too small."),
                                                 NMessageBox::Ok);
                    }
                }
            }
            setCursor(Qt::ArrowCursor);
        }
    }
    event->ignore();
}

void PlayVideoWidget::wheelEvent(QWheelEvent *event)
{
    if (m_zoomMode && m_hasVideo) {
        wheelZoom(event);
        event->accept();
        return;
    }
    // Outside zoom mode the wheel is left to the parent widget.
    event->ignore();
}

void PlayVideoWidget::enterEvent(QEvent *event)
{
    if (m_ptz3dMode)
        setCursor(QCursor(QPixmap(QStringLiteral(":/ptz/position"))));
    else
        setCursor(Qt::ArrowCursor);
    nativewindow::VideoSurface::enterEvent(event);
}

void PlayVideoWidget::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    nativewindow::VideoSurface::leaveEvent(event);
}

void PlayVideoWidget::paintDrawn(QPainter &painter)
{
    if (m_rubberVisible && !m_rubberBand.isEmpty()) {
        const QRect band(mapFromGlobal(m_rubberBand.topLeft()), m_rubberBand.size());
        // Limits the border to the size of a very small band, so it never paints outside it.
        const int edge = std::min({kSelectionWidth, band.width(), band.height()});
        painter.fillRect(QRect(band.left(), band.top(), band.width(), edge), kSelection);
        // bottom() is inclusive: a band from 0 to 9 with an edge of 4 starts its lower strip at 6.
        painter.fillRect(QRect(band.left(), band.bottom() - edge + 1, band.width(), edge),
                         kSelection);
        painter.fillRect(QRect(band.left(), band.top(), edge, band.height()), kSelection);
        painter.fillRect(QRect(band.right() - edge + 1, band.top(), edge, band.height()),
                         kSelection);
    }
    if (m_ptz3dMode && m_hasVideo && m_pressed) {
        const QPoint p = m_pressPos;
        const QPoint q = m_currentPos;
        // A drag straight to the left or straight up draws no box.
        if ((q.y() == p.y() && q.x() < p.x()) || (q.x() == p.x() && q.y() < p.y()))
            return;
        const QSize box(std::abs(m_currentGlobal.x() - m_pressGlobal.x()),
                        std::abs(m_currentGlobal.y() - m_pressGlobal.y()));
        painter.setPen(QPen(kDrag3d, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y())), box));
    }
}

void PlayVideoWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without video the surface holds no frame: the picture or the gray stands in.
    if (paintFrame(painter)) {
        nativewindow::WindowRegistry::paintOverlays(handle(), painter, rect());
        // Emitted after the frame and the overlays, but before the operator's own drawing is
        // added.
        emit framePainted();
    } else if (!m_ptz3dMode && !m_picture.isNull()) {
        // In 3D-positioning mode the picture is not used, so a surface without a frame turns gray.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_picture);
    } else {
        painter.fillRect(rect(), kNoVideo);
    }
    paintDrawn(painter);
}
