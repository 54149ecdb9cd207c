// How long a slow face server holds an alarm channel: a bound channel's identification waits
// for the server on the channel's own thread, so the 15 s time-out of another alarm of that
// channel comes late. Prints the time-outs of an unbound and of a bound channel, each raised
// at the same moment, while the server holds every recognition reply for 20 s.

#include "AlarmTestSupport.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "FaceServerRecords.h"
#include "FaceServerThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

using facesim::FaceServer;

namespace {

QJsonObject serverConfig()
{
    return QJsonObject{
        {"users", QJsonArray{QJsonObject{{"user_id", "7"}, {"username", "guard"},
                                         {"password", "guard-pass"}, {"api_key", "k7"},
                                         {"api_secret", "s7"}}}},
        {"groups", QJsonArray{QJsonObject{{"group_id", "1"}, {"group_name", "Guests"}}}},
        {"persons", QJsonArray{QJsonObject{
                        {"person_id", "101"}, {"person_name", "Alice"},
                        {"groups", QJsonArray{"1"}},
                        {"faces", QJsonArray{QJsonObject{{"face_id", "1001"}, {"seed", 11}}}}}}}};
}

// Milliseconds from `since` until the time-out 804 of a key arrives; -1 after `limitMs`.
qint64 waitForTimeout(const AlarmEventLog &alarms, int key, const QElapsedTimer &since,
                      qint64 limitMs)
{
    while (since.elapsed() < limitMs) {
        for (const SeenAlarm &seen : alarms.of(LOT_Alarm_IntelAlarm)) {
            if (seen.proto.param2 == key && seen.proto.text3[0] == '\0')
                return since.elapsed();
        }
        QThread::msleep(20);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::SiteFixture site;
    if (!site.start(testing::siteJson(testing::deviceJson("cam")))) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error));
        return 1;
    }
    facesim::FaceServerThread face;
    QString error;
    if (!face.call([&](FaceServer &s) {
            return s.loadConfig(serverConfig(), QString(), &error) && s.start(0, &error);
        })) {
        std::fprintf(stderr, "face server: %s\n", qPrintable(error));
        return 1;
    }
    const int facePort = face.call([](FaceServer &s) { return int(s.port()); });
    facesim::CannedReply slow;
    slow.delayMs = 20000;
    slow.body = "{\"recognition\":{\"confidence\":90,\"face_id\":\"1001\"}}";
    face.call([&](FaceServer &s) {
        s.setCannedReply(QStringLiteral("api/v2/recognition/detect_identify"), slow);
    });

    DeliveryLog log;
    AlarmEventLog alarms;
    alarms.attach(log);
    engine::CoreEngine engine;
    engine.Init(&DeliveryLog::callback, &log);
    const QByteArray dir = QDir::currentPath().toUtf8() + "/bench-pictures/";
    engine.SetStoragePaths(dir.constData(), dir.constData(), dir.constData());
    Korv_Proto_t camera = loginRequest(LOT_Device_Login, "17", site.port("cam"), "admin",
                                       "secret-pw");
    engine.PostRequest(&camera, 1);
    Korv_Proto_t login = makeRequest(LOT_FServer_Login);
    login.result = facePort;
    lumora::copyText(login.text1, "127.0.0.1");
    lumora::copyText(login.text2, "guard");
    lumora::copyText(login.text3, "guard-pass");
    engine.PostRequest(&login, 1);
    FaceServer_Device device{};
    lumora::copyText(device.address, "127.0.0.1");
    device.port = site.port("cam");
    device.channel_no = 1;
    Korv_Proto_t bind = makeRequest(LOT_FServer_AddDevToServer);
    bind.result = 1;
    bind.rects = &device;
    lumora::copyText(bind.text1, "1");
    engine.PostRequest(&bind, 1);

    // Two captures without pictures, one per channel; 14 s later a capture with a picture
    // on the bound channel 1 sends its channel's thread to the slow server.
    QElapsedTimer since;
    since.start();
    site.command("intel cam face 0 201 100");
    site.command("intel cam face 1 201 200");
    QThread::msleep(14000);
    site.command("intel cam face 1 201 201 faces=1");
    site.command("picture cam 1 201");
    const qint64 unbound = waitForTimeout(alarms, 100, since, 60000);
    const qint64 bound = waitForTimeout(alarms, 200, since, 60000);
    std::printf("time-out of a picture-less capture, unbound channel: %lld ms\n",
                static_cast<long long>(unbound));
    std::printf("time-out of a picture-less capture, bound channel whose identification "
                "waits for a slow server: %lld ms\n",
                static_cast<long long>(bound));
    engine.Uninit();
    return 0;
}
