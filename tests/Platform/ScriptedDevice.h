/*
 * Runs a small server whose single thread accepts clients, cuts what they send into frames and
 * answers each frame. Each reply repeats the type and id of its request, and a StreamOpen reply is
 * followed at once by the script. The thread starts in the constructor, after the listening socket
 * is made, and ends in the destructor. The sockets are closed only after that.
 */
#pragma once

// A device on 127.0.0.1 for the SDK stand-in's tests: it logs anyone in and answers a stream
// with scripted bytes, then hangs up.

#include "brqnet_wire_net.h"
#include "brqnet_stream_wire.h"
#include "brqnet_wire.h"

#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace testing {

class ScriptedDevice
{
public:
    explicit ScriptedDevice(std::vector<uint8_t> script) : m_script(std::move(script))
    {
        m_listen = brqnet::net::listenLocal(0, &m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedDevice()
    {
        // The loop tests m_stop between polls of at most 20 ms, so the join is short. Closing
        // follows it because the thread still uses these sockets until then.
        m_stop = true;
        m_thread.join();
        brqnet::net::closeSocket(m_listen);
        for (int fd : m_clients)
            brqnet::net::closeSocket(fd);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        // Entry i belongs to m_clients[i] and to fds[i + 1], since fds[0] is the listening socket.
        std::vector<brqnet::wire::FrameReader> readers;
        while (!m_stop) {
            std::vector<pollfd> fds = {{m_listen, POLLIN, 0}};
            for (int fd : m_clients)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                m_clients.push_back(::accept(m_listen, nullptr, nullptr));
                readers.emplace_back();
            }
            // A client accepted in this round is not in fds yet and is polled from the next round
            // on.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                uint8_t buffer[4096];
                const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    continue;
                readers[i - 1].feed(buffer, size_t(got));
                brqnet::wire::Frame frame;
                while (readers[i - 1].next(frame) == brqnet::wire::FrameReader::Ready)
                    answer(fds[i].fd, frame);
            }
        }
    }
    void answer(int fd, const brqnet::wire::Frame &frame)
    {
        // Requests other than a login are answered with result 0.
        std::vector<uint8_t> payload = brqnet::wire::encodeResult(0);
        if (frame.type == brqnet::wire::Login) {
            brqnet::wire::LoginReply reply;
            reply.session = 1;
            payload = brqnet::wire::encode(reply);
        }
        std::vector<uint8_t> bytes =
            brqnet::wire::encodeFrame(frame.type, brqnet::wire::FlagReply, frame.id, payload);
        if (frame.type == brqnet::wire::StreamOpen)
            bytes.insert(bytes.end(), m_script.begin(), m_script.end());
        brqnet::net::sendAll(fd, bytes.data(), bytes.size(), 1000);
        if (frame.type == brqnet::wire::StreamOpen)
            ::shutdown(fd, SHUT_RDWR);
    }

    std::vector<uint8_t> m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_clients;
    std::thread m_thread;
};

} // namespace testing
