// A small program that installs the crash handler and then crashes as its first argument
// says. In notice mode it notes the report it was started for in "notice.txt".
//   crash_target KIND [LIBRARY-FOLDER]
// KIND: segv, segv-lock-held, abort, fpe, ill, bus

#include "CrashReport.h"

#include <QFile>

#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Held by the crashing thread, as an allocator's lock is when a fault comes from inside it;
// a fork handler that takes it never returns.
pthread_mutex_t g_held = PTHREAD_MUTEX_INITIALIZER;

void takeHeldLock()
{
    pthread_mutex_lock(&g_held);
}

} // namespace

// The faults are the point: the undefined-behaviour checks let them reach the handler.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void crashNow(const char *kind)
{
    if (std::strcmp(kind, "segv-lock-held") == 0) {
        pthread_mutex_lock(&g_held);
        pthread_atfork(takeHeldLock, nullptr, nullptr);
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(kind, "segv") == 0) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(kind, "abort") == 0) {
        // Called through a pointer, so the compiler moves no part of this function elsewhere.
        void (*volatile abortNow)() = std::abort;
        abortNow();
    } else if (std::strcmp(kind, "fpe") == 0) {
        std::raise(SIGFPE);
    } else if (std::strcmp(kind, "ill") == 0) {
        __builtin_trap();
    } else if (std::strcmp(kind, "bus") == 0) {
        std::raise(SIGBUS);
    }
    // Keeps this frame on the stack: no call above may become a tail call.
    asm volatile("" ::: "memory");
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kCrashNoticeArgument) == 0) {
        QFile notice(QStringLiteral("notice.tmp"));
        if (notice.open(QIODevice::WriteOnly)) {
            notice.write(argv[2]);
            notice.close();
            QFile::rename(QStringLiteral("notice.tmp"), QStringLiteral("notice.txt"));
        }
        return 0;
    }
    if (argc < 2)
        return 2;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    installCrashHandler(QFile::decodeName(QByteArray(self, int(n))));
    void *library = loadCrashReportLibrary(argc >= 3 ? QFile::decodeName(argv[2]) : QString());
    crashNow(argv[1]);
    releaseCrashReportLibrary(library);
    return 0;
}
