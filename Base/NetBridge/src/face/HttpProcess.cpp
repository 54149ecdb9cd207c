/*
 * Turns blocking calls from many threads into HTTP exchanges that a worker object runs on one
 * network thread. An operation fills a message, exchange() adds the stored login, and sendMsg()
 * posts the request to the worker and sleeps until exchangeDone() or watchdogTick() marks it
 * finished; the message then parses the body. m_exchangeMutex lets one exchange run at a time,
 * m_mutex guards the state of that exchange, and m_loginMutex guards the server address and login
 * table. setServer() has to come before login(), whose key the other operations need. Downloads
 * skip the wait and report through a signal.
 */
#include "HttpProcess.h"

#include "HttpWorker.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <random>

namespace netbridge {

namespace {

const char kCrlf[] = "\r\n";
// "文件名称", the words for file name, as the server expects them in the "name" part.
const char kNamePartText[] = "\xe6\x96\x87\xe4\xbb\xb6\xe5\x90\x8d\xe7\xa7\xb0";

// True when the cleaned target lies inside the cleaned folder.
bool isInsideFolder(const QString &path, const QString &folder)
{
    // An empty folder must be refused here, because QDir would take it as the current directory.
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The closing slash keeps siblings out: with folder /data/pics, the path /data/pics2/a.jpg
    // does not start with /data/pics/. A path such as /data/pics/../a.jpg has already been cleaned
    // to /data/a.jpg and fails too. The size test below rejects the bare folder.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return target.startsWith(prefix) && target.size() > prefix.size();
}

} // namespace

// The worker and its call queue move to the thread before it starts, and have no parent because Qt
// does not move an object that has one. Both callbacks run on the network thread.
HttpProcess::HttpProcess(qint64 bodyLimit)
{
    m_worker = new HttpWorker(
        [this](quint64 id, bool ok, const QByteArray &body) { exchangeDone(id, ok, body); },
        [this](const QString &path, bool written) { emit downloadFinished(path, written); },
        bodyLimit);
    m_worker->moveToThread(&m_thread);
    m_workerCalls = new lumora::QueuedCalls;
    m_workerCalls->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("FaceHttp"));
    m_thread.start();
    // Started last, since a tick uses the call queue and the exchange state set up above.
    m_watchdog = std::thread([this] { runWatchdog(); });
}

// Shuts down in dependency order: release a blocked sender, stop the watchdog, let the worker drop
// its network objects, end the thread, and only then delete what that thread used.
HttpProcess::~HttpProcess()
{
    {
        // The flag changes under the mutex the sender waits with, so the sender cannot check it,
        // miss the change and then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    {
        std::lock_guard<std::mutex> lock(m_watchdogMutex);
        m_watchdogStop = true;
    }
    m_watchdogWake.notify_all();
    // Joined before the queue and worker are deleted, because a tick may still be posting an abort
    // to them.
    m_watchdog.join();
    HttpWorker *worker = m_worker;
    // The worker's last call ends the loop, so everything queued before it still runs.
    if (QThread::currentThread() == &m_thread
        || !m_workerCalls->post([this, worker] {
               worker->shutdown();
               m_thread.quit();
           }))
        m_thread.quit();
    m_thread.waitEnded();
    delete m_workerCalls;
    delete m_worker;
}

// Affects later logins only; a stored login is found by the host and port its own message carried.
void HttpProcess::setServer(const QString &host, int port)
{
    std::lock_guard<std::mutex> lock(m_loginMutex);
    m_serverHost = host;
    m_serverPort = port;
}

// The same second gives the same boundary. The last number drawn is written first: seed 1 draws
// 48271, 182605794 and 1291394886, so the result is 27 dashes followed by
// 129139488618260579448271.
QByteArray HttpProcess::makeBoundary(int64_t seedSeconds)
{
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seedSeconds));
    // Drawn in separate statements because the order of calls inside one expression is not fixed.
    const qulonglong first = generator();
    const qulonglong second = generator();
    const qulonglong third = generator();
    return QByteArray(27, '-') + QByteArray::number(third) + QByteArray::number(second)
        + QByteArray::number(first);
}

