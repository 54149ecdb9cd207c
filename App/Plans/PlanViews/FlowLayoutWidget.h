#pragma once

#include <QWidget>

class FlowLayout;

// The container of the plan-view cards: lays them out in rows and stays at least as tall as
// its cards and as the visible area of its scroll area.
class FlowLayoutWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FlowLayoutWidget(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    void addWidgets(const QList<QWidget *> &widgets);
    void removeWidget(QWidget *widget);
    void setCardStyle();

    FlowLayout *flowLayout() const { return m_layout; }
    bool isCardStyle() const { return m_style == 0; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    FlowLayout *m_layout;
    int m_style = 1;
};
