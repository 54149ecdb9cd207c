/*
 * Fills the fixed-size blocks a decoder takes from the program's wall, screen and binding records,
 * reads scene blocks back, and does the grid, coordinate and time arithmetic around them. The
 * builders share one pattern: zero the block, clamp the counts, then copy field by field through
 * the small helpers at the top. Window numbers change base on the way, since cells and bindings
 * count from 1 while scene and batch records count from 0. Nothing is kept between calls, so the
 * functions need no set order. Coordinates are computed in 64 bits or floating point and narrowed
 * at the end.
 */
#include "VideoWallBlocks/WallBlocks.h"

#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "lumora/TextUtil.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace wallblocks {

namespace {

// A text field copied into another, cut to the target less one byte on a character boundary;
// a source that lacks its NUL ends at its width.
template <size_t N, size_t M>
void copyField(char (&to)[N], const char (&from)[M])
{
    // Both sizes come from the array types, so a plain pointer does not compile here and the
    // widths cannot drift from the declarations.
    store::setFieldBytes(to, N, from, lumora::boundedLength(from, M));
}

int bounded(int count, int capacity)
{
    return std::clamp(count, 0, capacity);
}

bool sameText(const char *a, size_t aSize, const char *b, size_t bSize)
{
    // Bytes behind the NUL do not count. The lengths are compared first, so memcmp stays inside
    // both fields even when their widths differ.
    const size_t aLength = lumora::boundedLength(a, aSize);
    return aLength == lumora::boundedLength(b, bSize) && std::memcmp(a, b, aLength) == 0;
}

// A scene window's sources into another window, cut to the 16 the program fills.
void copySources(const SceneWindow &from, SceneWindow &to)
{
    // The count is clamped before it sizes the copy, and the rest of the 48 slots is zeroed. A
    // window with 20 sources keeps the first 16 and has 32 empty slots. The index and the
    // rectangle are left to the caller.
    to.sourceCount = bounded(from.sourceCount, kWindowSources);
    std::memcpy(to.sources, from.sources, sizeof(SceneSource) * size_t(to.sourceCount));
    std::memset(to.sources + to.sourceCount, 0,
                sizeof(SceneSource) * size_t(48 - to.sourceCount));
    std::memcpy(to.reserved1, from.reserved1, sizeof to.reserved1);
}

// Keeps the low 32 bits, so 2147483648 becomes -2147483648 instead of being clamped.
int32_t wrapped(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

// One wall coordinate from a widget coordinate and back, as 32-bit steps would give it; the
// wide intermediate only keeps garbage input from overflowing.
int widgetToWall(int x, int extent, int low, int high)
{
    // The far edge counts as part of the span. With a screen from 0 to 4095 and a widget 400 wide,
    // x = 100 gives 4096 * 100 / 400 = 1024.
    const int64_t span = int64_t(high) - low + 1;
    if (extent <= 0 || span == 0)
        return low;
    return wrapped(low + span * x / extent);
}

int wallToWidget(int x, int extent, int low, int high)
{
    // The inverse of widgetToWall, but both directions truncate, so a round trip may land one
    // pixel lower: with 0 to 4095 and 400 pixels, x = 1 gives 10, and 10 gives 0.
    const int64_t span = int64_t(high) - low + 1;
    if (extent <= 0 || span == 0)
        return 0;
    return wrapped(int64_t(extent) * (int64_t(x) - low) / span);
}

// The near edge of a cell in wall units; the far edge is the near edge of cell + 1, so neighbours
// meet without a gap. With 3 cells the inner edges are 2730 and 5461.
int matrixEdge(int cell, int cells)
{
    // Single precision, as the decoder's own tools compute the cell edges.
    return cells > 0 ? int(float(cell) * float(kWallUnits) / float(cells)) : 0;
}

} // namespace

ReplyBlock replyBlockOf(const DEVICENOTICE &notice)
{
    // Settled before the command is looked at, so even a command listed under Requester gives None
    // when no block came with it. Only Requester obliges the receiver to free something.
    if (!notice.data)
        return ReplyBlock::None;
    switch (notice.type) {
    case LOT_Decode_GetDECState:
        return notice.ownsData() ? ReplyBlock::Notice : ReplyBlock::None;
    case LOT_Decode_SetDECMode:
    case LOT_Decode_ControlDECPlay:
    case LOT_Decode_VideoOutShowName:
    case LOT_Decode_SetVirtualMatrix:
    case LOT_Decode_SetTopWindow:
        return ReplyBlock::None;
    case LOT_Decode_SearchDecodeNode:
    case LOT_Decode_ControlDecodeNode:
    case LOT_Decode_GetNodeState:
    case LOT_Decode_GetVideoOutCfg:
    case LOT_Decode_SetVideoOutCfg:
    case LOT_Decode_GetVirtualMatrix:
    case LOT_Decode_OpenDecodeWindow:
    case LOT_Decode_ControlDecodeWinPlay:
    case LOT_Decode_ControlScenePlay:
    case LOT_Decode_ControlDecodePlanPlay:
        return ReplyBlock::Requester;
    default:
        return ReplyBlock::None;
    }
}

int protocolOfVendor(int vendor)
{
    return vendor == 2 ? 1 : vendor == 6 ? 2 : 0;
}

// For waynum 3 this gives 2 without a wall and 3 with one. bindingWaynum undoes it only when given
// the same tvSN.
int bindingChannel(int waynum, int tvSN)
{
    return tvSN > 0 ? waynum : waynum - 1;
}

int bindingWaynum(int channel, int tvSN)
{
    return tvSN > 0 ? channel : channel + 1;
}

// waynum is copied without the shift of bindingChannel. tvSN and playTime are not carried over, so
// toBinding cannot restore them and a caller that needs them must set them again.
PLAYDATA toPlayData(const ChannelBindDBInfo &binding)
{
    PLAYDATA play;
    play.streamType = binding.frameType;
    play.channel = binding.waynum;
    play.deviceId = binding.deviceId;
    play.wndIndex = binding.wndIndex;
    play.screenId = binding.screenId;
    play.groupId = binding.groupid;
    return play;
}

ChannelBindDBInfo toBinding(const PLAYDATA &play)
{
    ChannelBindDBInfo binding;
    binding.frameType = play.streamType;
    binding.waynum = play.channel;
    binding.deviceId = play.deviceId;
    binding.wndIndex = play.wndIndex;
    binding.screenId = play.screenId;
    binding.groupid = play.groupId;
    return binding;
}

// Writes the listed fields only; the callers here zero the target beforehand.
void toSceneSource(const TvWallBindSource &from, SceneSource &to)
{
    to.protocol = from.protocol;
    copyField(to.address, from.address);
    to.port = from.port;
    copyField(to.user, from.user);
    copyField(to.password, from.password);
    to.channel = from.channel;
    to.streamType = from.streamType;
    to.dwellTime = from.dwellTime;
}

void toBindSource(const SceneSource &from, TvWallBindSource &to)
{
    to.channel = from.channel;
    to.streamType = from.streamType;
    to.dwellTime = from.dwellTime;
    to.protocol = from.protocol;
    copyField(to.address, from.address);
    to.port = from.port;
    copyField(to.user, from.user);
    copyField(to.password, from.password);
}

// The position in `cells` decides the order of the windows, while the cell's own number, less 1,
// becomes the index: a cell numbered 5 gives index 4, and an unnumbered cell at position 2 gives
// index 2. Window rectangles stay zero, as nothing here sets them.
void bindDetailsToScene(const QVector<const TvWallBindDetails *> &cells, DecoderScene &scene)
{
    std::memset(&scene, 0, sizeof scene);
    const int windows = std::min(int(cells.size()), kSceneWindows);
    for (int i = 0; i < windows; ++i) {
        SceneWindow &window = scene.windows[i];
        ++scene.windowCount;
        const TvWallBindDetails *details = cells.at(i);
        // A cell that never took a source still stands for its own window, and a cell never
        // names a free window.
        const bool named = details && details->window > 0 && details->window <= kFreeWindowBase;
        window.index = named ? details->window - 1 : i;
        if (!details)
            continue;
        window.sourceCount = bounded(details->count, kWindowSources);
        for (int s = 0; s < window.sourceCount; ++s)
            toSceneSource(details->sources[s], window.sources[s]);
    }
}

void sceneToBindDetails(const DecoderScene &scene,
                        const std::function<void(const TvWallBindDetails &)> &offer)
{
    // Calling an empty std::function would throw.
    if (!offer)
        return;
    // One record is reused for all calls, so `offer` must copy what it wants to keep. A window
    // with three sources leads to three calls with the same window number.
    auto details = std::make_unique<TvWallBindDetails>();
    const int windows = bounded(scene.windowCount, kSceneWindows);
    for (int i = 0; i < windows; ++i) {
        const SceneWindow &window = scene.windows[i];
        // Widened before the addition, because index + 1 would overflow for the largest int.
        const int64_t number = int64_t(window.index) + 1;
        if (number < 1 || number >= kFreeWindowBase)
            continue;
        const int sources = bounded(window.sourceCount, kWindowSources);
        for (int s = 0; s < sources; ++s) {
            std::memset(details.get(), 0, sizeof *details);
            details->window = int(number);
            details->count = 1;
            toBindSource(window.sources[s], details->sources[0]);
            offer(*details);
        }
    }
}

bool appendBatchSource(TvWallBindDetails &item, int window, const DeviceInfo *device,
                       int channel, int dwellTime)
{
    if (item.count < 0)
        item.count = 0;
    // A full record is refused before its window or sources are touched.
    if (item.count >= kWindowSources)
        return false;
    item.window = window;
    std::memset(item.reserved, 0, sizeof item.reserved);
    TvWallBindSource &source = item.sources[item.count];
    // Zeroing supplies protocol 0 and stream 0, and the empty texts and port 0 of an unknown
    // device.
    std::memset(&source, 0, sizeof source);
    source.channel = channel;
    source.dwellTime = dwellTime;
    if (device) {
        source.port = device->port;
        store::setFieldText(source.address, device->ip);
        store::setFieldText(source.user, device->user);
        // The decoder logs in to the camera itself, so it gets the camera's own password.
        store::setFieldText(source.password, device->passwd);
    }
    ++item.count;
    return true;
}

DeviceLookup registryDevices()
{
    return [](int deviceId, DeviceInfo *out) {
        // The manager is fetched at each call, so the returned lookup holds no pointer to it.
        return CDevManager::instance()->getDevice(deviceId, out);
    };
}

void buildBatchPlan(const QList<ChannelBindDBInfo> &bindings, int windowCount,
                    const DeviceLookup &devices, WindowBatchPlan &plan)
{
    std::memset(&plan, 0, sizeof plan);
    plan.windowCount = bounded(windowCount, kBatchWindows);
    // Each announced record is numbered even if no binding reaches it. The number is 0-based here,
    // unlike the window number in the scene conversions.
    for (int i = 0; i < plan.windowCount; ++i)
        plan.windows[i].window = i;
    for (const ChannelBindDBInfo &binding : bindings) {
        const int n = binding.wndIndex;
        // wndIndex counts from 1, so 1 to 32 address records 0 to 31. With 36 windows the last
        // four keep their numbers but get no sources.
        if (n < 1 || n > kBatchFilledWindows)
            continue;
        TvWallBindDetails &item = plan.windows[n - 1];
        if (item.count >= kWindowSources)
            continue;
        DeviceInfo device;
        // An empty lookup makes every device unknown. The source is appended all the same, so its
        // channel and dwell time keep their place in the window.
        const bool known = devices && devices(binding.deviceId, &device);
        appendBatchSource(item, n - 1, known ? &device : nullptr,
                          bindingChannel(binding.waynum, binding.tvSN), binding.playTime);
    }
}

void buildVirtualMatrix(const TvWallInfo &wall, const QList<VirtualScreenInfo> &screens,
                        const QList<DecodingInfo> &decodings, NvdVirtualMatrix &matrix)
{
    std::memset(&matrix, 0, sizeof matrix);
    copyField(matrix.name, wall.name);
    for (const VirtualScreenInfo &screen : screens) {
        if (matrix.screenCount >= kMatrixScreens)
            break;
        VirtualMatrixScreen &entry = matrix.screens[matrix.screenCount];
        copyField(entry.name, screen.name);
        copyField(entry.screenID, screen.screenID);
        entry.left = screen.left;
        entry.top = screen.top;
        entry.right = screen.right;
        entry.bottom = screen.bottom;
        // The decodings are scanned anew for each screen. One that matches no screen is left out,
        // and a screen without a match still gives an entry with windowCount 0.
        for (const DecodingInfo &decoding : decodings) {
            if (entry.windowCount >= kMatrixWindows)
                break;
            if (!sameText(decoding.screenID, sizeof decoding.screenID, screen.screenID,
                          sizeof screen.screenID))
                continue;
            VirtualMatrixWindow &window = entry.windows[entry.windowCount];
            copyField(window.decodeid, decoding.decodeid);
            // On a wall of 4 columns, column 1 runs from 2048 to 4096. A wall without columns or
            // rows gives edges of 0.
            window.left = matrixEdge(decoding.col, wall.col);
            window.top = matrixEdge(decoding.row, wall.row);
            window.right = matrixEdge(decoding.col + 1, wall.col);
            window.bottom = matrixEdge(decoding.row + 1, wall.row);
            ++entry.windowCount;
        }
        ++matrix.screenCount;
    }
}

QRect StandardSplit::cell(int number) const
{
    if (number < 1 || number > windows)
        return QRect();
    if (largeSpan <= 0) {
        const int i = number - 1;
        return QRect(i % cols, i / cols, 1, 1);
    }
    if (number == 1)
        return QRect(0, 0, largeSpan, largeSpan);
    // Down the right-hand column beside the large cell, then along the bottom row.
    const int i = number - 2;
    if (i < largeSpan)
        return QRect(largeSpan, i, 1, 1);
    return QRect(i - largeSpan, largeSpan, 1, 1);
}

StandardSplit standardSplit(int windows)
{
    struct Step
    {
        int windows;
        int side;
        int largeSpan;
    };
    // Must stay in ascending order, since the first step that is large enough wins: 5 becomes 6,
    // and 10 becomes 16. Anything above 64 falls back to the last step.
    static const Step steps[] = {{1, 1, 0},  {4, 2, 0},  {6, 3, 2},  {8, 4, 3},  {9, 3, 0},
                                 {16, 4, 0}, {25, 5, 0}, {36, 6, 0}, {49, 7, 0}, {64, 8, 0}};
    StandardSplit split;
    if (windows < 1)
        return split;
    const Step *step = std::end(steps) - 1;
    for (const Step &s : steps) {
        if (windows <= s.windows) {
            step = &s;
            break;
        }
    }
    split.windows = step->windows;
    split.rows = split.cols = step->side;
    split.largeSpan = step->largeSpan;
    return split;
}

// Matches exact counts only and does not round up as standardSplit does: 5 gives side 1 here but
// side 3 there.
int gridSide(int windows)
{
    switch (windows) {
    case 4: return 2;
    case 6: return 3;
    case 8: return 4;
    case 9: return 3;
    case 16: return 4;
    case 25: return 5;
    case 36: return 6;
    case 49: return 7;
    case 64: return 8;
    default: return 1;
    }
}

QVector<WallRect> taskGrid(int windows, int rows, int cols, const WallRect &screen)
{
    QVector<WallRect> grid;
    if (rows <= 0 || cols <= 0)
        return grid;
    // Units left over by the division stay uncovered at the far edge: a width of 4096 in 3 columns
    // gives cells of 1365 that end at 4095.
    const int64_t width = int64_t(std::floor((double(screen.right) - screen.left) / cols));
    const int64_t height = int64_t(std::floor((double(screen.bottom) - screen.top) / rows));
    // `windows` only selects the joined layout; the number of cells comes from rows and cols. For
    // 6 on a 3 x 3 grid, one large window replaces four cells, which leaves 1 + 5 = 6.
    const bool joined = windows == 6 || windows == 8;
    for (int64_t j = 0; j < rows && grid.size() < kSceneWindows; ++j) {
        for (int64_t k = 0; k < cols && grid.size() < kSceneWindows; ++k) {
            if (joined && k < cols - 1 && j < rows - 1) {
                if (k == 0 && j == 0)
                    grid.append({screen.left, screen.top,
                                 wrapped(screen.left + (cols - 1) * width),
                                 wrapped(screen.top + (rows - 1) * height)});
                continue;
            }
            grid.append({wrapped(screen.left + k * width), wrapped(screen.top + j * height),
                         wrapped(screen.left + (k + 1) * width),
                         wrapped(screen.top + (j + 1) * height)});
        }
    }
    return grid;
}

QVector<WallRect> taskGrid(int windows, const WallRect &screen)
{
    const int side = gridSide(windows);
    return taskGrid(windows, side, side, screen);
}

QVector<WallRect> sceneGrid(int windows, const WallRect &screen)
{
    return taskGrid(windows, screen);
}

void resplitGrid(const DecoderScene &old, int rows, int cols, const WallRect &screen,
                 DecoderScene &out)
{
    // `old` and `out` must be different objects, because this clears the target before the source
    // is read.
    std::memset(&out, 0, sizeof out);
    if (rows <= 0 || cols <= 0)
        return;
    const int64_t width = (int64_t(screen.right) - screen.left) / cols;
    const int64_t height = (int64_t(screen.bottom) - screen.top) / rows;
    const int oldWindows = bounded(old.windowCount, kSceneWindows);
    const int64_t cells = std::min<int64_t>(int64_t(rows) * cols, kSceneWindows);
    for (int64_t i = 0; i < cells; ++i) {
        const int64_t r = i / cols;
        const int64_t c = i % cols;
        SceneWindow &window = out.windows[i];
        window.index = int(i);
        window.left = wrapped(screen.left + c * width);
        window.top = wrapped(screen.top + r * height);
        window.right = wrapped(screen.left + (c + 1) * width);
        window.bottom = wrapped(screen.top + (r + 1) * height);
        for (int w = 0; w < oldWindows; ++w) {
            // Sources follow the index, not the place on the screen: from 3 x 3 to 4 x 4, window 4
            // moves from row 1, column 1 to row 1, column 0. The first old window with the index
            // wins, and split windows beyond the new cell count are dropped.
            if (old.windows[w].index == i) {
                copySources(old.windows[w], window);
                break;
            }
        }
    }
    out.windowCount = int(cells);
    // Free windows come after the cells and take only the room left up to 128, so a split with 128
    // cells keeps none.
    for (int w = 0; w < oldWindows && out.windowCount < kSceneWindows; ++w) {
        const SceneWindow &free = old.windows[w];
        if (free.index < kFreeWindowBase)
            continue;
        SceneWindow &window = out.windows[out.windowCount++];
        window = free;
        // The assignment brought over index and rectangle along with everything else; this cuts
        // the sources to 16 and clears the slots behind them.
        copySources(free, window);
    }
}

QPoint toWall(const QPoint &widget, const QSize &size, const WallRect &screen)
{
    return QPoint(widgetToWall(widget.x(), size.width(), screen.left, screen.right),
                  widgetToWall(widget.y(), size.height(), screen.top, screen.bottom));
}

QPoint fromWall(const QPoint &wall, const QSize &size, const WallRect &screen)
{
    return QPoint(wallToWidget(wall.x(), size.width(), screen.left, screen.right),
                  wallToWidget(wall.y(), size.height(), screen.top, screen.bottom));
}

WallRect toWall(const QRect &widget, const QSize &size, const WallRect &screen)
{
    const QPoint topLeft = toWall(widget.topLeft(), size, screen);
    // QRect's bottom right is the last pixel inside. A rectangle over all 400 pixels of a screen
    // from 0 to 4095 ends at pixel 399, which gives 4085, not 4095.
    const QPoint bottomRight = toWall(widget.bottomRight(), size, screen);
    return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

QRect fromWall(const WallRect &wall, const QSize &size, const WallRect &screen)
{
    return QRect(fromWall(QPoint(wall.left, wall.top), size, screen),
                 fromWall(QPoint(wall.right, wall.bottom), size, screen));
}

int64_t planTime(int week, const QString &time)
{
    // The decoder's week starts on Sunday: week 7 at "00:00:10" gives 10, and week 2 at "01:00:00"
    // gives 172800 + 3600 = 176400.
    const int64_t day = week < 7 ? week : 0;
    const QTime parsed = QTime::fromString(time, QStringLiteral("hh:mm:ss"));
    const int64_t seconds = parsed.isValid() ? QTime(0, 0).secsTo(parsed) : 0;
    return int64_t(wrapped(day * 86400 + seconds));
}

} // namespace wallblocks
