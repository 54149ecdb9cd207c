/*
 * Starts a simulated site and checks its ONVIF cameras from the client's side, through SOAP over
 * HTTP, discovery over UDP and a text control channel that raises alarms and reports state. A new
 * clock and site are built before each test and torn down after it, so locks, subscriptions and
 * camera positions do not carry over. Most requests are stamped with the manual clock and posted
 * in one step, while pulls are written to an open socket so that a test can act before the answer
 * comes. Timed behaviour of the devices follows the manual clock and moves when a test advances
 * it, whereas socket timeouts run in real time.
 */
#include "OnvifClient.h"
#include "SiteFixture.h"

#include "onvif/OnvifCamera.h"
#include "onvif/SoapXml.h"

#include "lumora/Clock.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace testing;
using devsim::onvif::XmlElement;
namespace ns = devsim::onvif::ns;

namespace {

// In seconds since the epoch. Expected times are written as offsets from it, such as kNow - 3600
// for the first recording, so they hold whenever the tests run.
const int64_t kNow = 1767225600; // the manual clock's start

// Builds the JSON entry of one ONVIF device. The name also goes into the serial number, so "cam"
// reports SER-cam and a reply shows which device gave it. The text in extra is pasted in after the
// description object, so it has to be empty or begin with a comma.
QByteArray onvifDevice(const char *name, const char *extra = "")
{
    // Tests count on these numbers: two channels with two streams each give four profiles, the two
    // widths tell main from sub, and three failed logins lock the device for 60 seconds.
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"onvif\",\"user\":\"admin\","
           "\"password\":\"secret-pw\",\"channels\":2,\"alarmInputs\":2,"
           "\"lock\":{\"attempts\":3,\"seconds\":60},"
           "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25},"
           "{\"stream\":1,\"width\":256,\"height\":144,\"fps\":25}],"
           "\"description\":{\"identity1\":\"SER-" + name + "\",\"identity2\":\"MODEL-O\"}"
           + extra + "}";
}

// Five minutes of segments one a ten minutes apart on channel 0, the first an hour ago.
const char *const kRecordings =
    ",\"recordings\":[{\"channel\":0,\"start\":-3600,\"duration\":60,\"every\":600,\"count\":5}]";

QString text(const XmlElement &element, const QString &path)
{
    return element.textAt(path);
}

} // namespace

// Each slot is a test that QTest finds by name, and a slot ending in _data fills the table of the
// test it is named after. The private helpers build requests; they leave checking the answer to
// the test.
class TestDevsimOnvif : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configErrors_data();
    void configErrors();
    void wsSecurity_data();
    void wsSecurity();
    void lockEndsOnTheClock();
    void httpDigest();
    void deviceService();
    void mediaAndDeviceIo();
    void ptzMovesOnTheClock();
    void ptzPresets();
    void imagingFocus();
    void withoutPtzOrSearch();
    void eventsInitializedAndChanged();
    void eventTopics_data();
    void eventTopics();
    void pullTimesOut();
    void subscriptionEnds();
    void ninthSubscriptionRefused();
    void searchEvents_data();
    void searchEvents();
    void searchPagingAndEnd();
    void recordingsAndReplayUri();
    void wsDiscovery();
    void malformedSoap_data();
    void malformedSoap();
    void controlCommands();

private:
    // Posts one action and waits for its answer. A null token sends the request without
    // credentials. The tests read a status of 0 as no answer at all, from a refused connection or
    // a timeout.
    HttpAnswer call(const char *device, const QByteArray &path, const QString &body,
                    const Token *token = nullptr, int timeoutMs = 10000);
    HttpAnswer authorized(const QByteArray &path, const QString &body, const char *device = "cam");
    // Returns the path of the new pull point, or an empty string if the device refused the
    // subscription.
    QString subscribe(const char *device = "cam", const QString &termination = "PT60S");
    // Only builds the bytes of the request; the caller writes them to its own socket and reads the
    // answer when it wants to.
    QByteArray pullRequest(const QString &address, const QString &timeout, int limit);

    // Declared ahead of the site because members are destroyed in reverse order, so the site goes
    // first even if cleanup has not run.
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<SiteFixture> m_site;
};

void TestDevsimOnvif::initTestCase()
{
    // Set once for the process, before init starts the first site. LUMORA_CLIP_DIR is a macro and
    // has to expand to a string.
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
}

void TestDevsimOnvif::init()
{
    // The clock has to be in place before the site starts, as the recordings are laid out relative
    // to now and the tests expect them relative to kNow.
    m_clock = std::make_unique<lumora::ScopedManualClock>(kNow);
    m_site = std::make_unique<SiteFixture>();
    // "cam" has every service plus recordings, "bare" lacks PTZ and search, and "digest" wants
    // HTTP authentication instead of a token in the SOAP header. "framed" is not an ONVIF device
    // and shows that the others do not disturb it. Another ONVIF device here would also change the
    // number of answers wsDiscovery expects.
    const QByteArray devices = onvifDevice("cam", kRecordings) + ","
        + onvifDevice("bare", ",\"ptz\":false,\"search\":false") + ","
        + onvifDevice("digest", ",\"auth\":\"http-digest\"") + "," + deviceJson("framed");
    // Port 0 lets the system choose free ports, so parallel runs do not collide. Tests ask the
    // fixture for the real numbers.
    const QByteArray json = "{\"control\":{\"port\":0},\"wsdiscovery\":{\"port\":0},"
                            "\"devices\":[" + devices + "]}";
    // A failure here makes QTest skip the test body, and the site's own error text becomes the
    // message.
    QVERIFY2(m_site->start(json), qPrintable(m_site->error));
}

void TestDevsimOnvif::cleanup()
{
    // The site goes before the clock it runs on.
    m_site.reset();
    m_clock.reset();
}

HttpAnswer TestDevsimOnvif::call(const char *device, const QByteArray &path, const QString &body,
                                 const Token *token, int timeoutMs)
{
    // The creation time is read from the clock at the moment of the call, not taken from kNow.
    // After a test has advanced the clock by 61 seconds the token is stamped kNow + 61 and still
    // counts as fresh.
    return post(m_site->port(device), path,
                envelope(body, token, lumora::clock().wallSeconds()), QByteArray(), timeoutMs);
}

HttpAnswer TestDevsimOnvif::authorized(const QByteArray &path, const QString &body,
                                       const char *device)
{
    // A default Token carries the user and password that onvifDevice gives its devices, so this
    // helper suits any of them that takes a UsernameToken.
    const Token token;
    return call(device, path, body, &token);
}

// Each row adds one bad field to a small device entry and gives the full error text expected,
// including the device name.
void TestDevsimOnvif::configErrors_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("reason");
    QTest::newRow("h265 profile") << QByteArray(",\"streams\":[{\"codec\":\"h265\"}]")
                                  << "device \"x\": an ONVIF device streams H.264 only";
    QTest::newRow("auth") << QByteArray(",\"auth\":\"basic\"")
                          << "device \"x\": \"auth\" must be wsse, http-digest or any";
    // 70000 is above the largest port number, 65535, so the range check has to catch it and not
    // just the type check.
    QTest::newRow("rtsp port") << QByteArray(",\"rtspPort\":70000")
                               << "device \"x\": \"rtspPort\" must be a whole number from 0 to "
                                  "65535";
    // The number 1 is not taken as true; the field has to be a JSON boolean.
    QTest::newRow("ptz") << QByteArray(",\"ptz\":1") << "device \"x\": \"ptz\" must be true or false";
}

void TestDevsimOnvif::configErrors()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, reason);
    // The entry has no password, channels or description, and the reported reason must still be
    // the one for the field in extra.
    const QByteArray entry = "{\"name\":\"x\",\"vendor\":\"onvif\",\"user\":\"admin\"" + extra + "}";
    // A second site beside the one init started. It must fail to start, and its error is compared
    // in full, so rewording a message means changing the table.
    SiteFixture site;
    QVERIFY(!site.start(siteJson(entry)));
    QCOMPARE(site.error, reason);
}

