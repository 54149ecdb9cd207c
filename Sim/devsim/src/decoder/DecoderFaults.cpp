/*
 * Turns a test's fault commands into a list of entries and hands the first match to each request
 * that asks for one. A command is checked in full before its entry is stored, so a refused one
 * leaves the list as it was. Nothing here locks: DecoderService makes both calls under its own
 * mutex.
 */
#include "DecoderFaults.h"

#include <climits>
#include <cstdlib>
#include <sstream>

namespace devsim {
namespace decoder {

namespace {

constexpr int kFirstMessage = 1001;
constexpr int kLastMessage = 1016;
constexpr int kMaxFaults = 64;
constexpr long kMaxDelayMs = 600000;

// A whole decimal number within [low, high].
bool numberOf(const std::string &text, long low, long high, long &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    // The scan stops at the first character that is no digit, so "1001x" fails the end test below.
    value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && value >= low && value <= high;
}

} // namespace

std::string DecoderFaults::command(const std::string &arguments)
{
    std::istringstream in(arguments);
    // "1012/2 -5 200 3" gives message 1012, sub-command 2, result -5, a 200 ms delay and three
    // uses; a fifth word is refused.
    std::string target, what, extra1, extra2, more;
    in >> target >> what >> extra1 >> extra2 >> more;
    if (target == "clear" && what.empty()) {
        m_faults.clear();
        return "OK";
    }
    if (target.empty() || what.empty() || !more.empty())
        return "ERR decoderfault needs ID[/SUB] RESULT [DELAY_MS] [TIMES], ID[/SUB] silent "
               "[TIMES] or clear";
    Fault fault;
    const size_t slash = target.find('/');
    long number = 0;
    if (!numberOf(target.substr(0, slash), kFirstMessage, kLastMessage, number))
        return "ERR message id must be 1001 to 1016";
    fault.message = int(number);
    if (slash != std::string::npos) {
        if (!numberOf(target.substr(slash + 1), 0, INT_MAX, number))
            return "ERR bad sub-command " + target.substr(slash + 1);
        fault.sub = int(number);
    }
    std::string times;
    if (what == "silent") {
        fault.hit.silent = true;
        if (!extra2.empty())
            return "ERR silent takes only a count";
        // A silent fault has no delay, so its count stands one word earlier than that of a result.
        times = extra1;
    } else {
        if (!numberOf(what, INT_MIN, INT_MAX, number))
            return "ERR bad result " + what;
        fault.hit.result = int32_t(number);
        if (!extra1.empty()) {
            if (!numberOf(extra1, 0, kMaxDelayMs, number))
                return "ERR delay must be 0 to 600000 ms";
            fault.hit.delayMs = int(number);
        }
        times = extra2;
    }
    if (!times.empty()) {
        if (!numberOf(times, 1, INT_MAX, number))
            return "ERR count must be 1 or more";
        fault.times = int(number);
    }
    if (m_faults.size() >= size_t(kMaxFaults))
        return "ERR too many faults";
    m_faults.push_back(fault);
    return "OK";
}

bool DecoderFaults::take(int message, int sub, Hit &hit)
{
    // Entries are tried in the order they were added: one without a sub-command hides a later,
    // narrower one for its message until it is used up.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->message != message || (it->sub >= 0 && it->sub != sub))
            continue;
        // Copied before the erase below, which invalidates the iterator.
        hit = it->hit;
        if (--it->times <= 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

} // namespace decoder
} // namespace devsim
