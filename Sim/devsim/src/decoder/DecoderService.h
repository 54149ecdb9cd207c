#pragma once

#include "SiteConfig.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

// What a simulated decoder keeps of the decoder and sub-station requests: split mode and
// window play, the nodes of its cluster, its video outputs, the virtual matrix, free windows
// and the top window, scenes and plans by screen, the sub-station configuration and users.
// The config entry may list "outputs" (a count, default 4) and "lanNodes" (objects with
// "ip", "port", "webport", "mac", "devtype") that a node search finds.
//
// Control command:
//   decoder NAME   "OK key=value ..." with the decoder's state, one key per kind; texts have
//                  their spaces as '_'; passwords are never shown
class DecoderService
{
public:
    DecoderService();
    ~DecoderService();

    static bool handles(uint16_t type);
    static bool isCommand(const std::string &verb) { return verb == "decoder"; }

    // The reply payload of a decoder frame from a logged-in client of `device`.
    std::vector<uint8_t> request(const DeviceConfig &device, uint16_t type,
                                 const std::vector<uint8_t> &payload);
    std::string command(const DeviceConfig &device);

private:
    struct State;
    State &stateOf(const DeviceConfig &device);

    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<State>> m_states;
};

} // namespace devsim