void TestDevsimOnvif::wsSecurity_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tokenKind"); // 0 none, 1 token
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    // Seconds added to kNow for the token's creation time; 0 leaves the time to the helper that
    // builds the envelope.
    QTest::addColumn<int>("createdOffset");
    QTest::addColumn<bool>("plainText");
    QTest::addColumn<int>("status");
    // A piece of text that the fault must contain; it is not checked when the status is 200.
    QTest::addColumn<QString>("reason");
    const QString info = QStringLiteral("<tds:GetDeviceInformation/>");
    QTest::newRow("right") << info << 1 << QByteArray("admin") << QByteArray("secret-pw") << 0
                           << false << 200 << "";
    // A wrong password and an unknown user expect the same text, so the answer does not tell a
    // client which of the two was wrong.
    QTest::newRow("wrong password") << info << 1 << QByteArray("admin") << QByteArray("nope") << 0
                                    << false << 400 << "user name or password";
    QTest::newRow("unknown user") << info << 1 << QByteArray("root") << QByteArray("secret-pw")
                                  << 0 << false << 400 << "user name or password";
    // 360 seconds is one minute beyond the 300 allowed. This row and the next test the limit on
    // both sides of the device's clock.
    QTest::newRow("created 6 minutes old") << info << 1 << QByteArray("admin")
                                           << QByteArray("secret-pw") << -360 << false << 400
                                           << "within 5 minutes";
    QTest::newRow("created 6 minutes ahead") << info << 1 << QByteArray("admin")
                                             << QByteArray("secret-pw") << 360 << false << 400
                                             << "within 5 minutes";
    // User and password are right here; the request is refused because the password is sent as
    // text and not as a digest.
    QTest::newRow("password text") << info << 1 << QByteArray("admin") << QByteArray("secret-pw")
                                   << 0 << true << 400 << "clear-text password";
    QTest::newRow("no header") << info << 0 << QByteArray() << QByteArray() << 0 << false << 400
                               << "no complete UsernameToken";
    // These actions must answer without credentials. A client needs the device's time before it
    // can stamp a token that passes the five-minute check, and the service addresses before it can
    // call the rest.
    for (const char *open : {"GetSystemDateAndTime", "GetServices", "GetCapabilities"})
        QTest::newRow(qPrintable(QStringLiteral("pre-auth %1").arg(QLatin1String(open))))
            << QStringLiteral("<tds:%1/>").arg(QLatin1String(open)) << 0 << QByteArray()
            << QByteArray() << 0 << false << 200 << "";
}

void TestDevsimOnvif::wsSecurity()
{
    QFETCH(QString, action);
    QFETCH(int, tokenKind);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(int, createdOffset);
    QFETCH(bool, plainText);
    QFETCH(int, status);
    QFETCH(QString, reason);
    // The token is filled in even for rows that send none; tokenKind decides below whether its
    // address or a null pointer is passed.
    Token token;
    token.user = user;
    token.password = password;
    token.plainText = plainText;
    if (createdOffset)
        token.createdSeconds = kNow + createdOffset;
    const HttpAnswer answer =
        call("cam", "/onvif/device_service", action, tokenKind ? &token : nullptr);
    QCOMPARE(answer.status, status);
    // A refused token gives status 400 with a SOAP fault, unlike the 401 of the device that uses
    // HTTP digest. The subcode, the Sender code and the reason are checked apart, so a fault
    // raised for another cause does not pass.
    if (status == 400) {
        QVERIFY2(answer.isFault("ter:NotAuthorized"), answer.body.constData());
        QVERIFY2(answer.body.contains("<env:Value>env:Sender</env:Value>"), answer.body.constData());
        QVERIFY2(answer.body.contains(reason.toUtf8()), answer.body.constData());
    } else {
        // The rows call different actions, so only the Response ending that their replies share is
        // checked.
        QVERIFY(answer.action().name.endsWith(QLatin1String("Response")));
    }
}

void TestDevsimOnvif::lockEndsOnTheClock()
{
    Token wrong;
    wrong.password = "nope";
    // Three failures reach the limit set in onvifDevice. The third is still answered as a failed
    // login with 400; the lock shows on the request after it.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetDeviceInformation/>", &wrong).status,
                 400);
    // The password is right this time, so only the lock can be the cause of the refusal, and the
    // word in the fault confirms it.
    HttpAnswer answer = authorized("/onvif/device_service", "<tds:GetDeviceInformation/>");
    QCOMPARE(answer.status, 400);
    QVERIFY2(answer.body.contains("locked"), answer.body.constData());
    QVERIFY(m_site->command("state cam").contains("locked=1"));
    // A nonce used twice is refused even with the right password.
    Token twice;
    // The nonce is fixed by hand so that both requests below carry the same one. The clock then
    // moves 61 seconds, one more than the lock lasts.
    twice.nonce = "the-same-nonce";
    (*m_clock)->advanceMs(61000);
    // Success shows two things: the lock has ended, and a nonce is accepted the first time it is
    // seen.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetDeviceInformation/>", &twice).status,
             200);
    // Nothing but the repeated nonce differs from the request that was just accepted.
    answer = call("cam", "/onvif/device_service", "<tds:GetDeviceInformation/>", &twice);
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.body.contains("nonce was used before"));
}

// Gets one challenge from the device, then works out the Digest answer by hand from its realm and
// nonce, once with the right password and once with a wrong one.
void TestDevsimOnvif::httpDigest()
{
    const QByteArray body = envelope("<tds:GetDeviceInformation/>", nullptr, kNow);
    HttpAnswer answer = post(m_site->port("digest"), "/onvif/device_service", body);
    QCOMPARE(answer.status, 401);
    const QByteArray challenge = answer.header("www-authenticate");
    // Splits the header into its named parameters. The lambda below reads realm and nonce from
    // here, so this has to come from a real 401 answer.
    const auto p = devsim::onvif::DigestCheck::parameters(challenge);
    QCOMPARE(p.value("qop"), QByteArray("auth"));
    QCOMPARE(p.value("algorithm"), QByteArray("MD5"));
    // A UsernameToken is not what this device asks for.
    const Token token;
    QCOMPARE(call("digest", "/onvif/device_service", "<tds:GetDeviceInformation/>", &token).status,
             401);
    // Digest authentication joins the hashes as hexadecimal text, so the raw bytes are converted
    // before they are used again.
    auto md5 = [](const QByteArray &text) {
        return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
    };
    // With qop=auth the response is the MD5 of ha1, nonce, nc, cnonce, qop and ha2 joined by
    // colons. The uri, nc and cnonce that are hashed must match those sent in the header, or the
    // device computes a different value.
    auto authorization = [&](const QByteArray &password) -> QByteArray {
        const QByteArray uri = "/onvif/device_service";
        const QByteArray ha1 = md5("admin:" + p.value("realm") + ":" + password);
        const QByteArray ha2 = md5("POST:" + uri);
        const QByteArray response =
            md5(ha1 + ":" + p.value("nonce") + ":00000001:c0ffee:auth:" + ha2);
        // Ends in a line break because the text is put among the request headers as a complete
        // header line.
        return "Authorization: Digest username=\"admin\", realm=\"" + p.value("realm")
            + "\", nonce=\"" + p.value("nonce") + "\", uri=\"" + uri + "\", qop=auth, nc=00000001,"
            " cnonce=\"c0ffee\", response=\"" + response + "\"\r\n";
    };
    answer = post(m_site->port("digest"), "/onvif/device_service", body, authorization("secret-pw"));
    QCOMPARE(answer.status, 200);
    // The serial number shows that the request got past authentication and ran on the right
    // device.
    QCOMPARE(text(answer.action(), "SerialNumber"), QStringLiteral("SER-digest"));
    answer = post(m_site->port("digest"), "/onvif/device_service", body, authorization("wrong"));
    QCOMPARE(answer.status, 401);
}

