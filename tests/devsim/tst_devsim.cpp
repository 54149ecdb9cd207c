/*
 * Checks the simulated device site at three levels: the parser of its configuration, the site
 * running inside the test process, and the built devsim program as a child process. The in-process
 * tests start a SiteFixture from a small JSON text, talk to its devices through WireClient and
 * read the effect back with control commands. The tests share no state; one that needs a site
 * builds its own. Tests about elapsed time put a manual clock in place before the site starts and
 * move it by hand instead of sleeping.
 */
#include "SiteFixture.h"

#include "lumora/Clock.h"

#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;
using testing::WireClient;
namespace wire = brqnet::wire;

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot whose name it extends, which then runs once per row.
class TestDevsim : public QObject
{
    Q_OBJECT

private slots:
    void configIsCheckedEntryByEntry_data();
    void configIsCheckedEntryByEntry();
    void demoSiteLoads();
    void controlPortAnswersLineCommands_data();
    void controlPortAnswersLineCommands();
    void wrongPasswordsLockTheAccountForItsTime();
    void restartedDeviceStaysAwayForItsRestartTime();
    void requestsBeforeLoginAreRefused();
    void brokenFramesDropOnlyThatClient_data();
    void brokenFramesDropOnlyThatClient();
    void deviceCommandsChangeDeviceState();
    void lastWordsBeforeACloseAreServed_data();
    void lastWordsBeforeACloseAreServed();
    void programPrintsItsPortsAndStopsCleanly_data();
    void programPrintsItsPortsAndStopsCleanly();
};

// Refused rows name a fragment of the expected message, so a row cannot pass because some
// unrelated check refused its text. siteJson() takes the device entries as JSON objects joined by
// commas.
void TestDevsim::configIsCheckedEntryByEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("minimal device") << siteJson("{\"name\":\"a\",\"vendor\":3,\"user\":\"u\"}")
                                    << true << QString();
    QTest::newRow("not JSON") << QByteArray("{devices:") << false << "not a JSON object";
    QTest::newRow("devices not a list") << QByteArray("{\"devices\":{}}") << false
                                        << "must be a list";
    QTest::newRow("no user") << siteJson("{\"name\":\"a\",\"vendor\":\"hik\"}") << false
                             << "\"user\" is required";
    QTest::newRow("unknown vendor") << siteJson("{\"name\":\"a\",\"vendor\":\"acme\",\"user\":\"u\"}")
                                    << false << "\"vendor\"";
    QTest::newRow("unknown class")
        << siteJson("{\"name\":\"a\",\"vendor\":1,\"user\":\"u\",\"class\":\"fridge\"}") << false
        << "\"class\"";
    // 65535 is the highest TCP port. Cut down to 16 bits, 70000 would silently become 4464, so it
    // has to be refused as it stands.
    QTest::newRow("port out of range")
        << siteJson("{\"name\":\"a\",\"vendor\":1,\"user\":\"u\",\"port\":70000}") << false
        << "\"port\"";
    // A plain conversion to int would turn 1.5 into 1 channel unnoticed.
    QTest::newRow("fractional channels")
        << siteJson("{\"name\":\"a\",\"vendor\":1,\"user\":\"u\",\"channels\":1.5}") << false
        << "\"channels\"";
    // Control commands are words separated by spaces, as in "drop nosuch", so a device with a
    // space in its name could not be addressed.
    QTest::newRow("name with a space")
        << siteJson("{\"name\":\"a b\",\"vendor\":1,\"user\":\"u\"}") << false << "\"name\"";
    // The two vendors differ, which shows that the name alone makes the clash.
    QTest::newRow("same name twice")
        << siteJson("{\"name\":\"a\",\"vendor\":1,\"user\":\"u\"},"
                    "{\"name\":\"a\",\"vendor\":2,\"user\":\"u\"}")
        << false << "used twice";
    QTest::newRow("password longer than the SDK carries")
        << siteJson("{\"name\":\"a\",\"vendor\":1,\"user\":\"u\",\"password\":\""
                    + QByteArray(32, 'p') + "\"}")
        << false << "\"password\"";
    // A decoder's starting matrix: what "decoder NAME matrix" reads back.
    const QByteArray decoder = "{\"name\":\"d\",\"vendor\":1,\"user\":\"u\",\"class\":\"decoder\","
                               "\"matrix\":";
    // The shared decoder text stops right after the matrix key, so a row supplies the value and
    // the brace that closes the device. This valid row covers both forms of an output, a bare id
    // and an object with its own rectangle.
    QTest::newRow("starting matrix")
        << siteJson(decoder + "{\"name\":\"m\",\"screens\":[{\"id\":\"1\",\"rect\":[0,0,8192,8192],"
                              "\"outputs\":[\"OUT-1\",{\"id\":\"OUT-2\",\"rect\":[0,0,10,10]}]}]}}")
        << true << QString();
    QTest::newRow("matrix screen without a rectangle")
        << siteJson(decoder + "{\"screens\":[{\"id\":\"1\",\"outputs\":[]}]}}") << false
        << "matrix screen 1";
    // Starting at 0, a width of 9000 ends past the 8192 that the valid row above still reaches.
    QTest::newRow("matrix rectangle beyond the wall")
        << siteJson(decoder + "{\"screens\":[{\"id\":\"1\",\"rect\":[0,0,9000,8192]}]}}") << false
        << "matrix screen 1";
    // The number 7 is neither a text nor an object and gives no id, so the message has to name the
    // output by its place in the list, counted from 1.
    QTest::newRow("matrix output without an id")
        << siteJson(decoder + "{\"screens\":[{\"id\":\"1\",\"rect\":[0,0,8,8],\"outputs\":[7]}]}}")
        << false << "output 1";
    // Builds the ids 0 to 32, with a comma before all but the first: 33 screens, one more than a
    // matrix may have.
    QByteArray many;
    for (int i = 0; i < 33; ++i)
        many += QByteArray(i ? "," : "") + "{\"id\":\"" + QByteArray::number(i) + "\",\"rect\":[0,0,8,8]}";
    QTest::newRow("matrix of 33 screens")
        << siteJson(decoder + "{\"screens\":[" + many + "]}}") << false << "at most 32";
    QTest::newRow("matrix not an object") << siteJson(decoder + "[]}") << false << "matrix";
}

