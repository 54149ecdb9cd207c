// The face module over a recording transport: the local face libraries, the checks of the
// requests, the history condition it sends, and a logout the transport refuses.

#include "FaceTestSupport.h"

#include "CFaceCompareChannel.h"
#include "CFaceServerUser.h"
#include "FaceServerRecords.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QtTest>

using engine::CFaceCompareChannel;
using engine::CFaceServerUser;
using engine::Ref;

// Each test function sends engine requests through post() and checks the reply, the calls the
// recording bridge noted, or the objects behind FaceCompare(). A request and its reply share one
// record type but use the fields differently: result carries an input on the way in and the return
// code on the way out, so the input comes back in another field.
class TestFaceCompare : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and before every data row, so libraries and
    // sessions made by one case do not exist in the next.
    void init();
    void cleanup();

    void reservedLibraryMessageFails();
    void libraryOpenGivesAZeroedBufferOfTheCapacity();
    void featureOperationsAnswerTheirStubResults();
    void compareReturnsArraysOfTheSmallerSize();
    void pictureCompareKeepsItsBufferTenSeconds();
    void badRequestsGetTheirCodes_data();
    void badRequestsGetTheirCodes();
    void historyConditionCarriesKindTimesFilterAndPage();
    void freeOfAnArrayNotHandedOutFreesNothing();
    void failedLogoutStillRemovesTheServerUser();

private:
    // Takes the request by const reference and returns the reply separately, so a test can change
    // one field of its request and post it again.
    EngineMessage post(const Korv_Proto_t &request)
    {
        return postFace(*m_fixture->engine, m_fixture->log, request);
    }
    // A 908 login of the fake server: session 0.
    void login()
    {
        Korv_Proto_t request = makeRequest(LOT_FServer_Login, 0x908);
        // The port travels in result; the reply puts its return code there.
        request.result = 8080;
        lumora::copyText(request.text1, "127.0.0.1");
        lumora::copyText(request.text2, "guard");
        lumora::copyText(request.text3, "pw");
        // A failed check returns from this helper only. Qt Test still records the failure, but the
        // calling test goes on to its next statement.
        QCOMPARE(post(request).proto.result, 0);
    }

    // Owns the engine, the log its messages go to and the bridge that records transport calls. It
    // is replaced for each case.
    std::unique_ptr<EngineFixture> m_fixture;
};

void TestFaceCompare::init()
{
    m_fixture = std::make_unique<EngineFixture>();
    QCOMPARE(m_fixture->init(), 0);
}

void TestFaceCompare::cleanup()
{
    // The engine is shut down while the fixture holding its log and bridge still exists; reset()
    // then destroys all of them.
    m_fixture->engine->Uninit();
    m_fixture.reset();
}

// Even a message that does nothing is answered in full: the caller's value and text3 come back,
// and the reply is addressed from the face module to the application.
void TestFaceCompare::reservedLibraryMessageFails()
{
    Korv_Proto_t request = makeRequest(LOT_FaceLib_Reserved, 0x901);
    lumora::copyText(request.text3, "kept");
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(reply.proto.value, intptr_t(0x901));
    QCOMPARE(QByteArray(reply.proto.text3), QByteArray("kept"));
    QCOMPARE(reply.source, int(ENGINE_MODULE_FACE_COMPARE));
    QCOMPARE(reply.target, int(ENGINE_MODULE_APPLICATION));
    QCOMPARE(reply.sync, 1);
}

void TestFaceCompare::libraryOpenGivesAZeroedBufferOfTheCapacity()
{
    Korv_Proto_t request = makeRequest(LOT_FaceLib_Open);
    // The library id goes in result and the capacity in count. The reply returns the id in count,
    // because result then holds the code.
    request.result = 7;
    request.count = 4;
    EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 7);
    // This reference is kept across the second open. Reading capacity 9 through it afterwards
    // shows that the library object was kept and only its buffer changed.
    Ref<CFaceCompareChannel> library(m_fixture->engine->FaceCompare()->FindLibrary(7));
    QVERIFY(library);
    QCOMPARE(library->Capacity(), 4);
    // A second open of the same id gives the same library a new buffer.
    request.count = 9;
    QCOMPARE(post(request).proto.result, 0);
    QCOMPARE(library->Capacity(), 9);

    // One field is wrong at a time: capacity 0 with the valid id 7, then id -1 with the valid
    // capacity 4.
    request.count = 0;
    QCOMPARE(post(request).proto.result, ENGINE_ERR_INVALID_PARAM);
    request.count = 4;
    request.result = -1;
    QCOMPARE(post(request).proto.result, ENGINE_ERR_INVALID_PARAM);
}

