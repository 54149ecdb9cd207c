#pragma once

// The plug-in's messages on standard error, "[BRQNET]" first. Only level 4 is ever printed:
// a message needs a level at or above the threshold and equal to 4.

#include "BaseTool.h"

#include <atomic>

class Logger
{
public:
    static constexpr int PrintedLevel = 4;
    static constexpr size_t MessageBytes = 512;

    static Logger *Instance();
    void SetLevel(int threshold) { m_threshold = threshold; }
    int Level() const { return m_threshold; }

    // Enters the lock; exactly one Print follows and leaves it.
    void Begin(int level, const char *file, int line);
    virtual void Print(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Where printed lines go ("[BRQNET]" + message + line feed); standard error by default.
    using Output = void (*)(const char *line);
    static void SetOutput(Output output);

protected:
    Logger() = default;
    virtual ~Logger() = default;

private:
    std::atomic<int> m_threshold{0};
    const char *m_file = nullptr;
    int m_line = 0;
    int m_level = 0;
    CsLock m_lock;
};

#define PLUG_LOG(level, ...)                                                                  \
    do {                                                                                      \
        Logger::Instance()->Begin((level), __FILE__, __LINE__);                               \
        Logger::Instance()->Print(__VA_ARGS__);                                               \
    } while (0)