void TestDevsim::configIsCheckedEntryByEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(QString, errorPart);
    devsim::SiteConfig config;
    QString error;
    QCOMPARE(devsim::parseSiteConfig(json, config, error), valid);
    if (!valid)
        QVERIFY2(error.contains(errorPart), qPrintable(error));
}

// Loads the demo configuration from the source tree and then starts it, since a file that parses
// could still fail to run. LUMORA_SOURCE_DIR must name the tree; when it is unset, the path is
// looked up from the root directory.
void TestDevsim::demoSiteLoads()
{
    devsim::SiteConfig config;
    QString error;
    const QString path = qEnvironmentVariable("LUMORA_SOURCE_DIR")
        + QStringLiteral("/Sim/devsim/demo.json");
    QVERIFY2(devsim::loadSiteConfig(path, config, error), qPrintable(error));
    // Three cameras (one of them ONVIF), a recorder, the two decoders of the demo's walls and
    // the decoder that stands for the sub-station.
    QCOMPARE(int(config.devices.size()), 7);
    int cameras = 0;
    for (const devsim::DeviceConfig &device : config.devices) {
        if (device.deviceClass == devsim::DeviceClass::Camera)
            ++cameras;
        if (device.deviceClass == devsim::DeviceClass::Recorder)
            QCOMPARE(device.channels, 16);
    }
    QCOMPARE(cameras, 3);
    QCOMPARE(int(config.devices.back().deviceClass), int(devsim::DeviceClass::Decoder));

    // Every device gets a port of its own when the config asks for any; the demo's fixed ports
    // stay free for a demo run beside the tests.
    config.controlPort = 0;
    config.discoveryPort = 0;
    // A positive port becomes 0 like the others, while 0 or a negative value stays as the file has
    // it.
    if (config.wsDiscoveryPort > 0)
        config.wsDiscoveryPort = 0;
    for (devsim::DeviceConfig &device : config.devices)
        device.port = 0;
    devsim::Site site;
    QVERIFY2(site.start(config, error), qPrintable(error));
    QVERIFY(site.controlPort() > 0);
    // A set drops duplicates, so a size of 7 proves that the seven devices got seven different
    // ports. The check for 0 shows that the site reports the ports really bound, not the
    // configured zeros.
    QSet<int> ports;
    for (const auto &entry : site.devicePorts())
        ports.insert(entry.second);
    QCOMPARE(ports.size(), 7);
    QVERIFY(!ports.contains(0));
}