// Builds two parts, the fixed text and then the picture. The boundary must be the one announced in
// the Content-Type header, and every delimiter line puts two more dashes in front of it.
QByteArray HttpProcess::multipartBody(const QByteArray &boundary, const QByteArray &picture)
{
    QByteArray body;
    body += "--" + boundary + kCrlf;
    body += QByteArray("Content-Disposition: form-data; name=\"name\"") + kCrlf;
    body += QByteArray("Content-Transfer-Encoding: 8bit") + kCrlf;
    // This empty line ends the part's headers; without it the text would be read as another
    // header.
    body += kCrlf;
    body += kNamePartText;
    // The line break before a delimiter belongs to the delimiter, not to the part's content. The
    // QByteArray wrapper is needed because two plain character arrays cannot be added.
    body += kCrlf + QByteArray("--") + boundary + kCrlf;
    body += QByteArray("Content-Disposition: form-data; name=\"img\"; filename=\"photo.jpg\"")
        + kCrlf;
    body += QByteArray("Content-Transfer-Encoding: 8bit") + kCrlf;
    body += kCrlf;
    // Appended by length, so zero bytes inside the picture are kept.
    body += picture;
    // The two dashes after the boundary mark the end of the whole body.
    body += kCrlf + QByteArray("--") + boundary + "--" + kCrlf;
    return body;
}

// Returns 0 only for an accepted reply. A refusal before the send leaves the caller's body
// untouched, while a failure after it leaves the body empty.
int HttpProcess::sendMsg(CMessage &message, int mode, QByteArray &body)
{
    if (QThread::currentThread() == &m_thread) {
        // The client's thread must stay free to carry the exchange it would wait for.
        qWarning().noquote() << "----HttpProcess::sendMsg----refused on the client's thread";
        return 1;
    }
    // Held until the return, so a second caller queues here and its time limit does not start
    // until its own request is sent.
    std::lock_guard<std::mutex> exchangeLock(m_exchangeMutex);
    message.setAddress();
    const QString text = message.url();
    qDebug().noquote() << "++++++++++++++++=HttpProcess::sendMsg++++++++++++++++++"
                       << message.loggableUrl();
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        qDebug().noquote() << "----HttpProcess::sendMsg----not a valid server address";
        return 1;
    }
    // Both stay empty for a GET, where the worker ignores them.
    QByteArray payload;
    QByteArray contentType;
    if (mode == MultipartPost) {
        const QByteArray boundary = makeBoundary(lumora::clock().wallSeconds());
        payload = multipartBody(boundary, message.picture());
        contentType = "multipart/form-data; boundary=" + boundary;
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    // Checked under the mutex the destructor sets it with, so no exchange begins once stopping is
    // visible.
    if (m_stopping)
        return 1;
    // Incremented before use, so the first id is 1 and 0 is free to mean that nothing is in
    // flight.
    const quint64 id = ++m_nextId;
    m_inFlight = id;
    m_state = 1;
    // Must be cleared before the wait, or the result of the previous exchange would end this one
    // at once.
    m_finished = false;
    m_replyBody.clear();
    // Each exchange gets its full time from its own send.
    m_sentMs = lumora::clock().monotonicMs();
    HttpWorker *worker = m_worker;
    // The lambda holds its own copies of the request data, because it runs later on the network
    // thread.
    m_workerCalls->post([worker, id, url, mode, contentType, payload] {
        worker->startExchange(id, url, mode, contentType, payload);
    });
    waitResponse(lock);
    // Saved before the reset. It is still 1 after an error, a timeout or a stop, and only an
    // accepted reply makes it 2.
    const int state = m_state;
    m_state = 0;
    // From here a late reply matches no exchange and exchangeDone() drops it.
    m_inFlight = 0;
    body = m_replyBody;
    m_replyBody.clear();
    return state == 2 ? 0 : 1;
}

