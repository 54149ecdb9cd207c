/*
 * Keeps the table of logins and runs one push socket per session. A login goes through the HTTP
 * client and yields a slot index, which then names the session in every other call. openPush takes
 * the server from that slot, and the socket's signals lead to receiver and procDisconnect, which
 * pass records to the listeners. The login mutex is taken before the table mutex, and the table
 * mutex is not held during the HTTP login, so lookups need not wait for the network.
 */
#include "FaceServiceApi.h"

#include "QFaceWebSocket.h"

namespace netbridge {

FaceServiceApi::FaceServiceApi() = default;

FaceServiceApi::~FaceServiceApi()
{
    deleteSockets();
}

int FaceServiceApi::login(const QString &host, int port, const QString &username,
                          const QString &password)
{
    if (host.isEmpty() || username.isEmpty() || port < 1 || port > 65535)
        return -1;
    // One login at a time: the server of the next login is a single setting of the client.
    std::lock_guard<std::mutex> serialise(m_loginMutex);
    m_http.setServer(host, port);
    const FaceLoginKey key = m_http.login(username, password);
    if (key.isEmpty())
        return -1;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    // A known host, port and user name keeps its index and only gets the new key and password, so
    // indexes held elsewhere remain valid. With all 256 slots used, a known user can still be
    // refreshed while a new one gets -1.
    for (int i = 0; i < m_sessionCount; ++i) {
        Slot &slot = m_slots[i];
        if (slot.key.host == host && slot.key.port == port && slot.username == username) {
            slot.key = key;
            slot.password = password;
            return i;
        }
    }
    if (m_sessionCount >= kSessions)
        return -1;
    m_slots[m_sessionCount] = Slot{key, username, password};
    // Returns the index just filled and then raises the count: the first login gets 0 and leaves
    // the count at 1.
    return m_sessionCount++;
}

int FaceServiceApi::relogin(int session)
{
    // The slot is copied and the lock released before login() is called, because login() locks the
    // same non-recursive mutex and would otherwise deadlock.
    Slot slot;
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        if (session < 0 || session >= m_sessionCount)
            return -1;
        slot = m_slots[session];
    }
    return login(slot.key.host, slot.key.port, slot.username, slot.password) == session ? session
                                                                                         : -1;
}

int FaceServiceApi::findSession(const QString &host, int port, const QString &username) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (int i = 0; i < m_sessionCount; ++i) {
        const Slot &slot = m_slots[i];
        if (slot.key.host == host && slot.key.port == port && slot.username == username)
            return i;
    }
    return -1;
}

// Returns a copy, so the caller's key is unaffected when a later login replaces the slot.
FaceLoginKey FaceServiceApi::key(int session) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    if (session < 0 || session >= m_sessionCount)
        return FaceLoginKey();
    return m_slots[session].key;
}

int FaceServiceApi::sessionCount() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_sessionCount;
}

// The pointer is stored, not owned, so the listener must outlive the pushes. Listeners are called
// in the order added, and one added twice is called twice.
void FaceServiceApi::addListener(IPush *listener)
{
    m_listeners.append(listener);
}

int FaceServiceApi::openPush(int session)
{
    const FaceLoginKey login = key(session);
    if (session < 0 || session >= kSessions || login.isEmpty())
        return -1;
    // A reference to the array element, so a new socket is stored there at once. It is reused when
    // the session is opened again after closePush.
    QFaceWebSocket *&socket = m_sockets[session];
    if (!socket)
        socket = new QFaceWebSocket(session);
    // Wiring an already connected socket again would deliver each push twice. closePush
    // disconnects and clears the flag, so the next open wires it afresh.
    if (!m_socketWired[session]) {
        connect(socket, &QFaceWebSocket::signalFacetextReceived, this, &FaceServiceApi::receiver,
                Qt::DirectConnection);
        connect(socket, &QFaceWebSocket::signalFacedisConnect, this,
                &FaceServiceApi::procDisconnect, Qt::DirectConnection);
        m_socketWired[session] = true;
    }
    // The socket goes to the server of its own login, not to the latest one.
    return socket->open(login.host, login.port);
}

// The socket object is kept, not deleted. This matters because procDisconnect calls here from
// within the socket's own signal, where deleting the sender would be fatal.
int FaceServiceApi::closePush(int session)
{
    if (session < 0 || session >= kSessions || !m_sockets[session])
        return -1;
    QFaceWebSocket *socket = m_sockets[session];
    socket->close();
    disconnect(socket, nullptr, this, nullptr);
    m_socketWired[session] = false;
    return 0;
}

QFaceWebSocket *FaceServiceApi::socket(int session) const
{
    return session >= 0 && session < kSessions ? m_sockets[session] : nullptr;
}

void FaceServiceApi::deleteSockets()
{
    for (QFaceWebSocket *&socket : m_sockets) {
        if (socket) {
            // Disconnecting first keeps signals raised by abort() from reaching the listeners as a
            // connection loss. Clearing the pointer lets the destructor run this again after an
            // explicit call.
            disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            delete socket;
            socket = nullptr;
        }
    }
    m_socketWired.fill(false);
}

// Both records are members reused for each push, so a listener that needs one later must copy it.
// The parser does not set the session, hence the assignment before the listeners are called.
void FaceServiceApi::receiver(const QString &text, int session)
{
    const PushKind kind = parsePushMessage(text.toUtf8(), m_capture, m_compare);
    if (kind == PushCapture) {
        m_capture.session = session;
        for (IPush *listener : m_listeners)
            listener->OnCapturePush(m_capture);
    } else if (kind == PushCompare) {
        m_compare.session = session;
        for (IPush *listener : m_listeners)
            listener->OnComparePush(m_compare);
    }
}

// The range is checked on the long before it is narrowed to int. Closing comes before the notice
// so that a listener may call openPush from its handler; in the reverse order closePush would undo
// that. The loss reaches listeners through OnCapturePush alone, so handlers must test lost first.
void FaceServiceApi::procDisconnect(long session)
{
    if (session < 0 || session >= kSessions || !m_sockets[session])
        return;
    closePush(static_cast<int>(session));
    CapturePush lost;
    lost.lost = true;
    lost.session = static_cast<int>(session);
    for (IPush *listener : m_listeners)
        listener->OnCapturePush(lost);
}

} // namespace netbridge
