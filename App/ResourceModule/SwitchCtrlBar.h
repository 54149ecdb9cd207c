#pragma once

#include <QPushButton>

// The thin bar between a device page's LAN search and its managed devices: a left click
// collapses or expands the LAN search. clicked(bool) carries true for collapsed.
class SwitchCtrlBar : public QPushButton
{
    Q_OBJECT

public:
    explicit SwitchCtrlBar(QWidget *parent = nullptr);

    // Sets the state and its picture without a signal.
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showState();

    bool m_expanded = true;
};
