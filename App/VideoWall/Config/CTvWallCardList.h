#pragma once

#include <QList>
#include <QWidget>

class FlowLayout;
class SplitViewWidget;

// Every video wall as a card, after the new-wall card, in the store's order. Rebuilt on
// every change of the walls.
class CTvWallCardList : public QWidget
{
    Q_OBJECT

public:
    explicit CTvWallCardList(QWidget *parent = nullptr);

    SplitViewWidget *newWallCard() const { return m_newWallCard; }
    const QList<SplitViewWidget *> &wallCards() const { return m_cards; }

signals:
    void signaladdtv();

public slots:
    void refreshdata();

private:
    FlowLayout *m_flow;
    SplitViewWidget *m_newWallCard;
    QList<SplitViewWidget *> m_cards;
};
