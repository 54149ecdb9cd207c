/*
 * Arranges widgets in wrapping rows and keeps at most one card selected among them. Qt hands in
 * items through addItem() and a rectangle through setGeometry(), and doLayout() walks the items,
 * places them and records the row count and content height that the getters return. The item list
 * is guarded by a mutex that is not recursive, so code that may call back into the layout runs on
 * a copy or after the lock is released.
 */
#include "FlowLayout.h"

#include "SelectableCard.h"

#include <QMutexLocker>
#include <QStyle>
#include <QWidget>

SelectableCard::~SelectableCard() = default;

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    QMutexLocker locker(&m_mutex);
    // Frees the layout items; the widgets they wrap belong to their parent widget.
    qDeleteAll(m_items);
    m_items.clear();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    if (!item)
        return;
    if (!item->widget()) {
        delete item; // the layout owns what it is given; what it drops it frees
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        m_items.append(item);
    }
    // Called after the lock's scope has ended, because a call back into count() or itemAt() under
    // the lock would deadlock.
    invalidate();
}

int FlowLayout::count() const
{
    QMutexLocker locker(&m_mutex);
    return m_items.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    QMutexLocker locker(&m_mutex);
    // Callers walk a layout until itemAt() returns null, so an index past the end must give null
    // rather than assert.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    QLayoutItem *item = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (index < 0 || index >= m_items.size())
            return nullptr;
        item = m_items.takeAt(index);
    }
    invalidate();
    // Ownership goes to the caller, who must delete the item; the destructor no longer sees it.
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    {
        QMutexLocker locker(&m_mutex);
        // Takes the largest width and the largest height, not a sum, since items can wrap to one
        // per row. Items of 100 x 30 and 80 x 50 give 100 x 50, and margins of 5 make that 110 x
        // 60.
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::horizontalSpacing() const
{
    // A negative spacing means "not set" and falls back to the parent's or the style's value.
    return m_hSpacing >= 0 ? m_hSpacing : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpacing >= 0 ? m_vSpacing : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    // The parent of a layout is either a widget or another layout, which is what makes the static
    // casts below valid. Without a parent there is nothing to ask, and -1 tells itemSpacing() to
    // go on to the item's own style.
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

int FlowLayout::itemSpacing(QLayoutItem *item, Qt::Orientation orientation) const
{
    const int spacing = orientation == Qt::Horizontal ? horizontalSpacing() : verticalSpacing();
    if (spacing != -1)
        return spacing;
    QWidget *widget = item->widget();
    return widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                          orientation);
}

// Runs a cursor along the row and wraps when an item would pass the right edge. With a width of
// 250, no margins, spacing 10 and three 100 x 40 items, the first two stand at x 0 and 110; the
// third would end at 320, so it moves to (0, 50). The result is 2 rows and a height of 90. An
// empty list gives 1 row and just the vertical margins.
int FlowLayout::doLayout(const QRect &rect, bool measureOnly)
{
    QList<QLayoutItem *> items;
    {
        // Placing an item may reach back into the layout, so the lock covers the copy only.
        QMutexLocker locker(&m_mutex);
        items = m_items;
    }
    const QMargins margins = contentsMargins();
    const QRect effective = rect.adjusted(margins.left(), margins.top(), -margins.right(),
                                          -margins.bottom());
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;
    int rows = 1;
    for (QLayoutItem *item : qAsConst(items)) {
        const QSize hint = item->sizeHint();
        const int spaceX = itemSpacing(item, Qt::Horizontal);
        const int spaceY = itemSpacing(item, Qt::Vertical);
        int nextX = x + hint.width() + spaceX;
        // The first item of a row stays however wide it is.
        if (x + hint.width() > effective.right() + 1 && lineHeight > 0) {
            x = effective.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            // Zero marks a row with no item yet, which the wrap test above relies on; the new
            // item's height is added below.
            lineHeight = 0;
            ++rows;
        }
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    m_rows = rows;
    m_itemCount = items.size();
    m_contentHeight = y + lineHeight + margins.bottom() - rect.y();
    return m_contentHeight;
}

void FlowLayout::unselectedOtrosItems()
{
    QObject *source = sender();
    // A direct call has no sender, so the cast gives null and no card is changed.
    if (!dynamic_cast<SelectableCard *>(source))
        return;
    QList<QWidget *> others;
    {
        QMutexLocker locker(&m_mutex);
        for (QLayoutItem *item : qAsConst(m_items)) {
            if (item->widget() != source)
                others.append(item->widget());
        }
    }
    // Outside the lock: a card's repaint may lay the page out again.
    for (QWidget *widget : qAsConst(others)) {
        if (auto *card = dynamic_cast<SelectableCard *>(widget))
            card->setUnselected();
    }
}
