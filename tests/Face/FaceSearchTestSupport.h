#pragma once

// Shared by the face search tests: the fake engine with a face server that answers target
// lookups, a stored and logged-in face server, the message box hook, and the 906 and 806
// replies as the engine delivers them.

#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"

#include "CCommon.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/StoreCommon.h"
#include "FaceServerRecords.h"
#include "Managers/FaceCompareDataManager.h"
#include "Records/VerifyServerInfo.h"
#include "Widgets/NMessageBox.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <cstring>
#include <vector>

namespace searchtest {

constexpr int kServerPort = 19090;
constexpr int kServerHandle = 7;
const char kServerIp[] = "127.0.0.1";

// facesim's demo config on free ports, without its analysis devices and cameras: its
// libraries, persons, faces and compare log.
inline QByteArray facesimConfig(const QString &sourceDir)
{
    QFile file(sourceDir + QStringLiteral("/Sim/facesim/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    config[QStringLiteral("port")] = 0;
    config[QStringLiteral("control_port")] = 0;
    config.remove(QStringLiteral("devices"));
    config.remove(QStringLiteral("cameras"));
    return QJsonDocument(config).toJson();
}

// A JPEG of one colour, written where asked; returns its path.
inline QString writePicture(const QString &path, const QColor &colour, QSize size = {40, 48})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "JPG");
    return QFileInfo(path).absoluteFilePath();
}

// The fake engine's face server: a lookup fills the target's name, address and a small JPEG
// in "facecompare/" when it knows the id, and nothing otherwise.
class SearchEngine : public facadetest::FakeCoreEngine
{
public:
    struct Target
    {
        QByteArray name;
        QByteArray address;
        bool picture = true;
    };

    int SaveFacePicture(int handle, const char *targetId, FaceTargetInfo *record) override
    {
        const QByteArray id(targetId, int(strnlen(targetId, 64)));
        lookups.append(id);
        lookupHandles.append(handle);
        if (!targets.contains(id))
            return -1;
        const Target &t = targets.value(id);
        std::memcpy(record->szName, t.name.constData(), size_t(qMin(t.name.size(), 63)));
        std::memcpy(record->szAddress, t.address.constData(),
                    size_t(qMin(t.address.size(), 255)));
        if (t.picture) {
            const QString path = writePicture(
                QDir::current().filePath(QStringLiteral("facecompare/%1.jpg")
                                             .arg(QString::fromUtf8(id))),
                QColor(200, 40, 40));
            store::setFieldText(record->szTargetPath, path);
        }
        return 0;
    }

