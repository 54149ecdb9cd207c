#pragma once

#include "Records/EventDBInfo.h"

#include <QMutex>
#include <QScrollArea>
#include <QVector>
#include <QWidget>

class PreviewEventWidget;

// The card surface of a carousel: owns at most 24 cards, the newest first, lays them out in
// a grid and turns their buttons into event handling through the event store.
class RLCarouselPrivate : public QWidget
{
    Q_OBJECT

public:
    explicit RLCarouselPrivate(QWidget *parent = nullptr);

    void addWidgetInfo(const EventDBInfo &event);
    void removeWidgetInfo(int id);
    bool hasWidgetInfo(int id) const;
    void updateWidgetInfo(const EventDBInfo &event);
    void removeDeviceWidgets(int dev, bool remove);
    void relayoutCards();
    void setLevel(int level) { m_level = level; }
    int level() const { return m_level; }
    int viewportHeight() const { return m_viewportHeight; }
    // Index 0 is the newest card.
    QVector<PreviewEventWidget *> cards() const { return m_cards; }

signals:
    void signalEventSelect(EventDBInfo info);
    void signalScrollHeight(int Y);
    void signalTurntoHandlePage(EventDBInfo &info, bool bShowPop);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void selectedCurrentEventInfo();
    void unselectedOtrosItems();
    void slotSetViewportHeight(int height);
    void slotImproveEventLevel();
    void slotHandleEventAlarm();
    void slotMarkEventFlag();
    void slotIgnoreEventInfo();

private:
    PreviewEventWidget *senderCard() const;
    PreviewEventWidget *findCard(int id) const;
    void connectCard(PreviewEventWidget *card);

    QVector<PreviewEventWidget *> m_cards;
    QMutex m_mutex;
    int m_viewportHeight = 0;
    int m_level = 0;

    friend class RLCarouselWidget;
};

// The scroll area between a carousel and its card surface.
class RLScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit RLScrollArea(QWidget *parent = nullptr);

signals:
    void sig_setY(int Y);
    void sig_setViewportHeight(int height);

public slots:
    void onSlotScrollHeight(int height);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void Fire_emitSignals();
};
