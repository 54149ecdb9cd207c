// A small program that installs the crash handler and then crashes as its first argument
// says. In notice mode it notes the report it was started for in "notice.txt".
//   crash_target [supervise] KIND [LIBRARY-FOLDER]
// KIND: segv, segv-lock-held, segv-two-threads, abort, fpe, ill, bus

#include "CrashReport.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Held by the crashing thread, as an allocator's lock is when a fault comes from inside it;
// a fork handler that takes it never returns.
pthread_mutex_t g_held = PTHREAD_MUTEX_INITIALIZER;

void takeHeldLock()
{
    pthread_mutex_lock(&g_held);
}

// Two threads that fault at the same moment.
pthread_barrier_t g_together;

} // namespace

extern "C" __attribute__((noinline)) void *faultTogether(void *)
{
    pthread_barrier_wait(&g_together);
    std::raise(SIGSEGV);
    asm volatile("" ::: "memory");
    return nullptr;
}

// The faults are the point: the undefined-behaviour checks let them reach the handler.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void crashNow(const char *kind)
{
    if (std::strcmp(kind, "segv-two-threads") == 0) {
        pthread_barrier_init(&g_together, nullptr, 2);
        pthread_t other;
        pthread_create(&other, nullptr, faultTogether, nullptr);
        faultTogether(nullptr);
    } else if (std::strcmp(kind, "segv-lock-held") == 0) {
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

// Runs the rest of the command line as a child and, as the reaper of its orphans, waits for
// the notice processes too; exits with the shell's status of the child (128 + its signal).
int supervise(const char *self, char **argv)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = ::fork();
    if (child == 0) {
        argv[0] = const_cast<char *>(self);
        ::execv(self, argv);
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return 2;
    while (::wait(nullptr) > 0 || errno == EINTR) {
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kCrashNoticeArgument) == 0) {
        // One line per notice, written at once.
        const int fd = ::open("notice.txt", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const QByteArray line = QByteArray(argv[2]) + '\n';
            const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
            (void)written;
            ::close(fd);
        }
        return 0;
    }
    if (argc < 2)
        return 2;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    self[n] = '\0';
    if (std::strcmp(argv[1], "supervise") == 0)
        return argc >= 3 ? supervise(self, argv + 1) : 2;
    installCrashHandler(QFile::decodeName(QByteArray(self, int(n))));
    void *library = loadCrashReportLibrary(argc >= 3 ? QFile::decodeName(argv[2]) : QString());
    crashNow(argv[1]);
    releaseCrashReportLibrary(library);
    return 0;
}
