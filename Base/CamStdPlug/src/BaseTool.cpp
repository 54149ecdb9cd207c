/*
 * Implements the plug-in's shared helpers: reference counting under a lock, a growable byte
 * buffer, a log that writes to standard output and an optional sink, and a restartable worker
 * thread. The buffer keeps unread data between a read and a write offset. The thread is steered by
 * two atomic flags, one for a requested stop and one for a running loop. Loading the library
 * prints the build banner.
 */
#include "BaseTool.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

int BQ_IAddRefAble::AddRef()
{
    CsGuard guard(m_lock);
    return ++m_count;
}

// The lock is a member, so it has to be left before delete; a CsGuard would unlock it after its
// destruction. The count starts at 0, so an owner calls AddRef first: Release on a fresh object
// returns -1, sets the count back to 0 and deletes nothing.
int BQ_IAddRefAble::Release()
{
    m_lock.Enter();
    const int count = --m_count;
    if (count == 0) {
        m_lock.Leave();
        delete this;
        return 0;
    }
    if (count < 0)
        m_count = 0;
    m_lock.Leave();
    return count;
}

int BQ_IAddRefAble::RefCount()
{
    CsGuard guard(m_lock);
    return m_count;
}

namespace bt {

byte_buffer::~byte_buffer()
{
    if (m_heap)
        free(m_heap);
}

uint8_t *byte_buffer::allocate(size_t length)
{
    return new (std::nothrow) uint8_t[length];
}

void byte_buffer::free(uint8_t *block)
{
    delete[] block;
}

void byte_buffer::compact()
{
    if (m_read == 0)
        return;
    std::memmove(storage(), storage() + m_read, m_write - m_read);
    m_write -= m_read;
    m_read = 0;
}

bool byte_buffer::append(const uint8_t *data, size_t length)
{
    if (length == 0)
        return true;
    // Keeps the needed size within a quarter of SIZE_MAX, so the doubling below cannot overflow.
    // Appending 5 bytes to a new buffer doubles the capacity from 1 through 2 and 4 to 8.
    if (length > SIZE_MAX / 4 - m_write)
        return false;
    const size_t needed = m_write + length;
    if (needed > m_capacity) {
        size_t grown = m_capacity * 2;
        while (grown < needed)
            grown *= 2;
        uint8_t *block = allocate(grown);
        if (!block)
            return false;
        // Copying the old storage whole keeps both offsets valid. It has to precede the free, and
        // m_heap and m_capacity change together because storage() picks the block by capacity.
        std::memcpy(block, storage(), m_capacity);
        if (m_heap)
            free(m_heap);
        m_heap = block;
        m_capacity = grown;
    }
    std::memcpy(storage() + m_write, data, length);
    m_write = needed;
    return true;
}

namespace {

std::atomic<LogSink> g_sink{nullptr};

std::string BuildBanner()
{
    std::string text = "BasicTool Macro: ";
    text += "OS_LINUX ";
#ifdef NDEBUG
    text += "NDEBUG ";
#endif
    text += "BT_SUPPORT_UNICODE ";
    text += "BT_SUPPORT_ATOMIC ";
#if defined(__x86_64__) || defined(__i386__)
    text += "BT_CPU_TYPE_X86 ";
#endif
    text += sizeof(void *) == 8 ? "BT_64 " : "BT_32 ";
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, "ptr_int=%d void*=%d int=%d long=%d \n",
                  int(sizeof(intptr_t)), int(sizeof(void *)), int(sizeof(int)),
                  int(sizeof(long)));
    return text + sizes;
}

const std::string &Banner()
{
    static const std::string banner = BuildBanner();
    return banner;
}

// Announced once, when the library is loaded.
struct BannerAtLoad
{
    BannerAtLoad()
    {
        std::fputs(Banner().c_str(), stdout);
        std::fflush(stdout);
    }
} g_bannerAtLoad;

} // namespace

void log(const char *format, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 2047 characters plus the terminator, for the sink as well.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (LogSink sink = g_sink.load())
        sink(text);
}

void set_log_sink(LogSink sink)
{
    g_sink = sink;
}

const char *build_banner()
{
    return Banner().c_str();
}

} // namespace bt

// Derived classes should call Stop in their own destructor, because their Run is gone once this
// one is reached.
ThreadBase::~ThreadBase()
{
    Stop();
    std::lock_guard<std::mutex> guard(m_handleLock);
    if (m_thread.joinable())
        m_thread.join();
}

// Refuses while the loop is running. A thread that has ended stays joinable, and assigning a new
// std::thread over it would call std::terminate, hence the join.
bool ThreadBase::Start()
{
    if (!m_stop || m_running)
        return false;
    std::lock_guard<std::mutex> guard(m_handleLock);
    // A thread that ended by itself is joined before the next one starts.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_stop = false;
    // std::thread takes the platform's default stack; the requested size is kept for reference.
    m_thread = std::thread(&ThreadBase::Procedure, this);
    return true;
}

bool ThreadBase::Stop()
{
    if (!m_running && !m_thread.joinable())
        return true;
    m_stop = true;
    std::lock_guard<std::mutex> guard(m_handleLock);
    // A thread cannot join itself, so Stop called from inside Run only sets the flag, and the loop
    // ends once Run returns.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    return true;
}

bool ThreadBase::Kill(int)
{
    return Stop();
}

void ThreadBase::Procedure()
{
    m_threadId = int(syscall(SYS_gettid));
    while (!m_stop) {
        const int result = Run();
        if (result < 0) {
            std::printf("thread=%d exit because of return value!\n", m_threadId.load());
            break;
        }
        if (result == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_running = false;
    // Also set when the loop ended by itself, as Start refuses while this flag is false.
    m_stop = true;
    std::printf("thread exit: %d\n", m_threadId.load());
    std::fflush(stdout);
}
