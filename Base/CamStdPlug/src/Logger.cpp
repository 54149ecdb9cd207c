/*
 * Formats one message at a time and hands it to a replaceable output. Begin keeps the lock until
 * Print leaves it, so level and text belong together.
 */
#include "Logger.h"

#include <cstdarg>
#include <cstdio>

namespace {

void StandardError(const char *line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}

std::atomic<Logger::Output> g_output{&StandardError};

} // namespace

Logger *Logger::Instance()
{
    // Never deleted: messages may come from the device SDK's threads until the process ends.
    static Logger *const logger = new Logger;
    return logger;
}

void Logger::SetOutput(Output output)
{
    g_output = output ? output : &StandardError;
}

void Logger::Begin(int level, const char *file, int line)
{
    m_lock.Enter();
    m_level = level;
    m_file = file;
    m_line = line;
}

void Logger::Print(const char *format, ...)
{
    if (m_level >= m_threshold && m_level == PrintedLevel) {
        char message[MessageBytes] = {};
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message, sizeof message, format, arguments);
        va_end(arguments);
        // The extra 16 bytes hold the prefix, line feed and terminator: at most 511 + 8 + 1 + 1 =
        // 521 of 528 bytes.
        char line[MessageBytes + 16];
        std::snprintf(line, sizeof line, "[BRQNET]%s\n", message);
        g_output.load()(line);
    }
    m_lock.Leave();
}