void TestFaceCompare::featureOperationsAnswerTheirStubResults()
{
    Korv_Proto_t open = makeRequest(LOT_FaceLib_Open);
    open.result = 3;
    open.count = 8;
    QCOMPARE(post(open).proto.result, 0);
    // Only the first three values are nonzero, which lets the check of feature[0] below notice a
    // write into the caller's array.
    int32_t feature[8] = {1, 2, 3};
    int32_t second[8] = {};

    Korv_Proto_t add = makeRequest(LOT_FaceLib_AddFeature);
    // The 55 is the caller's own number and count names the library. The reply moves them one
    // field along: 55 to count, library 3 to param1.
    add.result = 55;
    add.count = 3;
    add.rects = feature;
    EngineMessage reply = post(add);
    // The library exists and the array is given, yet the answer is -1. That differs from the
    // invalid-parameter code an unknown library gets below.
    QCOMPARE(reply.proto.result, -1);
    QCOMPARE(reply.proto.count, 55);
    QCOMPARE(reply.proto.rects, static_cast<void *>(feature));
    QCOMPARE(reply.proto.param1, 3);
    QCOMPARE(feature[0], 1);
    add.count = 4; // no such library
    reply = post(add);
    QCOMPARE(reply.proto.result, ENGINE_ERR_INVALID_PARAM);
    QCOMPARE(reply.proto.count, 55);
    QCOMPARE(reply.proto.param1, 4);

    // With two arrays the echoes move further along: the caller's 66 to param1, library 3 to
    // param2 and the number of features, 2, to param3. The -1 that a single add returns in result
    // appears here in count, beside result 0.
    Korv_Proto_t several = makeRequest(LOT_FaceLib_AddFeatures);
    several.result = 66;
    several.count = 3;
    several.rects = feature;
    several.faces = second;
    several.param1 = 2;
    reply = post(several);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, -1);
    QCOMPARE(reply.proto.rects, static_cast<void *>(feature));
    QCOMPARE(reply.proto.faces, static_cast<void *>(second));
    QCOMPARE(reply.proto.param1, 66);
    QCOMPARE(reply.proto.param2, 3);
    QCOMPARE(reply.proto.param3, int64_t(2));
    // A missing second array is refused, and the reply still carries the library and the number of
    // features so the requester can match it.
    several.faces = nullptr;
    reply = post(several);
    QCOMPARE(reply.proto.result, ENGINE_ERR_INVALID_PARAM);
    QCOMPARE(reply.proto.param2, 3);
    QCOMPARE(reply.proto.param3, int64_t(2));
}

void TestFaceCompare::compareReturnsArraysOfTheSmallerSize()
{
    Korv_Proto_t open = makeRequest(LOT_FaceLib_Open);
    open.result = 10;
    // The capacity of 4 is below the 10 results wanted later, so the smaller size is 4 and the
    // loop reads four elements of each array.
    open.count = 4;
    QCOMPARE(post(open).proto.result, 0);
    int32_t feature[4] = {};
    Korv_Proto_t compare = makeRequest(LOT_FaceLib_Compare);
    compare.result = 77;
    compare.count = 10; // the library id and the wanted number of results
    compare.rects = feature;
    compare.param2 = 5;
    const EngineMessage reply = post(compare);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 0);
    QCOMPARE(reply.proto.param1, 77);
    QCOMPARE(reply.proto.param2, 5);
    // Both pointers are checked before the loop dereferences them.
    QVERIFY(reply.proto.faces && reply.proto.hits);
    // The reply's fields are untyped pointers. The cast back to int32_t is also what makes the
    // delete[] below valid, since an array must be deleted through its element type.
    auto *indexes = static_cast<int32_t *>(reply.proto.faces);
    auto *scores = static_cast<int32_t *>(reply.proto.hits);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(indexes[i], 0);
        QCOMPARE(scores[i], 0);
    }
    // The arrays are the program's.
    delete[] indexes;
    delete[] scores;

    // Library 11 was not opened, so the request is refused, with count at 0.
    compare.count = 11;
    const EngineMessage unknown = post(compare);
    QCOMPARE(unknown.proto.result, ENGINE_ERR_INVALID_PARAM);
    QCOMPARE(unknown.proto.count, 0);
}