// Goes from the actions that are open without a token to those that need one, and checks that the
// configured name and description show up in the fields clients read.
void TestDevsimOnvif::deviceService()
{
    HttpAnswer answer = call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>");
    XmlElement reply = answer.action();
    QCOMPARE(reply.ns, QLatin1String(ns::device));
    QCOMPARE(reply.name, QStringLiteral("GetSystemDateAndTimeResponse"));
    // The manual clock stands still during the test, so year and hour can be compared exactly,
    // with no risk of the hour changing between request and check.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC);
    QCOMPARE(text(reply, "SystemDateAndTime/UTCDateTime/Date/Year").toInt(), now.date().year());
    QCOMPARE(text(reply, "SystemDateAndTime/UTCDateTime/Time/Hour").toInt(), now.time().hour());

    answer = call("cam", "/onvif/device_service",
                  "<tds:GetServices><tds:IncludeCapability>true</tds:IncludeCapability>"
                  "</tds:GetServices>");
    QStringList namespaces;
    // Kept in a variable because childrenNamed returns pointers to elements. Looping over the
    // children of a temporary would leave those pointers dangling.
    const XmlElement services = answer.action();
    for (const XmlElement *service : services.childrenNamed("Service")) {
        namespaces << text(*service, "Namespace");
        // The address has to carry the port the device really got, which differs from run to run.
        QVERIFY2(text(*service, "XAddr").startsWith(
                     QStringLiteral("http://127.0.0.1:%1/onvif/").arg(m_site->port("cam"))),
                 qPrintable(text(*service, "XAddr")));
        // Present because the request asked for IncludeCapability.
        QVERIFY(service->child("Capabilities"));
    }
    // Compares the order as well as the set. The last three entries, PTZ, search and replay, are
    // the ones that "bare" goes without.
    QCOMPARE(namespaces, QStringList({ns::device, ns::media, ns::deviceIo, ns::imaging,
                                      ns::events, ns::ptz, ns::search, ns::replay}));
    answer = call("cam", "/onvif/device_service", "<tds:GetCapabilities/>");
    QCOMPARE(text(answer.action(), "Capabilities/Media/XAddr"),
             QStringLiteral("http://127.0.0.1:%1/onvif/media_service").arg(m_site->port("cam")));
    // One video source for each of the two configured channels.
    QCOMPARE(text(answer.action(), "Capabilities/Extension/DeviceIO/VideoSources"), "2");

    reply = authorized("/onvif/device_service", "<tds:GetDeviceInformation/>").action();
    // Model comes from identity2 and the serial number from identity1 of the description, while
    // the hardware id is the device name.
    QCOMPARE(text(reply, "Model"), QStringLiteral("MODEL-O"));
    QCOMPARE(text(reply, "SerialNumber"), QStringLiteral("SER-cam"));
    QCOMPARE(text(reply, "HardwareId"), QStringLiteral("cam"));
    // The device entry sets neither of these two, so only their presence is checked.
    QVERIFY(!text(reply, "Manufacturer").isEmpty());
    QVERIFY(!text(reply, "FirmwareVersion").isEmpty());
    reply = authorized("/onvif/device_service", "<tds:GetScopes/>").action();
    QStringList scopes;
    // Each scope comes in a Scopes element of its own, so the items are gathered from the repeated
    // elements.
    for (const XmlElement *scope : reply.childrenNamed("Scopes"))
        scopes << text(*scope, "ScopeItem");
    QVERIFY(scopes.contains("onvif://www.onvif.org/name/cam"));
}

void TestDevsimOnvif::mediaAndDeviceIo()
{
    XmlElement reply = authorized("/onvif/media_service", "<trt:GetProfiles/>").action();
    // These pointers lead into reply, so every check on them has to be done before reply is
    // assigned again below.
    const auto profiles = reply.childrenNamed("Profiles");
    QCOMPARE(int(profiles.size()), 4);
    // Tokens are made from channel and stream, listed channel by channel with main before sub.
    const QStringList tokens = {"ch0_main", "ch0_sub", "ch1_main", "ch1_sub"};
    for (int i = 0; i < 4; ++i) {
        const XmlElement &profile = *profiles[size_t(i)];
        QCOMPARE(profile.ns, QLatin1String(ns::media));
        QCOMPARE(profile.attribute("token"), tokens[i]);
        // i / 2 is the channel and i % 2 the stream. For i = 3 that gives ch1_sub, source vs1, PTZ
        // node ptznode1 and the sub stream's width of 256.
        QCOMPARE(text(profile, "VideoSourceConfiguration/SourceToken"),
                 QStringLiteral("vs%1").arg(i / 2));
        QCOMPARE(text(profile, "VideoEncoderConfiguration/Encoding"), QStringLiteral("H264"));
        QCOMPARE(text(profile, "VideoEncoderConfiguration/Resolution/Width"),
                 i % 2 ? QStringLiteral("256") : QStringLiteral("320"));
        QCOMPARE(text(profile, "VideoEncoderConfiguration/RateControl/FrameRateLimit"), "25");
        QCOMPARE(text(profile, "PTZConfiguration/NodeToken"), QStringLiteral("ptznode%1").arg(i / 2));
    }
    reply = authorized("/onvif/media_service", "<trt:GetVideoSources/>").action();
    const auto sources = reply.childrenNamed("VideoSources");
    QCOMPARE(int(sources.size()), 2);
    QCOMPARE(sources[1]->attribute("token"), QStringLiteral("vs1"));
    // 180 is the height of the main stream, not the 144 of the sub stream.
    QCOMPARE(text(*sources[0], "Resolution/Height"), QStringLiteral("180"));
    reply = authorized("/onvif/media_service",
                       "<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                       "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport>"
                       "</trt:StreamSetup><trt:ProfileToken>ch1_sub</trt:ProfileToken>"
                       "</trt:GetStreamUri>")
                .action();
    // The URI leads to the RTSP port, which is separate from the SOAP port and is asked from the
    // running site.
    QCOMPARE(text(reply, "MediaUri/Uri"),
             QStringLiteral("rtsp://127.0.0.1:%1/live/ch1_sub").arg(m_site->site.rtspPort("cam")));
    // The device has channels 0 and 1 only, so this token names nothing and must give a fault, not
    // a URI that leads nowhere.
    const HttpAnswer unknown = authorized("/onvif/media_service",
                                          "<trt:GetStreamUri><trt:ProfileToken>ch7_main"
                                          "</trt:ProfileToken></trt:GetStreamUri>");
    QCOMPARE(unknown.status, 400);
    QVERIFY(unknown.isFault("ter:InvalidArgVal"));
    reply = authorized("/onvif/deviceio_service", "<tmd:GetDigitalInputs/>").action();
    const auto inputs = reply.childrenNamed("DigitalInputs");
    // Matches alarmInputs in the device entry; input tokens count from di0.
    QCOMPARE(int(inputs.size()), 2);
    QCOMPARE(inputs[0]->attribute("token"), QStringLiteral("di0"));
    QCOMPARE(inputs[0]->ns, QLatin1String(ns::deviceIo));
}

