#pragma once

#include <cstdint>

namespace engine {

class CoreEngine;

// The alarm channel's way to its alarm-video store: the hour files it writes the channel's
// alarm video into and reads a time range back from. Until a store is built in, nothing is
// stored and no read starts.
class CAlarmVideoStore
{
public:
    using ReadCallback = int (*)(const char *, int, int, int, int, const char *, int, void *);

    explicit CAlarmVideoStore(CoreEngine &) {}

    void SetDevice(const char *, int, int) {}
    void SetRoot(const char *) {}
    void SetReadCallback(ReadCallback, void *) {}
    int WriteVideoData(int, int64_t, const char *, int) { return -1; }
    int StartRead(int64_t, int64_t, const char *) { return -1; }
    int StopRead() { return 0; }
};

} // namespace engine
