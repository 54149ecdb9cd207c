// Loaded by the program after its own crash handler is in place. Its handler runs first for
// the fatal signals, writes "<stamp>.trace" (mode 0600) into the working folder with the frames
// of the crashing thread and their function names, then hands the signal to the handler it
// replaced.

#include "SignalSafeText.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct sigaction g_previous[kSignalCount];
int g_folder = -1;
long long g_offsetSeconds = 0;
std::atomic<bool> g_tracing{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

void passOn(int index, int signal, siginfo_t *info, void *context)
{
    const struct sigaction &previous = g_previous[index];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Nothing to pass on to: end as the signal's default would.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    // The first faulting thread writes the trace; any other waits for the process to end.
    if (g_tracing.exchange(true))
        for (;;)
            ::pause();
    int index = 0;
    while (index < kSignalCount && kSignals[index] != signal)
        ++index;
    signalsafe::Line name;
    const int fd = signalsafe::createStampedFile(g_folder, g_offsetSeconds, ".trace", name);
    if (fd >= 0) {
        signalsafe::Line head;
        head.add("Fatal signal ");
        head.addDecimal(signal);
        head.add(" (");
        head.add(signalsafe::signalName(signal));
        head.add(") in thread ");
        head.addDecimal(static_cast<long long>(::gettid()));
        head.add("\nFrames:\n");
        head.writeTo(fd);
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    if (index < kSignalCount)
        passOn(index, signal, info, context);
}

__attribute__((constructor)) void installCrashReportHandler()
{
    // What the handler needs is prepared here: the folder, the time-zone offset, and the
    // unwinder, whose first use may load a library.
    g_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_offsetSeconds = signalsafe::localOffsetSeconds();
    void *warmUp[4];
    ::backtrace(warmUp, 4);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action = {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

// The program releases the library before it ends; no handler may point into unmapped code.
__attribute__((destructor)) void removeCrashReportHandler()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current = {};
        if (::sigaction(kSignals[i], nullptr, &current) == 0
            && (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFatalSignal)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    if (g_folder >= 0)
        ::close(g_folder);
    g_folder = -1;
}

} // namespace
