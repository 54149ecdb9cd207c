#pragma once

#include "lumora/SupportExport.h"

#include <cstddef>

namespace lumora {

// Length of a text in a fixed array of `capacity` bytes that may lack its NUL.
LUMORA_SUPPORT_EXPORT size_t boundedLength(const char *text, size_t capacity);

// Copies a text into a fixed array of `capacity` bytes: cut to capacity - 1 bytes and always
// NUL-terminated; the rest of the array is zeroed. A null source gives an empty text.
LUMORA_SUPPORT_EXPORT void copyText(char *target, size_t capacity, const char *source);

template <size_t N>
void copyText(char (&target)[N], const char *source)
{
    copyText(target, N, source);
}

template <size_t N>
void forceTerminated(char (&text)[N])
{
    text[N - 1] = '\0';
}

} // namespace lumora
