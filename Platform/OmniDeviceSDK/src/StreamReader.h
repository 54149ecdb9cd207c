#pragma once

#include "OmniDeviceSDK.h"

#include "lumora/ClockWaiter.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace odsdk {

class RtspConnection;

// One live or recorded RTSP stream (RTP interleaved on the RTSP connection) read on a thread of
// its own, handed on as H.264 Annex-B: the parameter sets of the session description once per
// session, then one access unit per delivery, as soon as its last RTP packet came.
class StreamReader
{
public:
    struct Setup
    {
        QString url;          // with the credentials percent-encoded
        QString loggableUrl;  // the same without them
        bool live = true;     // live sessions are opened again after a drop
        double seekSeconds = -1; // playback: npt position to seek to before playing
        int64_t endSeconds = 0;  // playback: packet times past this end the delivery
    };

    StreamReader(int handle, Setup setup, OD_DataCallback onData, intptr_t user,
                 std::function<bool()> loginAlive);
    ~StreamReader();

    void start();
    // Asks the session to end without waiting for it.
    void requestStop();
    // Ends the session and joins the thread, unless called from the thread itself.
    void stop();
    bool onOwnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // Joins a thread that stop() left running because it was called from it.
    void join();

private:
    void run();
    // One session: false when it could not be opened at all.
    bool session(bool &delivered);

    const int m_handle;
    const Setup m_setup;
    OD_DataCallback m_onData;
    intptr_t m_user;
    std::function<bool()> m_loginAlive;
    std::atomic<bool> m_stop{false};
    lumora::ClockWaiter m_waiter; // the pause before a dropped session is opened again
    std::mutex m_connectionMutex;
    RtspConnection *m_connection = nullptr; // the open session's, for requestStop() to wake
    std::thread m_thread;
};

} // namespace odsdk