    QMap<QByteArray, Target> targets;
    QList<QByteArray> lookups;
    QList<int> lookupHandles;
};

inline SearchEngine *engine()
{
    return static_cast<SearchEngine *>(registrytest::engine());
}

struct Message
{
    QString text;
    int mask;
    QString title;
};

inline QList<Message> &messages()
{
    static QList<Message> list;
    return list;
}

inline QStringList messageTexts()
{
    QStringList texts;
    for (const Message &m : messages())
        texts << m.text;
    return texts;
}

inline void installMessageHook()
{
    NMessageBox::setTestHook([](const QString &text, int mask, const QString &title, int) {
        messages().append({text, mask, title});
        return int(NMessageBox::Ok);
    });
}

inline Korv_Proto_t loginReply(const QString &ip, int port, int handle)
{
    Korv_Proto_t r = facadetest::record(LOT_FServer_Login);
    r.param1 = handle;
    r.count = port;
    r.value = reinterpret_cast<intptr_t>(FaceCompareDataManager::instance());
    std::strncpy(r.text1, ip.toUtf8().constData(), sizeof r.text1 - 1);
    std::strcpy(r.text2, "face-user");
    std::strcpy(r.text3, "face-secret");
    return r;
}

// A stored face server; `online` logs it in through the manager under `handle`.
inline VerifyServerInfo storeServer(const QString &name, int port, bool online,
                                    int handle = kServerHandle)
{
    VerifyServerInfo server;
    server.name = name;
    server.ip = QLatin1String(kServerIp);
    server.port = port;
    server.user = QStringLiteral("face-user");
    server.pass = QStringLiteral("face-secret");
    SqlVerifyServDatabase::instance()->addVerifyServer(server);
    if (online) {
        FaceCompareDataManager::instance()->loginServer(server.ip, port, server.user,
                                                        server.pass);
        registrytest::deliver(loginReply(server.ip, port, handle));
    }
    return server;
}

// The program's facade over the search engine, with the stores in the working folder.
inline void setUpFacade()
{
    registrytest::installEngine<SearchEngine>();
    CCommon::instance();
    SqlVerifyServDatabase::instance()->openDatabase();
    SqlVerifyServDatabase::instance()->createTables();
    installMessageHook();
}

inline std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

inline FaceTargetInfo hit(const QByteArray &id, int rate, const QByteArray &name = QByteArray(),
                          const QByteArray &address = QByteArray(),
                          const QString &path = QString())
{
    FaceTargetInfo t;
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.szTargetId, id.constData(), size_t(qMin(id.size(), 64)));
    t.nRate = rate;
    std::memcpy(t.szName, name.constData(), size_t(qMin(name.size(), 64)));
    std::memcpy(t.szAddress, address.constData(), size_t(qMin(address.size(), 256)));
    store::setFieldText(t.szTargetPath, path);
    return t;
}

// The 906 reply: `result` the engine's code, the hits in the engine's array.
inline void deliverIdentify(const QVector<FaceTargetInfo> &hits, int result = 0)
{
    std::vector<FaceTargetInfo> *array = new std::vector<FaceTargetInfo>(hits.begin(), hits.end());
    Korv_Proto_t r = facadetest::record(LOT_FServer_IdentifyFace);
    r.result = result;
    r.count = hits.size();
    r.rects = array->empty() ? nullptr : array->data();
    engine()->deliver(r, [array] { delete array; });
    engine()->waitIdle();
    CCommon::instance()->drainRawMessage();
}

// A compare-log record as the engine delivers it.
inline QueryAlamrResult logRecord(const QByteArray &time, int device, int channel,
                                  const QVector<FaceTargetInfo> &hits = {},
                                  const QString &capture = QString(), int type = 153)
{
    QueryAlamrResult r;
    std::memset(&r, 0, sizeof r);
    const QByteArray id = QByteArray::number(device);
    std::memcpy(r.device_id, id.constData(), size_t(id.size()));
    const int32_t zeroBased = channel;
    std::memcpy(r.reserved1, &zeroBased, sizeof zeroBased);
    r.alarm_kind = type;
    std::memcpy(r.compare_time_text, time.constData(), size_t(qMin(time.size(), 63)));
    r.target_count = hits.size();
    for (int i = 0; i < hits.size() && i < 5; ++i)
        r.targets[i] = hits.at(i);
    store::setFieldText(r.capture_path, capture);
    return r;
}

// The 806 reply with the engine's array of ten; returns the array handed over, which the
// test frees when the page gave it back (808).
inline QueryAlamrResult *deliverHistory(int total, const QVector<QueryAlamrResult> &records,
                                        int handle = kServerHandle, bool withArray = true)
{
    QueryAlamrResult *array = nullptr;
    if (withArray) {
        array = new QueryAlamrResult[10];
        std::memset(static_cast<void *>(array), 0, sizeof(QueryAlamrResult) * 10);
        for (int i = 0; i < records.size() && i < 10; ++i)
            array[i] = records.at(i);
    }
    Korv_Proto_t r = facadetest::record(LOT_Alarm_QueryIntelCompare);
    r.param3 = handle;
    r.param4 = total;
    r.rects = array;
    registrytest::deliver(r);
    return array;
}

} // namespace searchtest
