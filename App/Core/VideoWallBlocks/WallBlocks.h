#pragma once

#include "DecoderBlocks.h"
#include "Records/ChannelBindDBInfo.h"
#include "Records/DecodingInfo.h"
#include "Records/DeviceInfo.h"
#include "Records/PLAYDATA.h"
#include "Records/TvWallInfo.h"
#include "Records/VirtualScreenInfo.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class DEVICENOTICE;

// The builders of the decoder blocks that the wall and plan pages send, and the pure steps
// those pages share. Every builder zero-fills its block first and cuts its input to the
// block's room: nothing is ever written past a block, and negative counts read as 0.
namespace wallblocks {

// The whole wall is this many units wide and high; rectangles are (left, top, right, bottom)
// with right and bottom the far edges.
constexpr int kWallUnits = 8192;
constexpr int kSceneWindows = 128;
constexpr int kWindowSources = 16;   // the program fills at most 16 of a scene window's 48
constexpr int kBatchWindows = 36;
constexpr int kBatchFilledWindows = 32;
constexpr int kPlanScenes = 8;
constexpr int kMatrixScreens = 32;
constexpr int kMatrixWindows = 129;
constexpr int kFreeWindowBase = 1024; // scene windows from here on are free windows
constexpr int kPlanViewScene = 20;    // scene kind of a plan view or an added free window

struct WallRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const WallRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const WallRect &o) const { return !(*this == o); }
};

// Who frees the block a decoder reply carries in DEVICENOTICE::data:
// - 1001 sub-command 4: a copy that belongs to the notice; receivers read it and never take
//   or free it, however many cells match;
// - 1002, 1003 and 1010: the facade frees them itself, the notice carries none;
// - 1015 sub-command 1 with windowCount 0 and 1016 sub-command 1 whose first record has
//   sceneCount 0: freed by the facade, the notice arrives without them;
// - every other block of 1004 to 1016 (node lists, output configurations, virtual matrices,
//   free-window rectangles, source lists, scenes, plan arrays): the requester's, to be freed
//   with releaseNoticeData() once used; the requester is the one whose value the notice echoes.
enum class ReplyBlock { None, Notice, Requester };
ReplyBlock replyBlockOf(const DEVICENOTICE &notice);

// The protocol by which a decoder reaches a camera of that vendor kind: 1 for kind 2, 2 for
// kind 6, 0 for every other kind.
int protocolOfVendor(int vendor);

// The camera channel sent to a decoder for a plan-view binding: waynum itself when the plan
// view belongs to a wall (tvSN above 0), else waynum - 1. bindingWaynum stores a 0-based
// channel back under the same rule.
int bindingChannel(int waynum, int tvSN);
int bindingWaynum(int channel, int tvSN);

// A binding and a live-grid entry correspond field by field.
PLAYDATA toPlayData(const ChannelBindDBInfo &binding);
ChannelBindDBInfo toBinding(const PLAYDATA &play);

// Field-by-field copies between the two source layouts; texts stay NUL-terminated.
void toSceneSource(const TvWallBindSource &from, SceneSource &to);
void toBindSource(const SceneSource &from, TvWallBindSource &to);

// A scene from the window cells of a screen, in order: the first 128 cells become windows
// 0.. of the scene, each with the cell's sources (at most 16); a cell without sources (or
// null) still counts and gives the window of its own number with sourceCount 0. Kind 0.
void bindDetailsToScene(const QVector<const TvWallBindDetails *> &cells, DecoderScene &scene);

// Each source of a scene as the details a window cell takes: window = index + 1, count 1.
// Only windows 1 to 1023 (cells of the split grid) are offered.
void sceneToBindDetails(const DecoderScene &scene,
                        const std::function<void(const TvWallBindDetails &)> &offer);

// Appends a source of that device (null: an unknown device, empty texts) to a window of a
// batch plan: window named, protocol 0, stream 0. False when the window already holds 16.
bool appendBatchSource(TvWallBindDetails &item, int window, const DeviceInfo *device,
                       int channel, int dwellTime);

using DeviceLookup = std::function<bool(int deviceId, DeviceInfo *out)>;
// The device registry as a lookup.
DeviceLookup registryDevices();

// The batch plan of a plan view for a split-mode decoder: windowCount is the plan view's
// window count cut to 36, and every record below it names its own window; each binding of a
// window 1 to 32 appends one source to the record of that window unless it holds 16.
void buildBatchPlan(const QList<ChannelBindDBInfo> &bindings, int windowCount,
                    const DeviceLookup &devices, WindowBatchPlan &plan);

// The virtual matrix of a wall: one entry per virtual screen (at most 32), each with a
// window for every decoding on that screen (at most 129) at its cell of the wall's grid.
void buildVirtualMatrix(const TvWallInfo &wall, const QList<VirtualScreenInfo> &screens,
                        const QList<DecodingInfo> &decodings, NvdVirtualMatrix &matrix);

// A standard split: a window count raised to 1, 4, 6, 8, 9, 16, 25, 36, 49 or 64, laid on a
// square grid; 6 and 8 put cell 1 over a large square of largeSpan cells at the top left.
struct StandardSplit
{
    int windows = 0;
    int rows = 0;
    int cols = 0;
    int largeSpan = 0; // 0 when every cell is one grid cell

    // Cell `number` (1-based) in grid units: x column, y row, width and height its spans;
    // null outside 1 .. windows.
    QRect cell(int number) const;
};
StandardSplit standardSplit(int windows);

// The side of the square grid of a plan view's window count: 1, 2, 3, 4, 3, 4, 5, 6, 7, 8
// for 1, 4, 6, 8, 9, 16, 25, 36, 49, 64, and 1 for any other count.
int gridSide(int windows);

// The scene windows of a plan view laid on a screen: rows x cols cells of
// floor((right - left) / cols) x floor((bottom - top) / rows), walked row by row; for 6 and
// 8 windows one large window covers all cells but the last column and row. At most 128.
QVector<WallRect> taskGrid(int windows, int rows, int cols, const WallRect &screen);
// An ordinary plan view: the square grid of gridSide(windows).
QVector<WallRect> taskGrid(int windows, const WallRect &screen);
// The windows of a plan view dropped on a scene decoder's screen (the same walk).
QVector<WallRect> sceneGrid(int windows, const WallRect &screen);

// A screen re-split into rows x cols: cell sizes by integer division, window r * cols + c
// keeps the sources of the old window with that index, then the old free windows follow
// unchanged; at most 128 windows, kind 0.
void resplitGrid(const DecoderScene &old, int rows, int cols, const WallRect &screen,
                 DecoderScene &out);

// Between a screen widget of `size` pixels and wall units of the screen's rectangle, in
// 32-bit integer steps truncating toward zero. A widget or screen without extent maps to
// the rectangle's origin.
QPoint toWall(const QPoint &widget, const QSize &size, const WallRect &screen);
QPoint fromWall(const QPoint &wall, const QSize &size, const WallRect &screen);
// Rectangles corner by corner, with the edges QRect gives.
WallRect toWall(const QRect &widget, const QSize &size, const WallRect &screen);
QRect fromWall(const WallRect &wall, const QSize &size, const WallRect &screen);

// Seconds of the decoder's week for a weekday (1 Monday .. 7 Sunday, which is day 0) and a
// time of day: day * 86400 + seconds since 00:00:00 in 32 bits, sign-extended. A text that
// is not "hh:mm:ss" counts as 0 seconds.
int64_t planTime(int week, const QString &time);

} // namespace wallblocks
