#pragma once

// Text building that a fatal-signal handler may run: no allocation, no locks, no locale.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace signalsafe {

// A fixed buffer that drops what does not fit.
struct Line
{
    char text[512];
    size_t size = 0;

    void add(const char *s)
    {
        while (*s && size < sizeof text)
            text[size++] = *s++;
    }
    void addChar(char c)
    {
        if (size < sizeof text)
            text[size++] = c;
    }
    void addDecimal(long long value, int width = 0)
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        while (n < width && n < 24)
            digits[n++] = '0';
        if (negative)
            addChar('-');
        while (n)
            addChar(digits[--n]);
    }
    void addHex(uintptr_t value)
    {
        add("0x");
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        while (n)
            addChar(digits[--n]);
    }
    void writeTo(int fd) const
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, text + done, size - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
};

// "yyyyMMddHHmmss" of a time in seconds since the epoch, shifted by a local-time offset taken
// before any signal (the time-zone functions lock).
inline void addLocalStamp(Line &line, long long epochSeconds, long long offsetSeconds)
{
    long long t = epochSeconds + offsetSeconds;
    long long days = t / 86400;
    long long secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    line.addDecimal(year, 4);
    line.addDecimal(month, 2);
    line.addDecimal(day, 2);
    line.addDecimal(secs / 3600, 2);
    line.addDecimal(secs / 60 % 60, 2);
    line.addDecimal(secs % 60, 2);
}

// The local-time offset now; taken at start, since the time-zone functions lock.
inline long long localOffsetSeconds()
{
    const time_t now = ::time(nullptr);
    struct tm local;
    return ::localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

// Creates "<local stamp><suffix>" in the folder for writing, owner-only, replacing an older
// file of the same second (whatever its mode was); its name is left in `name`.
inline int createStampedFile(int folder, long long offsetSeconds, const char *suffix, Line &name)
{
    addLocalStamp(name, static_cast<long long>(::time(nullptr)), offsetSeconds);
    name.add(suffix);
    name.addChar('\0');
    if (folder < 0)
        return -1;
    const int fd = ::openat(folder, name.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
}

inline const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

} // namespace signalsafe
