/*
 * Shows the live events as tabs, one for all levels and one per level, each with its own list
 * page. Tab button, page and stack entry share one index, and kTabLevels gives the level for it.
 * New events go to the total page and to the page of their level, while changes and device
 * removals go to all pages, which decide for themselves. A click on a tab switches the stack, and
 * the tab's checkedStatus signal leaves that button alone checked.
 */
#include "EventViewWidget.h"

#include "EventListWidget.h"

#include "EventCardModule/CardGrid.h"

#include "MainWindowPointer.h"
#include "Records/EventDBInfo.h"
#include "Widgets/LayoutPushButton.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The level each tab collects: 0 every level, then Alarm (4) down to Notice (1).
const int kTabLevels[EventViewWidget::TabCount] = {0, 4, 3, 2, 1};

} // namespace

EventViewWidget::EventViewWidget(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral("font-size:12px; font-family:\"Microsoft YaHei\";"));
    auto *strip = new QWidget(this);
    strip->setStyleSheet(QStringLiteral("QWidget{ background:#ffffff; }"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setSpacing(5);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedLayout;
    // Button, page and stack entry are appended in the same pass; onChangeTabPage() relies on
    // their indexes being equal.
    for (int i = 0; i < TabCount; ++i) {
        auto *tab = new LayoutPushButton(strip);
        tab->setIconPicture(QStringLiteral(":/event/event-uparrow"));
        tab->setCheckable(true);
        tab->setMinimumWidth(80);
        connect(tab, &LayoutPushButton::clicked, this, &EventViewWidget::onChangeTabPage);
        connect(tab, &LayoutPushButton::checkedStatus, this,
                &EventViewWidget::unCheckedOtrosButton);
        stripLayout->addWidget(tab);
        m_tabs << tab;

        auto *page = new EventListWidget(kTabLevels[i], this);
        page->setStyleSheet(QStringLiteral("QWidget{ background:#ffffff; }"));
        connect(page, &EventListWidget::signalEventSelect, this,
                &EventViewWidget::signalEventSelect);
        m_stack->addWidget(page);
        m_pages << page;
    }
    stripLayout->addStretch();
    translateLanguage();
    // Checking a button from code emits no clicked(), so the stack has to be set separately.
    m_tabs[Total]->setChecked(true);
    m_stack->setCurrentIndex(Total);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip);
    layout->addLayout(m_stack);
    if (QWidget *window = mainWindow())
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()));
}

// Level 3 gives index 2. A level without a tab of its own gives Total, which callers read as "no
// level page".
int EventViewWidget::tabOfLevel(int level)
{
    for (int i = Alarm; i < TabCount; ++i) {
        if (kTabLevels[i] == level)
            return i;
    }
    return Total;
}

// An event whose level has no tab appears on the total page alone, and the check keeps it from
// being added there twice.
void EventViewWidget::addEvent(const EventDBInfo &event)
{
    const int tab = tabOfLevel(event.alarmLevel);
    if (tab != Total)
        m_pages[tab]->addEvent(event);
    m_pages[Total]->addEvent(event);
}

void EventViewWidget::addEvents(const QList<EventDBInfo *> &events)
{
    for (int tab = 0; tab < TabCount; ++tab) {
        QList<const EventDBInfo *> taken;
        // Walks back from the end of the list, so each tab gets its last kMaxCards matching events
        // and no cards beyond that. Prepending restores the list's order: for levels 4, 1, 4 the
        // Alarm tab finds the third event first but adds the first one first. Null entries are
        // skipped.
        for (int i = events.size() - 1; i >= 0 && taken.size() < CardGrid::kMaxCards; --i) {
            const EventDBInfo *event = events.at(i);
            if (event && (tab == Total || tabOfLevel(event->alarmLevel) == tab))
                taken.prepend(event);
        }
        for (const EventDBInfo *event : qAsConst(taken))
            m_pages[tab]->addEvent(*event);
    }
}

void EventViewWidget::eventChanged(const EventDBInfo &event)
{
    // Every page is told, because a changed level means removing the card from one page and adding
    // it to another.
    for (EventListWidget *page : qAsConst(m_pages))
        page->eventChanged(event);
}

void EventViewWidget::deviceDeleted(int dev, bool remove)
{
    for (EventListWidget *page : qAsConst(m_pages))
        page->deviceDeleted(dev, remove);
}

// A number outside Alarm to Notice selects the total tab.
void EventViewWidget::selectTab(int tab)
{
    if (tab < Alarm || tab > Notice)
        tab = Total;
    LayoutPushButton *button = m_tabs[tab];
    // click() switches the page but also toggles the button, which would uncheck a tab that was
    // already chosen. The signal emitted after it runs unCheckedOtrosButton(), which checks it
    // again.
    button->click();
    emit button->checkedStatus();
}

int EventViewWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

void EventViewWidget::onChangeTabPage()
{
    const int index = m_tabs.indexOf(qobject_cast<LayoutPushButton *>(sender()));
    // Called other than by a tab's signal, the index is -1 and the page stays.
    if (index >= 0)
        m_stack->setCurrentIndex(index);
}

void EventViewWidget::unCheckedOtrosButton()
{
    auto *chosen = qobject_cast<LayoutPushButton *>(sender());
    if (!chosen)
        return;
    // Clears all tabs and then sets the chosen one, so exactly one ends up checked whatever the
    // click did to it.
    for (LayoutPushButton *tab : qAsConst(m_tabs))
        tab->setChecked(false);
    chosen->setChecked(true);
}

void EventViewWidget::translateLanguage()
{
    // The texts must stand in the order of the tabs, as they are matched by index. This runs once
    // during construction, after the tabs exist, and again whenever the main window signals a new
    // language.
    const QStringList texts = {tr("Total"), tr("Alarm"), tr("Important"), tr("Normal"),
                               tr("Notice")};
    for (int i = 0; i < TabCount; ++i)
        m_tabs[i]->setButtonText(texts.at(i));
}