void TestFaceCompare::pictureCompareKeepsItsBufferTenSeconds()
{
    // From here on the expiry of the result buffer follows this clock, so ten seconds pass without
    // a real wait.
    lumora::ScopedManualClock clock;
    const char picture[] = "jpeg bytes";
    Korv_Proto_t request = makeRequest(LOT_FaceLib_ComparePicture);
    // No open was sent for library 2, yet FindLibrary(2) returns it further down: comparing a
    // picture brings the library into being.
    request.result = 2;
    request.rects = const_cast<char *>(picture);
    // sizeof counts the terminating zero as well, so the length is 11 for the ten visible
    // characters.
    request.param1 = int(sizeof picture);
    lumora::copyText(request.text1, "echoed");
    // The transport's -1 must come back in count while result stays 0: the request was carried
    // out, and count holds the transport's own answer.
    m_fixture->bridge()->setResult("CompareFacePicture", -1);
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, -1);
    QCOMPARE(reply.proto.param1, 2);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("echoed"));
    const auto calls = m_fixture->bridge()->calls();
    QCOMPARE(calls.last().name, QStringLiteral("CompareFacePicture"));
    // The first argument is the caller's own address, so the picture is passed on without a copy.
    // The fourth is the address the reply hands out in rects, so transport and requester use the
    // same buffer.
    QCOMPARE(calls.last().args.at(0).toULongLong(), qulonglong(quintptr(picture)));
    QCOMPARE(calls.last().args.at(1).toULongLong(), qulonglong(sizeof picture));
    QCOMPARE(calls.last().args.at(2).toULongLong(), qulonglong(5));
    QCOMPARE(calls.last().args.at(3).toULongLong(), qulonglong(quintptr(reply.proto.rects)));

    Ref<CFaceCompareChannel> library(m_fixture->engine->FaceCompare()->FindLibrary(2));
    QVERIFY(library);
    QVERIFY(library->ResultBuffers().Holds(reply.proto.rects));
    // At exactly 10000 ms the buffer is still held; it may go only after the limit. The short real
    // wait gives a premature release the chance to show.
    clock->advanceMs(10000);
    QTest::qWait(20);
    QVERIFY(library->ResultBuffers().Holds(reply.proto.rects));
    // The clock now stands at 11000 ms. The release does not have to happen within the advance
    // itself, so the check polls for it.
    clock->advanceMs(1000);
    QTRY_VERIFY(!library->ResultBuffers().Holds(reply.proto.rects));

    // Without a length the picture is the file named in text1.
    request.param1 = 0;
    request.rects = nullptr;
    QCOMPARE(post(request).proto.result, 0);
    // Here text1 still holds "echoed", which now serves as the file name. Only a picture address
    // other than null is required of the call.
    QCOMPARE(m_fixture->bridge()->calls().last().args.at(0).toULongLong() != 0, true);
    request.text1[0] = '\0';
    QCOMPARE(post(request).proto.result, ENGINE_ERR_INVALID_PARAM);
    // The name is valid again, so library id 0 alone causes this refusal.
    request.result = 0;
    lumora::copyText(request.text1, "a.jpg");
    QCOMPARE(post(request).proto.result, ENGINE_ERR_INVALID_PARAM);
}

