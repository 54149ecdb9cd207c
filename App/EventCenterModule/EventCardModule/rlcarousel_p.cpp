/*
 * Keeps the cards of one carousel and acts on their buttons. Cards are added, updated and removed
 * by event or device, and a change in their number ends in relayoutCards, which takes the places
 * and the surface height from CardGrid. Clicks arrive as queued signals; a button's slot finds its
 * card with senderCard, works on a copy of the event and either emits it or writes it to
 * SqlEventDatabase. The scroll area keeps the surface as wide as its viewport, so a change of
 * width there runs the layout again.
 */
#include "rlcarousel_p.h"

#include "CardGrid.h"
#include "PreviewEventWidget.h"

#include "Database/SqlEventDatabase.h"
#include "Records/EventDBInfo.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kDealIgnored = 1002;
constexpr int kDealReceipt = 100;
constexpr int kHighestLevel = 4;

} // namespace

RLCarouselPrivate::RLCarouselPrivate(QWidget *parent) : QWidget(parent) {}

// Queued, so a slot that leads to a card's removal does not delete it while its own click handler
// still runs. unselectedOtrosItems is connected first and so runs before the selection is
// reported.
void RLCarouselPrivate::connectCard(PreviewEventWidget *card)
{
    const auto queued = Qt::QueuedConnection;
    connect(card, &PreviewEventWidget::clicked, this, &RLCarouselPrivate::unselectedOtrosItems,
            queued);
    connect(card, &PreviewEventWidget::clicked, this,
            &RLCarouselPrivate::selectedCurrentEventInfo, queued);
    connect(card, &PreviewEventWidget::sigImproveEventLevel, this,
            &RLCarouselPrivate::slotImproveEventLevel, queued);
    connect(card, &PreviewEventWidget::sigGotoDealwithList, this,
            &RLCarouselPrivate::slotHandleEventAlarm, queued);
    connect(card, &PreviewEventWidget::sigMarkEventFlag, this,
            &RLCarouselPrivate::slotMarkEventFlag, queued);
    connect(card, &PreviewEventWidget::sigIgnoreEventInfo, this,
            &RLCarouselPrivate::slotIgnoreEventInfo, queued);
}

void RLCarouselPrivate::addWidgetInfo(const EventDBInfo &event)
{
    PreviewEventWidget *card = nullptr;
    // A full grid of 24 reuses its last card, the one added longest ago. Its connections are cut
    // because connectCard makes them again below; if they were kept, one click would run each slot
    // twice.
    if (m_cards.size() >= CardGrid::kMaxCards) {
        QMutexLocker lock(&m_mutex);
        card = m_cards.takeLast();
        if (card)
            disconnect(card, nullptr, this, nullptr);
    }
    if (!card)
        card = new PreviewEventWidget(this);
    if (!card) {
        qDebug().noquote() << QStringLiteral("%1 : %2 : %3 add Card~~~failed~~~")
                                  .arg(QFileInfo(QStringLiteral(__FILE__)).fileName())
                                  .arg(__LINE__)
                                  .arg(QStringLiteral("RLCarouselPrivate::addWidgetInfo"));
        relayoutCards();
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_cards.insert(0, card);
    }
    card->setEventInfo(event);
    card->update();
    connectCard(card);
    relayoutCards();
}

PreviewEventWidget *RLCarouselPrivate::findCard(int id) const
{
    for (PreviewEventWidget *card : m_cards) {
        if (card && card->eventRecord().id == id)
            return card;
    }
    return nullptr;
}

void RLCarouselPrivate::removeWidgetInfo(int id)
{
    if (id <= 0)
        return;
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_cards.size(); ++i) {
            PreviewEventWidget *card = m_cards.at(i);
            if (card && card->eventRecord().id == id) {
                m_cards.remove(i);
                delete card;
                removed = true;
                break;
            }
        }
    }
    if (removed)
        relayoutCards();
}

bool RLCarouselPrivate::hasWidgetInfo(int id) const
{
    return findCard(id) != nullptr;
}

void RLCarouselPrivate::updateWidgetInfo(const EventDBInfo &event)
{
    if (event.id <= 0)
        return;
    if (PreviewEventWidget *card = findCard(event.id))
        card->setEventInfo(event);
}

void RLCarouselPrivate::removeDeviceWidgets(int dev, bool remove)
{
    if (dev <= 0)
        return;
    bool matched = false;
    {
        QMutexLocker lock(&m_mutex);
        // The index moves only past a card that stays, because a removal shifts the next one into
        // its place. Removing device 5 from cards of devices 5, 7, 5 deletes at 0, steps over 7,
        // then deletes at 1.
        for (int i = 0; i < m_cards.size();) {
            PreviewEventWidget *card = m_cards.at(i);
            if (!card || card->eventRecord().devId != dev) {
                ++i;
                continue;
            }
            matched = true;
            if (remove) {
                m_cards.remove(i);
                delete card;
            } else {
                // Given its own event again, the card shows the device's new names.
                card->setEventInfo(card->eventRecord());
                ++i;
            }
        }
    }
    if (matched)
        relayoutCards();
}

