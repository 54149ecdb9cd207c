/*
 * Measures and copies text for fixed arrays whose NUL may be missing.
 */
#include "lumora/TextUtil.h"

#include <cstring>

namespace lumora {

size_t boundedLength(const char *text, size_t capacity)
{
    if (!text)
        return 0;
    const void *end = std::memchr(text, 0, capacity);
    return end ? static_cast<const char *>(end) - text : capacity;
}

void copyText(char *target, size_t capacity, const char *source)
{
    if (!target || capacity == 0)
        return;
    // The last byte stays for the NUL: with capacity 4, "abcdef" gives length 3 and the memset
    // below zeroes one byte.
    size_t length = source ? boundedLength(source, capacity - 1) : 0;
    if (length)
        std::memcpy(target, source, length);
    std::memset(target + length, 0, capacity - length);
}

} // namespace lumora
