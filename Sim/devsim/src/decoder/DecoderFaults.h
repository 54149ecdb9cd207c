#pragma once

// Faults a test sets on a decoder, per message (the engine's ids 1001 to 1016) and, when
// given, sub-command or 1012 action: the next TIMES requests are answered with a result of
// the test's after a delay, or not at all. A faulted request changes no state.

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {
namespace decoder {

class DecoderFaults
{
public:
    struct Hit
    {
        bool silent = false;
        int32_t result = -1;
        int delayMs = 0;
    };

    // The arguments after "decoderfault NAME": "ID[/SUB] RESULT [DELAY_MS] [TIMES]",
    // "ID[/SUB] silent [TIMES]" or "clear"; the answer starts with "OK" or "ERR".
    std::string command(const std::string &arguments);
    // The fault for a request of that message and sub-command, used up by one; false for none.
    bool take(int message, int sub, Hit &hit);

private:
    struct Fault
    {
        int message = 0;
        int sub = -1;    // any
        Hit hit;
        int times = 1;
    };

    std::vector<Fault> m_faults;
};

} // namespace decoder
} // namespace devsim
