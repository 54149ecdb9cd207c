// The facesim program: starts from its config on free ports, prints them, answers, obeys its
// control port and stops cleanly on "stop", SIGTERM and SIGINT.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

// Each test launches the real facesim binary as a child process, drives it from outside and judges
// it by its replies, output and exit code. The start() helper launches it and turns its first
// output lines into port numbers; control() then sends one command over a fresh connection and
// returns the reply. The tests share no state, so each one begins with a new process.
class TestFaceSimProgram : public QObject
{
    Q_OBJECT

private:
    struct Ports
    {
        // Zero means not yet printed, so a failed or timed-out start shows up as a zero port.
        quint16 http = 0;
        quint16 control = 0;
    };

    static QString program()
    {
        // Read from the environment at run time, whereas the test data folder is a macro fixed at
        // compile time.
        return qEnvironmentVariable("LUMORA_BUILD_DIR") + QStringLiteral("/bin/facesim");
    }

    // Starts facesim on the test's config with free ports and reads the ports it printed.
    Ports start(QProcess *process)
    {
        Ports ports;
        process->start(program(), {QStringLiteral("--config"),
                                   QStringLiteral(LUMORA_TEST_DATA_DIR "/server.json")});
        if (!process->waitForStarted(5000))
            return ports;
        QElapsedTimer timer;
        timer.start();
        while ((ports.http == 0 || ports.control == 0) && timer.elapsed() < 10000) {
            // canReadLine() comes first because waitForReadyRead() waits for new data and would
            // not report a line already buffered.
            if (!process->canReadLine() && !process->waitForReadyRead(1000))
                continue;
            while (process->canReadLine()) {
                // A line "facesim http 8080" gives three words and sets http to 8080; other lines
                // are consumed and dropped.
                const QList<QByteArray> words = process->readLine().trimmed().split(' ');
                if (words.size() == 3 && words[0] == "facesim" && words[1] == "http")
                    ports.http = quint16(words[2].toUInt());
                if (words.size() == 3 && words[0] == "facesim" && words[1] == "control")
                    ports.control = quint16(words[2].toUInt());
            }
        }
        return ports;
    }

    QJsonObject control(quint16 port, const QByteArray &line)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return QJsonObject();
        socket.write(line + '\n');
        QElapsedTimer timer;
        timer.start();
        // Data may arrive in pieces, so wait for a whole line; the waiting also sends the command
        // still in the write buffer.
        while (!socket.canReadLine() && timer.elapsed() < 5000)
            socket.waitForReadyRead(200);
        // A reply that is missing or not a JSON object becomes an empty object, where "ok" reads
        // as false.
        return QJsonDocument::fromJson(socket.readLine()).object();
    }

private slots:
    void servesAndStopsOnControl()
    {
        // If a check returns early, the QProcess destructor kills the child.
        QProcess process;
        const Ports ports = start(&process);
        QVERIFY(ports.http != 0);
        QVERIFY(ports.control != 0);

        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(
            QStringLiteral("http://127.0.0.1:%1/api/v2/user/login?password=op-pass-1&"
                           "username=operator").arg(ports.http))));
        // The reply finishes only once the event loop runs, so a spy attached after get() still
        // sees the signal.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("user_id").toString(),
                 QStringLiteral("7"));
        delete reply;

        const QJsonObject status = control(ports.control, R"({"cmd":"status"})");
        QCOMPARE(status.value("ok").toBool(), true);
        QCOMPARE(status.value("port").toInt(), int(ports.http));
        QCOMPARE(control(ports.control, R"({"cmd":"set_reply","path":"api/v2/group/list",)"
                                        R"("status":300})").value("ok").toBool(), true);
        const QJsonObject log = control(ports.control, R"({"cmd":"log"})");
        // The login above carried this password in its URL; searching the serialized reply finds
        // it at any depth.
        QVERIFY(!QJsonDocument(log).toJson().contains("op-pass-1"));
        QCOMPARE(control(ports.control, "not json").value("ok").toBool(), false);
        QCOMPARE(control(ports.control, R"({"cmd":"teleport"})").value("ok").toBool(), false);

        QCOMPARE(control(ports.control, R"({"cmd":"stop"})").value("stopping").toBool(), true);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void stopsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopsOnSignal()
    {
        QFETCH(int, signal);
        QProcess process;
        QVERIFY(start(&process).http != 0);
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(10000));
        // A process killed by the signal's default action would report CrashExit, so NormalExit
        // shows that the signal was handled.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // start() has already consumed the port lines; this reads what was printed after them.
        QVERIFY(process.readAllStandardOutput().contains("facesim stopped"));
    }

    void refusesAMissingConfig()
    {
        QProcess process;
        process.start(program(), {QStringLiteral("--config"), QStringLiteral("no-such.json")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("cannot open"));
    }
};

QTEST_GUILESS_MAIN(TestFaceSimProgram)
#include "tst_facesim_program.moc"