// Position is speed multiplied by the time on the manual clock. Nothing here waits in real time,
// so the positions can be compared exactly.
void TestDevsimOnvif::ptzMovesOnTheClock()
{
    QCOMPARE(authorized("/onvif/ptz_service",
                        "<tptz:ContinuousMove><tptz:ProfileToken>ch0_main</tptz:ProfileToken>"
                        "<tptz:Velocity><tt:PanTilt x=\"0.5\" y=\"0\"/></tptz:Velocity>"
                        "</tptz:ContinuousMove>")
                 .status,
             200);
    // The clock has not moved since the request, so the camera is already moving but still at its
    // starting point, with focus at 0.5.
    QVERIFY(m_site->command("ptz cam").contains("ch0 pan=0 tilt=0 zoom=0 focus=0.5 moving=1"));
    (*m_clock)->advanceMs(2000);
    // Two seconds at a pan speed of 0.5 bring the camera from 0 to 1, exactly the edge of the
    // range, before Stop holds it there.
    QCOMPARE(authorized("/onvif/ptz_service",
                        "<tptz:Stop><tptz:ProfileToken>ch0_main</tptz:ProfileToken>"
                        "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom></tptz:Stop>")
                 .status,
             200);
    QByteArray state = m_site->command("ptz cam");
    QVERIFY2(state.contains("ch0 pan=1 tilt=0 zoom=0 focus=0.5 moving=0"), state.constData());
    // The operation log keeps the commands in order with their arguments, so a test can tell what
    // was asked apart from where the camera ended up.
    QVERIFY2(state.contains("ops=move(0.5,0,0);stop(pantilt,zoom)"), state.constData());
    // Further right stays at the edge; zoom integrates likewise.
    authorized("/onvif/ptz_service",
               "<tptz:ContinuousMove><tptz:ProfileToken>ch0_sub</tptz:ProfileToken><tptz:Velocity>"
               "<tt:PanTilt x=\"1\" y=\"-0.25\"/><tt:Zoom x=\"0.25\"/></tptz:Velocity>"
               "</tptz:ContinuousMove>");
    (*m_clock)->advanceMs(2000);
    // Read while the move is still running, so the position has to be worked out up to now. Pan
    // would be 1 + 2 * 1 = 3 and is held at 1, tilt is 2 * -0.25 = -0.5 and zoom 2 * 0.25 = 0.5.
    // The move was sent through ch0_sub and is read through ch0_main, since both profiles share
    // one camera head.
    const XmlElement status = authorized("/onvif/ptz_service",
                                         "<tptz:GetStatus><tptz:ProfileToken>ch0_main"
                                         "</tptz:ProfileToken></tptz:GetStatus>")
                                  .action();
    const XmlElement *position = status.child("PTZStatus")->child("Position");
    QCOMPARE(position->child("PanTilt")->attribute("x"), QStringLiteral("1"));
    QCOMPARE(position->child("PanTilt")->attribute("y"), QStringLiteral("-0.5"));
    QCOMPARE(position->child("Zoom")->attribute("x"), QStringLiteral("0.5"));
    QCOMPARE(text(status, "PTZStatus/MoveStatus/PanTilt"), QStringLiteral("MOVING"));
    // The other channel has a position of its own and must not have moved.
    QVERIFY(m_site->command("ptz cam").contains("ch1 pan=0 tilt=0 zoom=0"));
}

// Saves a position, moves away, returns to it and deletes it. The device hands out the token used
// in requests, while the name is chosen by the client and is what the operation log shows.
void TestDevsimOnvif::ptzPresets()
{
    auto ptz = [&](const QString &body) { return authorized("/onvif/ptz_service", body); };
    const QString profile = "<tptz:ProfileToken>ch1_main</tptz:ProfileToken>";
    // One second at these speeds leads to pan -0.5 and tilt 0.5, both off the starting point, so a
    // later return to the preset cannot be mistaken for a return home.
    ptz("<tptz:ContinuousMove>" + profile + "<tptz:Velocity><tt:PanTilt x=\"-0.5\" y=\"0.5\"/>"
        "</tptz:Velocity></tptz:ContinuousMove>");
    (*m_clock)->advanceMs(1000);
    ptz("<tptz:Stop>" + profile + "</tptz:Stop>");
    XmlElement reply = ptz("<tptz:SetPreset>" + profile + "<tptz:PresetName>5</tptz:PresetName>"
                           "</tptz:SetPreset>").action();
    const QString token = text(reply, "PresetToken");
    QVERIFY(!token.isEmpty());
    reply = ptz("<tptz:GetPresets>" + profile + "</tptz:GetPresets>").action();
    QCOMPARE(int(reply.childrenNamed("Preset").size()), 1);
    QCOMPARE(text(*reply.childrenNamed("Preset")[0], "Name"), QStringLiteral("5"));
    // Pans from -0.5 to 0.5, so GotoPreset has a real distance to cover.
    ptz("<tptz:ContinuousMove>" + profile + "<tptz:Velocity><tt:PanTilt x=\"1\" y=\"0\"/>"
        "</tptz:Velocity></tptz:ContinuousMove>");
    (*m_clock)->advanceMs(1000);
    // Sent while the camera is still moving and with no Stop before it. The state read next must
    // show the saved position and moving=0 although the clock has not advanced, so going to a
    // preset ends the move and arrives at once.
    QCOMPARE(ptz("<tptz:GotoPreset>" + profile + "<tptz:PresetToken>" + token
                 + "</tptz:PresetToken></tptz:GotoPreset>").status,
             200);
    QByteArray state = m_site->command("ptz cam");
    // Presets are listed as token and name joined by a colon.
    QVERIFY2(state.contains("ch1 pan=-0.5 tilt=0.5 zoom=0 focus=0.5 moving=0 presets=" + token.toUtf8()
                            + ":5"),
             state.constData());
    QCOMPARE(ptz("<tptz:RemovePreset>" + profile + "<tptz:PresetToken>" + token
                 + "</tptz:PresetToken></tptz:RemovePreset>").status,
             200);
    state = m_site->command("ptz cam");
    // With the list empty, "presets=" is followed directly by " ops=", which proves that nothing
    // is left in between. The log still names the removed preset.
    QVERIFY2(state.contains("presets= ops=") && state.contains("goto(5);remove(5)"),
             state.constData());
    // A removed token has to be refused, not ignored with a 200.
    QCOMPARE(ptz("<tptz:GotoPreset>" + profile + "<tptz:PresetToken>" + token
                 + "</tptz:PresetToken></tptz:GotoPreset>").status,
             400);
}

void TestDevsimOnvif::imagingFocus()
{
    // The imaging service addresses a video source such as vs0, where the PTZ service takes a
    // profile token.
    auto imaging = [&](const QString &body) { return authorized("/onvif/imaging_service", body); };
    XmlElement reply = imaging("<timg:GetMoveOptions><timg:VideoSourceToken>vs0"
                               "</timg:VideoSourceToken></timg:GetMoveOptions>").action();
    QCOMPARE(text(reply, "MoveOptions/Continuous/Speed/Max"), QStringLiteral("1"));
    // Focus starts at 0.5, and two seconds at -0.1 bring it down to 0.3.
    QCOMPARE(imaging("<timg:Move><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:Focus>"
                     "<tt:Continuous><tt:Speed>-0.1</tt:Speed></tt:Continuous></timg:Focus>"
                     "</timg:Move>").status,
             200);
    (*m_clock)->advanceMs(2000);
    // The two seconds that follow the stop must change nothing; had it been ignored, focus would
    // have gone on to 0.1.
    imaging("<timg:Stop><timg:VideoSourceToken>vs0</timg:VideoSourceToken></timg:Stop>");
    (*m_clock)->advanceMs(2000);
    const QByteArray state = m_site->command("ptz cam");
    QVERIFY2(state.contains("ch0 pan=0 tilt=0 zoom=0 focus=0.3 moving=0"), state.constData());
    QVERIFY2(state.contains("focus(-0.1);focusstop"), state.constData());
}

// Checks that a device with a feature switched off refuses its actions and also stops advertising
// it in profiles and services, then sends PTZ requests to "cam" for comparison.
void TestDevsimOnvif::withoutPtzOrSearch()
{
    HttpAnswer answer = authorized("/onvif/ptz_service",
                                   "<tptz:GetNodes/>", "bare");
    QCOMPARE(answer.status, 400);
    // The fault carries both subcodes, the general one and the one specific to PTZ, so a client
    // that looks for either finds it.
    QVERIFY(answer.isFault("ter:ActionNotSupported"));
    QVERIFY(answer.isFault("ter:PTZNotSupported"));
    answer = authorized("/onvif/search_service", "<tse:GetRecordingSummary/>", "bare");
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.isFault("ter:ActionNotSupported"));
    const XmlElement profiles = authorized("/onvif/media_service", "<trt:GetProfiles/>", "bare").action();
    // Clients tell from this element whether a profile can be steered, so it has to be left out
    // and not just empty.
    QVERIFY(!profiles.childrenNamed("Profiles").front()->child("PTZConfiguration"));
    const XmlElement services = call("bare", "/onvif/device_service", "<tds:GetServices/>").action();
    // The eight services of "cam" without PTZ, search and replay; switching off search takes
    // replay with it.
    QCOMPARE(int(services.childrenNamed("Service").size()), 5);
    const XmlElement nodes = authorized("/onvif/ptz_service", "<tptz:GetNodes/>").action();
    // One node for each channel, not for each of the four profiles.
    QCOMPARE(int(nodes.childrenNamed("PTZNode").size()), 2);
    QCOMPARE(int(authorized("/onvif/ptz_service", "<tptz:GetConfigurations/>").action()
                     .childrenNamed("PTZConfiguration").size()),
             2);
}

