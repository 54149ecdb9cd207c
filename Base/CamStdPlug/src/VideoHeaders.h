#pragma once

// Reads of the few header fields the stream parser needs: H.264 sequence parameter sets and
// slice headers, MPEG-4 Visual video object layers. Every read is bounded by its input; a
// field that runs off the end fails the read.

#include <cstddef>
#include <cstdint>

namespace videoheaders {

// Sequence parameter set fields from the byte after the NAL header. False when the read ran
// off the end or a field is out of its range.
bool ReadLog2MaxFrameNum(const uint8_t *data, size_t length, int *log2MaxFrameNum);
bool ReadSpsPictureSize(const uint8_t *data, size_t length, uint32_t *width, uint32_t *height);

// frame_num of a slice header from the byte after the NAL header; 0 when it cannot be read.
int ReadFrameNum(const uint8_t *data, size_t length, int log2MaxFrameNum);
// The same read that says whether the field was there (false: ran off the end).
bool TryReadFrameNum(const uint8_t *data, size_t length, int log2MaxFrameNum, int *frameNum);

// Size of a video object layer, from a visual object sequence start code 00 00 01 B0 on.
bool ReadMpeg4PictureSize(const uint8_t *data, size_t length, uint32_t *width,
                          uint32_t *height);

// Looks in the first 1024 bytes of a key frame for a header that gives the picture size.
bool FindPictureSize(const uint8_t *frame, size_t length, uint32_t *width, uint32_t *height);

} // namespace videoheaders
