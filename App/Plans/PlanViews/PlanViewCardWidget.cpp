/*
 * Shows the plan views as cards in a scrolling flow, with the new-view card in front. init
 * rebuilds the cards from the facade's cache, while adding, refreshing and deleting work on single
 * cards found by plan view id. Clicks on a card arrive as signals and are passed on to the owner;
 * a deletion is carried out here, first on the page, then in the log, the store and the cache, and
 * is announced last. m_mutex guards the card list while it is rebuilt, extended or shortened.
 */
#include "PlanViews/PlanViewCardWidget.h"

#include "PlanViews/FlowLayoutWidget.h"
#include "PlanViews/PlanConfigLog.h"
#include "PlanViews/PlanViewIcon.h"

#include "CCommon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// A card of 180 x 190 plus the flow's spacing of 10 gives the step of 190 and the row height of
// 200.
constexpr int kCardStep = 190;
constexpr int kRowHeight = 200;

const char *const kScrollStyle =
    "QScrollArea{border:none;background:white;}"
    "QScrollBar:vertical{width:10px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{width:8px;min-height:20px;border-radius:4px;"
    "background:rgba(0,0,0,25%);}"
    "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,50%);}"
    "QScrollBar::sub-line:vertical{image:url(:/common/up);}"
    "QScrollBar::add-line:vertical{image:url(:/common/down);}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"
    // The cards' pictures, here once for all cards: in each card's own style sheet every
    // card read each picture afresh.
    "PlanViewIcon QCheckBox::indicator{width:14px;height:14px;}"
    "PlanViewIcon QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
    "PlanViewIcon QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}"
    "PlanViewIcon QPushButton#modify{border:none;image:url(:/planConfig/modify);}"
    "PlanViewIcon QPushButton#modify:hover{image:url(:/planConfig/modify_hover);}"
    "PlanViewIcon QPushButton#delete{border:none;image:url(:/planConfig/del);}"
    "PlanViewIcon QPushButton#delete:hover{image:url(:/planConfig/del_hover);}";

} // namespace

PlanViewCardWidget::PlanViewCardWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_newViewCard(new PlanViewIcon(nullptr, -1, tr("View name")))
    , m_scrollArea(new QScrollArea(this))
    , m_flow(new FlowLayoutWidget)
{
    resize(1024, 500);
    m_newViewCard->setFixedSize(180, 185);
    // The count of -1 turns this card into the new-view card, without name, switch or buttons.
    m_newViewCard->setWindowCount(-1);
    m_newViewCard->setPlanViewId(0);
    // Card style has to be set before the first card is added: in the default style the flow
    // widget would fix its height, and the later resize calls could not change it.
    m_flow->setCardStyle();
    m_flow->setMinimumHeight(600);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setStyleSheet(QLatin1String(kScrollStyle));
    // The scroll area takes ownership of the flow widget and makes it a child of its viewport, so
    // fitHeight then measures against the visible area.
    m_scrollArea->setWidget(m_flow);
    m_flow->addWidget(m_newViewCard);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_scrollArea);

    CCommon *facade = CCommon::instance();
    connect(m_newViewCard, &PlanViewIcon::clicked, this, &PlanViewCardWidget::clickedSlot);
    connect(this, &PlanViewCardWidget::delPlanViewSignal, facade, &CCommon::delPlanViewSignal);
    connect(facade, &CCommon::signalTvWallEnable, this, &PlanViewCardWidget::init);
    init();
}

int PlanViewCardWidget::flowHeight(int cards, int pageWidth)
{
    // A page narrower than one card still holds one card per row.
    const int perRow = std::max(1, pageWidth / kCardStep);
    // The added 1 is the new-view card. At width 1024 a row holds 5 cards: 7 cards give 8 / 5 = 1,
    // so 400; 9 cards give 10 / 5 = 2, so 600, one row beyond the two full ones.
    return (cards + 1) / perRow * kRowHeight + kRowHeight;
}

PlanViewIcon *PlanViewCardWidget::makeCard(const PlanViewDBInfo &view)
{
    auto *card = new PlanViewIcon(m_flow, view.planviewId, view.name);
    // A custom split id above 0 takes precedence over the plain window count.
    if (view.cuspid > 0)
        card->setCustomSplit(view.cuspid);
    else
        card->setWindowCount(view.wndNum);
    card->setFixedSize(180, 190);
    connect(card, &PlanViewIcon::delPlanView, this, &PlanViewCardWidget::delPlanViewSlot);
    connect(card, &PlanViewIcon::modifyPlanView, this, &PlanViewCardWidget::modifyPlanViewSlot);
    return card;
}

