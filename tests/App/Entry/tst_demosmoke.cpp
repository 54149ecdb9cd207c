// The demo site end to end: devsim and facesim on free ports with copies of the demo configs,
// a working folder prepared by demoseed, and Lumora taking the first account, logging in and
// showing its main window; then everything stops. Also the demo run's port check.

#include "DemoProcess.h"
#include "EntryTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace entrytest;

// Runs the simulators, the seeding step and Lumora as separate processes and judges them from
// outside, by the files they leave, the lines Lumora reports and their exit codes. The order of
// the first test matters: the simulators start, the folder is seeded and inspected, Lumora runs on
// it, an alarm is raised, and then Lumora quits before the simulators stop. The port tests source
// demo-ports.sh in bash and compare its output with sockets held here and with ports read from the
// demo configs. The tests share no state.
class DemoSmokeTest : public QObject
{
    Q_OBJECT

private slots:
    void demoSiteStartsLumora();
    void portCheckNamesATakenPort();
    void portCheckListsTheDemoPorts();
};

void DemoSmokeTest::demoSiteStartsLumora()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoProcess demo(dir.path());
    QVERIFY2(demo.startSimulators(), qPrintable(demo.error));
    QVERIFY2(demo.seed(), qPrintable(demo.error));
    const QString run = demo.runFolder();
    for (const char *file : {"db_device.db", "db_faceserver.db", "config.ini", "language.ini",
             "Theme/tc.ini", "Theme/logo.png", "Theme/loginlogo.png"})
        QVERIFY2(QFile::exists(run + QLatin1Char('/') + QLatin1String(file)), file);
    {
        QSqlDatabase log = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
            QStringLiteral("seeded_log"));
        log.setDatabaseName(run + QStringLiteral("/db_log.db"));
        QVERIFY(log.open());
        QSqlQuery users(QStringLiteral("select count(*) from table_user"), log);
        QVERIFY(users.next());
        // No user is seeded, which is why the first window expected below is FirstRun and not the
        // login.
        QCOMPARE(users.value(0).toInt(), 0);
        QSqlQuery roles(QStringLiteral("select name from table_role order by id"), log);
        QStringList names;
        while (roles.next())
            names << roles.value(0).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("Administrator"), QStringLiteral("Operators")}));
        // The finished downloads: two complete, one broken off.
        QSqlQuery downloads(QStringLiteral("select pos from table_download order by start"), log);
        QStringList positions;
        while (downloads.next())
            positions << downloads.value(0).toString();
        QCOMPARE(positions, (QStringList{"100", "100", "40"}));
        log.close();
    }
    // Runs after the block has destroyed the connection object and its queries. Qt warns about a
    // connection still in use if any of them is alive at this call.
    QSqlDatabase::removeDatabase(QStringLiteral("seeded_log"));

    QVERIFY2(demo.startLumora(uniqueKey("demosmoke")), qPrintable(demo.error));
    QVERIFY(demo.waitForLine(QStringLiteral("shown MainWindow"), 120000));
    // The wait above proves just that the main window came; this compares the first three lines,
    // so an extra or swapped window fails.
    QCOMPARE(demo.lines().mid(0, 3),
        (QStringList{QStringLiteral("shown FirstRun"), QStringLiteral("shown LoginWindow"),
            QStringLiteral("shown MainWindow")}));
    QVERIFY2(demo.waitForLine(demo.readyLine(), 120000),
        qPrintable(demo.lines().join(QLatin1Char('\n'))));
    // The two flags stand before the name: 1 keeps the login remembered, 0 leaves automatic login
    // off.
    QCOMPARE(readAll(run + QStringLiteral("/loginconfig.txt")), QByteArray("10admin"));

    // A motion alarm of the gate camera passes the seeded subscriptions: the status bar counts
    // it and the seeded plan pops up the camera.
    QVERIFY(demo.lines().contains(QStringLiteral("alarms counted 0, pop-up hidden")));
    // The count was 0 just before, so the 1 awaited next comes from this alarm.
    QCOMPARE(demo.devsim.command("alarm cam-gate motion 0 on"), QByteArray("OK sessions=1"));
    QVERIFY2(demo.waitForLine(QStringLiteral("alarms counted 1, pop-up shown"), 30000),
        qPrintable(demo.lines().join(QLatin1Char('\n'))));

    // An empty file named after the report file asks Lumora to quit by itself. That way its exit
    // status and code can be checked, which a killed process would not offer.
    QVERIFY(writeFile(demo.reportFile() + QStringLiteral(".quit"), QByteArray()));
    QVERIFY(demo.lumora.waitForFinished(60000));
    QCOMPARE(demo.lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.lumora.exitCode(), 0);
    QVERIFY(demo.devsim.stop());
    QVERIFY(demo.facesim.stop());
}

