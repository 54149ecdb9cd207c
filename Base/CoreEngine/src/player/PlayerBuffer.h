#pragma once

namespace engine {

// The stream buffer every video port of the player is opened with (live, playback, alarm
// video). A stored alarm-video block is read back into one buffer of this size, so the store
// writes out before it grows past it.
constexpr int kPlayerBufferBytes = 2097152;

} // namespace engine