// The reply column holds the beginning of the expected answer, which leaves room for parts that
// vary, such as what follows "OK cam:".
void TestDevsim::controlPortAnswersLineCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("list") << QByteArray("list") << QByteArray("OK cam:");
    QTest::newRow("unknown command") << QByteArray("explode cam")
                                     << QByteArray("ERR unknown command explode");
    QTest::newRow("unknown device") << QByteArray("drop nosuch") << QByteArray("ERR no device nosuch");
    QTest::newRow("missing device") << QByteArray("drop") << QByteArray("ERR drop needs");
    QTest::newRow("blacklist without address") << QByteArray("blacklist cam")
                                               << QByteArray("ERR blacklist needs");
    QTest::newRow("fresh io outputs") << QByteArray("io cam") << QByteArray("OK 0 0");
    QTest::newRow("no ptz yet") << QByteArray("ptz cam") << QByteArray("OK");
    // With a number the command sets the device clock; without one it reads it back.
    QTest::newRow("device clock set") << QByteArray("time cam 1700000000") << QByteArray("OK");
    // Together with the newline that the test appends, this line ends in CR LF. The CR must not
    // become part of the name, or the device would not be found.
    QTest::newRow("carriage return tolerated") << QByteArray("state cam\r")
                                               << QByteArray("OK connections=0");
    QTest::newRow("quit") << QByteArray("quit") << QByteArray("OK");
}

void TestDevsim::controlPortAnswersLineCommands()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    SiteFixture fixture;
    QVERIFY2(fixture.start(siteJson(deviceJson("cam"))), qPrintable(fixture.error));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(fixture.site.controlPort()));
    QVERIFY(socket.waitForConnected(2000));
    socket.write(line + "\n");
    QVERIFY(socket.waitForBytesWritten(2000));
    // TCP may deliver the answer in pieces, so reading goes on up to the newline. Two seconds
    // without new data end the loop, and the check below then shows whatever had arrived.
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(2000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith(reply), answer.constData());
    // The flag is read as soon as the answer is here, so the site has to set it before it replies
    // to quit. The other rows show that no other tested command stops the site.
    QCOMPARE(fixture.site.quitRequested(), line == "quit");
}

// Three failed logins lock the account for 60 seconds. A refused try during the lock must not
// prolong it: the one after 59 seconds is followed by a success just one second later.
void TestDevsim::wrongPasswordsLockTheAccountForItsTime()
{
    // Declared before the fixture, the clock is in place when the site starts and, as locals are
    // destroyed in reverse order, outlives it.
    lumora::ScopedManualClock clock;
    SiteFixture fixture;
    QVERIFY(fixture.start(siteJson(deviceJson("cam", "right"))));
    WireClient client;
    QVERIFY(client.connect(fixture.port("cam")));
    QCOMPARE(client.login("admin", "wrong"), int(wire::LoginWrongPassword));
    // An unknown user gets its own result code but still counts: it is the second of the three
    // failures, even though the password is the right one.
    QCOMPARE(client.login("nobody", "right"), int(wire::LoginWrongUser));
    QCOMPARE(client.login("admin", "wrong"), int(wire::LoginWrongPassword));
    // Three failures lock the account: even the right password is refused now.
    QCOMPARE(client.login("admin", "right"), int(wire::LoginLocked));
    clock->advanceMs(59000);
    QCOMPARE(client.login("admin", "right"), int(wire::LoginLocked));
    // 59000 + 1000 ms make 60000, the first moment at which the lock is over.
    clock->advanceMs(1000);
    QCOMPARE(client.login("admin", "right"), int(wire::LoginOk));
    QVERIFY(fixture.command("state cam").contains("locked=0"));
}

// A restart cuts off the logged-in client, turns new ones away while it lasts, and ends by the
// manual clock.
void TestDevsim::restartedDeviceStaysAwayForItsRestartTime()
{
    lumora::ScopedManualClock clock;
    SiteFixture fixture;
    QVERIFY(fixture.start(siteJson(deviceJson("cam"))));
    WireClient before;
    QVERIFY(before.connect(fixture.port("cam")));
    QCOMPARE(before.login("admin", "secret-pw"), 0);
    QCOMPARE(fixture.command("restart cam 2000"), QByteArray("OK"));
    QVERIFY(before.closedByPeer());

    WireClient during;
    // Connecting still succeeds while the device is away; its absence shows in the connection
    // being closed at once, without a login.
    QVERIFY(during.connect(fixture.port("cam")));
    QVERIFY(during.closedByPeer());

    // The restart was asked to take 2000 ms, so the device must be back at exactly that time and
    // not a step later.
    clock->advanceMs(2000);
    WireClient after;
    QVERIFY(after.connect(fixture.port("cam")));
    QCOMPARE(after.login("admin", "secret-pw"), 0);
    QVERIFY(fixture.command("state cam").contains("restarts=1"));
}

