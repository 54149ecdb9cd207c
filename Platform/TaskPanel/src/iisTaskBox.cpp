/*
 * Builds a box from a header widget stacked over a body, and lets the box paint and handle clicks
 * for the header through an event filter, so the header needs no class of its own. A left click
 * flips the fold state, which hides or shows the body, repaints the header and emits the signal.
 * The scheme pointer is kept and read again at each header paint, so the scheme must outlive its
 * use here.
 */
#include "iisTaskBox.h"

#include "iisTaskPanelScheme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kTextMargin = 8;
constexpr int kMarkSize = 8;

} // namespace

iisTaskBox::iisTaskBox(const QString &title, bool expandable, QWidget *parent)
    : QWidget(parent), m_title(title), m_expandable(expandable), m_header(new QWidget(this)),
      m_body(new QWidget(this)), m_groupLayout(new QVBoxLayout(m_body))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);
    m_header->setFixedHeight(24);
    m_header->installEventFilter(this);
    if (m_expandable)
        m_header->setCursor(Qt::PointingHandCursor);
    // Makes the body fill itself with its palette's Window colour, the role setScheme() changes.
    m_body->setAutoFillBackground(true);
    m_groupLayout->setContentsMargins(4, 4, 4, 4);
    m_groupLayout->setSpacing(2);
}

void iisTaskBox::foldMe(bool fold)
{
    // Applied even when the state is unchanged; only a real change goes on to repaint and emit.
    m_body->setVisible(!fold);
    if (m_folded == fold)
        return;
    m_folded = fold;
    m_header->update();
    emit foldChanged(fold);
}

void iisTaskBox::setScheme(const iisTaskPanelScheme *scheme)
{
    m_scheme = scheme;
    // With null, the height and body colour stay as last set, and paintHeader() falls back to the
    // palette.
    if (!scheme)
        return;
    m_header->setFixedHeight(scheme->headerHeight);
    QPalette palette = m_body->palette();
    palette.setColor(QPalette::Window, scheme->bodyColor);
    m_body->setPalette(palette);
    m_header->update();
}

bool iisTaskBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_header)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Paint) {
        paintHeader();
        // Stops the event here, so the header's own paint handler does not run.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_expandable) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release can arrive after the pointer was dragged off the header; that does not fold.
        if (mouse->button() == Qt::LeftButton && m_header->rect().contains(mouse->pos())) {
            foldMe(!m_folded);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void iisTaskBox::paintHeader()
{
    QPainter painter(m_header);
    const QRect band = m_header->rect();
    const QColor fill = m_scheme ? m_scheme->headerColor : palette().color(QPalette::Button);
    const QColor text = m_scheme ? m_scheme->headerTextColor : palette().color(QPalette::Text);
    painter.fillRect(band, fill);
    if (m_scheme) {
        painter.setPen(m_scheme->borderColor);
        painter.drawLine(band.bottomLeft(), band.bottomRight());
        painter.setFont(m_scheme->headerFont);
    }
    painter.setPen(text);
    // The right side leaves 24 pixels: the mark's 8 and a margin on both sides of it.
    QRect textRect = band.adjusted(kTextMargin, 0, -(kTextMargin * 2 + kMarkSize), 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight,
                                                      textRect.width()));
    if (!m_expandable)
        return;
    // A chevron that points down while folded (click to open) and up while open.
    painter.setRenderHint(QPainter::Antialiasing);
    const int cx = band.right() - kTextMargin - kMarkSize / 2;
    const int cy = band.center().y();
    const int half = kMarkSize / 2;
    // With half = 4, folded gives dy = 2: the ends lie at cy - 2 and the tip at cy + 2.
    const int dy = m_folded ? half / 2 : -half / 2;
    QPainterPath mark;
    mark.moveTo(cx - half, cy - dy);
    mark.lineTo(cx, cy + dy);
    mark.lineTo(cx + half, cy - dy);
    painter.setPen(QPen(text, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(mark);
}
