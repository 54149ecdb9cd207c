#pragma once

#include "SiteConfig.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

// What a simulated decoder keeps of the decoder and sub-station requests. The config entry's
// "model" picks the family: "VDU4470" (the default) is a scene decoder that can master a
// cluster, with screens holding scenes, free windows and plans (decoder/WallScreens.h);
// "KV_VDU_5810" a split-mode decoder with one output (decoder/SplitOutput.h), which answers
// the scene, plan and window messages as unknown. Both keep the video outputs ("outputs", a
// count: 4 by default, 1 for the split-mode model), the virtual matrix, the LAN nodes and
// linked nodes (decoder/DecoderNodes.h), the sub-station configuration and users.
//
// Control commands, one line each:
//   decoder NAME                 "OK key=value ..." summary, one key per kind
//   decoder NAME scene SCREEN    kind, window count, top window, each window
//   decoder NAME plan SCREEN     state, every record with its scenes' windows
//   decoder NAME matrix          the virtual matrix: screens and their outputs
//   decoder NAME split           split code, full-screen window, each window's sources
//   decoder NAME nodes           the linked nodes: id, ip, port, user
//   decoderfault NAME ...        faults (decoder/DecoderFaults.h)
// Windows are INDEX:FREE:L,T,R,B:SOURCES and sources ADDRESS:PORT/chC/stS/dwD/pP joined by
// ';' ("-" for none); texts have their spaces as '_'; passwords are never shown.
class DecoderService
{
public:
    // How a request is answered: its reply payload, after a delay, or not at all.
    struct Answer
    {
        std::vector<uint8_t> payload;
        int delayMs = 0;
        bool silent = false;
    };

    DecoderService();
    ~DecoderService();

    static bool handles(uint16_t type);
    static bool isCommand(const std::string &verb)
    {
        return verb == "decoder" || verb == "decoderfault";
    }

    // The answer to a decoder frame from a logged-in client of `device`.
    Answer request(const DeviceConfig &device, uint16_t type, const std::vector<uint8_t> &payload);
    // A control command line naming `device`.
    std::string command(const DeviceConfig &device, const std::string &line);

private:
    struct State;
    State &stateOf(const DeviceConfig &device);

    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<State>> m_states;
};

} // namespace devsim
