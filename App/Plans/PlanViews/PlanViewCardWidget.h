#pragma once

#include "Database/PlanViewDatabase.h"

#include <QList>
#include <QMutex>
#include <QWidget>

class FlowLayoutWidget;
class PlanViewIcon;
class QHBoxLayout;
class QScrollArea;

// The first page of the plan configuration: a card per plan view of the facade's cache after
// the new-view card. Deleting a plan view here removes it from the store and the cache.
class PlanViewCardWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlanViewCardWidget(QWidget *parent = nullptr);

    void addPlanViewCard(int planviewId);
    void refreshPlanViewCard(int planviewId);

    const QList<PlanViewIcon *> &cards() const { return m_cards; }
    PlanViewIcon *newViewCard() const { return m_newViewCard; }
    FlowLayoutWidget *flowWidget() const { return m_flow; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    // The flow widget's height for n cards at a page width; one card per row at least.
    static int flowHeight(int cards, int pageWidth);

signals:
    void addNewPlanView();
    void modifyPlanViewSignal(int planviewId);
    void delPlanViewSignal(int planviewId);

public slots:
    void clickedSlot();
    void delPlanViewSlot(int planviewId);
    void modifyPlanViewSlot(int planviewId);
    void init();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PlanViewIcon *makeCard(const PlanViewDBInfo &view);
    void placeCards(const QList<PlanViewIcon *> &cards);
    void dropCard(PlanViewIcon *card);

    QHBoxLayout *m_layout;
    QList<PlanViewIcon *> m_cards;
    PlanViewIcon *m_newViewCard;
    QScrollArea *m_scrollArea;
    FlowLayoutWidget *m_flow;
    QMutex m_mutex;
    PlanViewDatabase m_store;
};
