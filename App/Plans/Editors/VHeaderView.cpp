/*
 * Draws a row header of fixed width and row height whose labels come from the section number
 * through dayName, whatever header text the model holds.
 */
#include "VHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace {

constexpr int kSectionHeight = 40;
constexpr int kWidth = 81;

} // namespace

VHeaderView::VHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setDefaultSectionSize(kSectionHeight);
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(kWidth);
}

QString VHeaderView::dayName(int section)
{
    switch (section) {
    case 0:
        return tr("Monday");
    case 1:
        return tr("Tuesday");
    case 2:
        return tr("Wednesday");
    case 3:
        return tr("Thursday");
    case 4:
        return tr("Friday");
    case 5:
        return tr("Saturday");
    case 6:
        return tr("Sunday");
    // A section outside 0 to 6 gets no text, but paintSection still draws its background.
    default:
        return QString();
    }
}

void VHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base leaves the painter clipped to nothing; the day is drawn with a state of its own.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    QStyleOptionHeader option;
    initStyleOption(&option);
    // initStyleOption fills in the header's general state, so the section's own rectangle, index
    // and text are set after it. Background and label then go over what the base has drawn.
    option.rect = rect;
    option.section = logicalIndex;
    option.text = dayName(logicalIndex);
    option.textAlignment = Qt::AlignCenter;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();
}