// The caller must hold m_mutex. The wait releases it while sleeping, which lets exchangeDone() and
// watchdogTick() take it, and the condition is tested again after a spurious wake-up. There is no
// time limit here; the watchdog supplies it.
void HttpProcess::waitResponse(std::unique_lock<std::mutex> &lock)
{
    qDebug().noquote() << "-------HttpProcess::waitResponse-----------";
    m_changed.wait(lock, [this] { return m_finished || m_stopping; });
    qDebug().noquote() << "-------HttpProcess::waitResponse-----------end";
}

// Runs on the network thread, and the first outcome wins. If exchange 7 timed out and 8 is now in
// flight, a reply for 7 fails the id test; if the sender of 7 has not woken yet, m_finished
// rejects it.
void HttpProcess::exchangeDone(quint64 id, bool ok, const QByteArray &body)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (id != m_inFlight || m_finished)
            return;
        m_state = ok ? 2 : 1;
        m_replyBody = body;
        m_finished = true;
    }
    m_changed.notify_all();
}

// The limit is exclusive: at 10000 ms the exchange still waits, at 10001 ms it is ended. With one
// tick a second, the sender may therefore wait about a second longer than the limit.
void HttpProcess::watchdogTick()
{
    quint64 expired = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_inFlight != 0 && !m_finished
            && lumora::clock().monotonicMs() - m_sentMs > kReplyLimitMs) {
            expired = m_inFlight;
            m_state = 1;
            m_finished = true;
        }
    }
    if (!expired)
        return;
    qDebug().noquote() << "----HttpProcess----no reply within" << kReplyLimitMs << "ms";
    m_changed.notify_all();
    HttpWorker *worker = m_worker;
    // The sender is already released, so a new exchange may have started by the time this runs.
    // Passing the id keeps the abort from hitting it.
    m_workerCalls->post([worker, expired] { worker->abortExchange(expired); });
}

bool HttpProcess::exchangeWaiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inFlight != 0 && !m_finished;
}

void HttpProcess::runWatchdog()
{
    std::unique_lock<std::mutex> lock(m_watchdogMutex);
    while (!m_watchdogStop) {
        // No condition is needed: an early wake-up only causes an extra tick, which decides by the
        // clock.
        m_watchdogWake.wait_for(lock, std::chrono::seconds(1));
        if (m_watchdogStop)
            break;
        // Unlocked during the tick so the destructor can set the stop flag meanwhile. Its
        // notification may then find nobody waiting, but the loop condition reads the flag before
        // the next sleep.
        lock.unlock();
        watchdogTick();
        lock.lock();
    }
}

bool HttpProcess::isOnServer(const QUrl &url, const FaceLoginKey &server)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || server.host.isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return url.host().compare(server.host, Qt::CaseInsensitive) == 0
        && url.port(defaultPort) == server.port;
}

// Returns as soon as the fetch is queued; 0 says nothing about the outcome, which arrives with
// downloadFinished. It does not take m_exchangeMutex, so it can run beside an exchange.
int HttpProcess::downloadFile(const FaceLoginKey &server, const QString &url,
                              const QString &path, const QString &pictureDir)
{
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qDebug().noquote() << "----HttpProcess::downloadFile----not an http URL";
        return -1;
    }
    if (!isOnServer(target, server)) {
        // The logged port is -1 when the URL names none.
        qDebug().noquote() << "----HttpProcess::downloadFile----refused, not on the face server"
                           << target.host() + QLatin1Char(':') + QString::number(target.port());
        return -1;
    }
    if (!isInsideFolder(path, pictureDir)) {
        qDebug().noquote() << "----HttpProcess::downloadFile----target outside the picture folder"
                           << path;
        return -1;
    }
    // The same cleaning as in isInsideFolder(), so the file written is the one checked. The signal
    // carries this absolute path, not the caller's spelling.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    HttpWorker *worker = m_worker;
    m_workerCalls->post([worker, target, file] { worker->startDownload(target, file); });
    return 0;
}

