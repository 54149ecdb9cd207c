// A device connection of the SDK stand-in closed from its own reader thread: from the handler
// of an event or of the loss, the connection may be closed and its last holder dropped; the
// reader then delivers nothing more, ends by itself and frees the socket.

#include "Connection.h"
#include "brqnet_wire_net.h"
#include "brqnet_wire.h"

#include <QDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <sys/socket.h>

using brqnet::Connection;
namespace net = brqnet::net;
namespace wire = brqnet::wire;

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size());
}

// The device side: one listening socket on 127.0.0.1 and the one connection it accepts.
struct Peer
{
    int listening = -1;
    int port = 0;
    int accepted = -1;

    Peer() { listening = net::listenLocal(0, &port); }
    ~Peer()
    {
        hangUp();
        net::closeSocket(listening);
    }
    void accept() { accepted = ::accept(listening, nullptr, nullptr); }
    bool send(const std::vector<uint8_t> &bytes)
    {
        return net::sendAll(accepted, bytes.data(), bytes.size(), 1000);
    }
    void hangUp()
    {
        if (accepted >= 0)
            net::closeSocket(accepted);
        accepted = -1;
    }
};

// What the handlers saw, and the connection's one holder, which a handler may drop.
struct Watch
{
    std::mutex mutex;
    std::shared_ptr<Connection> held;
    std::atomic<int> events{0};
    std::atomic<int> lost{0};
    std::atomic<bool> dropped{false};

    void closeAndDrop()
    {
        std::shared_ptr<Connection> connection;
        {
            std::lock_guard<std::mutex> lock(mutex);
            connection.swap(held);
        }
        if (!connection)
            return;
        connection->close();
        connection.reset();
        dropped = true;
    }
};

std::vector<uint8_t> twoEvents()
{
    std::vector<uint8_t> bytes = wire::encodeFrame(wire::Ping, wire::FlagEvent, 0, {1});
    const std::vector<uint8_t> second =
        wire::encodeFrame(wire::Ping, wire::FlagEvent, 0, {2});
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

} // namespace

class TestLifetimeConnection : public QObject
{
    Q_OBJECT

private slots:
    void closedFromItsOwnReader_data()
    {
        QTest::addColumn<bool>("fromLoss");
        QTest::newRow("in the event handler, with a second event queued") << false;
        QTest::newRow("in the loss handler") << true;
    }
    void closedFromItsOwnReader()
    {
        QFETCH(bool, fromLoss);
        Peer peer;
        QVERIFY(peer.listening >= 0);
        const int before = openDescriptors();
        auto watch = std::make_shared<Watch>();
        std::shared_ptr<Connection> connection = Connection::open(
            "127.0.0.1", peer.port, 1000,
            [watch, fromLoss](const wire::Frame &) {
                ++watch->events;
                if (!fromLoss)
                    watch->closeAndDrop();
            },
            [watch, fromLoss] {
                ++watch->lost;
                if (fromLoss)
                    watch->closeAndDrop();
            });
        QVERIFY(connection);
        peer.accept();
        {
            std::lock_guard<std::mutex> lock(watch->mutex);
            watch->held = std::move(connection);
        }
        if (fromLoss)
            peer.hangUp();
        else
            QVERIFY(peer.send(twoEvents()));
        QTRY_VERIFY(watch->dropped);
        // The reader ended by itself and let go of the socket; only the peer's end is left.
        QTRY_COMPARE(openDescriptors(), before + (fromLoss ? 0 : 1));
        QCOMPARE(watch->events.load(), fromLoss ? 0 : 1);
        QCOMPARE(watch->lost.load(), fromLoss ? 1 : 0);
    }

    // Closed on another thread while its reader waits: the close waits for the reader, no
    // handler runs, and the socket is gone when it returns.
    void closedWhileItsReaderWaits()
    {
        Peer peer;
        const int before = openDescriptors();
        std::atomic<int> calls{0};
        std::shared_ptr<Connection> connection = Connection::open(
            "127.0.0.1", peer.port, 1000, [&calls](const wire::Frame &) { ++calls; },
            [&calls] { ++calls; });
        QVERIFY(connection);
        peer.accept();
        connection->close();
        QVERIFY(!connection->alive());
        QCOMPARE(openDescriptors(), before + 1);
        wire::Frame reply;
        QVERIFY(!connection->call(wire::Login, {}, reply, 100));
        QVERIFY(!connection->post(wire::Ping, {}, 100));
        connection.reset();
        QCOMPARE(calls.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLifetimeConnection)
#include "tst_lifetime_connection.moc"
