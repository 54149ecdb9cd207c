/*
 * Takes event records in and gives the selected one out as a signal, so its user need not deal
 * with single cards.
 */
#pragma once

#include "Records/EventDBInfo.h"

#include <QWidget>

class RLCarouselPrivate;
class RLScrollArea;

// The scrolling grid of event cards of one level tab.
class RLCarouselWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RLCarouselWidget(QWidget *parent = nullptr);

    void addWidgetInfo(const EventDBInfo &event);
    void removeWidgetInfo(const EventDBInfo &event);
    bool hasWidgetInfo(const EventDBInfo &event) const;
    void updateWidgetInfo(const EventDBInfo &event);
    // With remove false the device's cards stay and are filled again, which brings in changed
    // names.
    void removeDeviceWidgets(int dev, bool remove);
    void setLevel(int level);

    QSize sizeHint() const override;
    RLCarouselPrivate *surface() const { return m_surface; }
    RLScrollArea *scrollArea() const { return m_scrollArea; }

signals:
    // Carries a copy, which stays valid after the card is gone.
    void signalEventSelect(EventDBInfo info);

private:
    RLScrollArea *m_scrollArea;
    RLCarouselPrivate *m_surface;
};
