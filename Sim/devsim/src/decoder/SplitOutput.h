#pragma once

// The one output of a split-mode decoder (the KV_VDU_5810 family): its split into 1 to 36
// windows, the window shown full screen, and the sources bound to each window. Every
// operation answers the decoder's result and changes nothing when it fails.

#include "brqnet_wire_decoder_blocks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {
namespace decoder {

class SplitOutput
{
public:
    static constexpr int kMaxWindows = 36;

    SplitOutput();

    // 1002: a split code, or {1, window} for window full screen. A split to another code
    // empties every window; the code already set only leaves full screen.
    int setMode(const std::vector<uint8_t> &block);
    // 1001 sub-command 3: the code and the full-screen window (0 when none).
    void modeBlock(std::vector<uint8_t> &block) const;
    // 1001 sub-command 4: the bind details of a window.
    int windowDetails(int window, std::vector<uint8_t> &block) const;
    // 1003: sub-command 5 one window's details, 6 a batch, 7 stop (-1, -1 for all).
    int play(int window, const std::vector<uint8_t> &details);
    int playBatch(const std::vector<uint8_t> &batch);
    int stop(int output, int window);

    int windowCount() const { return int(m_windows.size()); }
    // The control answer (without "OK").
    std::string text() const;

private:
    using Sources = std::vector<BRQNET_TvWallBindSource>;

    static bool sourcesOf(const BRQNET_TvWallBindDetails &details, Sources &sources);

    int m_code = 1;
    int m_fullScreen = -1;
    std::vector<Sources> m_windows;
};

// The window count of a split code; 0 for a code the decoder does not take.
int splitWindows(int code);

} // namespace decoder
} // namespace devsim