// Each column but the last two of its kind fills the request field of the same name; buffer
// decides whether rects points at memory, and expected is the reply's code.
void TestFaceCompare::badRequestsGetTheirCodes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("buffer");
    QTest::addColumn<int>("param1");
    QTest::addColumn<int>("param2");
    QTest::addColumn<int>("expected");

    // A value that is wrong in itself, such as session -1, gives the invalid code. A well-formed
    // value that names nothing, such as session 3 when only 0 exists, gives the not-found code.
    const int invalid = ENGINE_ERR_INVALID_PARAM;
    const int unknown = ENGINE_ERR_NOT_FOUND;
    QTest::newRow("login on port 0") << int(LOT_FServer_Login) << 0 << 0 << false << 0 << 0
                                     << invalid;
    QTest::newRow("logout of a negative session")
        << int(LOT_FServer_Logout) << 0 << 0 << false << -1 << 0 << invalid;
    QTest::newRow("logout of an unknown session")
        << int(LOT_FServer_Logout) << 0 << 0 << false << 3 << 0 << unknown;
    // For the user list, result is the capacity and param1 the session.
    QTest::newRow("users with no capacity")
        << int(LOT_FServer_GetUsers) << 0 << 0 << true << 0 << 0 << invalid;
    QTest::newRow("users without a buffer")
        << int(LOT_FServer_GetUsers) << 4 << 0 << false << 0 << 0 << invalid;
    QTest::newRow("users of an unknown session")
        << int(LOT_FServer_GetUsers) << 4 << 0 << true << 5 << 0 << unknown;
    // For the searches, result is the kind, count the capacity and param1 the session.
    QTest::newRow("groups of a negative kind")
        << int(LOT_FServer_SearchGroups) << -1 << 4 << true << 0 << 0 << invalid;
    QTest::newRow("persons of a negative capacity")
        << int(LOT_FServer_SearchPersons) << 1 << -4 << true << 0 << 0 << invalid;
    QTest::newRow("faces of a negative session")
        << int(LOT_FServer_SearchFaces) << 1 << 4 << true << -2 << 0 << invalid;
    // For adding a device, result is the mode and rects the device record.
    QTest::newRow("add device of a negative mode")
        << int(LOT_FServer_AddDevToServer) << -1 << 0 << true << 0 << 0 << invalid;
    QTest::newRow("add device without a record")
        << int(LOT_FServer_AddDevToServer) << 2 << 0 << false << 0 << 0 << invalid;
    QTest::newRow("add device to an unknown session")
        << int(LOT_FServer_AddDevToServer) << 2 << 0 << true << 6 << 0 << unknown;
    QTest::newRow("modify without a record")
        << int(LOT_FServer_ModDevToServer) << 0 << 0 << false << 0 << 0 << invalid;
    // Mode 1 of the delete message unbinds an alarm channel. The camera is named by text1 and the
    // port in count, here 8000, and the channel by param2.
    QTest::newRow("unbind a negative channel")
        << int(LOT_FServer_DelDevToServer) << 1 << 8000 << false << 0 << -1 << invalid;
    QTest::newRow("unbind on an unregistered camera")
        << int(LOT_FServer_DelDevToServer) << 1 << 8000 << false << 0 << 0 << unknown;
    QTest::newRow("delete from an unknown session")
        << int(LOT_FServer_DelDevToServer) << 0 << 0 << false << 4 << 0 << unknown;
    QTest::newRow("device cache with no capacity")
        << int(LOT_FServer_GetDevsFromServer) << 0 << 0 << true << 0 << 0 << invalid;
    QTest::newRow("analysis start of a negative session")
        << int(LOT_FServer_StartAnalyze) << 0 << 0 << false << -1 << 0 << invalid;
    QTest::newRow("analysis stop of an unknown session")
        << int(LOT_FServer_StopAnalyze) << 0 << 0 << false << 9 << 0 << unknown;
    QTest::newRow("resource of an unknown session")
        << int(LOT_FServer_GetResource) << 0 << 0 << false << 1 << 0 << unknown;
    // For identification, result is the threshold, param1 the picture length and param2 the
    // session, so the rows vary three separate fields.
    QTest::newRow("identify with threshold 0")
        << int(LOT_FServer_IdentifyFace) << 0 << 0 << true << 10 << 0 << invalid;
    QTest::newRow("identify without a length")
        << int(LOT_FServer_IdentifyFace) << 80 << 0 << true << 0 << 0 << invalid;
    QTest::newRow("identify on a negative session")
        << int(LOT_FServer_IdentifyFace) << 80 << 0 << true << 10 << -1 << invalid;
    QTest::newRow("identify on an unknown session")
        << int(LOT_FServer_IdentifyFace) << 80 << 0 << true << 10 << 4 << unknown;
    QTest::newRow("history free of an unknown session")
        << int(LOT_Alarm_FreeIntelCompare) << 0 << 0 << true << 2 << 0 << unknown;
    QTest::newRow("compare with no library id")
        << int(LOT_FaceLib_Compare) << 0 << 0 << true << 0 << 0 << invalid;
    QTest::newRow("compare with a negative value")
        << int(LOT_FaceLib_Compare) << 0 << 3 << true << -1 << 0 << invalid;
}