QString TestDevsimOnvif::subscribe(const char *device, const QString &termination)
{
    const HttpAnswer answer = authorized("/onvif/events_service",
                                         "<tev:CreatePullPointSubscription>"
                                         "<tev:InitialTerminationTime>" + termination
                                             + "</tev:InitialTerminationTime>"
                                               "</tev:CreatePullPointSubscription>",
                                         device);
    // A refusal is handed back as an empty string and not as a test failure, because the checking
    // macros return from their function and would not stop the caller.
    if (answer.status != 200)
        return QString();
    const QString address = text(answer.action(), "SubscriptionReference/Address");
    // The device gives a full URL. Only the path is kept, as the callers already know the port and
    // pass it separately.
    return QUrl(address).path();
}

QByteArray TestDevsimOnvif::pullRequest(const QString &path, const QString &timeout, int limit)
{
    // A new token for each pull, stamped with the clock as it stands when the request is built.
    // Build the request just before writing it if the clock is advanced in between.
    const Token token;
    return httpRequest(path.toUtf8(),
                       envelope(QStringLiteral("<tev:PullMessages><tev:Timeout>%1</tev:Timeout>"
                                               "<tev:MessageLimit>%2</tev:MessageLimit>"
                                               "</tev:PullMessages>")
                                    .arg(timeout)
                                    .arg(limit),
                                &token, lumora::clock().wallSeconds()));
}

// Follows one subscription from its first messages through a waiting pull, then opens a second one
// to see what it starts with.
void TestDevsimOnvif::eventsInitializedAndChanged()
{
    const XmlElement properties =
        authorized("/onvif/events_service", "<tev:GetEventProperties/>").action();
    QVERIFY(properties.child("TopicSet"));
    const QString path = subscribe();
    QVERIFY(path.startsWith("/onvif/pullpoint/"));
    // A plain socket is used because a pull has to be left open while the control channel raises
    // the alarm; the posting helper would block until the answer came.
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_site->port("cam")));
    QVERIFY(socket.waitForConnected(3000));
    // Returns at once, as a new subscription already has messages queued. It also empties the
    // queue, so the next pull has to wait.
    socket.write(pullRequest(path, "PT10S", 100));
    HttpAnswer answer = readHttpAnswer(socket, 10000);
    QCOMPARE(answer.status, 200);
    XmlElement reply = answer.action();
    auto messages = reply.childrenNamed("NotificationMessage");
    // Three topics for each of two sources and one for each of two inputs.
    QCOMPARE(int(messages.size()), 8);
    for (const XmlElement *message : messages) {
        // Two elements named Message are nested: the outer one wraps the notification, and the
        // inner one holds the operation, source and data.
        const XmlElement *inner = message->child("Message")->child("Message");
        QCOMPARE(inner->attribute("PropertyOperation"), QStringLiteral("Initialized"));
    }
    // A pull that waits gets the alarm raised while it waits, on the same connection.
    socket.write(pullRequest(path, "PT30S", 10));
    // The alarm must not be raised before the device is holding the pull. Otherwise the message
    // would just be queued, and the test would not cover waking a waiting request.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("PullMessages:held"), 10000);
    // Expects silence for 200 real milliseconds. The 30 seconds of the pull are on the manual
    // clock, which stands still, so it cannot run out here.
    QVERIFY(!socket.waitForReadyRead(200));
    QCOMPARE(m_site->command("alarm cam motion 1 on"), QByteArray("OK subscriptions=1"));
    answer = readHttpAnswer(socket, 10000);
    QCOMPARE(answer.status, 200);
    reply = answer.action();
    // Has to be fetched again, because the earlier pointers belonged to the reply that was just
    // replaced.
    messages = reply.childrenNamed("NotificationMessage");
    QCOMPARE(int(messages.size()), 1);
    QCOMPARE(text(*messages[0], "Topic"), QStringLiteral("tns1:VideoSource/MotionAlarm"));
    const XmlElement *inner = messages[0]->child("Message")->child("Message");
    QCOMPARE(inner->attribute("PropertyOperation"), QStringLiteral("Changed"));
    // Channel 1 of the command appears as source vs1.
    QCOMPARE(inner->child("Source")->child("SimpleItem")->attribute("Value"), QStringLiteral("vs1"));
    QCOMPARE(inner->child("Data")->child("SimpleItem")->attribute("Value"), QStringLiteral("true"));
    // The end of an alarm is a change too and must wake a new waiting pull with the value false.
    socket.write(pullRequest(path, "PT30S", 10));
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("PullMessages:held"), 10000);
    m_site->command("alarm cam motion 1 off");
    answer = readHttpAnswer(socket, 10000);
    reply = answer.action();
    messages = reply.childrenNamed("NotificationMessage");
    QCOMPARE(int(messages.size()), 1);
    QCOMPARE(messages[0]->child("Message")->child("Message")->child("Data")->child("SimpleItem")
                 ->attribute("Value"),
             QStringLiteral("false"));
    // A later subscription starts from the present state.
    const QString second = subscribe();
    // The second subscription holds eight Initialized messages of its own, and this alarm adds a
    // Changed one, which makes the nine counted below. They are queued before the pull, so its one
    // second is never waited for.
    m_site->command("alarm cam input 1 on");
    QTcpSocket again;
    again.connectToHost("127.0.0.1", quint16(m_site->port("cam")));
    QVERIFY(again.waitForConnected(3000));
    again.write(pullRequest(second, "PT1S", 100));
    answer = readHttpAnswer(again, 10000);
    reply = answer.action();
    messages = reply.childrenNamed("NotificationMessage");
    QCOMPARE(int(messages.size()), 9);
    // The first subscription is still alive: it was made with 60 seconds and the clock has not
    // moved.
    QVERIFY(m_site->command("onvif cam").contains("subscriptions=2"));
}

// Each row pairs a control command with the message it must cause. The item names differ by topic:
// tampering reports IsTamper and an input LogicalState, where motion and signal loss use State.
void TestDevsimOnvif::eventTopics_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("sourceValue");
    QTest::addColumn<QString>("data");
    QTest::newRow("motion") << QByteArray("alarm cam motion 0 on")
                            << "tns1:VideoSource/MotionAlarm" << "Source" << "vs0" << "State";
    QTest::newRow("video loss") << QByteArray("alarm cam videoloss 1 on")
                                << "tns1:VideoSource/SignalLoss" << "Source" << "vs1" << "State";
    // The control channel calls this alarm "block"; clients see it as the tamper topic.
    QTest::newRow("tamper") << QByteArray("alarm cam block 0 on")
                            << "tns1:RuleEngine/TamperDetector/Tamper" << "Source" << "vs0"
                            << "IsTamper";
    QTest::newRow("input") << QByteArray("alarm cam input 1 on")
                           << "tns1:Device/Trigger/DigitalInput" << "InputToken" << "di1"
                           << "LogicalState";
}