void RLCarouselPrivate::relayoutCards()
{
    const int count = m_cards.size();
    if (count == 0)
        return;
    const QVector<QRect> places = CardGrid::place(width(), count);
    for (int i = 0; i < count && i < places.size(); ++i) {
        PreviewEventWidget *card = m_cards.at(i);
        if (!card)
            continue;
        const QRect &place = places.at(i);
        card->setCardSize(place.width(), place.height());
        card->setGeometry(place);
        card->show();
    }
    // At a width of 1024, 7 cards take 3 rows and need int(3 * 281.35 + 10 + 20) = 874 px. A new
    // minimum can resize the surface and lead back here through resizeEvent; at the same width the
    // same height comes out, and the calls end.
    setMinimumHeight(CardGrid::minimumHeight(width(), count));
}

void RLCarouselPrivate::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#efefef")));
}

void RLCarouselPrivate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutCards();
}

// Null when the sender is no longer in the list; the button slots then do nothing.
PreviewEventWidget *RLCarouselPrivate::senderCard() const
{
    // Compared, never dereferenced: a queued click may arrive after its card was deleted.
    const QObject *from = sender();
    for (PreviewEventWidget *card : m_cards) {
        if (card && card == from)
            return card;
    }
    return nullptr;
}

void RLCarouselPrivate::selectedCurrentEventInfo()
{
    if (PreviewEventWidget *card = senderCard()) {
        EventDBInfo copy;
        card->eventInfo(copy);
        emit signalEventSelect(copy);
    }
}

// If the sending card is not in the list, nothing matches chosen and all cards lose their
// selection.
void RLCarouselPrivate::unselectedOtrosItems()
{
    PreviewEventWidget *chosen = senderCard();
    const QVector<PreviewEventWidget *> cards = m_cards;
    for (PreviewEventWidget *card : cards) {
        if (card && card != chosen)
            card->setUnselected();
    }
}

void RLCarouselPrivate::slotSetViewportHeight(int height)
{
    m_viewportHeight = height;
}

void RLCarouselPrivate::slotImproveEventLevel()
{
    PreviewEventWidget *card = senderCard();
    if (!card)
        return;
    EventDBInfo copy;
    card->eventInfo(copy);
    // Level 3 can still become 4, but 4 is not raised. Only the copy changes here; the card shows
    // a new level once setEventInfo brings it.
    if (copy.alarmLevel >= kHighestLevel)
        return;
    copy.alarmLevel += 1;
    SqlEventDatabase::instance()->modifyEvent(copy, true);
}

void RLCarouselPrivate::slotHandleEventAlarm()
{
    PreviewEventWidget *card = senderCard();
    if (!card)
        return;
    EventDBInfo copy;
    card->eventInfo(copy);
    if (copy.dealResult == kDealIgnored)
        return;
    // The signal carries a reference to a local copy that ends with this slot, so a directly
    // called receiver must not keep it.
    emit signalTurntoHandlePage(copy, true);
}

void RLCarouselPrivate::slotMarkEventFlag()
{
    PreviewEventWidget *card = senderCard();
    if (!card)
        return;
    EventDBInfo copy;
    card->eventInfo(copy);
    // Toggles the mark: 0 or less becomes 1, a positive value becomes 0. After the write the card
    // is looked up again, since it may have been deleted or given another event meanwhile.
    copy.marked = copy.marked <= 0 ? 1 : 0;
    // The flag follows the store: a mark that was not written does not show.
    if (SqlEventDatabase::instance()->modifyEvent(copy, false) && findCard(copy.id) == card)
        card->setEventInfo(copy);
}

void RLCarouselPrivate::slotIgnoreEventInfo()
{
    PreviewEventWidget *card = senderCard();
    if (!card)
        return;
    EventDBInfo copy;
    card->eventInfo(copy);
    // A record with this result is refused by slotHandleEventAlarm. The slot changes only the
    // stored event and does not remove the card itself.
    copy.dealResult = kDealIgnored;
    copy.dealState = kDealReceipt;
    copy.marked = 0;
    SqlEventDatabase::instance()->modifyEvent(copy, false);
}

// ---- RLScrollArea

RLScrollArea::RLScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // The new value is not passed on; Fire_emitSignals reads it from the scroll bar, so resizing
    // and showing can use the same report.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RLScrollArea::Fire_emitSignals);
}

void RLScrollArea::onSlotScrollHeight(int height)
{
    verticalScrollBar()->setMaximum(height);
}

// A surface that needs 874 px keeps that height in a viewport of 600 px and scrolls; in one of 900
// px it is stretched to 900.
void RLScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    Fire_emitSignals();
    // The surface follows the visible width, so the grid never needs a horizontal scroll.
    if (QWidget *surface = widget())
        surface->resize(viewport()->width(), qMax(surface->minimumHeight(), viewport()->height()));
}

void RLScrollArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    Fire_emitSignals();
}

void RLScrollArea::Fire_emitSignals()
{
    emit sig_setY(verticalScrollBar()->value());
    emit sig_setViewportHeight(viewport()->height());
}
