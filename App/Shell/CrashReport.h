#pragma once

#include <QString>

#include <csignal>

// Fatal signals end the program with a text report "yyyyMMddHHmmss.dmp" (mode 0600) in the
// working folder: the signal, the fault address, process and thread, the raw frames of the
// crashing thread and the memory map. No memory image: it would hold the site's passwords.
// The dying process then starts the program again in its notice mode, which shows the message,
// and ends by the signal.

// The argument that starts the notice mode; the report's name follows it.
extern const char *const kCrashNoticeArgument;

// Installs writeCrashDump on an alternate stack for SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT. `program` is the absolute path started in notice mode.
void installCrashHandler(const QString &program);

// The handler itself; only async-signal-safe calls run in it.
void writeCrashDump(int signal, siginfo_t *info, void *context);

// Loads the optional crash-report library "backtrace.so" from the program's folder by its
// absolute path, or writes one debug line and returns null. Nothing in it is called.
void *loadCrashReportLibrary(const QString &programFolder);
void releaseCrashReportLibrary(void *library);
