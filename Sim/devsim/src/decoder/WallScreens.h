#pragma once

// The screens of a scene decoder (the VDU4470 family), by screen id: each screen's scene
// (kind and windows, grid windows 0-1023 and free windows from 1024 up), its top window and
// its plan. Every operation answers the decoder's result and changes nothing when it fails.

#include "brqnet_wire_decoder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace devsim {
namespace decoder {

class WallScreens
{
public:
    static constexpr int kMaxScreens = 256;
    static constexpr int kFirstFreeWindow = 1024;

    // 1015: sub-command 1 writes `block` as the screen's scene, 2 fills it with the scene.
    int writeScene(const std::string &screen, const std::vector<uint8_t> &block);
    int readScene(const std::string &screen, std::vector<uint8_t> &block) const;
    // 1012: opens a window (window becomes its number) or, with an all-zero rectangle and a
    // window number, closes that window; moves a window.
    int openWindow(const std::string &screen, const int32_t rect[4], int32_t &window);
    int moveWindow(const std::string &screen, const int32_t rect[4], int window);
    // 1013 and 1014.
    int raiseWindow(const std::string &screen, int window);
    int setSources(const std::string &screen, int index, const std::vector<uint8_t> &list);
    // 1016: `value` in is the record count of sub-command 1, out the plan value.
    int controlPlan(const std::string &screen, int command, int32_t &value, int clear,
                    const std::vector<uint8_t> &frame);

    int freeWindowCount() const;
    // Control answers (without "OK"): one screen's scene, one screen's plan, and the summary.
    std::string sceneText(const std::string &screen) const;
    std::string planText(const std::string &screen) const;
    std::string summary() const;

private:
    struct Screen
    {
        brqnet::wire::PlanScene scene;
        int top = -1;
        std::vector<brqnet::wire::PlanRecord> plan;
        bool paused = false;
    };

    // The screen of that id, made when `create`; null for a 257th screen.
    Screen *screenOf(const std::string &screen, bool create);
    const Screen *find(const std::string &screen) const;

    std::map<std::string, Screen> m_screens;
    int m_nextWindow = kFirstFreeWindow;
};

std::string windowText(const brqnet::wire::PlanWindow &window);

} // namespace decoder
} // namespace devsim
