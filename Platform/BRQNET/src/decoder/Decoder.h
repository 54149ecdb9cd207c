#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brqnet {

// Reads a decoder reply: its result, with the reply's block copied into `out` up to `outSize`
// bytes and never more than the reply holds, and its value into *value when given; -1 for a
// reply that does not read (nothing is written then).
int takeDecoderReply(const std::vector<uint8_t> &payload, void *out, size_t outSize,
                     int32_t *value = nullptr);

} // namespace brqnet
