/*
 * Draws a check-box picture in front of the caption of chosen header sections and toggles it on a
 * mouse press. Two maps keyed by logical section hold which sections have a box and the state of
 * each. A press and setCheckState both write the state map and ask for a repaint; paintSection
 * only reads it.
 */
#include "VexHeaderView.h"

#include "Widgets/NHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

VexHeaderView::VexHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
}

void VexHeaderView::setSectionCheckable(int section, bool checkable)
{
    m_checkable.insert(section, checkable);
}

void VexHeaderView::setCheckState(int state, int section)
{
    if (section > m_states.size())
        return;
    m_states.insert(section, state);
    if (state != Qt::PartiallyChecked)
        emit signalCheckBoxStateChange(Qt::CheckState(state), section);
    updateSection(section);
}

void VexHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    const int section = logicalIndexAt(event->pos());
    // A press beside the last section is on no section at all.
    if (section < 0)
        return;
    emit sectionClicked(section);
    if (isSectionCheckable(section)) {
        // A partial box becomes checked, as an unchecked one does; only a fully checked box is
        // cleared.
        const int next = checkState(section) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        m_states.insert(section, next);
        emit signalCheckBoxStateChange(Qt::CheckState(next), section);
    }
    updateSection(section);
}

void VexHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!isSectionCheckable(logicalIndex) || !model())
        return;
    const QString caption =
        model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QString pictureName = NHeaderView::checkPicture(checkState(logicalIndex));
    if (pictureName.isEmpty())
        return;
    const QPixmap picture(pictureName);
    const int captionWidth = fontMetrics().horizontalAdvance(caption);
    // The picture ends 5 pixels before a centred caption: with left 0, width 200, a caption of 60
    // and a picture of 16, x is 100 - 30 - 16 - 5 = 49, and the caption starts at 70.
    const int x = rect.left() + rect.width() / 2 - captionWidth / 2 - picture.width() - 5;
    const int y = rect.top() + rect.height() / 2 - picture.height() / 2;
    painter->drawPixmap(x, y, picture);
}