void DemoSmokeTest::portCheckNamesATakenPort()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::LocalHost, 0));
    // Read before close(), because a server that no longer listens reports port 0. The system
    // picked the number, so it was free a moment ago.
    const quint16 freePort = spare.serverPort();
    spare.close();
    QProcess check;
    // With "bash -c" the argument after the command text becomes $0, so the source folder reaches
    // the script without being pasted into the text.
    check.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("source \"$0\"/scripts/demo-ports.sh && check_ports_free %1 %2")
            .arg(holder.serverPort())
            .arg(freePort),
        sourceDir()});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 1);
    const QByteArray errors = check.readAllStandardError();
    QVERIFY2(errors.contains("port " + QByteArray::number(holder.serverPort()) + " on 127.0.0.1 "
                 "is in use by"),
        errors.constData());
    // This test program holds the port itself, so the message has to carry its process name.
    QVERIFY2(errors.contains("tst_DemoSmoke"), errors.constData());
    // The trailing blank keeps a free port 4000 from matching a message about port 40001.
    QVERIFY(!errors.contains("port " + QByteArray::number(freePort) + ' '));

    holder.close();
    check.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("source \"$0\"/scripts/demo-ports.sh && check_ports_free %1")
            .arg(freePort),
        sourceDir()});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
}

void DemoSmokeTest::portCheckListsTheDemoPorts()
{
    // Every port the demo configs bind, and no data port of a decoder node or face device.
    QList<int> expected;
    const QJsonObject devsim = readJsonObject(sourceDir() + QStringLiteral("/Sim/devsim/demo.json"));
    // The lists are compared in order at the end: control, discovery, the devices as the config
    // lists them, then the two facesim ports.
    expected << devsim.value(QStringLiteral("control")).toObject().value(QStringLiteral("port")).toInt()
             << devsim.value(QStringLiteral("discovery")).toObject().value(QStringLiteral("port")).toInt();
    for (const QJsonValue &device : devsim.value(QStringLiteral("devices")).toArray())
        expected << device.toObject().value(QStringLiteral("port")).toInt();
    const QJsonObject facesim = readJsonObject(sourceDir() + QStringLiteral("/Sim/facesim/demo.json"));
    expected << facesim.value(QStringLiteral("port")).toInt()
             << facesim.value(QStringLiteral("control_port")).toInt();
    // A port missing from a config reads as 0 and is caught here.
    for (const int port : qAsConst(expected))
        QVERIFY2(port > 0, "the demo configs name fixed ports");

    QProcess list;
    list.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("source \"$0\"/scripts/demo-ports.sh && demo_ports \"$0\""), sourceDir()});
    QVERIFY(list.waitForFinished(30000));
    QCOMPARE(list.exitCode(), 0);
    QList<int> listed;
    for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
        // Splitting at line ends leaves an empty last piece, which toInt() would turn into a port
        // 0.
        if (!line.trimmed().isEmpty())
            listed << line.trimmed().toInt();
    }
    QCOMPARE(listed, expected);
}

// No GUI application is needed here, since the windows belong to the Lumora process.
QTEST_GUILESS_MAIN(DemoSmokeTest)
#include "tst_demosmoke.moc"
