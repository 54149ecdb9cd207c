#include "CrashReport.h"

#include "SignalSafeText.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

const char *const kCrashNoticeArgument = "--crash-notice";

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler reads, prepared before any signal.
char g_program[4096];
int g_folder = -1;
long long g_offsetSeconds = 0;
char g_alternateStack[64 * 1024];
// The notice process's own stack until it runs the program: the handler's stack stays the
// handler's.
alignas(16) char g_noticeStack[64 * 1024];
std::atomic<pid_t> g_reporter{0}; // the thread writing the report
static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler needs a lock-free flag");

void writeAll(int fd, const char *data, size_t size)
{
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void copyFile(int to, const char *path)
{
    const int from = ::open(path, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(from, buffer, sizeof buffer)) > 0)
        writeAll(to, buffer, static_cast<size_t>(n));
    ::close(from);
}

void writeReport(int fd, int signal, const siginfo_t *info)
{
    signalsafe::Line line;
    line.add("Crash report\nProgram: ");
    line.add(g_program);
    line.add("\nSignal: ");
    line.addDecimal(signal);
    line.add(" (");
    line.add(signalsafe::signalName(signal));
    line.add(") code ");
    line.addDecimal(info ? info->si_code : 0);
    line.add("\nFault address: ");
    line.addHex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    line.add("\nProcess: ");
    line.addDecimal(::getpid());
    line.add(" Thread: ");
    line.addDecimal(static_cast<long long>(::gettid()));
    line.add("\nFrames:\n");
    line.writeTo(fd);
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        signalsafe::Line frame;
        frame.addChar('#');
        frame.addDecimal(i);
        frame.addChar(' ');
        frame.addHex(reinterpret_cast<uintptr_t>(frames[i]));
        frame.addChar('\n');
        frame.writeTo(fd);
    }
    signalsafe::Line mapHead;
    mapHead.add("Memory map:\n");
    mapHead.writeTo(fd);
    copyFile(fd, "/proc/self/maps");
}

int runNotice(void *reportName)
{
    char *const argv[] = {g_program, const_cast<char *>(kCrashNoticeArgument),
        static_cast<char *>(reportName), nullptr};
    ::execve(g_program, argv, environ);
    ::_exit(127);
}

void startNotice(const char *reportName)
{
    if (!g_program[0])
        return;
    // A clone sharing the memory, on a stack of its own, that the handler waits on until it
    // runs the program: unlike fork it runs no fork handlers and takes none of the allocator's
    // locks, which the crashing thread may hold; unlike vfork it leaves the handler's stack
    // alone.
    ::clone(runNotice, g_noticeStack + sizeof g_noticeStack, CLONE_VM | CLONE_VFORK | SIGCHLD,
        const_cast<char *>(reportName));
}

} // namespace

void writeCrashDump(int signal, siginfo_t *info, void *)
{
    // One report and one notice: a thread that faults while another writes the report waits
    // for the process to end.
    pid_t reporter = 0;
    if (!g_reporter.compare_exchange_strong(reporter, ::gettid())) {
        if (reporter != ::gettid())
            for (;;)
                ::pause();
        // The reporting thread faulted again (a checker's own handler may turn the first
        // signal into another): end now, never wait for itself.
        ::signal(signal, SIG_DFL);
        sigset_t pending;
        sigemptyset(&pending);
        sigaddset(&pending, signal);
        ::sigprocmask(SIG_UNBLOCK, &pending, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
    signalsafe::Line name;
    const int fd = signalsafe::createStampedFile(g_folder, g_offsetSeconds, ".dmp", name);
    if (fd >= 0) {
        writeReport(fd, signal, info);
        ::close(fd);
    }
    startNotice(name.text);
    // End as a crashed program does: the signal is blocked while this runs and is delivered
    // with its default action as soon as the handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashHandler(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    const size_t size = std::min(static_cast<size_t>(path.size()), sizeof g_program - 1);
    std::memcpy(g_program, path.constData(), size);
    g_program[size] = '\0';
    if (g_folder < 0)
        g_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_offsetSeconds = signalsafe::localOffsetSeconds();
    // The unwinder's first use may load a library, which a handler must not do.
    void *warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t stack = {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr);
    for (const int signal : kSignals) {
        struct sigaction action = {};
        action.sa_sigaction = writeCrashDump;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void *loadCrashReportLibrary(const QString &programFolder)
{
    const QString path = QDir(programFolder).absoluteFilePath(QStringLiteral("backtrace.so"));
    void *library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qDebug() << "Loading the crash-report library failed:" << path;
    return library;
}

void releaseCrashReportLibrary(void *library)
{
    if (library)
        ::dlclose(library);
}
