#pragma once

// A card that keeps a single selection among the cards of a FlowLayout: when selected it emits
// a signal connected to FlowLayout::unselectedOtrosItems(), which clears every other card.
class SelectableCard
{
public:
    virtual ~SelectableCard();
    virtual bool isSelected() const = 0;
    // Clears the selected flag and repaints.
    virtual void setUnselected() = 0;
};