void TestDevsimOnvif::eventTopics()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, topic);
    QFETCH(QString, source);
    QFETCH(QString, sourceValue);
    QFETCH(QString, data);
    const QString path = subscribe();
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_site->port("cam")));
    QVERIFY(socket.waitForConnected(3000));
    // PT0S asks for what is queued without waiting. The eight Initialized messages have to be
    // taken out first, or the later count of one would be nine.
    socket.write(pullRequest(path, "PT0S", 100));
    QCOMPARE(readHttpAnswer(socket, 10000).status, 200); // the Initialized messages
    QVERIFY(m_site->command(command).startsWith("OK subscriptions=1"));
    // The alarm is already queued when this is sent, so a pull that does not wait is enough.
    socket.write(pullRequest(path, "PT0S", 100));
    const HttpAnswer answer = readHttpAnswer(socket, 10000);
    const XmlElement reply = answer.action();
    const auto messages = reply.childrenNamed("NotificationMessage");
    QCOMPARE(int(messages.size()), 1);
    QCOMPARE(text(*messages[0], "Topic"), topic);
    const XmlElement *inner = messages[0]->child("Message")->child("Message");
    QCOMPARE(inner->child("Source")->child("SimpleItem")->attribute("Name"), source);
    QCOMPARE(inner->child("Source")->child("SimpleItem")->attribute("Value"), sourceValue);
    QCOMPARE(inner->child("Data")->child("SimpleItem")->attribute("Name"), data);
    QCOMPARE(inner->child("Data")->child("SimpleItem")->attribute("Value"), QStringLiteral("true"));
    // An alarm kind that this device does not take and a channel it does not have must both be
    // reported as errors, so a mistyped command does not pass unnoticed.
    QVERIFY(m_site->command("alarm cam diskfull 0 on").startsWith("ERR"));
    QVERIFY(m_site->command("alarm cam motion 9 on").startsWith("ERR"));
}

void TestDevsimOnvif::pullTimesOut()
{
    const QString path = subscribe();
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_site->port("cam")));
    QVERIFY(socket.waitForConnected(3000));
    // Answered at once from the queued Initialized messages although the clock stands still. Only
    // the second pull finds an empty queue and has to wait.
    socket.write(pullRequest(path, "PT1S", 100));
    QCOMPARE(readHttpAnswer(socket, 10000).status, 200);
    socket.write(pullRequest(path, "PT1S", 100));
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("PullMessages:held"), 10000);
    // 300 real milliseconds pass without an answer, since the pull's timeout counts on the manual
    // clock.
    QVERIFY(!socket.waitForReadyRead(300));
    (*m_clock)->advanceMs(1000);
    // Moving the clock by the full second releases the pull. Running out of time is a normal end
    // with an empty list, not a fault.
    const HttpAnswer answer = readHttpAnswer(socket, 10000);
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.action().childrenNamed("NotificationMessage").empty());
    // Counts both pulls, the one answered at once and the one that ran out.
    QVERIFY(m_site->command("onvif cam").contains("pulls=2"));
}

// Covers two ways a subscription goes away, running out and being ended by the client. In both
// cases a later pull on its path must fail.
void TestDevsimOnvif::subscriptionEnds()
{
    const QString path = subscribe("cam", "PT10S");
    const Token token;
    // Renew goes to the subscription's own path, not to the events service. The clock has not
    // moved yet, so kNow is still the right creation time.
    HttpAnswer answer = post(m_site->port("cam"), path.toUtf8(),
                             envelope("<wsnt:Renew><wsnt:TerminationTime>PT20S"
                                      "</wsnt:TerminationTime></wsnt:Renew>",
                                      &token, kNow));
    QCOMPARE(answer.status, 200);
    // The new end counts from now and is not added to the ten seconds left, so it is kNow + 20 and
    // not kNow + 30.
    QCOMPARE(text(answer.action(), "TerminationTime"),
             QDateTime::fromSecsSinceEpoch(kNow + 20, Qt::UTC).toString(Qt::ISODate));
    (*m_clock)->advanceMs(21000);
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_site->port("cam")));
    QVERIFY(socket.waitForConnected(3000));
    // The clock is now 21 seconds on, one second past the renewed end.
    socket.write(pullRequest(path, "PT0S", 100));
    answer = readHttpAnswer(socket, 10000);
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.isFault("ter:InvalidArgVal"));
    QVERIFY(m_site->command("onvif cam").contains("subscriptions=0"));

    const QString other = subscribe();
    // Stamped from the clock and not with kNow, which now lies 21 seconds back.
    answer = post(m_site->port("cam"), other.toUtf8(),
                  envelope("<wsnt:Unsubscribe/>", &token, lumora::clock().wallSeconds()));
    QCOMPARE(answer.status, 200);
    // Goes out on the same socket as the failed pull before it, so a fault must not close the
    // connection.
    socket.write(pullRequest(other, "PT0S", 100));
    QCOMPARE(readHttpAnswer(socket, 10000).status, 400);
}

void TestDevsimOnvif::ninthSubscriptionRefused()
{
    // Each lasts 60 seconds and the clock stands still, so all eight are alive when the ninth is
    // asked for.
    for (int i = 0; i < 8; ++i)
        QVERIFY(!subscribe().isEmpty());
    const HttpAnswer answer = authorized("/onvif/events_service",
                                         "<tev:CreatePullPointSubscription/>");
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.body.contains("at most 8 subscriptions"));
    // The refused request must not have pushed out one of the earlier subscriptions.
    QVERIFY(m_site->command("onvif cam").contains("subscriptions=8"));
}

void TestDevsimOnvif::searchEvents_data()
{
    // Segments start at now-3600 + k*600 and last 60 s, k = 0..4.
    QTest::addColumn<int>("from");
    // Both ends are seconds relative to kNow, like the starts of the segments.
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("segments"); // k of each segment, in result order
    QTest::addColumn<bool>("reversed");
    // The range lies wholly within segment 0, which runs from -3600 to -3540. Both of its edges
    // are expected although neither falls inside the range, so a segment that only overlaps is
    // reported whole.
    QTest::newRow("inside one segment") << -3590 << -3580 << QList<int>{0} << false;
    // Segment 1 starts exactly at -3000 and segment 3 ends at -1740. Segment 0 ended at -3540 and
    // segment 4 starts at -1200, so both stay out.
    QTest::newRow("across three") << -3000 << -1700 << QList<int>{1, 2, 3} << false;
    // Ends 100 seconds before the first segment. Finding nothing is a completed search with an
    // empty list, not a fault.
    QTest::newRow("before every segment") << -7200 << -3700 << QList<int>{} << false;
    // The range of "across three" with its ends swapped, which asks for the same results newest
    // first.
    QTest::newRow("start after end") << -1700 << -3000 << QList<int>{3, 2, 1} << true;
}

// A search takes two steps: FindEvents returns a token, and GetEventSearchResults fetches the
// results for it.
void TestDevsimOnvif::searchEvents()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, segments);
    QFETCH(bool, reversed);
    auto time = [](int64_t offset) {
        return QDateTime::fromSecsSinceEpoch(kNow + offset, Qt::UTC).toString(Qt::ISODate);
    };
    XmlElement reply = authorized("/onvif/search_service",
                                  "<tse:FindEvents><tse:StartPoint>" + time(from)
                                      + "</tse:StartPoint><tse:EndPoint>" + time(to)
                                      + "</tse:EndPoint><tse:SearchFilter><tt:TopicExpression "
                                        "Dialect=\"http://www.onvif.org/ver10/tev/topicExpression"
                                        "/ConcreteSet\">tns1:RecordingHistory/Track/DataPresent"
                                        "</tt:TopicExpression></tse:SearchFilter>"
                                        "<tse:IncludeStartState>false</tse:IncludeStartState>"
                                        "<tse:KeepAliveTime>PT10S</tse:KeepAliveTime>"
                                        "</tse:FindEvents>")
                        .action();
    const QString token = text(reply, "SearchToken");
    QVERIFY(!token.isEmpty());
    reply = authorized("/onvif/search_service",
                       "<tse:GetEventSearchResults><tse:SearchToken>" + token
                           + "</tse:SearchToken><tse:WaitTime>PT1S</tse:WaitTime>"
                             "</tse:GetEventSearchResults>")
                .action();
    // All results fit in one answer because no MaxResults is given, so the search is complete at
    // the first fetch.
    QCOMPARE(text(reply, "ResultList/SearchState"), QStringLiteral("Completed"));
    QStringList got, expected;
    for (const XmlElement *result : reply.child("ResultList")->childrenNamed("Result")) {
        const XmlElement *message = result->child("Event")->child("NotificationMessage");
        QCOMPARE(text(*message, "Topic"), QStringLiteral("tns1:RecordingHistory/Track/DataPresent"));
        QCOMPARE(text(*result, "RecordingToken"), QStringLiteral("rec0"));
        const QString state = message->child("Message")->child("Message")->child("Data")
                                  ->child("SimpleItem")->attribute("Value");
        // Time and state are joined into one string, so a single list comparison checks values,
        // pairing and order together.
        got << text(*result, "Time") + "=" + state;
    }
    // A segment gives two events, true where it starts and false 60 seconds later. Searching
    // backwards turns the pair round as well: for k = 3 the false at -1740 comes before the true
    // at -1800.
    for (int k : segments) {
        const int64_t start = -3600 + k * 600;
        if (reversed)
            expected << time(start + 60) + "=false" << time(start) + "=true";
        else
            expected << time(start) + "=true" << time(start + 60) + "=false";
    }
    QCOMPARE(got, expected);
}