void TestFaceCompare::badRequestsGetTheirCodes()
{
    QFETCH(int, id);
    QFETCH(int, result);
    QFETCH(int, count);
    QFETCH(bool, buffer);
    QFETCH(int, param1);
    QFETCH(int, param2);
    QFETCH(int, expected);
    login(); // session 0 exists; the rows name others
    // One zeroed block serves as list buffer, device record or picture, whichever the row's
    // message expects.
    char block[8 * sizeof(FaceServer_Person)] = {};
    Korv_Proto_t request = makeRequest(id, 0x55);
    request.result = result;
    request.count = count;
    request.rects = buffer ? block : nullptr;
    request.param1 = param1;
    request.param2 = param2;
    lumora::copyText(request.text1, "127.0.0.1");
    // Counted after login(), whose own transport call must not be taken for one of the refused
    // request.
    const int callsBefore = m_fixture->bridge()->calls().size();
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, expected);
    QCOMPARE(reply.proto.value, intptr_t(0x55));
    // Nothing of a refused request reaches the transport.
    QCOMPARE(m_fixture->bridge()->calls().size(), callsBefore);
}

void TestFaceCompare::historyConditionCarriesKindTimesFilterAndPage()
{
    login();
    m_fixture->bridge()->setResult("QueryHistoryAlarm", 0);
    Korv_Proto_t request = makeRequest(LOT_Alarm_QueryIntelCompare, 0x806);
    // The high half is the alarm type and the low half the query kind: 153 * 65536 + 4 = 10027012.
    request.result = int32_t((153u << 16) | 4u);
    // Packed the same way, with the page size above the page number: 20 entries, page 3.
    request.count = int32_t((20u << 16) | 3u);
    request.param1 = -5;
    request.param2 = 1767225600;
    request.param4 = 0;
    // Forty digits are more than the filter can carry, which shows where it is cut.
    lumora::copyText(request.text2, "0123456789012345678901234567890123456789");
    const EngineMessage reply = post(request);
    // The fake gives no total, so the history is a failure; the condition went out.
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(reply.proto.count, request.count);
    QCOMPARE(reply.proto.param1, -5);
    QCOMPARE(reply.proto.param3, int64_t(0));

    const auto calls = m_fixture->bridge()->calls();
    QCOMPARE(calls.last().name, QStringLiteral("QueryHistoryAlarm"));
    const QVariantList args = calls.last().args;
    QCOMPARE(args.at(0).toLongLong(), 0LL);  // session
    QCOMPARE(args.at(2).toLongLong(), 2LL);  // the face-server kind
    QCOMPARE(args.at(3).toLongLong(), 4LL);  // query kind
    QCOMPARE(args.at(4).toLongLong(), 202LL);
    // Each time takes two arguments, the low and the high 32 bits of a 64-bit value. For -5 the
    // high part must be -1; a 0 there would turn it into a large positive time.
    QCOMPARE(args.at(5).toLongLong(), -5LL); // start, sign-extended
    QCOMPARE(args.at(6).toLongLong(), -1LL);
    QCOMPARE(args.at(7).toLongLong(), 1767225600LL);
    QCOMPARE(args.at(8).toLongLong(), 0LL);
    QByteArray filter;
    // The filter travels as eight 32-bit words. Copying each word's bytes in order gives back 32
    // bytes: the first 31 digits and a terminating zero.
    for (int i = 9; i < 17; ++i) {
        const int32_t word = int32_t(args.at(i).toLongLong());
        filter.append(reinterpret_cast<const char *>(&word), sizeof word);
    }
    QCOMPARE(filter, QByteArray("0123456789012345678901234567890", 32));
    QCOMPARE(args.at(17).toLongLong(), 3LL);  // page
    QCOMPARE(args.at(18).toLongLong(), 20LL); // page size
    QVERIFY(args.at(19).toULongLong() != 0);  // the request sequence number

    // Any other alarm type sends no compare kind.
    request.result = 4;
    post(request);
    QCOMPARE(m_fixture->bridge()->calls().last().args.at(4).toLongLong(), 0LL);

    // The session is the 64-bit param4: negative is refused, unknown is not found, and
    // neither reaches the transport.
    const int callsBefore = m_fixture->bridge()->calls().size();
    request.param4 = -1;
    QCOMPARE(post(request).proto.result, ENGINE_ERR_INVALID_PARAM);
    // Cut to 32 bits this number would be 0, the session that is logged in. Not found therefore
    // proves that the full width is compared.
    request.param4 = int64_t(1) << 32;
    const EngineMessage unknown = post(request);
    QCOMPARE(unknown.proto.result, ENGINE_ERR_NOT_FOUND);
    QCOMPARE(unknown.proto.param3, int64_t(1) << 32);
    QCOMPARE(m_fixture->bridge()->calls().size(), callsBefore);
}

