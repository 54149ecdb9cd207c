/*
 * Passes a sent unit to the one process-wide hook, loading the pointer once so that the test and
 * call agree.
 */
#include "UnitSentHook.h"

#include <atomic>

namespace devsim {

namespace {

std::atomic<UnitSentHook> g_hook{nullptr};

} // namespace

void setUnitSentHook(UnitSentHook hook)
{
    g_hook = hook;
}

void unitSent(const std::string &device, const uint8_t *unit, size_t length)
{
    if (const UnitSentHook hook = g_hook.load(std::memory_order_relaxed))
        hook(device, unit, length);
}

} // namespace devsim
