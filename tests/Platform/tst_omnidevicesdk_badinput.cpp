#include "OmniDeviceSDK.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A small HTTP peer on 127.0.0.1 that answers every request with one canned reply (or holds
// the connection when the reply is empty), on a thread of its own.
class CannedPeer
{
public:
    explicit CannedPeer(QByteArray reply) : m_reply(std::move(reply))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this]() { run(); });
    }
    ~CannedPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    void run()
    {
        std::vector<int> held;
        while (!m_stop) {
            pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n")) {
                pollfd c = {client, POLLIN, 0};
                if (::poll(&c, 1, 2000) != 1)
                    break;
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, int(got));
            }
            if (m_reply.isEmpty()) {
                held.push_back(client);
                continue;
            }
            size_t sent = 0;
            while (sent < size_t(m_reply.size()) && !m_stop) {
                const ssize_t wrote = ::send(client, m_reply.constData() + sent,
                                             size_t(m_reply.size()) - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += size_t(wrote);
            }
            ::close(client);
        }
        for (int fd : held)
            ::close(fd);
    }

    QByteArray m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

QByteArray http(int status, const QByteArray &body, int declaredLength = -1)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/soap+xml"
           "\r\nContent-Length: " + QByteArray::number(declaredLength < 0 ? body.size()
                                                                           : declaredLength)
           + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray envelope(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><s:Body>" + body
           + "</s:Body></s:Envelope>";
}

} // namespace

class TestOmniDeviceSdkBadInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1000");
        QCOMPARE(OD_SDK_Init(nullptr, 0), 0);
    }
    void cleanupTestCase() { QCOMPARE(OD_SDK_Cleanup(), 0); }

    void login_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("expected");
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage\r\n\r\n\xff") << OD_ERR_NOT_ONVIF;
        QTest::newRow("truncated xml") << http(200, envelope("<tds:GetSystemDateAndTimeResp"))
                                       << OD_ERR_NOT_ONVIF;
        QTest::newRow("nested entities")
            << http(200, "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaa\">"
                         "<!ENTITY b \"&a;&a;&a;&a;\">]><a>&b;</a>")
            << OD_ERR_NOT_ONVIF;
        QTest::newRow("10 MiB body") << http(200, QByteArray(10 * 1024 * 1024, 'x'))
                                     << OD_ERR_NOT_ONVIF;
        QTest::newRow("wrong namespace")
            << http(200, "<s:Envelope xmlns:s=\"urn:other\"><s:Body><x/></s:Body></s:Envelope>")
            << OD_ERR_NOT_ONVIF;
        QTest::newRow("missing clock")
            << http(200, envelope("<tds:GetSystemDateAndTimeResponse/>")) << OD_ERR_NOT_ONVIF;
        QTest::newRow("http 500 fault")
            << http(500, envelope("<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code>"
                                  "<s:Reason><s:Text>broken</s:Text></s:Reason></s:Fault>"))
            << OD_ERR_NOT_ONVIF;
        QTest::newRow("never answers") << QByteArray() << OD_ERR_NO_ANSWER;
        QTest::newRow("closed mid-body") << http(200, envelope("<tds:Get"), 5000)
                                         << OD_ERR_NOT_ONVIF;
    }
    void login()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, expected);
        CannedPeer peer(reply);
        OdDeviceInfo info = {-1, -1};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(OD_SDK_Login("127.0.0.1", uint16_t(peer.port()), "admin", "pw", 1, &info),
                 expected);
        QVERIFY(timer.elapsed() < 8000);
        QCOMPARE(info.channels, -1); // nothing written on failure
    }
};

QTEST_GUILESS_MAIN(TestOmniDeviceSdkBadInput)
#include "tst_omnidevicesdk_badinput.moc"