void TestFaceCompare::freeOfAnArrayNotHandedOutFreesNothing()
{
    login();
    // An array on the test's stack. An engine that freed whatever address it is sent would corrupt
    // memory here, so the address must first be matched against the arrays handed out.
    QueryAlamrResult own[1] = {};
    Korv_Proto_t request = makeRequest(LOT_Alarm_FreeIntelCompare, 0x808);
    request.rects = own;
    request.param1 = 0;
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, ENGINE_ERR_INVALID_PARAM);
    QCOMPARE(reply.proto.param1, 0);
    request.rects = nullptr;
    QCOMPARE(post(request).proto.result, ENGINE_ERR_INVALID_PARAM);
}

void TestFaceCompare::failedLogoutStillRemovesTheServerUser()
{
    login();
    QCOMPARE(m_fixture->engine->FaceCompare()->ServerUserCount(), 1);
    // The transport reports a failed logout. The reply passes the failure on, but the server user
    // is removed all the same, so a second logout finds no session.
    m_fixture->bridge()->setResult("LogoutFaceServer", -1);
    Korv_Proto_t logout = makeRequest(LOT_FServer_Logout, 0x909);
    logout.param1 = 0;
    EngineMessage reply = post(logout);
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(reply.proto.param1, 0);
    QCOMPARE(m_fixture->engine->FaceCompare()->ServerUserCount(), 0);
    QCOMPARE(post(logout).proto.result, ENGINE_ERR_NOT_FOUND);

    // A failed login leaves no server user.
    m_fixture->bridge()->setResult("LoginFaceServer", -1);
    Korv_Proto_t request = makeRequest(LOT_FServer_Login);
    request.result = 8080;
    lumora::copyText(request.text1, "127.0.0.1");
    lumora::copyText(request.text2, "guard");
    lumora::copyText(request.text3, "pw");
    reply = post(request);
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    // On a failed login count and text2 still return the port and the user name, so the requester
    // can tell which login failed.
    QCOMPARE(reply.proto.count, 8080);
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("guard"));
    QCOMPARE(m_fixture->engine->FaceCompare()->ServerUserCount(), 0);
}

// Supplies main() with a QCoreApplication and no GUI; the waiting checks above need its event
// processing.
QTEST_GUILESS_MAIN(TestFaceCompare)
#include "tst_facecompare.moc"
