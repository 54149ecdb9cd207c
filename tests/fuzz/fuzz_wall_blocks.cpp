// Arbitrary bytes as the scenes, window cells and plan-view bindings the wall's builders take:
// counts beyond the blocks' room and negative ones must be cut, and no builder may write
// past a block (the fuzz build's address sanitizer sees every such write).

#include "VideoWallBlocks/WallBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The input spread over a block from its start, repeated to fill it.
template <typename T>
std::unique_ptr<T> blockFrom(const uint8_t *data, size_t size)
{
    // The input repeats to fill the block: with 8 bytes, byte 8 takes data[0] again. Since raw
    // bytes overwrite the whole object, T must be a plain struct without pointers or members that
    // manage memory.
    auto block = std::make_unique<T>();
    auto *bytes = reinterpret_cast<uint8_t *>(block.get());
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = size ? data[i % size] : 0;
    return block;
}

// Reads four bytes, lowest first, wrapping at the end of the input: with size 8 and at 6 it takes
// bytes 6, 7, 0 and 1. Empty input gives 0, and the top bit of the last byte makes the value
// negative.
int32_t word(const uint8_t *data, size_t size, size_t at)
{
    int32_t value = 0;
    for (size_t i = 0; i < 4 && size; ++i)
        value |= int32_t(uint32_t(data[(at + i) % size]) << (8 * i));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace wallblocks;
    if (size < 8)
        return 0;
    auto old = blockFrom<DecoderScene>(data, size);
    auto scene = std::make_unique<DecoderScene>();

    auto cell = blockFrom<TvWallBindDetails>(data, size);
    // The cast to unsigned keeps the count between 0 and 299, as a vector size must be: a word of
    // -1 gives 4294967295 % 300 = 195. All entries point to the one cell.
    const int cells = int(uint32_t(word(data, size, 0)) % 300);
    bindDetailsToScene(QVector<const TvWallBindDetails *>(cells, cell.get()), *scene);
    // This check has to come before the loop, which trusts windowCount as its bound on windows.
    if (scene->windowCount < 0 || scene->windowCount > kSceneWindows)
        abort();
    for (int i = 0; i < scene->windowCount; ++i) {
        if (scene->windows[i].sourceCount < 0 || scene->windows[i].sourceCount > kWindowSources)
            abort();
    }

    int offered = 0;
    sceneToBindDetails(*old, [&offered](const TvWallBindDetails &d) {
        if (d.count != 1 || d.window < 1 || d.window > 1023)
            abort();
        // Counts the callbacks, which may number at most one for each source of each window,
        // whatever counts the raw scene claims.
        ++offered;
    });
    if (offered > kSceneWindows * kWindowSources)
        abort();

    // The remainder keeps its sign, so both values run from -19 to 19, and zero and negative grids
    // reach resplitGrid and taskGrid.
    const int rows = word(data, size, 4) % 20;
    const int cols = word(data, size, 1) % 20;
    resplitGrid(*old, rows, cols, {word(data, size, 2), word(data, size, 3), 8192, 8192},
                *scene);
    if (scene->windowCount < 0 || scene->windowCount > kSceneWindows)
        abort();

    QList<ChannelBindDBInfo> bindings;
    // Each binding takes four bytes from offset 8 on, so 8 to 11 bytes of input give none and 12
    // give one. Leftover bytes are dropped, and 200 bindings is the cap.
    for (size_t at = 8; at + 4 <= size && bindings.size() < 200; at += 4) {
        ChannelBindDBInfo b;
        // The signed cast lets the window index, like tvSN below, go negative: 0xff becomes -1.
        // The other two fields stay between 0 and 255.
        b.wndIndex = int8_t(data[at]);
        b.waynum = data[at + 1];
        b.tvSN = int8_t(data[at + 2]);
        b.deviceId = data[at + 3];
        bindings.append(b);
    }
    auto plan = std::make_unique<WindowBatchPlan>();
    buildBatchPlan(bindings, word(data, size, 5), {}, *plan);
    if (plan->windowCount < 0 || plan->windowCount > kBatchWindows)
        abort();
    // Walks the whole windows array rather than stopping at windowCount, so entries past the count
    // must hold a valid source count too.
    for (const TvWallBindDetails &w : plan->windows) {
        if (w.count < 0 || w.count > kWindowSources)
            abort();
    }
    const QVector<WallRect> grid = taskGrid(word(data, size, 6), rows, cols,
                                            {word(data, size, 7), 0, word(data, size, 2), 100});
    if (grid.size() > kSceneWindows)
        abort();
    return 0;
}
