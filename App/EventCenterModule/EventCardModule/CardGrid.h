#pragma once

#include <QRect>
#include <QVector>

// Where the cards of a carousel stand: 3 columns up to 1024 px of width, 4 above, 10 px
// margins, 5 px gaps, cards 0.85 times as high as wide, the newest top left.
struct CardGrid
{
    static constexpr int kMaxCards = 24;

    static int columns(int width);
    // `count` cards laid out in a surface of `width`; empty for no cards.
    static QVector<QRect> place(int width, int count);
    // The surface height that shows every row of `count` cards.
    static int minimumHeight(int width, int count);
};
