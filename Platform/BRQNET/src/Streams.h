#pragma once

#include "brqnet_streams.h"
#include "brqnet_stream_wire.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace brqnet {

class Connection;
struct StreamEntry;

// The open streams of the SDK by handle. Each stream has a connection of its own to the
// device, whose reader thread calls the stream's callbacks. A live or talk stream whose
// connection is lost is opened again under its handle once its device is back, the stream
// header first; a playback whose connection is lost ends with BRQNET_POSITION_BROKEN.
class StreamTable
{
public:
    static StreamTable &instance();

    struct Callbacks
    {
        BRQNET_DataCallback onData = nullptr;
        BRQNET_DataCallback onPosition = nullptr;
        intptr_t user = 0;
    };

    // A new stream's handle (1 or more), or -1 when the device is offline, refuses the stream
    // or does not answer.
    int open(int loginHandle, const wire::StreamOpenRequest &request, const Callbacks &callbacks);
    // 0, or -1 for a handle that is no stream of that kind.
    int close(int handle, bool talk);
    int pause(int handle, bool pause);
    int seek(int handle, uint32_t time, int mode);
    int sendTalk(int handle, const void *data, int length);
    // A handle for a stream that another party (a vendor plug-in) carries, unique among
    // the streams of this table.
    int reserveHandle();
    // Stops every stream; their callbacks are not called any more once this returns.
    void closeAll();
    // Opens again the lost live and talk streams of logins that are online again; on the
    // SDK's re-login worker.
    void reopenLost();
    // Whether a lost stream waits to be reopened or a retired connection to be freed.
    bool hasPending() const;

private:
    friend class SdkCore; // the one owner
    StreamTable() = default;
    std::shared_ptr<StreamEntry> find(int handle) const;
    // A request on the stream's connection answered by its result; -1 when unanswered.
    int request(int handle, uint16_t type, const std::vector<uint8_t> &payload, bool playback);

    mutable std::mutex m_mutex;
    // Closes a stream's connection. A stream stopped from its own callback is closed on its
    // reader thread, which must not free the connection it still runs in: such connections
    // wait here and are freed later from another thread.
    void retire(const std::shared_ptr<Connection> &connection);
    void pruneRetired(bool all);
    void stopEntry(const std::shared_ptr<StreamEntry> &entry);

    std::map<int, std::shared_ptr<StreamEntry>> m_streams;
    int m_nextHandle = 1;
    struct Retired
    {
        std::shared_ptr<Connection> connection;
        int64_t sinceMs;
    };
    std::vector<Retired> m_retired;
};

// One piece of stream data (types 2 and 3) or a playback position (type 4) to a stream's
// callbacks; the bytes live for the call only.
void deliverStreamData(const StreamTable::Callbacks &callbacks, bool live, int handle,
                       int subKind, const uint8_t *data, size_t size);
void deliverPosition(const StreamTable::Callbacks &callbacks, int handle, int position);

// Local date and time to seconds since 1970, and back; false for fields that are no time.
bool secondsOfTime(const BRQNET_Time &time, int64_t &seconds);
// A record-search reply into the caller's records: at most `capacity` items, each of the
// channel asked for, and every match counted into *found. The device's result, or -1 for a
// reply that does not read.
int takeRecordReply(const std::vector<uint8_t> &payload, int channel, BRQNET_RecordItem *items,
                    int capacity, int *found);
void timeOfSeconds(int64_t seconds, BRQNET_Time &time);

} // namespace brqnet
