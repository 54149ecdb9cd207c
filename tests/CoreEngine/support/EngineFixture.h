/*
 * Runs a real CoreEngine over FakeNetBridge and records what it delivers. EngineFixture installs
 * the fake's factory, a test then calls init(), and from there the engine's threads push records
 * through DeliveryLog::callback into a locked list. Tests read copies of that list, while
 * MessageCapture gathers the Qt log in the same locked way.
 */
#pragma once

#include "CAlarmProcessor.h"
#include "CDataCenter.h"
#include "CDecodeControl.h"
#include "CEngineModule.h"
#include "CFaceCompare.h"
#include "CPTZProcessor.h"
#include "CPlaybackProcessor.h"
#include "CRealMonitorProcessor.h"
#include "CVoiceTalkProcessor.h"
#include "CoreEngine.h"
#include "FakeNetBridge.h"

#include <QList>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

// What the application callback saw of one record.
struct Delivered
{
    EngineMessage record;
    Qt::HANDLE thread;
    std::chrono::steady_clock::time_point when;
};

// Collects everything the engine hands to the application callback.
class DeliveryLog
{
public:
    static void callback(const EngineMessage *record, void *user)
    {
        auto *log = static_cast<DeliveryLog *>(user);
        std::lock_guard<std::mutex> lock(log->m_mutex);
        Delivered delivered;
        // Copies the bytes only; pointers inside the record still lead to the engine's memory.
        // Whatever they point at has to be read in the hook below.
        std::memcpy(&delivered.record, record, sizeof(EngineMessage));
        delivered.thread = QThread::currentThreadId();
        delivered.when = std::chrono::steady_clock::now();
        log->m_records.append(delivered);
        // Runs with the log's lock held and the record already stored. The hook must not call
        // records(), size() or setOnDeliver() on this log, since the mutex is not recursive.
        if (log->m_onDeliver)
            log->m_onDeliver(*record);
    }

    QList<Delivered> records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    int size() const { return records().size(); }

    // Called inside the callback, on the delivering thread. Set under the log's lock: the
    // engine's threads may be delivering while a test changes it.
    void setOnDeliver(std::function<void(const EngineMessage &)> onDeliver)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onDeliver = std::move(onDeliver);
    }

private:
    std::function<void(const EngineMessage &)> m_onDeliver;
    mutable std::mutex m_mutex;
    QList<Delivered> m_records;
};

// An engine over the fake transport and the media player stand-in.
struct EngineFixture
{
    EngineFixture()
    {
        // Also clears the failure switches, so a test sets those after building the fixture and
        // before init().
        FakeNetBridge::resetCounters();
        engine = std::make_unique<engine::CoreEngine>();
        engine->SetTransportFactory({&FakeNetBridge::factoryInit, &FakeNetBridge::factoryCreate,
                                     &FakeNetBridge::factoryDestroy,
                                     &FakeNetBridge::factoryUninit});
    }

    int init() { return engine->Init(&DeliveryLog::callback, &log); }
    FakeNetBridge *bridge() const { return static_cast<FakeNetBridge *>(engine->Bridge()); }

    // Declared before the engine, so it is destroyed after it and the `user` pointer given to Init
    // stays valid while the engine shuts down.
    DeliveryLog log;
    std::unique_ptr<engine::CoreEngine> engine;
};

inline Korv_Proto_t makeRequest(int id, intptr_t value = 0)
{
    Korv_Proto_t proto;
    std::memset(&proto, 0, sizeof proto);
    proto.id = id;
    proto.value = value;
    return proto;
}

// Captures the debug log while it lives (from every thread).
class MessageCapture
{
public:
    MessageCapture()
    {
        {
            // The lines are shared by all captures, so a new one starts by dropping those of the
            // last.
            std::lock_guard<std::mutex> lock(mutex());
            store().clear();
        }
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }

    static QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    static int count(const QString &text)
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    // Does not pass the message on, so the previous handler sees nothing during a capture.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        std::lock_guard<std::mutex> lock(mutex());
        store().append(message);
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }

    QtMessageHandler m_previous;
};
