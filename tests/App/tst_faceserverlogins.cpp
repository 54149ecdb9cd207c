// Face-server logins over the fake engine: parameter checks, the server list, library
// searches, logouts, state copies and the binding of devices' face-picture channels.

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "DebugLines.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "FakeCoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "RegistryTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>

using namespace registrytest;

namespace {

// Feeds hand-made replies to the face-server manager through a fake engine and checks what it
// posts, lists, signals and frees. A successful login reply lists the server and triggers a
// library search, whose reply fills that server's library list. A binding posts one camera copy
// per library, and its successful reply starts the analysis. The cases share one manager, so
// init() and cleanup() empty the posted requests and log the test ports out. Searches and bindings
// carry heap blocks that must be freed exactly once, by the manager on a reply or by the test.
const QString kIp = QStringLiteral("127.0.0.1");

// The manager's address serves as the requester mark in the value field. A reply that carries it
// back is the manager's own, and the tests use 77 for some other requester.
intptr_t managerTag()
{
    return reinterpret_cast<intptr_t>(FaceCompareDataManager::instance());
}

// Builds the answer to a login, with result 0 meaning success. The port travels in count here,
// whereas the login request carries it in result.
Korv_Proto_t loginReply(const QString &ip, int port, int handle, int result = 0)
{
    Korv_Proto_t r = facadetest::record(LOT_FServer_Login);
    r.result = result;
    r.param1 = handle;
    r.count = port;
    r.value = managerTag();
    // The temporary byte array lives until the end of this statement, long enough for the copy. At
    // most one byte less than the field is written, so its last byte keeps what record() left
    // there.
    std::strncpy(r.text1, ip.toUtf8().constData(), sizeof r.text1 - 1);
    std::strcpy(r.text2, "face-user");
    std::strcpy(r.text3, "Face-secret");
    return r;
}

// Returns copies of the records, which stay usable after clearPosted(). Their rects still point to
// the same blocks as the posted ones, so a block must not be freed through both.
std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

// Gives back the blocks of every posted search and binding, as their replies would.
void freePostedBlocks()
{
    // Each block has to be deleted as the type it was allocated with: a char array for a search, a
    // FaceServer_Device for a binding. A request whose reply has already been handled must be
    // cleared from the list beforehand, or its block would be freed twice here.
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == LOT_FServer_SearchGroups)
            delete[] static_cast<char *>(r.rects);
        else if (r.id == LOT_FServer_AddDevToServer)
            delete static_cast<FaceServer_Device *>(r.rects);
    }
    engine()->clearPosted();
}

FaceServer_Groups group(const char *id, int open)
{
    FaceServer_Groups g;
    // Clears the fields that are not set below, so that unused bytes of the record are defined.
    std::memset(&g, 0, sizeof g);
    std::strcpy(g.group_id, id);
    g.open = open;
    return g;
}

} // namespace

class FaceServerLoginsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fake factory has to be in place before the facade is first asked for, since the
        // engine comes from it.
        facadetest::installFakeFactory();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        m_faces = FaceCompareDataManager::instance();
    }
    void cleanupTestCase() { CCommon::destroyInstance(); }
    void init()
    {
        m_lines.reset(new storetest::DebugLines);
        freePostedBlocks();
    }
    // A logout removes one entry per call, so a case that lists a server twice must log it out
    // once itself. A case that uses a new port must add it to this list. Logouts post requests as
    // well, hence the clearing after the loop.
    void cleanup()
    {
        // Every listed server is logged out again, so each case starts with an empty list.
        for (int port : {9001, 9002, 9003, 9004, 9005, 18080})
            m_faces->logoutServer(kIp, port);
        freePostedBlocks();
        m_lines.reset();
    }

    void parameterChecks_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("line");
        const QString head = QStringLiteral("----FaceCompareDataManager::");
        // An empty address leaves two spaces in a row in the expected line.
        QTest::newRow("login without address") << "login" << QString() << 9001
                                               << head + "loginServer--invalid param----  9001 u";
        QTest::newRow("login with port 0") << "login" << kIp << 0
                                           << head + "loginServer--invalid param---- 127.0.0.1 0 u";
        QTest::newRow("logout with negative port") << "logout" << kIp << -1
            << head + "logoutServer--invalid param---- 127.0.0.1 -1";
        QTest::newRow("state without address") << "state" << QString() << 9001
            << head + "getServerStaus--invalid param----  9001";
        // Both overloads of getServerStaus write the same function name, so this line differs from
        // the one above only in its values.
        QTest::newRow("online flag with port 0") << "online" << kIp << 0
            << head + "getServerStaus--invalid param---- 127.0.0.1 0";
        QTest::newRow("libraries with port 0") << "libraries" << kIp << 0
            << head + "getAvailableLibraries--invalid param---- 127.0.0.1 0";
        // This call takes a handle instead of an address, and the port column supplies it.
        QTest::newRow("search with negative handle") << "search" << kIp << -3
            << head + "getLibrariesFromServer--invalid param---- -3";
    }
    void parameterChecks()
    {
        QFETCH(QString, call);
        QFETCH(QString, ip);
        QFETCH(int, port);
        QFETCH(QString, line);
        FaceServerState state;
        // The marked user and the one library show below that a refused call leaves the caller's
        // objects alone.
        state.user = QStringLiteral("untouched");
        QList<FaceServer_Groups> libraries{group("kept", 0)};
        if (call == "login")
            QVERIFY(!m_faces->loginServer(ip, port, QStringLiteral("u"), QStringLiteral("p")));
        else if (call == "logout")
            m_faces->logoutServer(ip, port);
        else if (call == "state")
            m_faces->getServerStaus(ip, port, &state);
        else if (call == "online")
            QVERIFY(!m_faces->getServerStaus(ip, port));
        else if (call == "libraries")
            m_faces->getAvailableLibraries(ip, port, &libraries);
        else
            m_faces->getLibrariesFromServer(port);
        // Comparing the whole list also rules out a second line. The password "p" appears in none
        // of the expected lines.
        QCOMPARE(storetest::DebugLines::lines(), QStringList{line});
        QVERIFY(engine()->posted().empty());
        QCOMPARE(state.user, QStringLiteral("untouched"));
        QCOMPARE(libraries.size(), 1);
    }

    void loginWithoutUserIsRefused()
    {
        QVERIFY(!m_faces->loginServer(kIp, 9001, QString(), QStringLiteral("p")));
        QVERIFY(engine()->posted().empty());
    }

    void loginSuccessListsAndAsksForLibraries()
    {
        QSignalSpy status(m_faces, &FaceCompareDataManager::signalServerStatus);
        // False means only that the server is not known to be online yet. The request has been
        // posted, and the outcome follows as a signal once the reply arrives.
        QVERIFY(!m_faces->loginServer(kIp, 9001, QStringLiteral("face-user"),
                                      QStringLiteral("Face-secret")));
        const std::vector<Korv_Proto_t> logins = postedOf(LOT_FServer_Login);
        QCOMPARE(int(logins.size()), 1);
        QCOMPARE(logins[0].value, managerTag());
        QCOMPARE(logins[0].result, 9001);
        QCOMPARE(QByteArray(logins[0].text3), QByteArray("Face-secret"));
        // Nothing is announced before the reply.
        QCOMPARE(status.count(), 0);
        engine()->clearPosted();

        deliver(loginReply(kIp, 9001, 12));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first(), (QVariantList{kIp, 9001, true}));
        // The login reply alone sets off the search, which uses the handle 12 just received.
        const std::vector<Korv_Proto_t> searches = postedOf(LOT_FServer_SearchGroups);
        QCOMPARE(int(searches.size()), 1);
        QCOMPARE(searches[0].result, 3);
        // The block has room for 64 group records: 17152 bytes divided by 64 makes 268 bytes each.
        QCOMPARE(searches[0].count, 64);
        QCOMPARE(searches[0].param1, 12);
        QCOMPARE(searches[0].value, managerTag());
        const char *block = static_cast<const char *>(searches[0].rects);
        // The block must go out zeroed, because records that a reply leaves unfilled are read as
        // well when its count is too high.
        QVERIFY(std::all_of(block, block + 17152, [](char c) { return c == 0; }));
        // The password never reaches a debug line.
        QVERIFY(!m_lines->contains(QStringLiteral("Face-secret")));
        QVERIFY(m_lines->contains(
            QStringLiteral("----FaceCompareDataManager::onSlotMessageReceiveFunc---- 1 12 "
                           "127.0.0.1 9001 face-user")));

        // The state copy does hold the password in plain form, unlike the debug lines.
        FaceServerState state;
        m_faces->getServerStaus(kIp, 9001, &state);
        QCOMPARE(state.handle, 12);
        QVERIFY(state.online);
        QCOMPARE(state.user, QStringLiteral("face-user"));
        QCOMPARE(state.password, QStringLiteral("Face-secret"));
        QVERIFY(m_faces->getServerStaus(kIp, 9001));

        // A listed server is answered from the list.
        freePostedBlocks();
        status.clear();
        // The other user and password play no part here: the call returns the listed state, and
        // its signal has already been emitted by the time it returns.
        QVERIFY(m_faces->loginServer(kIp, 9001, QStringLiteral("x"), QStringLiteral("y")));
        QVERIFY(engine()->posted().empty());
        QCOMPARE(status.first(), (QVariantList{kIp, 9001, true}));
    }

    // A server that was listed once stays listed after a failed login, marked offline.
    void failedReplyMarksServerOffline()
    {
        QSignalSpy status(m_faces, &FaceCompareDataManager::signalServerStatus);
        deliver(loginReply(kIp, 9002, 5));
        freePostedBlocks();
        // The failed reply carries handle 0, not 5, so the entry has to be found by address and
        // port.
        deliver(loginReply(kIp, 9002, 0, 4));
        QCOMPARE(status.last(), (QVariantList{kIp, 9002, false}));
        QVERIFY(!m_faces->getServerStaus(kIp, 9002));
        // Clears the earlier signals so that first() below is the one from the new login call.
        status.clear();
        // A listed offline server sends nothing either.
        QVERIFY(!m_faces->loginServer(kIp, 9002, QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(engine()->posted().empty());
        QCOMPARE(status.first(), (QVariantList{kIp, 9002, false}));
    }

    // Unlike a server already listed, an unknown one is not added by a failed reply. The state
    // keeps port 0, and a further login posts a real request instead of being answered from the
    // list.
    void failedFirstLoginListsNothing()
    {
        deliver(loginReply(kIp, 9003, 0, 2));
        FaceServerState state;
        m_faces->getServerStaus(kIp, 9003, &state);
        QCOMPARE(state.port, 0);
        QVERIFY(!m_faces->loginServer(kIp, 9003, QStringLiteral("u"), QStringLiteral("p")));
        QCOMPARE(int(postedOf(LOT_FServer_Login).size()), 1);
    }

    void repeatedHandleAddsNothingButAsksAgain()
    {
        // Handle 21 arrives twice. The list gains one entry, but each reply posts its own library
        // search, which makes two.
        deliver(loginReply(kIp, 9004, 21));
        deliver(loginReply(kIp, 9004, 21));
        QCOMPARE(int(postedOf(LOT_FServer_SearchGroups).size()), 2);
        // A second session of the same address is listed behind the first.
        deliver(loginReply(kIp, 9004, 22));
        FaceServerState state;
        m_faces->getServerStaus(kIp, 9004, &state);
        // Look-ups by address and port stop at the first match, so handle 21 is reported and not
        // 22.
        QCOMPARE(state.handle, 21);
        m_faces->logoutServer(kIp, 9004); // the second entry goes in cleanup
    }

    // A library is kept when its open flag is 0, so of the three records filled in below the
    // middle one is dropped.
    void librariesKeptByOpenFlag_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("mixed flags") << 3 << QStringList{"closed-a", "closed-b"};
        QTest::newRow("count 0 leaves none") << 0 << QStringList{};
        // Only the block's 64 records are read; the zeroed ones are closed libraries too.
        QStringList room{"closed-a", "closed-b"};
        // With the count bounded to 64, record 1 is open and dropped, and records 3 to 63 are
        // zeroed and give 61 empty names. Together with the two closed ones that makes 63
        // libraries.
        for (int i = 3; i < 64; ++i)
            room << QString();
        QTest::newRow("count above the block's room is bounded") << 500 << room;
    }
    void librariesKeptByOpenFlag()
    {
        QFETCH(int, count);
        QFETCH(QStringList, kept);
        QSignalSpy ok(m_faces, &FaceCompareDataManager::signalLibraryOk);
        deliver(loginReply(kIp, 9005, 31));
        const std::vector<Korv_Proto_t> searches = postedOf(LOT_FServer_SearchGroups);
        QCOMPARE(int(searches.size()), 1);
        FaceServer_Groups *groups = static_cast<FaceServer_Groups *>(searches[0].rects);
        // Writes straight into the block the manager allocated, as the engine would before it
        // replies.
        groups[0] = group("closed-a", 0);
        groups[1] = group("open", 1);
        groups[2] = group("closed-b", 0);
        Korv_Proto_t r = searches[0];
        r.result = 0;
        r.count = count;
        // The manager frees the block when it handles the reply. If the request stayed listed,
        // cleanup() would free the same block again.
        engine()->clearPosted();
        deliver(r);
        // The signal comes even when the count is 0 and the list ends up empty.
        QCOMPARE(ok.count(), 1);
        QList<FaceServer_Groups> libraries;
        m_faces->getAvailableLibraries(kIp, 9005, &libraries);
        QStringList ids;
        for (const FaceServer_Groups &g : libraries)
            ids << QString::fromLatin1(g.group_id);
        QCOMPARE(ids, kept);
        QCOMPARE(m_lines->contains(QStringLiteral("1111----group----")), count > 0);
    }

    void searchOfAnotherRequesterIsLeftAlone()
    {
        QSignalSpy ok(m_faces, &FaceCompareDataManager::signalLibraryOk);
        char *block = new char[17152]();
        Korv_Proto_t r = facadetest::record(LOT_FServer_SearchGroups);
        r.rects = block;
        r.count = 1;
        // The value differs from the manager's mark, so the manager must neither announce the
        // result nor free the block. Had it done so, the delete below would be a second one.
        r.value = 77;
        deliver(r);
        QCOMPARE(ok.count(), 0);
        delete[] block; // still the other page's
    }

    // The entry goes as soon as the logout is posted, without waiting for a reply. A second logout
    // therefore finds nothing and posts nothing.
    void logoutPostsForListedServerOnly()
    {
        deliver(loginReply(kIp, 9001, 41));
        freePostedBlocks();
        m_faces->logoutServer(kIp, 9001);
        const std::vector<Korv_Proto_t> logouts = postedOf(LOT_FServer_Logout);
        QCOMPARE(int(logouts.size()), 1);
        QCOMPARE(logouts[0].param1, 41);
        QVERIFY(!m_faces->getServerStaus(kIp, 9001));
        engine()->clearPosted();
        m_faces->logoutServer(kIp, 9001);
        QVERIFY(engine()->posted().empty());
    }

    void bindingsFromTheFaceServerStore()
    {
        prepareBindings();
        DeviceInfo camera = device(5, QStringLiteral("door"), 0);
        // The server is not online: nothing is sent with another server's handle.
        m_faces->bindDeviceChannels(camera);
        QVERIFY(postedOf(LOT_FServer_AddDevToServer).empty());
        QVERIFY(!m_lines->contains(QStringLiteral("Dev-secret-5")));

        deliver(loginReply(kIp, 18080, 9));
        freePostedBlocks();
        m_faces->bindDeviceChannels(camera);
        const std::vector<Korv_Proto_t> sent = postedOf(LOT_FServer_AddDevToServer);
        // The store holds two channels for this device, each with two libraries. Only the one with
        // srctype 1 is bound, once per library, so two requests go out and not four.
        QCOMPARE(int(sent.size()), 2);
        QStringList libraries;
        for (const Korv_Proto_t &r : sent) {
            QCOMPARE(r.param1, 9);
            QCOMPARE(r.result, 1);
            QCOMPARE(r.value, managerTag());
            libraries << QString::fromLatin1(r.text1);
            const FaceServer_Device *source = static_cast<const FaceServer_Device *>(r.rects);
            QCOMPARE(QByteArray(source->address), QByteArray("127.0.0.1"));
            QCOMPARE(source->port, 37005);
            // The stored channel is 3; the request counts from zero and carries 2.
            QCOMPARE(source->channel_no, 2);
            QCOMPARE(source->stream, 0);
            QCOMPARE(QByteArray(source->username), QByteArray("admin"));
            QCOMPARE(QByteArray(source->password), QByteArray("Dev-secret-5"));
            QCOMPARE(source->protocol, 3);
        }
        QCOMPARE(libraries, (QStringList{"lib-1", "lib-2"}));

        // A successful 914 of this manager starts the analysis and frees the copy.
        Korv_Proto_t added = sent[0];
        added.result = 0;
        // The id that comes back in text2 is the one the analysis request must name in its text1.
        std::strcpy(added.text2, "dev-77");
        engine()->clearPosted();
        deliver(added);
        // No reply is delivered for the second binding, so its camera copy is freed here. The
        // first copy went with its reply.
        delete static_cast<FaceServer_Device *>(sent[1].rects);
        const std::vector<Korv_Proto_t> starts = postedOf(LOT_FServer_StartAnalyze);
        QCOMPARE(int(starts.size()), 1);
        QCOMPARE(QByteArray(starts[0].text1), QByteArray("dev-77"));
        QCOMPARE(starts[0].param1, 9);
        QVERIFY(m_lines->contains(QStringLiteral("LOT_FServer_AddDevToServer--- 1 dev-77 lib-1")));
        engine()->clearPosted();
    }

    // The block of a search and the camera copy of a binding are this manager's to free,
    // failed or not; those of other requesters stay theirs.
    void repliesGiveBackTheirBlocks_data()
    {
        // In a notice, state 1 is success, the reverse of a reply record, where result 0 is. Of
        // these rows, just the successful binding of this manager starts an analysis.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("starts");

        QTest::newRow("failed search") << int(LOT_FServer_SearchGroups) << 0 << true << true << 0;
        QTest::newRow("failed binding")
            << int(LOT_FServer_AddDevToServer) << 0 << true << true << 0;
        QTest::newRow("binding") << int(LOT_FServer_AddDevToServer) << 1 << true << true << 1;
        QTest::newRow("another page's failed search")
            << int(LOT_FServer_SearchGroups) << 0 << false << false << 0;
        QTest::newRow("another page's binding")
            << int(LOT_FServer_AddDevToServer) << 1 << false << false << 0;
    }

    // Sends the notice straight through the facade's signal instead of delivering an engine
    // record, so the test can look at the notice afterwards.
    void repliesGiveBackTheirBlocks()
    {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(bool, ours);
        QFETCH(bool, taken);
        QFETCH(int, starts);
        QSignalSpy ok(m_faces, &FaceCompareDataManager::signalLibraryOk);
        DEVICENOTICE *notice = new DEVICENOTICE;
        // The test holds its own reference, which keeps the notice alive until dataTaken() has
        // been read. Release() at the end gives it back.
        notice->AddRef();
        notice->type = type;
        notice->state = state;
        notice->requestValue = ours ? managerTag() : 77;
        notice->text = QStringLiteral("9");
        notice->deviceId = QStringLiteral("dev-5");
        FaceServer_Device *camera = nullptr;
        char *block = nullptr;
        if (type == LOT_FServer_AddDevToServer) {
            camera = new FaceServer_Device();
            std::strcpy(camera->password, "Dev-secret-5");
            notice->data = camera;
        } else {
            block = new char[17152]();
            notice->data = block;
        }
        emit CCommon::instance()->signalDeviceNotice(notice);
        QCOMPARE(notice->dataTaken(), taken);
        QCOMPARE(int(postedOf(LOT_FServer_StartAnalyze).size()), starts);
        QCOMPARE(ok.count(), 0);
        // A block that was taken belongs to the manager, and deleting it here would free it twice.
        // Of the two pointers one is null, and deleting that does nothing.
        if (!taken) {
            delete camera;
            delete[] block;
        }
        notice->Release();
        engine()->clearPosted();
    }

    // Covers the order in which the camera comes online before its face server: the bindings must
    // be made up for when the server's login succeeds.
    void bindingsWaitForTheServerLogin()
    {
        prepareBindings();
        CDevManager *registry = CDevManager::instance();
        DeviceInfo camera = device(5, QStringLiteral("door"), 0);
        registry->addDevice(camera, true);
        DeviceInfo other = device(6, QStringLiteral("gate"), 0);
        registry->addDevice(other, true);
        // Drops what adding the devices posted, so that the checks below see later requests only.
        freePostedBlocks();
        // The camera logs in while the face server is still offline.
        deliver(reply(LOT_Device_Login, QStringLiteral("5"), 0));
        QVERIFY(registry->isDeviceOnline(5));
        QVERIFY(postedOf(LOT_FServer_AddDevToServer).empty());

        deliver(loginReply(kIp, 18080, 14));
        const std::vector<Korv_Proto_t> sent = postedOf(LOT_FServer_AddDevToServer);
        // Both requests belong to device 5, one per library. Device 6 has no channel in the store
        // and has not logged in.
        QCOMPARE(int(sent.size()), 2);
        for (const Korv_Proto_t &r : sent)
            QCOMPARE(r.param1, 14);
        // A login of a server no channel names binds nothing.
        freePostedBlocks();
        deliver(loginReply(kIp, 9003, 15));
        QVERIFY(postedOf(LOT_FServer_AddDevToServer).empty());
        CDevManager::destroyInstance();
    }

private:
    // Starts from an empty device registry and stores one server with two channels for device 5. A
    // failed check in here leaves just this helper, and the calling test runs on.
    void prepareBindings()
    {
        // The registry is destroyed and the database released before the file is removed, so that
        // neither still works on it.
        CDevManager::destroyInstance();
        SqlDeviceDatabase::release();
        removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
        store->deleteVerifyChannel(VerifyServerChannel());
        store->deleteVerifyServer(VerifyServerInfo());
        VerifyServerInfo server;
        server.name = QStringLiteral("faces");
        server.ip = kIp;
        server.port = 18080;
        server.user = QStringLiteral("u");
        server.pass = QStringLiteral("p");
        QVERIFY(store->addVerifyServer(server));
        FaceLibraryRef first;
        std::strcpy(first.id, "lib-1");
        FaceLibraryRef second;
        std::strcpy(second.id, "lib-2");
        VerifyServerChannel pictures;
        pictures.name = QStringLiteral("door");
        pictures.device = QStringLiteral("5");
        pictures.channel = 3;
        pictures.srctype = 1;
        // The id is read after the server has been added, since this function does not set it
        // itself.
        pictures.serverid = server.id;
        pictures.libraries = {first, second};
        QVERIFY(store->addVerifyChannel(pictures));
        // The copy keeps the device, the server and both libraries. It is the counter-example: its
        // srctype of 2 must keep it from being bound.
        VerifyServerChannel video = pictures;
        video.name = QStringLiteral("hall");
        video.channel = 4;
        video.srctype = 2;
        QVERIFY(store->addVerifyChannel(video));
    }

    // Borrowed from the singleton and fetched once in initTestCase(), so no case may destroy the
    // manager.
    FaceCompareDataManager *m_faces = nullptr;
    // Collects the debug lines of one case; cleanup() drops it before init() makes the next.
    std::unique_ptr<storetest::DebugLines> m_lines;
};

QTEST_MAIN(FaceServerLoginsTest)
#include "tst_faceserverlogins.moc"
