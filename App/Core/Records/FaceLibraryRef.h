#pragma once

#include "FaceServerRecords.h"

#include <cstddef>
#include <cstdint>

// One face library bound to an analysed channel, stored back to back in the channel's
// libraryid BLOB exactly as these 132 bytes.
struct FaceLibraryRef
{
    char name[64] = {};
    char id[64] = {};
    int32_t threshold = 0;

    static FaceLibraryRef fromGroup(const FaceServer_Groups &group);
};

static_assert(sizeof(FaceLibraryRef) == 132, "FaceLibraryRef layout");
static_assert(offsetof(FaceLibraryRef, id) == 64, "FaceLibraryRef layout");
static_assert(offsetof(FaceLibraryRef, threshold) == 128, "FaceLibraryRef layout");
