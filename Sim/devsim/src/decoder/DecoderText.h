#pragma once

// Bounded reads and writes of the decoder blocks and the texts of the control answers. A read
// never passes the block nor the field; a text copied in or out is always NUL-terminated.

#include "brqnet_wire_decoder_blocks.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {
namespace decoder {

std::string textAt(const std::vector<uint8_t> &block, size_t offset, size_t capacity);
int32_t intAt(const std::vector<uint8_t> &block, size_t offset);
void putText(void *field, size_t capacity, const std::string &text);
std::vector<uint8_t> bytesOf(const void *data, size_t size);

// A text of an answer: spaces as '_', "-" for an empty one.
std::string shown(std::string text);
// A source as the answers list it: address:port/chCHANNEL/stSTREAM/dwDWELL/pPROTOCOL; the
// password never.
std::string sourceText(const BRQNET_SceneSource &source);
std::string sourceText(const BRQNET_TvWallBindSource &source);
std::string rectText(const int32_t rect[4]);

// The screen id of a request: the 256-byte text block, holding an id of 1 to 47 bytes.
bool screenIdOf(const std::vector<uint8_t> &text, std::string &screen);

// One video output of a decoder or of a node linked to it.
struct Output
{
    std::string id, name;
    bool shown = false;
};

} // namespace decoder
} // namespace devsim
