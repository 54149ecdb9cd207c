#pragma once

class QPainter;
class QPixmap;
class QSize;

// Draws the 5-pixel shadow border of the 683 x 361 frame picture around a widget of the given
// size, as eight stretched slices (edges, then corners), leaving the centre untouched.
void drawFrameSlices(QPainter &painter, const QPixmap &picture, const QSize &size);

// The same for the 210 x 143 shadow picture of the pop-ups: 5 pixels at the sides, 3 at the
// top and 7 at the bottom.
void drawShadowSlices(QPainter &painter, const QPixmap &picture, const QSize &size);
