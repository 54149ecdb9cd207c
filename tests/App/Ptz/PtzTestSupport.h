#pragma once

// Shared by the PTZ panel tests: a fake engine whose channels play live as a test says, the
// real facade on it, fresh stores in the test's working folder and a catcher of messages.

#include "FakeCoreEngine.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Database/SqlPresetDatabase.h"
#include "Database/SqlPtzDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Widgets/NMessageBox.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QtTest>

#include <cstring>
#include <mutex>
#include <tuple>
#include <vector>

namespace ptztest {

// The fake engine with a table of live channels: (device text, 0-based channel, stream).
class PtzEngine : public facadetest::FakeCoreEngine
{
public:
    void setLive(int deviceId, int channel, int stream, bool live)
    {
        std::lock_guard<std::mutex> lock(m_liveMutex);
        m_live[std::make_tuple(QByteArray::number(deviceId), channel - 1, stream)] = live;
    }
    int GetChannelState(const char *id, int channel, int stream, int *live, int *, int *,
                        int *) override
    {
        std::lock_guard<std::mutex> lock(m_liveMutex);
        *live = m_live.value(std::make_tuple(QByteArray(id), channel, stream)) ? 1 : 0;
        return 0;
    }

private:
    std::mutex m_liveMutex;
    QMap<std::tuple<QByteArray, int, int>, bool> m_live;
};

inline PtzEngine *engine()
{
    return static_cast<PtzEngine *>(facadetest::currentFake());
}

// The facade on a new fake engine, over empty stores.
inline CCommon *freshFacade()
{
    CCommon::destroyInstance();
    for (const char *file : {"db_preset.db", "db_ptz.db", "db_log.db", "config.ini"})
        QFile::remove(QLatin1String(file));
    SqlLogDatabase::release();
    SqlLogDatabase::instance()->openDatabase();
    SqlLogDatabase::instance()->createTables();
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * {
        facadetest::currentFake() = new PtzEngine;
        return facadetest::currentFake();
    };
    factory.destroy = [](ICoreEngine *e) {
        if (e == facadetest::currentFake())
            facadetest::currentFake() = nullptr;
        delete e;
        return 0;
    };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
    CCommon *facade = CCommon::instance();
    facade->LoadPresetPoints();
    return facade;
}

inline void dropFacade()
{
    CCommon::destroyInstance();
    AlarmSubscribeManage::destroyInstance();
    CCommon::setEngineFactory({});
    SqlLogDatabase::release();
}

// Runs an action on the preset store opened for it, as the program's boxes use it.
template <typename Action>
void withPresetStore(Action action)
{
    SqlPresetDatabase store;
    store.openDatabase();
    store.createTables();
    action(store);
    store.closeDatabase();
}

// The records of one request id posted so far.
inline std::vector<Korv_Proto_t> posted(int id)
{
    std::vector<Korv_Proto_t> out;
    if (!engine())
        return out;
    for (const Korv_Proto_t &record : engine()->posted()) {
        if (record.id == id)
            out.push_back(record);
    }
    return out;
}

inline int postedCount()
{
    return engine() ? int(engine()->posted().size()) : 0;
}

// Catches every message box instead of opening it.
class Messages
{
public:
    Messages()
    {
        NMessageBox::setTestHook([this](const QString &text, int, const QString &title, int) {
            texts << text;
            titles << title;
            return int(NMessageBox::Ok);
        });
    }
    ~Messages() { NMessageBox::setTestHook({}); }
    QStringList texts;
    QStringList titles;
};

} // namespace ptztest
