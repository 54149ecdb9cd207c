/*
 * Keeps one grid cell's block of bound sources and paints the cell: a grey fill, an elided caption
 * in the middle and an alarm picture near the top right corner. Appending or replacing sources
 * changes only the block, so the caller follows it with updateCaption; clearBind does both. A
 * double click is only reported, with the cell itself as the argument, and TvwallWndManager turns
 * it into the full screen toggle.
 */
#include "TvwallSingleWnd.h"

#include "WallSources.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kFlagWidth = 16;
constexpr int kFlagHeight = 18;
constexpr int kFlagInset = 5;

} // namespace

TvwallSingleWnd::TvwallSingleWnd(int number, QWidget *parent)
    : QWidget(parent)
    , m_alarmFlag(new QLabel(this))
    , m_bindDetails(std::make_unique<TvWallBindDetails>())
    , m_number(number)
{
    // The function-local static registers the pointer type once, however many cells are built.
    // Queued connections need it registered to carry the signal's argument.
    static const int registered = qRegisterMetaType<TvwallSingleWnd *>();
    Q_UNUSED(registered);
    wallsources::clearSources(*m_bindDetails, m_number);
    m_alarmFlag->setFixedSize(kFlagWidth, kFlagHeight);
    m_alarmFlag->setStyleSheet(QStringLiteral("QLabel{ background-image:url(:/common/gflag); }"));
    m_alarmFlag->hide();
}

TvwallSingleWnd::~TvwallSingleWnd() = default;

void TvwallSingleWnd::appendBind(const TvWallBindDetails *details)
{
    if (details)
        wallsources::appendSource(*m_bindDetails, *details);
}

void TvwallSingleWnd::setBindDetails(const TvWallBindDetails *details)
{
    // The window number inside the block is replaced as well, so it can differ from m_number until
    // clearBind puts that back.
    if (details)
        std::memcpy(m_bindDetails.get(), details, sizeof *details);
}

void TvwallSingleWnd::clearBind()
{
    wallsources::clearSources(*m_bindDetails, m_number);
    updateCaption();
}

void TvwallSingleWnd::setCaption(const QString &text)
{
    m_caption = text;
    update();
}

void TvwallSingleWnd::updateCaption()
{
    const int count = wallsources::sourceCount(*m_bindDetails);
    setCaption(count > 0 ? tr("binded %1 video sources").arg(count) : QString());
}

bool TvwallSingleWnd::isAlarmShown() const
{
    // isHidden reads the flag's own state, so a flag that is set still counts while the cell
    // around it is not on screen; isVisible would say no.
    return !m_alarmFlag->isHidden();
}

void TvwallSingleWnd::onSlotSetAsAlarmWindow(bool show)
{
    m_alarmFlag->setVisible(show);
}

void TvwallSingleWnd::onSlotSetAsAlarmWindow()
{
    onSlotSetAsAlarmWindow(true);
}

void TvwallSingleWnd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill(88, 88, 88);
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRect(rect());
    if (!m_caption.isEmpty()) {
        painter.setPen(Qt::white);
        // A small cell of a large split shows as much of its caption as fits.
        painter.drawText(rect(), Qt::AlignCenter,
                         fontMetrics().elidedText(m_caption, Qt::ElideRight, width() - 4));
    }
}

void TvwallSingleWnd::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The flag is in no layout, so it has to follow each resize by hand. In a cell 100 wide it
    // goes to x = 100 - 16 - 5 = 79.
    m_alarmFlag->move(width() - kFlagWidth - kFlagInset, kFlagInset);
}

void TvwallSingleWnd::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    emit signalDoubleClick(this);
}