void TestDevsimOnvif::searchPagingAndEnd()
{
    // No end point is given, and the start lies long before the recordings, so all five segments
    // are found with two events each.
    XmlElement reply = authorized("/onvif/search_service",
                                  "<tse:FindEvents><tse:StartPoint>2000-01-01T00:00:00Z"
                                  "</tse:StartPoint></tse:FindEvents>")
                           .action();
    const QString token = text(reply, "SearchToken");
    QStringList states;
    int results = 0;
    for (int page = 0; page < 4; ++page) {
        reply = authorized("/onvif/search_service",
                           "<tse:GetEventSearchResults><tse:SearchToken>" + token
                               + "</tse:SearchToken><tse:MaxResults>4</tse:MaxResults>"
                                 "</tse:GetEventSearchResults>")
                    .action();
        const int count = int(reply.child("ResultList")->childrenNamed("Result").size());
        results += count;
        states << text(reply, "ResultList/SearchState") + QString::number(count);
    }
    // Ten results in pages of four come as 4, 4 and 2. The state turns to Completed on the page
    // that hands out the last result, and asking once more gives an empty page, not a fault.
    QCOMPARE(states, QStringList({"Searching4", "Searching4", "Completed2", "Completed0"}));
    QCOMPARE(results, 10);
    QCOMPARE(authorized("/onvif/search_service", "<tse:EndSearch><tse:SearchToken>" + token
                                                     + "</tse:SearchToken></tse:EndSearch>")
                 .status,
             200);
    // EndSearch drops the token, so the request that worked a moment ago is now refused.
    const HttpAnswer ended = authorized("/onvif/search_service",
                                        "<tse:GetEventSearchResults><tse:SearchToken>" + token
                                            + "</tse:SearchToken></tse:GetEventSearchResults>");
    QCOMPARE(ended.status, 400);
}

void TestDevsimOnvif::recordingsAndReplayUri()
{
    XmlElement reply = authorized("/onvif/search_service", "<tse:GetRecordingSummary/>").action();
    QCOMPARE(text(reply, "Summary/NumberRecordings"), QStringLiteral("1"));
    reply = authorized("/onvif/search_service", "<tse:FindRecordings/>").action();
    // The token is read from the old reply while the request is built; reply is overwritten only
    // after the call has returned.
    reply = authorized("/onvif/search_service",
                       "<tse:GetRecordingSearchResults><tse:SearchToken>" + text(reply, "SearchToken")
                           + "</tse:SearchToken></tse:GetRecordingSearchResults>")
                .action();
    const auto recordings = reply.child("ResultList")->childrenNamed("RecordingInformation");
    // The five segments of channel 0 are parts of one recording, and channel 1 has none.
    QCOMPARE(int(recordings.size()), 1);
    const XmlElement &recording = *recordings[0];
    QCOMPARE(text(recording, "RecordingToken"), QStringLiteral("rec0"));
    QCOMPARE(text(recording, "Source/SourceId"), QStringLiteral("vs0"));
    QCOMPARE(text(recording, "EarliestRecording"),
             QDateTime::fromSecsSinceEpoch(kNow - 3600, Qt::UTC).toString(Qt::ISODate));
    // The end of the last segment and not its start: -3600 + 4 * 600 + 60 = -1140 seconds from
    // kNow.
    QCOMPARE(text(recording, "LatestRecording"),
             QDateTime::fromSecsSinceEpoch(kNow - 3600 + 4 * 600 + 60, Qt::UTC)
                 .toString(Qt::ISODate));
    QCOMPARE(text(recording, "Track/TrackType"), QStringLiteral("Video"));
    reply = authorized("/onvif/replay_service",
                       "<trp:GetReplayUri><trp:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                       "</trp:StreamSetup><trp:RecordingToken>rec0</trp:RecordingToken>"
                       "</trp:GetReplayUri>")
                .action();
    QCOMPARE(text(reply, "Uri"),
             QStringLiteral("rtsp://127.0.0.1:%1/replay/rec0").arg(m_site->site.rtspPort("cam")));
    // Channel 1 has nothing recorded, so rec1 does not exist and must not get a replay address.
    QCOMPARE(authorized("/onvif/replay_service",
                        "<trp:GetReplayUri><trp:RecordingToken>rec1</trp:RecordingToken>"
                        "</trp:GetReplayUri>")
                 .status,
             400);
}

void TestDevsimOnvif::wsDiscovery()
{
    QUdpSocket socket;
    // Bound to a port of its own choosing, where the answers to its probes arrive.
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const int port = m_site->site.wsDiscoveryPort();
    QVERIFY(port > 0);
    auto probe = [&](const QString &types, const QString &id) {
        // The values are filled in by one arg call, which replaces all markers in a single pass.
        // Chained calls could mistake a percent sign within an inserted value for a marker.
        return QStringLiteral("<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"%1\" xmlns:w=\"%2\" "
                              "xmlns:d=\"%3\" xmlns:dn=\"%4\"><e:Header><w:MessageID>%5"
                              "</w:MessageID><w:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery"
                              "</w:To><w:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/"
                              "Probe</w:Action></e:Header><e:Body><d:Probe><d:Types>%6</d:Types>"
                              "</d:Probe></e:Body></e:Envelope>")
            .arg(QLatin1String(ns::soapEnvelope), QLatin1String(ns::discoveryAddressing),
                 QLatin1String(ns::discovery), QLatin1String(ns::network), id, types)
            .toUtf8();
    };
    // Keeps listening for the whole time even after the expected number has come, so a surplus
    // answer is counted too. The time is real, as it measures the network and not the devices.
    auto collect = [&](int waitMs) -> QList<XmlElement> {
        QList<XmlElement> matches;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs) {
            // Waits in steps of at most 100 ms, so the overall limit is looked at again even when
            // nothing arrives.
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(100))
                continue;
            while (socket.hasPendingDatagrams()) {
                XmlElement root;
                QString error;
                if (devsim::onvif::readXml(socket.receiveDatagram().data(), root, error))
                    matches << root;
                else
                    matches << XmlElement(); // counted, and fails the checks of a match
            }
        }
        return matches;
    };
    socket.writeDatagram(probe("dn:NetworkVideoTransmitter", "urn:uuid:probe-1"),
                         QHostAddress::LocalHost, quint16(port));
    QList<XmlElement> matches = collect(1500);
    // One answer from each of the three ONVIF devices; "framed" stays silent.
    QCOMPARE(matches.size(), 3);
    QStringList addresses, endpoints;
    for (const XmlElement &match : matches) {
        // Ties the answer to its probe by repeating the message id, which is how a client sorts
        // out answers when several probes are under way.
        QCOMPARE(match.textAt("Header/RelatesTo"), QStringLiteral("urn:uuid:probe-1"));
        const XmlElement *probeMatch =
            match.child(ns::soapEnvelope, "Body")->child(ns::discovery, "ProbeMatches")
                ->child(ns::discovery, "ProbeMatch");
        addresses << probeMatch->textAt("XAddrs");
        endpoints << probeMatch->textAt("EndpointReference/Address");
        QVERIFY(probeMatch->textAt("Scopes").contains("onvif://www.onvif.org/hardware/MODEL-O"));
    }
    addresses.sort();
    QStringList expected;
    // Both lists are sorted before the comparison, as the answers may arrive in any order.
    for (const char *name : {"cam", "bare", "digest"})
        expected << QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(m_site->port(name));
    expected.sort();
    QCOMPARE(addresses, expected);
    QVERIFY(endpoints.first().startsWith("urn:uuid:"));
    // Empty types and tds:Device are probes for us too; the endpoints stay the same.
    socket.writeDatagram(probe("", "urn:uuid:probe-2"), QHostAddress::LocalHost, quint16(port));
    matches = collect(1500);
    QCOMPARE(matches.size(), 3);
    QStringList again;
    for (const XmlElement &match : matches)
        again << match.textAt("Body/ProbeMatches/ProbeMatch/EndpointReference/Address");
    // Endpoint addresses identify a device across probes, so the second round must bring the same
    // set, whatever its order.
    again.sort();
    endpoints.sort();
    QCOMPARE(again, endpoints);
    socket.writeDatagram(probe("dn:Printer", "urn:uuid:probe-3"), QHostAddress::LocalHost,
                         quint16(port));
    // Not XML at all; it has to be dropped without an answer.
    socket.writeDatagram("garbage \x01\x02", QHostAddress::LocalHost, quint16(port));
    // This probe has an empty message id and uses the prefix tds, which its envelope does not
    // declare. Like the two datagrams before it, it is expected to bring no answer within the full
    // second of listening.
    socket.writeDatagram(probe("tds:Device", ""), QHostAddress::LocalHost, quint16(port));
    QCOMPARE(collect(1000).size(), 0);
}