void TestDevsim::requestsBeforeLoginAreRefused()
{
    SiteFixture fixture;
    QVERIFY(fixture.start(siteJson(deviceJson("cam"))));
    WireClient client;
    QVERIFY(client.connect(fixture.port("cam")));
    wire::Frame reply;
    // The call itself succeeds because a reply does arrive; the refusal is the result code inside
    // its payload. The restart count below then shows that the reboot was not carried out behind
    // the refusal.
    QVERIFY(client.call(wire::Reboot, {}, reply));
    int32_t result = 0;
    QVERIFY(wire::decodeResult(reply.payload, result));
    QCOMPARE(result, wire::kNotLoggedIn);
    QVERIFY(fixture.command("state cam").contains("restarts=0"));
}

// The rows fail at different depths: bytes that are no frame, a frame header with an absurd
// length, and a complete frame whose payload does not decode.
void TestDevsim::brokenFramesDropOnlyThatClient_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n");
    // The explicit size 16 is needed because the literal contains NUL bytes, at the first of which
    // a plain conversion would stop. The last four bytes, low byte first, claim a payload of
    // 0x7fffffff bytes, which a receiver must not try to allocate or wait for.
    QByteArray oversized("BRQF\x01\x00\x00\x00\x01\x00\x00\x00\xff\xff\xff\x7f", 16);
    QTest::newRow("oversized length") << oversized;
    // The text announces 5 bytes, but one follows, so the decoder has to check the length against
    // the end of the payload.
    const std::vector<uint8_t> login = wire::encodeFrame(wire::Login, 0, 1, {0x05, 0x00, 'h'});
    QTest::newRow("login with a truncated text")
        << QByteArray(reinterpret_cast<const char *>(login.data()), int(login.size()));
}

