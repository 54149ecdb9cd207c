/*
 * Lays label widgets over the header sections: one on section 0 for the count and one across each
 * group of three sections for a task. The labels are created hidden on the viewport, and
 * paintSection() gives them their place and shows them, so they follow the layout each time the
 * header paints.
 */
#include "HHeaderView.h"

#include "MyHeadViewLabel.h"

namespace {

constexpr int kSectionWidth = 81;
constexpr int kHeight = 40;
constexpr int kTasks = 4;
constexpr int kSectionsPerTask = 3;

} // namespace

HHeaderView::HHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    setDefaultSectionSize(kSectionWidth);
    setFixedHeight(kHeight);
    m_count = new MyHeadViewLabel(viewport(), MyHeadViewLabel::Count);
    m_count->hide();
    for (int task = 1; task <= kTasks; ++task) {
        auto *label = new MyHeadViewLabel(viewport(), MyHeadViewLabel::Task);
        label->setNumber(task);
        label->hide();
        m_tasks.append(label);
    }
}

void HHeaderView::setTaskCount(int n)
{
    m_count->setNumber(n);
}

MyHeadViewLabel *HHeaderView::taskLabel(int task) const
{
    return task >= 1 && task <= m_tasks.size() ? m_tasks.at(task - 1) : nullptr;
}

void HHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // The labels follow the sections wherever the header lays them out.
    MyHeadViewLabel *label = nullptr;
    QRect area = rect;
    if (logicalIndex == 0) {
        label = m_count;
    } else if (logicalIndex % kSectionsPerTask == 1) {
        // Sections 1, 4, 7 and 10 begin tasks 1 to 4; for section 7, 7 / 3 + 1 is 3. A section
        // past the fourth task gets null.
        label = taskLabel(logicalIndex / kSectionsPerTask + 1);
        area.setWidth(rect.width() * kSectionsPerTask);
    }
    if (!label)
        return;
    // Moving or showing a child causes more painting, so both are done only when something
    // differs.
    if (label->geometry() != area)
        label->setGeometry(area);
    if (!label->isVisible())
        label->show();
}
