/*
 * Adds check boxes to header sections from two maps keyed by logical index, one for which sections
 * carry a box and one for its state. A press changes the state and signals it, and paintSection
 * draws the matching picture over what the base painted. setCheckState changes a state without
 * emitting the signal.
 */
#include "NHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

NHeaderView::NHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setStyleSheet(QStringLiteral("font-size:12px;"));
}

void NHeaderView::setSectionCheckable(int section, bool checkable)
{
    if (section < 0)
        return;
    m_checkable.insert(section, checkable);
}

void NHeaderView::setCheckState(Qt::CheckState state, int section)
{
    // With states held for sections 0 and 1 the size is 2, so section 2 is taken and 3 is ignored.
    if (section < 0 || section > m_states.size())
        return;
    m_states.insert(section, state);
    updateSection(section);
}

Qt::CheckState NHeaderView::checkState(int section)
{
    if (section < 0 || section > m_states.size())
        return Qt::Unchecked;
    // Asking also stores the default, which raises the size and so lets setCheckState accept one
    // section more.
    if (!m_states.contains(section))
        m_states.insert(section, Qt::Unchecked);
    return m_states.value(section);
}

QString NHeaderView::checkPicture(int state)
{
    switch (state) {
    case Qt::Checked:
        return QStringLiteral(":/common/checkbox_checked");
    case Qt::Unchecked:
        return QStringLiteral(":/common/checkbox");
    case Qt::PartiallyChecked:
        return QStringLiteral(":/common/checkbox_indeterm");
    default:
        return QString();
    }
}

void NHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    const int section = logicalIndexAt(event->pos());
    if (section < 0)
        return;
    emit sectionClicked(section);
    if (isSectionCheckable(section)) {
        const Qt::CheckState now = m_states.value(section, Qt::Unchecked);
        // Unchecked and partially checked both go to checked, so a click never produces the
        // partial state; that comes only through setCheckState.
        const Qt::CheckState next = now == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        m_states.insert(section, next);
        emit signalCheckBoxStateChange(next, section);
    }
    updateSection(section);
}

void NHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base may leave pen, font or clipping changed, and the picture below needs the painter as
    // it was.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!isSectionCheckable(logicalIndex) || !model())
        return;
    const QString caption =
        model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString pictureName = checkPicture(m_states.value(logicalIndex, Qt::Unchecked));
    if (pictureName.isEmpty())
        return;
    const QPixmap picture(pictureName);
    const int captionWidth = fontMetrics().horizontalAdvance(caption);
    // Takes the centred position and shifts it left by the whole caption width. A section from 0
    // to 100 with a 16 pixel picture and a 30 pixel caption gives 50 - 8 - 30 = 12.
    const int x = rect.left() + rect.width() / 2 - picture.width() / 2 - captionWidth;
    const int y = rect.top() + rect.height() / 2 - picture.height() / 2;
    painter->drawPixmap(x, y, picture);
}
