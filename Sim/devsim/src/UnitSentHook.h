#pragma once

// A hook told of every live or recorded access unit a device sends, as it is handed to its
// connection: lets a benchmark that runs the site in-process time a unit from here to where
// it arrives.

#include <cstddef>
#include <cstdint>
#include <string>

namespace devsim {

using UnitSentHook = void (*)(const std::string &device, const uint8_t *unit, size_t length);

// One hook for the process; nullptr removes it.
void setUnitSentHook(UnitSentHook hook);
void unitSent(const std::string &device, const uint8_t *unit, size_t length);

} // namespace devsim
