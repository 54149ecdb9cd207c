// The device-configuration stand-in: Init answers whether the device takes a TCP connection
// at its address (a simulated device, a closed port, an address that does not resolve), within
// the 3 s check, and the password appears in no log line and no text of the dialog.

#include "NodeConfig.h"

#include "SiteFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logLines().append(text);
}

// A port that nothing listens on: bound once, then closed.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class NodeConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void passwordNeverShown();

private:
    SiteFixture m_site;
};

void NodeConfigTest::initTestCase()
{
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "node-secret"))),
             qPrintable(m_site.error));
}

void NodeConfigTest::cleanupTestCase()
{
    NodeConfig::setTestControl(false);
}

void NodeConfigTest::answers_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("expected");
    QTest::newRow("simulated device") << QByteArray("127.0.0.1") << m_site.port("cam") << true;
    QTest::newRow("closed port") << QByteArray("127.0.0.1") << int(closedPort()) << false;
    QTest::newRow("port out of range") << QByteArray("127.0.0.1") << 70000 << false;
    QTest::newRow("address that does not resolve")
        << QByteArray("no-such-host.invalid") << m_site.port("cam") << false;
    QTest::newRow("empty address") << QByteArray() << m_site.port("cam") << false;
}

void NodeConfigTest::answers()
{
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(bool, expected);
    QByteArray seen;
    NodeConfig::setTestControl(true, [&seen](const char *a, int, const char *, const char *) {
        seen = a;
    });
    NodeConfig::resetInitCalls();
    QByteArray user("admin");
    QByteArray password("node-secret");
    QWidget parent;
    QElapsedTimer elapsed;
    elapsed.start();
    {
        NodeConfig config;
        QCOMPARE(config.Init(address.data(), port, user.data(), password.data(), &parent),
                 expected);
    }
    // The check gives up after 3 s; generous room for a loaded machine, no hang.
    QVERIFY(elapsed.elapsed() < 20000);
    QCOMPARE(NodeConfig::initCalls(), 1);
    QCOMPARE(seen, address);
}

void NodeConfigTest::passwordNeverShown()
{
    const QString secret = QStringLiteral("node-secret");
    logLines().clear();
    QStringList texts;
    NodeConfig::setTestControl(true);
    // Collect every text of the dialog while it is up.
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&texts] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!qobject_cast<QDialog *>(top) || !top->isVisible())
                continue;
            texts << top->windowTitle();
            for (QLabel *label : top->findChildren<QLabel *>())
                texts << label->text();
            for (QAbstractButton *button : top->findChildren<QAbstractButton *>())
                texts << button->text();
        }
    });
    probe.start(0);
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QByteArray address("127.0.0.1");
    QByteArray user("admin");
    QByteArray password = secret.toUtf8();
    QWidget parent;
    NodeConfig config;
    const bool answered =
        config.Init(address.data(), m_site.port("cam"), user.data(), password.data(), &parent);
    qInstallMessageHandler(previous);
    probe.stop();
    QVERIFY(answered);
    QVERIFY(!logLines().isEmpty());
    QVERIFY(texts.contains(QStringLiteral("127.0.0.1")));
    QVERIFY(texts.contains(QStringLiteral("admin")));
    QVERIFY(texts.contains(QString::number(m_site.port("cam"))));
    for (const QString &line : logLines() + texts)
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

QTEST_MAIN(NodeConfigTest)
#include "tst_nodeconfig.moc"
