#pragma once

// The arithmetic that the ruler and the record rows share: a time of day and its x on a
// widget that shows one day across its width, the row and column under a point, the ticks of
// the ruler and the scan of rendered pixels for the record colour. Plain functions, so tests
// drive them without widgets.

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTime>
#include <QVector>

namespace timeline {

constexpr int kWindowCount = 36;
constexpr double kRowHeight = 31.0;
constexpr int kRowsHeight = 1124;
constexpr int kBarHeight = 12;
// The record bars' colour, matched exactly by the hit tests.
constexpr QRgb kRecordColour = 0xFF5FBB0D;

// Today on the shared clock: the date that picked times carry.
QDate today();

bool isWindow(int window);

// Pixels per second on a widget W pixels wide; 0 for an empty width.
double pixelsPerSecond(double width);
// x of a time of day; a null time counts as -1 h -1 min -1 s, so its x lies left of the day.
double timeToX(const QTime &time, double width);
double timeToX(const QDateTime &time, double width);
// The whole second at x (floor); null outside the day. An empty width gives 00:00:00.
QTime timeAtX(double x, double width);
// timeAtX on today's date; null when the time is.
QDateTime dateTimeAtX(double x, double width);

// 0-based row under y on a widget of the given height (36 rows share it).
int rowAt(double y, double height);
// Division index under x.
int columnAt(double x, double width, int divisions);
// The 36 rows' pixels: top of a drawn row and the top of its 12-px bar.
double rowTop(int window);
double barTop(int window);

struct Tick
{
    int x = 0;
    bool isLong = false;
    // Empty for ticks without a label; the label is centred on centre.
    QString label;
    double centre = 0;
};

// The ticks of the ruler at a division count (24, 48, 288 or 1440), none at the edges.
QVector<Tick> ticks(int divisions, double width);

// Whether some pixel of area (image coordinates, scanned from the integer part of its left
// and top edge while the edge plus the truncated extent lies beyond the pixel) is exactly
// the colour.
bool containsColour(const QImage &image, const QRectF &area, QRgb colour);
// The leftmost pixel of the colour in the first line from top (inclusive) to bottom
// (exclusive) that holds one; -1 when none does.
int firstColumnOfColour(const QImage &image, int top, int bottom, QRgb colour);

} // namespace timeline
