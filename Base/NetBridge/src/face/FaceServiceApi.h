#pragma once

#include "FacePush.h"
#include "HttpProcess.h"

#include <QObject>

#include <array>
#include <mutex>

namespace netbridge {

class QFaceWebSocket;

// The face servers as the connector sees them: the table of up to 256 logins (sessions),
// the HTTP client and one push socket per session. The sockets and the push slots belong to
// the thread that calls openPush (the connector's); the session table is safe from any thread.
class FaceServiceApi : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSessions = 256;

    FaceServiceApi();
    ~FaceServiceApi() override;

    HttpProcess &http() { return m_http; }

    // Logs a user in; the slot that already holds (host, port, user name) is taken again,
    // else the next free one. The session index, or -1.
    int login(const QString &host, int port, const QString &username, const QString &password);
    // Logs the user of a session in again, with what the session was logged in with; the
    // session index, or -1.
    int relogin(int session);
    // The slot that holds (host, port, user name), or -1.
    int findSession(const QString &host, int port, const QString &username) const;
    // The login key of a session; empty for an index outside 0-255 or an unused slot.
    FaceLoginKey key(int session) const;
    int sessionCount() const;

    void addListener(IPush *listener);
    int openPush(int session);
    int closePush(int session);
    // The push socket of a session, or null; on the sockets' thread.
    QFaceWebSocket *socket(int session) const;
    // Deletes the sockets; called on their thread before the API object goes.
    void deleteSockets();

    // The socket's text and loss, on the socket's thread.
    void receiver(const QString &text, int session);
    void procDisconnect(long session);

private:
    struct Slot
    {
        FaceLoginKey key;
        QString username;
        QString password; // kept for logging in again by itself; never logged
    };

    HttpProcess m_http;
    std::mutex m_loginMutex;
    mutable std::mutex m_tableMutex;
    std::array<Slot, kSessions> m_slots;
    int m_sessionCount = 0;

    std::array<QFaceWebSocket *, kSessions> m_sockets{};
    std::array<bool, kSessions> m_socketWired{};
    QList<IPush *> m_listeners;
    CapturePush m_capture;
    ComparePush m_compare;
};

} // namespace netbridge