// An unknown login, a failed send and a non-zero parse result all become -1.
int HttpProcess::exchange(const FaceLoginKey &key, CMessage &message, int mode)
{
    {
        // Released before the network wait, so other threads can use the login table during a slow
        // exchange.
        std::lock_guard<std::mutex> lock(m_loginMutex);
        const auto it = m_logins.constFind(key);
        if (it == m_logins.constEnd())
            return -1;
        message.useLoginOf(*it);
    }
    QByteArray body;
    if (sendMsg(message, mode, body) != 0)
        return -1;
    return message.parse(body) == 0 ? 0 : -1;
}

// Calls sendMsg() directly because exchange() needs a table entry that does not exist yet.
// Failure, including a reply without a user id, gives an empty key.
FaceLoginKey HttpProcess::login(const QString &username, const QString &password)
{
    MLogin message;
    message.setCredentials(username, password);
    {
        std::lock_guard<std::mutex> lock(m_loginMutex);
        message.setServer(m_serverHost, m_serverPort);
    }
    QByteArray body;
    if (sendMsg(message, Get, body) != 0 || message.parse(body) != 0
        || message.userId().isEmpty())
        return FaceLoginKey();
    // Taken from the message, since setServer() may have changed the members during the exchange.
    FaceLoginKey key{message.host(), message.port(), message.userId()};
    std::lock_guard<std::mutex> lock(m_loginMutex);
    // Logging in again with the same host, port and user id replaces the stored message.
    m_logins.insert(key, message);
    return key;
}

bool HttpProcess::hasLogin(const FaceLoginKey &key) const
{
    std::lock_guard<std::mutex> lock(m_loginMutex);
    return m_logins.contains(key);
}

// The caller's list is replaced only on success; the other list getters do the same.
int HttpProcess::getUsers(const FaceLoginKey &key, QList<FaceUserInfo> &users)
{
    MUserList message;
    if (exchange(key, message) != 0)
        return -1;
    users = message.users();
    return 0;
}

// Returns the number of groups, so 0 is a success with none found and only -1 is a failure.
int HttpProcess::getGroups(const FaceLoginKey &key, const QString &value,
                           QList<FaceGroupInfo> &groups, const QString &keyName)
{
    MGetGroup message;
    message.setQuery(value, keyName);
    // setQuery() sets no path for a key name it does not know, and a message with an empty path is
    // refused before anything is sent.
    if (message.path().isEmpty() || exchange(key, message) != 0)
        return -1;
    groups = message.groups();
    return groups.size();
}

int HttpProcess::getPersons(const FaceLoginKey &key, QList<FacePersonInfo> &persons)
{
    MPersonList message;
    if (exchange(key, message) != 0)
        return -1;
    persons = message.persons();
    return 0;
}

// The record is both input and output: its personId selects the person, and on success the whole
// record is overwritten.
int HttpProcess::getPersonInfo(const FaceLoginKey &key, FacePersonInfo &person)
{
    MPersonInfo message;
    message.setPerson(person.personId);
    if (exchange(key, message) != 0)
        return -1;
    person = message.person();
    return 0;
}

int HttpProcess::getFaceInfo(const FaceLoginKey &key, FaceImageInfo &face)
{
    MGetFace message(MGetFace::OneFace);
    message.setId(face.faceId);
    if (exchange(key, message) != 0 || message.faces().size() != 1)
        return -1;
    // Copies the record itself, so the caller's face is independent of the message's list.
    face = *message.faces().constFirst();
    return 0;
}

int HttpProcess::getPersonFaces(const FaceLoginKey &key, const QString &personId,
                                QList<FaceImagePtr> &faces)
{
    MGetFace message(MGetFace::FacesOfPerson);
    message.setId(personId);
    if (exchange(key, message) != 0)
        return -1;
    faces = message.faces();
    return 0;
}