// Most rows expect status 400, and the last column is any text the answer must contain, a fault
// subcode in some rows and part of the reason in others.
void TestDevsimOnvif::malformedSoap_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("subcode");
    const QByteArray good = devsim::onvif::soapEnvelope("<tds:GetSystemDateAndTime/>");
    // Used with kNow because QTest runs this function before init, when the manual clock is not in
    // place yet. The rows that carry it get past authentication, so their fault has to come from
    // the action itself.
    const Token token;
    QTest::newRow("not XML") << QByteArray("/onvif/device_service") << QByteArray("hello there")
                             << 400 << "ter:WellFormed";
    QTest::newRow("truncated") << QByteArray("/onvif/device_service") << good.left(good.size() / 2)
                               << 400 << "ter:WellFormed";
    // Fully expanded this is only 10 * 8 * 6 = 480 characters, so the refusal must come from the
    // document type declaration itself and not from a size limit.
    QTest::newRow("nested entities")
        << QByteArray("/onvif/device_service")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]>"
                      "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
                      "<x>&c;</x></e:Body></e:Envelope>")
        << 400 << "document type declaration";
    // A negative status means that the connection may also close without an answer; if one is
    // read, it must be 413.
    QTest::newRow("2 MiB body") << QByteArray("/onvif/device_service")
                                << QByteArray(2 * 1024 * 1024, 'x') << -413 << "ter:WellFormed";
    // Well-formed XML with an action that exists, refused only for the namespace of its envelope.
    QTest::newRow("SOAP 1.1 envelope")
        << QByteArray("/onvif/device_service")
        << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                      "<s:Body><GetSystemDateAndTime/></s:Body></s:Envelope>")
        << 400 << "not a SOAP 1.2 envelope";
    QTest::newRow("no body") << QByteArray("/onvif/device_service")
                             << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/"
                                           "soap-envelope\"><e:Header/></e:Envelope>")
                             << 400 << "no body element";
    // The local name is a known action, but in a foreign namespace, so a lookup by name alone
    // would wrongly accept it.
    QTest::newRow("unknown namespace")
        << QByteArray("/onvif/device_service")
        << envelope("<x:GetSystemDateAndTime xmlns:x=\"urn:other\"/>", &token, kNow) << 400
        << "ter:ActionNotSupported";
    QTest::newRow("unknown action") << QByteArray("/onvif/device_service")
                                    << envelope("<tds:GetServices2/>", &token, kNow) << 400
                                    << "ter:ActionNotSupported";
    // The body is valid here, so the 404 is due to the path alone.
    QTest::newRow("unknown path") << QByteArray("/onvif/nothing") << good << 404 << "ter:InvalidArgVal";
}

void TestDevsimOnvif::malformedSoap()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, subcode);
    // Posted directly, since the usual helper would wrap the body in a proper envelope.
    const HttpAnswer answer = post(m_site->port("cam"), path, body);
    // A body over the limit is answered at once and the connection closed; the client may
    // still be sending, and then it sees the close instead of the answer.
    if (status < 0 && answer.status == 0) {
        // Only a body above 1 MiB may go without an answer.
        QVERIFY(body.size() > 1024 * 1024);
    } else {
        // abs turns -413 into the 413 to compare; ordinary rows are not changed by it.
        QCOMPARE(answer.status, std::abs(status));
        QVERIFY2(answer.body.contains(subcode.toUtf8()), answer.body.constData());
    }
    // The site goes on serving its devices.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>").status, 200);
    // A second request, with credentials, checks that authentication and faults still work after
    // the bad input.
    const HttpAnswer unknown = authorized("/onvif/device_service", "<tds:Reboot2/>");
    QVERIFY(unknown.isFault("ter:ActionNotSupported"));
    // A device of another kind on the same site must not have been affected.
    QVERIFY(m_site->command("state framed").startsWith("OK"));
}

// Drives the site through its control channel and checks from the SOAP side that each command has
// the effect it reports.
void TestDevsimOnvif::controlCommands()
{
    const QByteArray list = m_site->command("list");
    QVERIFY2(list.contains("cam:" + QByteArray::number(m_site->port("cam"))), list.constData());
    // A device's RTSP port is listed apart from its main port, under its name with .rtsp added.
    QVERIFY(list.contains("cam.rtsp:" + QByteArray::number(m_site->site.rtspPort("cam"))));
    QVERIFY(list.contains("wsdiscovery:" + QByteArray::number(m_site->site.wsDiscoveryPort())));
    QVERIFY(m_site->command("ptz framed").startsWith("OK"));
    QVERIFY(m_site->command("io cam").startsWith("ERR"));
    // The action log names actions and outcomes, never credentials.
    Token wrong;
    // A password found nowhere else, so a search of the log for it is conclusive.
    wrong.password = "very-secret";
    call("cam", "/onvif/device_service", "<tds:GetDeviceInformation/>", &wrong);
    const QByteArray state = m_site->command("onvif cam");
    // Entries have the form action:outcome, here with the fault subcode as the outcome.
    QVERIFY2(state.contains("GetDeviceInformation:ter:NotAuthorized"), state.constData());
    // Looks for both the password that was sent and the one the device is configured with.
    QVERIFY(!state.contains("very-secret") && !state.contains("secret-pw"));
    // refuse and mute act on the SOAP port.
    QCOMPARE(m_site->command("refuse cam"), QByteArray("OK"));
    // The helper reports 0 when no HTTP answer was received.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>").status, 0);
    m_site->command("accept cam");
    m_site->command("mute cam");
    // The wait is cut to 800 ms because no answer is expected, and the default would hold the test
    // up for ten seconds.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>", nullptr, 800)
                 .status,
             0);
    m_site->command("unmute cam");
    // Muting must leave nothing behind that keeps later requests from being answered.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>").status, 200);
    // A restart keeps the device away for its time on the shared clock.
    QCOMPARE(m_site->command("restart cam 5000"), QByteArray("OK"));
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>").status, 0);
    // The restart is counted as soon as it begins, while the device is still away.
    QVERIFY(m_site->command("state cam").contains("restarts=1"));
    (*m_clock)->advanceMs(5000);
    // Back after exactly the 5000 ms of the command, counted on the manual clock.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetSystemDateAndTime/>").status, 200);
    QCOMPARE(m_site->command("password cam other-pw"), QByteArray("OK"));
    Token changed;
    changed.password = "other-pw";
    // The new password works at once, without a restart of the device.
    QCOMPARE(call("cam", "/onvif/device_service", "<tds:GetDeviceInformation/>", &changed).status,
             200);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevsimOnvif)
#include "tst_devsim_onvif.moc"
