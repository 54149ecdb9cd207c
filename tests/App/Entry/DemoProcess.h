#pragma once

// The demo site as separate processes: devsim and facesim started from the command line with
// copies of the demo configs on free ports, a working folder prepared by demoseed, and the
// Lumora program taking the first account and logging in, with its start-up report.

#include "EntryTest.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include <csignal>

namespace entrytest {

inline QString sourceDir()
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR");
}

inline QJsonObject readJsonObject(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

inline bool writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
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
        m_process.start(binDir() + QLatin1Char('/') + program,
            {QStringLiteral("--config"), config});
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
            if (line.startsWith(prefix)) {
                const QByteArray text = line.trimmed();
                return text.mid(qMax(text.lastIndexOf(':'), text.lastIndexOf(' ')) + 1).toInt();
            }
        }
        return 0;
    }
    // One line on the control port and its answer.
    QByteArray command(const QByteArray &line) const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port("devsim control ")));
        if (!socket.waitForConnected(5000))
            return QByteArray();
        socket.write(line + '\n');
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer.trimmed();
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

// The whole demo site in a folder: the simulators, the seeded working folder "run" and
// Lumora in it. Each step returns false with `error` set.
class DemoProcess
{
public:
    explicit DemoProcess(const QString &folder) : m_folder(folder) {}
    ~DemoProcess()
    {
        if (lumora.state() != QProcess::NotRunning) {
            lumora.kill();
            lumora.waitForFinished(30000);
        }
    }

    QString runFolder() const { return m_folder + QStringLiteral("/run"); }
    QString reportFile() const { return m_folder + QStringLiteral("/startup.txt"); }
    const QStringList &deviceNames() const { return m_names; }
    // The line of the report once every demo device is online and the face server logged in.
    QString readyLine() const
    {
        return QStringLiteral("devices online %1/%1, face servers logged in 1/1")
            .arg(m_registered);
    }

    bool startSimulators()
    {
        // The demo configs name fixed ports for the demo run; tests take free ones.
        QJsonObject devsimConfig =
            readJsonObject(sourceDir() + QStringLiteral("/Sim/devsim/demo.json"));
        devsimConfig[QStringLiteral("control")] = QJsonObject{{QStringLiteral("port"), 0}};
        devsimConfig[QStringLiteral("discovery")] = QJsonObject{{QStringLiteral("port"), 0}};
        QJsonArray devices = devsimConfig.value(QStringLiteral("devices")).toArray();
        m_names.clear();
        m_registered = 0;
        for (int i = 0; i < devices.size(); ++i) {
            QJsonObject device = devices.at(i).toObject();
            m_names << device.value(QStringLiteral("name")).toString();
            if (device.value(QStringLiteral("registered")).toBool(true))
                ++m_registered;
            device[QStringLiteral("port")] = 0;
            devices[i] = device;
        }
        devsimConfig[QStringLiteral("devices")] = devices;
        QJsonObject facesimConfig =
            readJsonObject(sourceDir() + QStringLiteral("/Sim/facesim/demo.json"));
        facesimConfig[QStringLiteral("port")] = 0;
        facesimConfig[QStringLiteral("control_port")] = 0;
        m_devsimFile = m_folder + QStringLiteral("/devsim.json");
        m_facesimFile = m_folder + QStringLiteral("/facesim.json");
        if (!writeJson(m_devsimFile, devsimConfig) || !writeJson(m_facesimFile, facesimConfig))
            return fail(QStringLiteral("the simulator configs cannot be written"));
        if (!devsim.start(QStringLiteral("devsim"), m_devsimFile, "devsim discovery "))
            return fail(QStringLiteral("devsim does not start"));
        if (!facesim.start(QStringLiteral("facesim"), m_facesimFile, "facesim control "))
            return fail(QStringLiteral("facesim does not start"));
        return true;
    }

    bool seed()
    {
        if (!QDir().mkpath(runFolder()))
            return fail(QStringLiteral("no run folder"));
        QStringList arguments{QStringLiteral("--devsim"), m_devsimFile,
            QStringLiteral("--facesim"), m_facesimFile, QStringLiteral("--facesim-port"),
            QString::number(facesim.port("facesim http "))};
        for (const QString &name : qAsConst(m_names)) {
            const int port = devsim.port("devsim device " + name.toUtf8() + ' ');
            if (port <= 0)
                return fail(QStringLiteral("devsim printed no port for ") + name);
            arguments << QStringLiteral("--port") << QStringLiteral("%1=%2").arg(name).arg(port);
        }
        QProcess seed;
        seed.setWorkingDirectory(runFolder());
        seed.start(binDir() + QStringLiteral("/demoseed"), arguments);
        if (!seed.waitForFinished(60000) || seed.exitCode() != 0)
            return fail(QStringLiteral("demoseed: ")
                + QString::fromUtf8(seed.readAllStandardError()));
        return true;
    }

    // Lumora in the run folder, taking the first account `name:password` of the first run.
    bool startLumora(const QString &instanceKey)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMORA_STARTUP_REPORT"), reportFile());
        env.insert(QStringLiteral("LUMORA_STARTUP_ACCOUNT"), QStringLiteral("admin:smoke-pass"));
        env.insert(QStringLiteral("LUMORA_INSTANCE_KEY"), instanceKey);
        env.insert(QStringLiteral("DEVSIM_DISCOVERY"),
            QStringLiteral("127.0.0.1:%1").arg(devsim.port("devsim discovery ")));
        lumora.setProcessEnvironment(env);
        lumora.setWorkingDirectory(runFolder());
        lumora.setProcessChannelMode(QProcess::ForwardedChannels);
        lumora.start(binDir() + QStringLiteral("/Lumora"), QStringList());
        return lumora.waitForStarted(30000) || fail(QStringLiteral("Lumora does not start"));
    }

    QStringList lines() const
    {
        return QString::fromUtf8(readAll(reportFile())).split(QLatin1Char('\n'),
            Qt::SkipEmptyParts);
    }
    // Waits for a report line while Lumora runs.
    bool waitForLine(const QString &line, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!lines().contains(line)) {
            if (lumora.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
                return lines().contains(line);
            lumora.waitForFinished(100);
        }
        return true;
    }

    Simulator devsim;
    Simulator facesim;
    QProcess lumora;
    QString error;

private:
    bool fail(const QString &why)
    {
        error = why;
        return false;
    }

    QString m_folder;
    QString m_devsimFile;
    QString m_facesimFile;
    QStringList m_names;
    int m_registered = 0;
};

} // namespace entrytest
