#pragma once

// One play adapter over the recording fake beside it, and what its callbacks to the media
// player received.

#include "FakeVendorPlay.h"
#include "PlayShimAdapter.h"

#include <QCoreApplication>
#include <QStringList>

#include <dlfcn.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <vector>

namespace playshimtest {

struct Received
{
    int port = 0;
    intptr_t value = 0; // device context, user value
    intptr_t user = 0;
    int identity = 0;
    PlaySDK_FrameInfo record = {};
    int size = 0;
};

// What the adapter's callbacks brought; the callbacks are process-wide, so one of each.
struct Callbacks
{
    std::mutex mutex;
    std::vector<Received> decoded;
    std::vector<Received> drawn;
    std::vector<Received> ended;

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        decoded.clear();
        drawn.clear();
        ended.clear();
    }
};

inline Callbacks &callbacks()
{
    static Callbacks received;
    return received;
}

inline void onDecode(int port, const char *, int size, const PlaySDK_FrameInfo *record, int,
                     int identity)
{
    Received r;
    r.port = port;
    r.size = size;
    r.record = *record;
    r.identity = identity;
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    callbacks().decoded.push_back(r);
}

inline void onDraw(int port, intptr_t context, intptr_t user, int identity)
{
    Received r;
    r.port = port;
    r.value = context;
    r.user = user;
    r.identity = identity;
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    callbacks().drawn.push_back(r);
}

inline void onFileEnd(int port, intptr_t user, int identity)
{
    Received r;
    r.port = port;
    r.user = user;
    r.identity = identity;
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    callbacks().ended.push_back(r);
}

// The seconds of 2026-12-15 08:30:05 in the zone TZ names now: the time the fakes give.
inline int64_t fakeTimeSeconds()
{
    std::tm local = {};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_hour = 8;
    local.tm_min = 30;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    return int64_t(std::mktime(&local));
}

// Loads the adapter and its fake from a folder of bin/playshim-fake; false with dlerror.
inline bool loadWithFake(const char *folder, const char *adapterFile, const char *vendorFile,
                         PlayShimAdapter *adapter, FakeControl **fake)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/playshim-fake/" + folder + "/";
    if (!adapter->load(dir + adapterFile))
        return false;
    void *vendor = dlopen((dir + vendorFile).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!vendor)
        return false;
    auto control = reinterpret_cast<FakeControl *(*)()>(dlsym(vendor, "FAKEPLAY_Control"));
    if (!control)
        return false;
    *fake = control();
    return true;
}

// Counts the log lines that contain a text, while it lives.
class LogCounter
{
public:
    explicit LogCounter(const QString &text)
    {
        s_text = text;
        s_count = 0;
        m_previous = qInstallMessageHandler(&LogCounter::handle);
    }
    ~LogCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count.load(); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.contains(s_text))
            ++s_count;
    }
    static inline QString s_text;
    static inline std::atomic<int> s_count{0};
    QtMessageHandler m_previous = nullptr;
};

} // namespace playshimtest