void TestDevsim::brokenFramesDropOnlyThatClient()
{
    QFETCH(QByteArray, bytes);
    SiteFixture fixture;
    QVERIFY(fixture.start(siteJson(deviceJson("cam"))));
    // This client logs in before the broken one connects, so the reply it gets at the end proves
    // that its connection survived the other's removal.
    WireClient good;
    QVERIFY(good.connect(fixture.port("cam")));
    QCOMPARE(good.login("admin", "secret-pw"), 0);

    WireClient bad;
    QVERIFY(bad.connect(fixture.port("cam")));
    QVERIFY(bad.sendRaw(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    QVERIFY(bad.closedByPeer());

    wire::Frame reply;
    QVERIFY(good.call(wire::GetDevInfo, {}, reply));
}

void TestDevsim::deviceCommandsChangeDeviceState()
{
    // The site's clock starts far from the 1700000000 set below. If the device ignored SetTime,
    // the final read-back could not match by chance.
    lumora::ScopedManualClock clock(1800000000);
    SiteFixture fixture;
    QVERIFY(fixture.start(siteJson(deviceJson("cam"))));
    WireClient client;
    QVERIFY(client.connect(fixture.port("cam")));
    QCOMPARE(client.login("admin", "secret-pw"), 0);
    wire::Frame reply;
    int32_t result = 0;

    // The read-back lists channel, command and the four values, so this request shows up as
    // 3,21,1,0,0,-4. The refused one for channel 4 must not replace it.
    wire::PtzRequest ptz;
    ptz.channel = 3;
    ptz.command = 21;
    ptz.values[0] = 1;
    ptz.values[3] = -4;
    QVERIFY(client.call(wire::Ptz, wire::encode(ptz), reply));
    QVERIFY(wire::decodeResult(reply.payload, result));
    QCOMPARE(result, 0);
    ptz.channel = 4;   // the device has channels 0-3
    QVERIFY(client.call(wire::Ptz, wire::encode(ptz), reply));
    QVERIFY(wire::decodeResult(reply.payload, result));
    QCOMPARE(result, -1);
    QCOMPARE(fixture.command("ptz cam"), QByteArray("OK 3,21,1,0,0,-4"));

    // The result of the first request is not looked at; the final "0 1" proves that output 1 was
    // switched and that the refused output 2 changed nothing.
    wire::IoRequest io;
    io.output = 1;
    io.value = 1;
    QVERIFY(client.call(wire::IoOutput, wire::encode(io), reply));
    io.output = 2;     // outputs 0 and 1 only
    QVERIFY(client.call(wire::IoOutput, wire::encode(io), reply));
    QVERIFY(wire::decodeResult(reply.payload, result));
    QCOMPARE(result, -1);
    QCOMPARE(fixture.command("io cam"), QByteArray("OK 0 1"));

    // Device time counts in seconds and the clock in milliseconds: 1700000000 + 10000 / 1000 gives
    // 1700000010.
    QVERIFY(client.call(wire::SetTime, wire::encodeTimeRequest(1700000000), reply));
    clock->advanceMs(10000);
    // The device clock runs on from the time it was set to.
    QCOMPARE(fixture.command("time cam"), QByteArray("OK 1700000010"));
}

void TestDevsim::lastWordsBeforeACloseAreServed_data()
{
    QTest::addColumn<bool>("control");
    QTest::newRow("control command") << true;
    QTest::newRow("device request") << false;
}

void TestDevsim::lastWordsBeforeACloseAreServed()
{
    QFETCH(bool, control);
    SiteFixture fixture;
    QVERIFY(fixture.start(siteJson(deviceJson("cam"))));
    {
        // The end of this block destroys the client and so closes the connection right after the
        // send, without waiting for an answer. The site must still act on the bytes that came
        // before the close.
        WireClient client;
        if (control) {
            QVERIFY(client.connect(fixture.site.controlPort()));
            QVERIFY(client.sendRaw({'q', 'u', 'i', 't', '\n'}));
        } else {
            QVERIFY(client.connect(fixture.port("cam")));
            QCOMPARE(client.login("admin", "secret-pw"), 0);
            wire::PtzRequest ptz;
            ptz.command = 15;
            // Sent raw because call() would wait for the reply, and the close would then no longer
            // follow directly on the request.
            QVERIFY(client.sendRaw(wire::encodeFrame(wire::Ptz, 0, 9, wire::encode(ptz))));
        }
    }
    // With no reply to wait for, the effect is polled until it shows or the QTRY macros time out.
    // In the PTZ record everything but command 15 kept its default of 0.
    if (control)
        QTRY_VERIFY(fixture.site.quitRequested());
    else
        QTRY_COMPARE(fixture.command("ptz cam"), QByteArray("OK 0,15,0,0,0,0"));
}

void TestDevsim::programPrintsItsPortsAndStopsCleanly_data()
{
    QTest::addColumn<QString>("stopBy");
    QTest::newRow("quit on the control port") << "quit";
    QTest::newRow("SIGTERM") << "signal";
}

// Runs the real executable from LUMORA_BUILD_DIR, reads the ports it prints and stops it in one of
// two ways. Both ways must end in the same normal exit with code 0.
void TestDevsim::programPrintsItsPortsAndStopsCleanly()
{
    QFETCH(QString, stopBy);
    QFile config(QStringLiteral("site.json"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(siteJson(deviceJson("cam") + "," + deviceJson("nvr")));
    // Closing flushes the buffered text to disk; the program started next would otherwise find an
    // empty or partial file.
    config.close();

    QProcess program;
    program.start(qEnvironmentVariable("LUMORA_BUILD_DIR") + QStringLiteral("/bin/devsim"),
                  {QStringLiteral("--config"), config.fileName()});
    QVERIFY(program.waitForStarted(5000));
    // Four lines are due: the control port, the two devices in the order of the configuration, and
    // the discovery port. Output can arrive in parts, so newlines are counted instead of reads.
    QByteArray printed;
    while (printed.count('\n') < 4 && program.waitForReadyRead(5000))
        printed += program.readAllStandardOutput();
    // Without trimmed() the final newline would make split() return a fifth, empty entry.
    const QList<QByteArray> lines = printed.trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("devsim control 127.0.0.1:"));
    QVERIFY(lines[1].startsWith("devsim device cam 127.0.0.1:"));
    QVERIFY(lines[2].startsWith("devsim device nvr 127.0.0.1:"));
    QVERIFY(lines[3].startsWith("devsim discovery 127.0.0.1:"));

    if (stopBy == "quit") {
        QTcpSocket control;
        control.connectToHost(QStringLiteral("127.0.0.1"),
                              quint16(lines[0].mid(lines[0].lastIndexOf(':') + 1).toInt()));
        QVERIFY(control.waitForConnected(2000));
        control.write("quit\n");
        QVERIFY(control.waitForBytesWritten(2000));
        QVERIFY(control.waitForReadyRead(2000));
        QCOMPARE(control.readAll(), QByteArray("OK\n"));
    } else {
        // On Unix terminate() sends SIGTERM. Unless the program handles it, the signal kills the
        // process and exitStatus() reports a crash.
        program.terminate();
    }
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.readAllStandardOutput().contains("devsim stopped"));
}

// This main creates a QCoreApplication, so the tests run without a display. The include below
// brings in the meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestDevsim)
#include "tst_devsim.moc"
