#pragma once

// The control of a recording fake of a vendor play library: every call with its arguments,
// scripted results and last errors, and the callbacks the adapter registered, for tests to
// read and fire.

#include "vendorplay/OrdinalPlay.h"
#include "vendorplay/PlayCtrl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <string>

struct FakeControl
{
    std::mutex mutex;
    QStringList calls;
    // Results by function name ("PlayM4_Fast") or ordinal number ("17"); 1 when not set.
    std::map<std::string, double> results;
    std::map<int, int> lastErrors; // 77 when not set
    int nextPort = 5;
    int width = 704;
    int height = 576;
    QByteArray picture = QByteArrayLiteral("PICTURE-BYTES");
    int colour[4] = {10, 20, 30, 40};
    int32_t timeFields[6] = {2026, 12, 15, 8, 30, 5};
    // The rectangle the last display region call pointed at, as it was then.
    VendorPlayRect lastRect = {-1, -1, -1, -1};
    bool lastRectNull = false;

    VendorPlayDecodeCallback decode = nullptr;
    VendorPlayDecodeCallback visible = nullptr;
    PlayM4DisplayCallback display = nullptr;
    VendorPlayDrawCallback draw = nullptr;
    intptr_t drawUser = 0;
    VendorPlayPortCallback fileEnd = nullptr;
    intptr_t fileEndUser = 0;
    VendorPlayAudioCallback audio = nullptr;
    intptr_t audioUser = 0;

    void reset();
    QStringList take();
    double result(const std::string &name);
    int lastError(int port);
    void record(const QString &call);
};

// Inline: the fake library and the test each have them.
inline void FakeControl::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    results.clear();
    lastErrors.clear();
    decode = visible = nullptr;
    display = nullptr;
    draw = nullptr;
    drawUser = fileEndUser = audioUser = 0;
    fileEnd = nullptr;
    audio = nullptr;
}

inline QStringList FakeControl::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    QStringList taken;
    taken.swap(calls);
    return taken;
}

inline double FakeControl::result(const std::string &name)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = results.find(name);
    return found == results.end() ? 1.0 : found->second;
}

inline int FakeControl::lastError(int port)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = lastErrors.find(port);
    return found == lastErrors.end() ? 77 : found->second;
}

inline void FakeControl::record(const QString &call)
{
    std::lock_guard<std::mutex> lock(mutex);
    calls << call;
}

extern "C" __attribute__((visibility("default"))) FakeControl *FAKEPLAY_Control();

// Formats the arguments of a recorded call: numbers as numbers, pointers in hex or "null".
namespace fakeplay {

inline QString argument(int value) { return QString::number(value); }
inline QString argument(unsigned short value) { return QString::number(value); }
inline QString argument(long value) { return QString::number(value); }
inline QString argument(float value) { return QString::number(double(value)); }
template <typename T>
QString argument(T *pointer)
{
    return pointer ? QStringLiteral("0x") + QString::number(quintptr(pointer), 16)
                   : QStringLiteral("null");
}
template <typename R, typename... A>
QString argument(R (*pointer)(A...))
{
    return argument(reinterpret_cast<void *>(pointer));
}

template <typename... A>
QString call(const QString &name, A... arguments)
{
    QStringList parts = {argument(arguments)...};
    return name + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace fakeplay