// Adds the cards in one batch, so the flow is fitted once, and records them in m_cards. The
// callers hold m_mutex.
void PlanViewCardWidget::placeCards(const QList<PlanViewIcon *> &cards)
{
    m_flow->addWidgets(QList<QWidget *>(cards.cbegin(), cards.cend()));
    for (PlanViewIcon *card : cards) {
        card->show();
        m_cards.append(card);
    }
}

// Leaves m_cards alone; the caller takes the pointer out of the list. Hiding comes first because
// the deletion waits for the event loop, and until then the card would still be painted at its old
// place.
void PlanViewCardWidget::dropCard(PlanViewIcon *card)
{
    m_flow->removeWidget(card);
    card->hide();
    // The card may be the sender of the signal that asks for its removal.
    card->deleteLater();
}

void PlanViewCardWidget::init()
{
    QList<PlanViewDBInfo> views;
    CCommon::instance()->GetPlanViews(views);
    QMutexLocker locker(&m_mutex);
    for (PlanViewIcon *card : qAsConst(m_cards))
        dropCard(card);
    m_cards.clear();
    QList<PlanViewIcon *> cards;
    for (const PlanViewDBInfo &view : qAsConst(views)) {
        PlanViewIcon *card = makeCard(view);
        // A switchState of 0 means enabled. For a disabled view the box changes here, so its card
        // also reports the state to the facade during loading, while m_mutex is held.
        card->setEnableState(view.switchState == 0);
        cards.append(card);
    }
    placeCards(cards);
    m_flow->resize(width(), ((m_cards.size() + 1) / 5 + 1) * kRowHeight);
}

void PlanViewCardWidget::addPlanViewCard(int planviewId)
{
    QMutexLocker locker(&m_mutex);
    PlanViewDBInfo view;
    CCommon::instance()->GetPlanView(planviewId, view);
    placeCards({makeCard(view)});
    // The width is set along with the height so that the rows wrap at the page width; the flow
    // widget's own resizeEvent then fits the height to its content.
    m_flow->resize(width(), flowHeight(m_cards.size(), width()));
}

void PlanViewCardWidget::refreshPlanViewCard(int planviewId)
{
    const auto found = std::find_if(m_cards.cbegin(), m_cards.cend(), [planviewId](auto *card) {
        return card->planViewId() == planviewId;
    });
    // An id without a card changes nothing.
    if (found == m_cards.cend())
        return;
    PlanViewDBInfo view;
    CCommon::instance()->GetPlanView(planviewId, view);
    if (view.cuspid > 0)
        (*found)->setCustomSplit(view.cuspid);
    else
        (*found)->setWindowCount(view.wndNum);
    (*found)->setName(view.name);
    (*found)->update();
}

void PlanViewCardWidget::clickedSlot()
{
    emit addNewPlanView();
}

void PlanViewCardWidget::modifyPlanViewSlot(int planviewId)
{
    emit modifyPlanViewSignal(planviewId);
}

void PlanViewCardWidget::delPlanViewSlot(int planviewId)
{
    {
        QMutexLocker locker(&m_mutex);
        // Runs backwards because takeAt moves the later cards down by one.
        for (int i = m_cards.size() - 1; i >= 0; --i) {
            if (m_cards.at(i)->planViewId() == planviewId)
                dropCard(m_cards.takeAt(i));
        }
        m_flow->resize(width(), flowHeight(m_cards.size(), width()));
    }
    CCommon *facade = CCommon::instance();
    // The name is read before DeletePlanView takes the view out of the cache, since the log entry
    // needs it.
    const QString name = facade->GetPlanViewName(planviewId);
    plans::writePlanConfigLog(tr("User %1 delete the planview config(%2)!"), name);
    if (m_store.openDatabase()) {
        m_store.delChannelBindByPlanviewId(planviewId);
        m_store.delPlanView(planviewId);
        m_store.delPlanViewTvScreenByPlanviewId(planviewId);
    }
    facade->DeletePlanView(planviewId);
    // Sent after the lock is released, so a slot may call a method that takes the non-recursive
    // m_mutex again.
    emit delPlanViewSignal(planviewId);
}

void PlanViewCardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_flow->resize(width(), flowHeight(m_cards.size(), width()));
}

void PlanViewCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
