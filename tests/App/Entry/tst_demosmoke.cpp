// The demo site end to end: devsim and facesim on free ports with copies of the demo configs,
// a working folder prepared by demoseed, and Lumora taking the first account, logging in and
// showing its main window; then everything stops. Also the demo run's port check.

#include "EntryTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include <csignal>

using namespace entrytest;

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR");
}

QJsonObject readJsonObject(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(object).toJson()) > 0;
}

// A simulator started from the command line; its printed lines are kept.
class Simulator
{
public:
    bool start(const QString &program, const QString &config, const QByteArray &lastLine)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DEVSIM_CLIP_DIR"), QStringLiteral(LUMORA_CLIP_DIR));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(binDir() + QLatin1Char('/') + program, {QStringLiteral("--config"),
            config});
        for (int i = 0; i < 1200 && !m_output.contains(lastLine); ++i) {
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return m_output.contains(lastLine);
    }
    // The number that ends the line of `prefix` ("devsim device cam-gate 127.0.0.1:40123",
    // "facesim http 40124").
    int port(const QByteArray &prefix) const
    {
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith(prefix))
            {
                const QByteArray text = line.trimmed();
                return text.mid(qMax(text.lastIndexOf(':'), text.lastIndexOf(' ')) + 1).toInt();
            }
        }
        return 0;
    }
    bool stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    ~Simulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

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
    // The demo configs name fixed ports for the demo run; tests take free ones.
    QJsonObject devsimConfig = readJsonObject(sourceDir() + QStringLiteral("/Sim/devsim/demo.json"));
    devsimConfig[QStringLiteral("control")] = QJsonObject{{QStringLiteral("port"), 0}};
    devsimConfig[QStringLiteral("discovery")] = QJsonObject{{QStringLiteral("port"), 0}};
    QJsonArray devices = devsimConfig.value(QStringLiteral("devices")).toArray();
    QStringList names;
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject device = devices.at(i).toObject();
        names << device.value(QStringLiteral("name")).toString();
        device[QStringLiteral("port")] = 0;
        devices[i] = device;
    }
    devsimConfig[QStringLiteral("devices")] = devices;
    QJsonObject facesimConfig =
        readJsonObject(sourceDir() + QStringLiteral("/Sim/facesim/demo.json"));
    facesimConfig[QStringLiteral("port")] = 0;
    facesimConfig[QStringLiteral("control_port")] = 0;
    const QString devsimFile = dir.filePath(QStringLiteral("devsim.json"));
    const QString facesimFile = dir.filePath(QStringLiteral("facesim.json"));
    QVERIFY(writeJson(devsimFile, devsimConfig));
    QVERIFY(writeJson(facesimFile, facesimConfig));

    Simulator devsim;
    QVERIFY(devsim.start(QStringLiteral("devsim"), devsimFile, "devsim discovery "));
    Simulator facesim;
    QVERIFY(facesim.start(QStringLiteral("facesim"), facesimFile, "facesim control "));

    const QString run = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(run));
    QStringList seedArgs{QStringLiteral("--devsim"), devsimFile, QStringLiteral("--facesim"),
        facesimFile, QStringLiteral("--facesim-port"),
        QString::number(facesim.port("facesim http "))};
    for (const QString &name : qAsConst(names)) {
        const int port = devsim.port("devsim device " + name.toUtf8() + ' ');
        QVERIFY(port > 0);
        seedArgs << QStringLiteral("--port") << QStringLiteral("%1=%2").arg(name).arg(port);
    }
    QProcess seed;
    seed.setWorkingDirectory(run);
    seed.start(binDir() + QStringLiteral("/demoseed"), seedArgs);
    QVERIFY(seed.waitForFinished(60000));
    QVERIFY2(seed.exitCode() == 0, seed.readAllStandardError().constData());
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
        QCOMPARE(users.value(0).toInt(), 0);
        QSqlQuery roles(QStringLiteral("select name from table_role order by id"), log);
        QStringList names;
        while (roles.next())
            names << roles.value(0).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("Administrator"), QStringLiteral("Operators")}));
        log.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seeded_log"));

    const QString report = dir.filePath(QStringLiteral("startup.txt"));
    QProcess lumora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMORA_STARTUP_REPORT"), report);
    env.insert(QStringLiteral("LUMORA_STARTUP_ACCOUNT"), QStringLiteral("admin:smoke-pass"));
    env.insert(QStringLiteral("LUMORA_INSTANCE_KEY"), uniqueKey("demosmoke"));
    env.insert(QStringLiteral("DEVSIM_DISCOVERY"),
        QStringLiteral("127.0.0.1:%1").arg(devsim.port("devsim discovery ")));
    lumora.setProcessEnvironment(env);
    lumora.setWorkingDirectory(run);
    lumora.setProcessChannelMode(QProcess::ForwardedChannels);
    lumora.start(binDir() + QStringLiteral("/Lumora"), QStringList());
    QVERIFY(lumora.waitForStarted(30000));

    const auto lines = [&report] {
        return QString::fromUtf8(readAll(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QString ready = QStringLiteral("devices online %1/%1, face servers logged in 1/1")
                              .arg(names.size());
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains(QStringLiteral("shown MainWindow"))
            || lumora.state() == QProcess::NotRunning,
        120000);
    const QStringList shown = lines().mid(0, 3);
    QCOMPARE(shown, (QStringList{QStringLiteral("shown FirstRun"),
                        QStringLiteral("shown LoginWindow"), QStringLiteral("shown MainWindow")}));
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains(ready) || lumora.state() == QProcess::NotRunning,
        120000);
    QVERIFY2(lines().contains(ready), qPrintable(lines().join(QLatin1Char('\n'))));
    QCOMPARE(readAll(run + QStringLiteral("/loginconfig.txt")), QByteArray("10admin"));

    QVERIFY(writeFile(report + QStringLiteral(".quit"), QByteArray()));
    QVERIFY(lumora.waitForFinished(60000));
    QCOMPARE(lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumora.exitCode(), 0);
    QVERIFY(devsim.stop());
    QVERIFY(facesim.stop());
}

void DemoSmokeTest::portCheckNamesATakenPort()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::LocalHost, 0));
    const quint16 freePort = spare.serverPort();
    spare.close();
    QProcess check;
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
    QVERIFY2(errors.contains("tst_DemoSmoke"), errors.constData());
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
    expected << devsim.value(QStringLiteral("control")).toObject().value(QStringLiteral("port")).toInt()
             << devsim.value(QStringLiteral("discovery")).toObject().value(QStringLiteral("port")).toInt();
    for (const QJsonValue &device : devsim.value(QStringLiteral("devices")).toArray())
        expected << device.toObject().value(QStringLiteral("port")).toInt();
    const QJsonObject facesim = readJsonObject(sourceDir() + QStringLiteral("/Sim/facesim/demo.json"));
    expected << facesim.value(QStringLiteral("port")).toInt()
             << facesim.value(QStringLiteral("control_port")).toInt();
    for (const int port : qAsConst(expected))
        QVERIFY2(port > 0, "the demo configs name fixed ports");

    QProcess list;
    list.start(QStringLiteral("bash"), {QStringLiteral("-c"),
        QStringLiteral("source \"$0\"/scripts/demo-ports.sh && demo_ports \"$0\""), sourceDir()});
    QVERIFY(list.waitForFinished(30000));
    QCOMPARE(list.exitCode(), 0);
    QList<int> listed;
    for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            listed << line.trimmed().toInt();
    }
    QCOMPARE(listed, expected);
}

QTEST_GUILESS_MAIN(DemoSmokeTest)
#include "tst_demosmoke.moc"