// Success returns the channel number from the reply rather than 0.
int HttpProcess::testDevice(const FaceLoginKey &key, const QString &address, int port,
                            const QString &username, const QString &password,
                            const QString &protocol)
{
    MTestDevice message;
    message.setTarget(address, port, username, password, protocol);
    if (exchange(key, message) != 0)
        return -1;
    return message.channelNum();
}

// An empty string reports failure.
QString HttpProcess::addDevice(const FaceLoginKey &key, const QString &address, int port,
                               const QString &username, const QString &password,
                               const QString &name, const QString &protocol, int channelNo,
                               int stream)
{
    MAddDevice message;
    message.setDevice(address, port, username, password, name, protocol, channelNo, stream);
    if (exchange(key, message) != 0)
        return QString();
    return message.deviceId();
}

int HttpProcess::modifyDevice(const FaceLoginKey &key, const AnalyzeDeviceInfo &device)
{
    MModifyDevice message;
    message.setDevice(device);
    return exchange(key, message);
}

// Success returns the message's deleted() value, so callers should test for -1 rather than for 0.
int HttpProcess::deleteDevice(const FaceLoginKey &key, const QString &deviceId)
{
    MDeleteDevice message;
    message.setDeviceId(deviceId);
    if (exchange(key, message) != 0)
        return -1;
    return message.deleted();
}

int HttpProcess::setDeviceGroup(const FaceLoginKey &key, const QString &deviceId,
                                const QString &groupId, bool removing)
{
    // The direction is fixed at construction; one message type serves both adding and removing.
    MDeviceGroup message(removing);
    message.setMember(deviceId, groupId);
    return exchange(key, message);
}

int HttpProcess::getDevices(const FaceLoginKey &key, QList<AnalyzeDeviceInfo> &devices)
{
    MGetDevices message;
    if (exchange(key, message) != 0)
        return -1;
    devices = message.devices();
    return 0;
}

int HttpProcess::getResource(const FaceLoginKey &key, int &total, int &used, int &unused)
{
    MGetResource message;
    if (exchange(key, message) != 0)
        return -1;
    total = message.total();
    used = message.used();
    unused = message.unused();
    return 0;
}

int HttpProcess::videoAnalyze(const FaceLoginKey &key, const QString &deviceId, bool start)
{
    MVideoAnalyze message;
    message.setDeviceId(deviceId, start);
    return exchange(key, message);
}

int HttpProcess::recognize(const FaceLoginKey &key, RecognizeResult &result,
                           const QByteArray &picture, const QString &groupId,
                           const QString &deviceId, int threshold)
{
    MCheckFace message;
    message.setPicture(picture);
    message.setGroup(groupId);
    message.setThreshold(threshold);
    message.setDeviceId(deviceId);
    // The only operation sent as a multipart POST; sendMsg() takes the upload from
    // message.picture().
    if (exchange(key, message, MultipartPost) != 0)
        return -1;
    result = message.result();
    return 0;
}

int HttpProcess::getCompareLog(const FaceLoginKey &key, QList<CompareLogInfo> &logs,
                               int pageNumber, int pageSize, const QDateTime &begin,
                               const QDateTime &end, const QString &personId,
                               const QString &groupId)
{
    MGetCompareLog message(key.userId);
    message.setPage(pageNumber, pageSize);
    message.setTimeRange(begin, end);
    // An empty person or group id means no filter, so its setter is not called.
    if (!personId.isEmpty())
        message.setPerson(personId);
    if (!groupId.isEmpty())
        message.setGroup(groupId);
    if (exchange(key, message) != 0)
        return -1;
    message.getList(logs);
    return 0;
}

int HttpProcess::getCompareCount(const FaceLoginKey &key, const QDateTime &begin,
                                 const QDateTime &end)
{
    MGetCompareLogCount message(key.userId);
    message.setTimeRange(begin, end);
    if (exchange(key, message) != 0)
        return -1;
    qDebug().noquote() << "----HttpProcess::getCompareCount----" << message.count();
    // A count of 0 is a valid answer; only -1 means failure.
    return message.count();
}

} // namespace netbridge
