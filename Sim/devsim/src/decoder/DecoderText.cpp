/*
 * Reads fixed-size fields out of raw byte blocks, writes texts into such fields, and builds the
 * text forms that control answers print. The readers clamp to the block's size and give an empty
 * text or 0 instead of failing, so a caller that must reject a short block checks its size itself,
 * as screenIdOf does. No state is kept; each function works only on its arguments.
 */
#include "DecoderText.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace decoder {

namespace {
// A screen id of a virtual screen: its text field holds 48 bytes with the NUL.
constexpr size_t kScreenIdCapacity = 48;
} // namespace

std::string textAt(const std::vector<uint8_t> &block, size_t offset, size_t capacity)
{
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (offset >= block.size())
        return {};
    const size_t limit = std::min(capacity, block.size() - offset);
    const auto *start = reinterpret_cast<const char *>(block.data() + offset);
    // strnlen ends the text at the first NUL, or at the limit when the field is filled without
    // one.
    return std::string(start, strnlen(start, limit));
}

int32_t intAt(const std::vector<uint8_t> &block, size_t offset)
{
    int32_t value = 0;
    // A block too short for four bytes from the offset reads as 0. The memcpy lets the offset be
    // unaligned.
    if (offset + sizeof value <= block.size())
        std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

void putText(void *field, size_t capacity, const std::string &text)
{
    // Capacity must be at least 1, since 0 would wrap here. Longer texts are cut: a field of 48
    // takes 47 bytes and the NUL.
    const size_t n = std::min(capacity - 1, text.size());
    std::memcpy(field, text.data(), n);
    static_cast<char *>(field)[n] = '\0';
}

std::vector<uint8_t> bytesOf(const void *data, size_t size)
{
    const auto *begin = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

std::string shown(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text.empty() ? "-" : text;
}

namespace {

template <typename Source>
std::string describe(const Source &source)
{
    return shown(std::string(source.address, strnlen(source.address, sizeof source.address)))
        + ":" + std::to_string(source.port) + "/ch" + std::to_string(source.channel) + "/st"
        + std::to_string(source.streamType) + "/dw" + std::to_string(source.dwellTime) + "/p"
        + std::to_string(source.protocol);
}

} // namespace

std::string sourceText(const BRQNET_SceneSource &source)
{
    return describe(source);
}

std::string sourceText(const BRQNET_TvWallBindSource &source)
{
    return describe(source);
}

std::string rectText(const int32_t rect[4])
{
    return std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "," + std::to_string(rect[2])
        + "," + std::to_string(rect[3]);
}

bool screenIdOf(const std::vector<uint8_t> &text, std::string &screen)
{
    if (text.size() != kBRQNET_DecoderTextSize)
        return false;
    screen = textAt(text, 0, text.size());
    // An id that is too long is refused, not cut, so two long ids can't fall together under one
    // shortened name.
    return !screen.empty() && screen.size() < kScreenIdCapacity;
}

} // namespace decoder
} // namespace devsim
