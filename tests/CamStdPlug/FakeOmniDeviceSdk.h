#pragma once

// A scriptable ONVIF device SDK linked in place of the real one: records every call with its
// arguments in order, answers scripted results, and delivers stream bytes, alarms and
// disconnects from threads of its own.

#include "OmniDeviceSDK.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fakeod {

struct Call
{
    std::string name;
    std::vector<int64_t> args;   // numbers and handles, in order
    std::vector<std::string> texts; // text arguments, in order
};

struct Stream
{
    OD_DataCallback callback = nullptr;
    intptr_t user = 0;
};

class Fake
{
public:
    static Fake &Instance();

    void Reset();
    // Forgets the recorded calls only; callbacks and scripts stay.
    void ClearCalls();
    // The next call of `name` answers `result` (queued results first, then the fixed one).
    void Queue(const std::string &name, int result);
    void SetResult(const std::string &name, int result);
    int Answer(const std::string &name, int fallback);

    void Record(Call call);
    std::vector<Call> Calls();
    std::vector<Call> CallsOf(const std::string &name);

    // Scripted outputs.
    OdDeviceInfo loginInfo{4, 2};
    std::vector<OdRecordInfo> records;
    int foundOverride = -1;          // the found counter, when >= 0; else records.size()
    std::vector<OdSearchEntry> searchEntries;
    int searchBytesOverride = -1;    // the byte counter, when set

    // Captured callbacks.
    OD_DisconnectCallback disconnect = nullptr;
    OD_AlarmCallback alarm = nullptr;
    std::map<int, Stream> streams;
    int nextHandle = 100;

    // Deliveries, each from a new thread that is joined before returning.
    // reserved: the data callback's reserved word for every chunk (OD_DATA_UNIT_END: each
    // chunk ends an access unit).
    void DeliverChunks(int handle, const std::vector<std::vector<uint8_t>> &chunks,
                       int reserved = 0);
    void DeliverAlarm(int type, int loginHandle, const std::vector<int32_t> &states,
                      int byteLength);
    void DeliverDisconnect(int loginHandle);

    std::mutex lock;

private:
    std::vector<Call> m_calls;
    std::map<std::string, std::vector<int>> m_queued;
    std::map<std::string, int> m_fixed;
};

} // namespace fakeod
