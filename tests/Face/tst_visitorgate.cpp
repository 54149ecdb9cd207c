// The visitor gate's registration page over the real facade with a scripted engine: which face
// alarms it takes in, the one compare at a time, the replies it owns and the rule that picks
// the candidate, the visit rows it writes, and the gate it opens and closes again.

#include "KitTest.h"
#include "VisitorGateTestSupport.h"

#include "AccessOperatorWidget.h"
#include "MatchResultWidget.h"
#include "PersonalInfoWidget.h"
#include "RegisterIcon.h"
#include "VisitorCaptureWidget.h"
#include "VisitorGateRules.h"
#include "VisitorRegisterListWidget.h"
#include "VisitorRegisterWidget.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/MessageCenter.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextEdit>

#include <memory>

using visitortest::ScriptedFaceEngine;
using visitortest::postedOf;

namespace {

constexpr int kCamera = 3;
const QString kCameraText = QStringLiteral("3");

struct Reply
{
    intptr_t value = 0;
    int device = kCamera;
    int count = 0;
    QVector<int> ids;
    QVector<int> scores;
    bool withArrays = true;
    float *feature = nullptr;
};

int32_t *intArray(const QVector<int> &values)
{
    auto *array = new int32_t[size_t(qMax(1, values.size()))]();
    for (int i = 0; i < values.size(); ++i)
        array[i] = values.at(i);
    return array;
}

// A 905 reply as the engine sends it; its arrays belong to whoever the reply answers.
Korv_Proto_t replyRecord(const Reply &reply, int32_t **ids = nullptr, int32_t **scores = nullptr)
{
    Korv_Proto_t r = facadetest::record(LOT_FaceLib_Compare);
    r.value = reply.value;
    r.param1 = reply.device;
    r.count = reply.count;
    r.rects = reply.feature;
    if (reply.withArrays) {
        r.faces = intArray(reply.ids);
        r.hits = intArray(reply.scores);
    }
    if (ids)
        *ids = static_cast<int32_t *>(r.faces);
    if (scores)
        *scores = static_cast<int32_t *>(r.hits);
    return r;
}

// Each gate switching as "on DEVICE" or "off DEVICE", in order.
QStringList gateSwitches()
{
    QStringList out;
    for (const Korv_Proto_t &r : postedOf(LOT_Alarm_ControlOutput))
        out << QStringLiteral("%1 %2 %3")
                   .arg(r.count == 1 ? "on" : "off")
                   .arg(QString::fromLatin1(r.text1))
                   .arg(r.result);
    return out;
}

QList<TickTimer *> runningTimers(QObject *page)
{
    QList<TickTimer *> out;
    for (TickTimer *timer : page->findChildren<TickTimer *>()) {
        if (timer->isActive())
            out << timer;
    }
    return out;
}

void fireGateTimers(QObject *page)
{
    for (TickTimer *timer : runningTimers(page)) {
        QCOMPARE(timer->interval(), visitorgate::kGateOpenMs);
        timer->tick();
    }
}

bool isReddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

class VisitorGateTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_clock.reset(new lumora::ScopedManualClock(
            QDateTime(QDate(2026, 3, 10), QTime(9, 5, 30), Qt::UTC).toSecsSinceEpoch()));
        ScriptedFaceEngine::featureSize() = 128;
        ScriptedFaceEngine::extractResult() = 1;
        ScriptedFaceEngine::extractions().clear();
        QFile::remove(QLatin1String(SqlVisitorDatabase::kFileName));
        m_capture = visitortest::savePicture(QStringLiteral("capture.jpg"), Qt::darkGreen);
        m_enrolled = visitortest::savePicture(QStringLiteral("enrolled-7.jpg"), Qt::red);
    }
    void cleanup()
    {
        m_page.reset();
        MessageCenter::destroyInstance();
        SqlVisitorDatabase::release();
        CCommon::destroyInstance();
        CCommon::setEngineFactory({});
        QFile::remove(QLatin1String(SqlVisitorDatabase::kFileName));
        QFile::remove(ConfigKeys::fileName);
        m_clock.reset();
    }

    void layouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("takesCaptures");
        QTest::addColumn<bool>("handlesReplies");
        QTest::newRow("0: no capture, no reply") << 0 << false << false << false;
        QTest::newRow("1: the visitor layout registers") << 1 << true << true << true;
        QTest::newRow("2: replies handled, nothing requested") << 2 << false << false << true;
    }
    void layouts()
    {
        QFETCH(int, layout);
        QFETCH(bool, registered);
        QFETCH(bool, takesCaptures);
        QFETCH(bool, handlesReplies);
        makePage({layout, 0, QString()});
        QCOMPARE(m_page->isRegistered(), registered);
        MessageCenter::instance()->dispatch(visitortest::faceAlarm(151, m_capture).get());
        QCOMPARE(m_page->listPanel()->entries().size(), takesCaptures ? 1 : 0);
        QCOMPARE(int(postedOf(LOT_FaceLib_Compare).size()), takesCaptures ? 1 : 0);

        // A compare the page itself sent, as in the visitor layout; only the layout 0
        // switch keeps the page from answering it.
        if (!takesCaptures)
            m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        const auto sent = postedOf(LOT_FaceLib_Compare);
        QCOMPARE(int(sent.size()), layout == 0 ? 0 : 1);
        if (layout == 0) {
            int32_t *ids = nullptr;
            int32_t *scores = nullptr;
            registrytest::deliver(
                replyRecord({0x1234, kCamera, 1, {7}, {95}, true, nullptr}, &ids, &scores));
            QCOMPARE(resultText(), QString());
            // Not the page's: its arrays stay with whoever asked.
            delete[] ids;
            delete[] scores;
            return;
        }
        Reply reply;
        reply.value = sent.front().value;
        reply.feature = static_cast<float *>(sent.front().rects);
        deliver(reply);
        QCOMPARE(resultText(), handlesReplies ? QStringLiteral("No pass,please manually release!")
                                              : QString());
        QVERIFY(!m_page->compareOutstanding());
    }

    void popupSwitchOffDispatchesNothing()
    {
        makePage({1, 0, QString()});
        MessageCenter::instance()->setPopupAll(false);
        MessageCenter::instance()->dispatch(visitortest::faceAlarm(153, m_capture).get());
        QVERIFY(m_page->listPanel()->entries().isEmpty());
        MessageCenter::instance()->setPopupAll(true);
        MessageCenter::instance()->dispatch(visitortest::faceAlarm(153, m_capture).get());
        QCOMPARE(m_page->listPanel()->entries().size(), 1);
    }

    void alarmTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("taken");
        QTest::newRow("52 ATM face") << 52 << true;
        QTest::newRow("151 face unknown") << 151 << true;
        QTest::newRow("153 face known") << 153 << true;
        QTest::newRow("150 face detect") << 150 << false;
        QTest::newRow("152 except face") << 152 << false;
        QTest::newRow("3 motion") << 3 << false;
    }
    void alarmTypes()
    {
        QFETCH(int, code);
        QFETCH(bool, taken);
        makePage({1, 0, QString()});
        m_page->dispatch(visitortest::faceAlarm(code, m_capture).get());
        QCOMPARE(m_page->listPanel()->entries().size(), taken ? 1 : 0);
        QCOMPARE(int(postedOf(LOT_FaceLib_Compare).size()), taken ? 1 : 0);
        if (taken)
            QCOMPARE(m_page->capturePanel()->infoLabel()->text(),
                     QStringLiteral("Time:2026:03:10:09:05:30 Type:Go out"));
    }

    void oneCompareAtATime()
    {
        makePage({1, 0, QString()});
        m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        QCOMPARE(m_page->listPanel()->entries().size(), 2);
        auto sent = postedOf(LOT_FaceLib_Compare);
        QCOMPARE(int(sent.size()), 1);
        const Korv_Proto_t &request = sent.front();
        QCOMPARE(request.result, kCamera);
        QVERIFY(request.rects);
        QCOMPARE(request.count, 1);
        QCOMPARE(request.param1, 0);
        QCOMPARE(request.value, reinterpret_cast<intptr_t>(request.rects));
        // The extraction wrote into the array that travels with the request.
        QCOMPARE(static_cast<float *>(request.rects)[127], 0.25f);
        const QList<ScriptedFaceEngine::Extraction> done = ScriptedFaceEngine::extractions();
        QCOMPARE(done.size(), 2);
        QCOMPARE(done.first().path, m_capture);
        QVERIFY(!done.first().withBytes);
        QCOMPARE(done.first().width, 160);
        QCOMPARE(done.first().height, 120);
        QCOMPARE(done.first().byteCount, 0);

        deliver({request.value, kCamera, 0, {}, {}, true, static_cast<float *>(request.rects)});
        QVERIFY(!m_page->compareOutstanding());
        m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        sent = postedOf(LOT_FaceLib_Compare);
        QCOMPARE(int(sent.size()), 2);
        QVERIFY(m_page->compareOutstanding());
    }

    void nothingToCompare_data()
    {
        QTest::addColumn<int>("featureSize");
        QTest::addColumn<int>("extraction");
        QTest::addColumn<bool>("missingFile");
        QTest::addColumn<int>("extractions");
        QTest::newRow("no feature length") << 0 << 1 << false << 0;
        QTest::newRow("negative feature length") << -4 << 1 << false << 0;
        QTest::newRow("extraction failed") << 128 << 0 << false << 1;
        QTest::newRow("extraction other than 1") << 128 << 2 << false << 1;
        QTest::newRow("a file that does not load") << 128 << 1 << true << 0;
        QTest::newRow("picture bytes that do not decode") << 128 << 1 << false << 0;
    }
    void nothingToCompare()
    {
        QFETCH(int, featureSize);
        QFETCH(int, extraction);
        QFETCH(bool, missingFile);
        QFETCH(int, extractions);
        ScriptedFaceEngine::featureSize() = featureSize;
        ScriptedFaceEngine::extractResult() = extraction;
        makePage({1, 0, QString()});
        const QString path = missingFile ? QStringLiteral("missing.jpg") : m_capture;
        const bool badBytes = QByteArray(QTest::currentDataTag()).contains("bytes");
        m_page->dispatch(visitortest::faceAlarm(151, badBytes ? QString() : path, kCameraText,
                                                badBytes ? QByteArray("\xff\xd8 broken")
                                                         : QByteArray())
                             .get());
        QCOMPARE(m_page->listPanel()->entries().size(), 1);
        QCOMPARE(ScriptedFaceEngine::extractions().size(), extractions);
        QVERIFY(postedOf(LOT_FaceLib_Compare).empty());
        QVERIFY(!m_page->compareOutstanding());
    }

    void pictureBytesTakeTheBytesBranch()
    {
        makePage({1, 0, QString()});
        const QByteArray bytes = visitortest::jpeg(visitortest::picture(Qt::blue, 160, 120));
        m_page->dispatch(visitortest::faceAlarm(153, QString(), kCameraText, bytes).get());
        const QList<ScriptedFaceEngine::Extraction> done = ScriptedFaceEngine::extractions();
        QCOMPARE(done.size(), 1);
        QVERIFY(done.first().path.isEmpty());
        QVERIFY(done.first().withBytes);
        QCOMPARE(done.first().width, 160);
        QCOMPARE(done.first().height, 120);
        QCOMPARE(done.first().byteCount, 160 * 120 * 3);
        QCOMPARE(int(postedOf(LOT_FaceLib_Compare).size()), 1);
        QCOMPARE(m_page->listPanel()->entries().first()->timeLabel()->text(),
                 QStringLiteral("Time2026:03:10:09:05:30"));
        QVERIFY(!m_page->capturePanel()->picture().isNull());
    }

    void visitRecordOfUnterminatedTexts()
    {
        auto person = std::make_unique<PersonDBInfo>();
        person->personId = 5;
        std::memset(person->name, 'a', sizeof person->name);
        std::memset(person->company, 'c', sizeof person->company);
        const QByteArray twoByte = QString(40, QChar(0x00E9)).toUtf8(); // 80 bytes
        std::memcpy(person->certificate, twoByte.constData(), sizeof person->certificate);
        const VisitorInfo visit = visitorgate::visitRecord(
            *person, QDateTime(QDate(2026, 3, 10), QTime(9, 5, 30)));
        QCOMPARE(store::fieldText(visit.name), QString(63, QLatin1Char('a')));
        QCOMPARE(store::fieldText(visit.company), QString(255, QLatin1Char('c')));
        // Cut on a character boundary: 31 whole two-byte characters.
        QCOMPARE(store::fieldText(visit.certificate), QString(31, QChar(0x00E9)));
        QCOMPARE(visit.passReason, 1);
        QCOMPARE(visit.tovistorName[0], '\0');
        QCOMPARE(QByteArray(visit.visitTime), QByteArray("2026-03-10 09:05:30"));
    }

    void replies_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<QVector<int>>("scores");
        QTest::addColumn<bool>("withArrays");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("visitor"); // the person of the visit row, 0 for no row
        QTest::addColumn<bool>("released");
        const QString nobody = QStringLiteral("No pass,please manually release!");
        const QString unknown = QStringLiteral("No record was found!");
        const QString through = QStringLiteral("Audit through, please release!");
        QTest::newRow("count 0") << 0 << QVector<int>() << QVector<int>() << true << nobody << 0
                                 << false;
        QTest::newRow("negative count reads as 0")
            << -3 << QVector<int>{7} << QVector<int>{95} << true << nobody << 0 << false;
        QTest::newRow("a count without arrays")
            << 2 << QVector<int>() << QVector<int>() << false << nobody << 0 << false;
        QTest::newRow("equal best scores take the first")
            << 2 << QVector<int>{7, 9} << QVector<int>{85, 85} << true << through << 7 << true;
        QTest::newRow("a later higher score wins")
            << 3 << QVector<int>{9, 7, 12} << QVector<int>{82, 90, 88} << true << through << 7
            << true;
        QTest::newRow("80 is no match for an enrolled person")
            << 1 << QVector<int>{7} << QVector<int>{80} << true << unknown << 0 << false;
        QTest::newRow("81 is a match") << 1 << QVector<int>{9} << QVector<int>{81} << true
                                       << through << 9 << true;
        QTest::newRow("unknown person") << 1 << QVector<int>{44} << QVector<int>{97} << true
                                        << unknown << 0 << false;
        QTest::newRow("blacklisted: a row, no gate")
            << 1 << QVector<int>{12} << QVector<int>{90} << true << QStringLiteral("BLACK!")
            << 12 << false;
        QTest::newRow("negative and zero scores never win")
            << 2 << QVector<int>{7, 9} << QVector<int>{-5, 0} << true << unknown << 0 << false;
        QTest::newRow("a 63-byte name is stored whole")
            << 1 << QVector<int>{20} << QVector<int>{99} << true << through << 20 << true;
    }
    void replies()
    {
        QFETCH(int, count);
        QFETCH(QVector<int>, ids);
        QFETCH(QVector<int>, scores);
        QFETCH(bool, withArrays);
        QFETCH(QString, result);
        QFETCH(int, visitor);
        QFETCH(bool, released);
        makePage({1, 0, QString()});
        enrolPersons();
        const Korv_Proto_t request = compareCapture();
        Reply reply{request.value, kCamera, count, ids, scores, withArrays,
                    static_cast<float *>(request.rects)};
        deliver(reply);

        QCOMPARE(resultText(), result);
        QVERIFY(!m_page->compareOutstanding());
        const QList<visitortest::VisitRow> rows = visitortest::visitRows();
        QCOMPARE(rows.size(), visitor ? 1 : 0);
        QCOMPARE(gateSwitches(), released ? QStringList{"on 3 0"} : QStringList());
        PersonalInfoWidget *info = m_page->matchPanel()->personInfo();
        if (!visitor) {
            QCOMPARE(info->nameValue()->text(), QString());
            QCOMPARE(info->memoBox()->toPlainText(), QString());
            return;
        }
        const visitortest::Person person = personOf(visitor);
        const visitortest::VisitRow &row = rows.first();
        QCOMPARE(row.personId, visitor);
        QCOMPARE(row.name, person.name);
        QCOMPARE(row.sex, person.sex);
        QCOMPARE(row.type, person.type);
        QCOMPARE(row.certificate, person.certificate);
        QCOMPARE(row.company, person.company);
        QCOMPARE(row.passReason, 1);
        QCOMPARE(row.tovistorName, QString());
        QCOMPARE(row.visitReason, QString());
        QCOMPARE(row.visitTime, QStringLiteral("2026-03-10 09:05:30"));
        QCOMPARE(row.picturePath, person.picturePath);
        QCOMPARE(info->nameValue()->text(), person.name);
        const int best = *std::max_element(scores.begin(), scores.end());
        QCOMPARE(info->memoBox()->toPlainText(), QStringLiteral("similarity:%%1").arg(best));
        if (visitor == 7)
            QVERIFY(isReddish(visitortest::centreOf(m_page->matchPanel()->pictureLabel())));
    }

    void engineErrorReplyReadsAsNobody()
    {
        makePage({1, 0, QString()});
        const Korv_Proto_t request = compareCapture();
        // The engine's error reply: count 0, no arrays, no feature echoed, device 0.
        deliver({request.value, 0, 0, {}, {}, false, nullptr});
        QCOMPARE(resultText(), QStringLiteral("No pass,please manually release!"));
        QVERIFY(!m_page->compareOutstanding());
        QVERIFY(gateSwitches().isEmpty());
        // The feature array went with the reply: the next capture gets a fresh one.
        m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        QCOMPARE(int(postedOf(LOT_FaceLib_Compare).size()), 2);
    }

    void repliesOfOthersAreLeftAlone_data()
    {
        QTest::addColumn<bool>("valueZero");
        QTest::newRow("requester value 0") << true;
        QTest::newRow("another requester's value") << false;
    }
    void repliesOfOthersAreLeftAlone()
    {
        QFETCH(bool, valueZero);
        makePage({1, 0, QString()});
        enrolPersons();
        const Korv_Proto_t request = compareCapture();
        float other[4] = {};
        int32_t *ids = nullptr;
        int32_t *scores = nullptr;
        Reply reply{valueZero ? 0 : reinterpret_cast<intptr_t>(other), kCamera, 1, {7}, {95},
                    true, other};
        registrytest::deliver(replyRecord(reply, &ids, &scores));
        QCOMPARE(resultText(), QString());
        QVERIFY(m_page->compareOutstanding());
        QVERIFY(visitortest::visitRows().isEmpty());
        // Still the other requester's: readable and freed here.
        QCOMPARE(ids[0], 7);
        QCOMPARE(scores[0], 95);
        delete[] ids;
        delete[] scores;
        deliver({request.value, kCamera, 1, {7}, {95}, true, static_cast<float *>(request.rects)});
        QCOMPARE(resultText(), QStringLiteral("Audit through, please release!"));
    }

    void lateReplyAfterTheTimeOut()
    {
        makePage({1, 0, QString()});
        enrolPersons();
        const Korv_Proto_t first = compareCapture();
        (*m_clock)->advanceMs(visitorgate::kCompareTimeoutMs);
        // The flag cleared at the time-out lets the next capture be compared.
        m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        const auto sent = postedOf(LOT_FaceLib_Compare);
        QCOMPARE(int(sent.size()), 2);
        const Korv_Proto_t second = sent.back();
        QVERIFY(second.value != first.value);

        deliver({first.value, kCamera, 1, {7}, {95}, true, static_cast<float *>(first.rects)});
        QCOMPARE(resultText(), QString());
        QVERIFY(visitortest::visitRows().isEmpty());
        QVERIFY(m_page->compareOutstanding());
        deliver({second.value, kCamera, 1, {9}, {92}, true, static_cast<float *>(second.rects)});
        QCOMPARE(resultText(), QStringLiteral("Audit through, please release!"));
        QCOMPARE(visitortest::visitRows().size(), 1);
    }

    void replyAfterTheTimeOutShowsNothing()
    {
        makePage({1, 0, QString()});
        enrolPersons();
        const Korv_Proto_t request = compareCapture();
        (*m_clock)->advanceMs(visitorgate::kCompareTimeoutMs + 1);
        deliver({request.value, kCamera, 1, {7}, {95}, true,
                 static_cast<float *>(request.rects)});
        QCOMPARE(resultText(), QString());
        QVERIFY(!m_page->compareOutstanding());
        QVERIFY(gateSwitches().isEmpty());
        // Answered once: a second copy of the reply is no longer the page's.
        int32_t *ids = nullptr;
        int32_t *scores = nullptr;
        registrytest::deliver(replyRecord({request.value, kCamera, 1, {7}, {95}, true, nullptr},
                                          &ids, &scores));
        QCOMPARE(ids[0], 7);
        delete[] ids;
        delete[] scores;
    }

    void gate_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("device"); // that the match switches; "" for none
        QTest::addColumn<bool>("manual");
        QTest::newRow("gate device set") << QStringLiteral("5") << QStringLiteral("5") << true;
        QTest::newRow("no gate device: the camera") << QString() << QStringLiteral("3") << false;
        QTest::newRow("not a number: the camera") << QStringLiteral("gate") << QStringLiteral("3")
                                                  << false;
        QTest::newRow("gate device 0: the camera") << QStringLiteral("0") << QStringLiteral("3")
                                                   << false;
    }
    void gate()
    {
        QFETCH(QString, setting);
        QFETCH(QString, device);
        QFETCH(bool, manual);
        makePage({1, 0, setting});
        QCOMPARE(CCommon::instance()->GetGateDeviceId(), manual ? device.toInt() : 0);
        enrolPersons();
        Korv_Proto_t request = compareCapture();
        deliver({request.value, kCamera, 1, {7}, {90}, true, static_cast<float *>(request.rects)});
        QCOMPARE(gateSwitches(), QStringList{"on " + device + " 0"});
        QCOMPARE(runningTimers(m_page.get()).size(), 1);
        fireGateTimers(m_page.get());
        QCOMPARE(gateSwitches(), (QStringList{"on " + device + " 0", "off " + device + " 0"}));

        // Two releases within the two seconds: each switches off once.
        registrytest::engine()->clearPosted();
        for (int i = 0; i < 2; ++i) {
            request = compareCapture();
            deliver({request.value, kCamera, 1, {9}, {88}, true,
                     static_cast<float *>(request.rects)});
        }
        QCOMPARE(runningTimers(m_page.get()).size(), 2);
        fireGateTimers(m_page.get());
        const QString on = "on " + device + " 0";
        const QString off = "off " + device + " 0";
        QCOMPARE(gateSwitches(), (QStringList{on, on, off, off}));
        QVERIFY(runningTimers(m_page.get()).isEmpty());

        registrytest::engine()->clearPosted();
        m_page->passSlot();
        fireGateTimers(m_page.get());
        QCOMPARE(gateSwitches(), manual ? (QStringList{on, off}) : QStringList());
    }

    void manualReleaseThroughTheDialog()
    {
        makePage({1, 0, QStringLiteral("5")});
        m_page->operatorBar()->accessManualSlot();
        emit m_page->operatorBar()->passSignal();
        fireGateTimers(m_page.get());
        QCOMPARE(gateSwitches(), (QStringList{"on 5 0", "off 5 0"}));
    }

private:
    void makePage(const visitortest::Settings &settings)
    {
        visitortest::writeConfig(settings);
        registrytest::installEngine<ScriptedFaceEngine>();
        CCommon::instance();
        MessageCenter::instance()->setSound(false);
        m_page = std::make_unique<VisitorRegisterWidget>();
        m_page->resize(1220, 700);
    }

    static QList<visitortest::Person> persons()
    {
        const QString longName = QString(21, QChar(0x5F20)); // 63 bytes in UTF-8
        return {
            {7, QStringLiteral("Alice Martin"), 1, 1, 0, QStringLiteral("ID-7"),
             QStringLiteral("Acme"), QStringLiteral("enrolled-7.jpg")},
            {9, QStringLiteral("Bob Stone"), 2, 0, 1, QStringLiteral("P-9"),
             QStringLiteral("Stone Ltd"), QStringLiteral("enrolled-9.jpg")},
            {12, QStringLiteral("Eve Black"), visitorgate::kBlacklistOrg, 1, 2,
             QStringLiteral("L-12"), QString(), QStringLiteral("enrolled-12.jpg")},
            {20, longName, 1, 0, 0, QStringLiteral("ID-20"), QStringLiteral("Far East"),
             QString()},
        };
    }
    static visitortest::Person personOf(int id)
    {
        for (const visitortest::Person &p : persons()) {
            if (p.personId == id)
                return p;
        }
        return {};
    }
    void enrolPersons()
    {
        for (const visitortest::Person &p : persons())
            QVERIFY(visitortest::enrol(p));
    }
    // A capture that is compared; the request it posted.
    Korv_Proto_t compareCapture()
    {
        const size_t before = postedOf(LOT_FaceLib_Compare).size();
        m_page->dispatch(visitortest::faceAlarm(151, m_capture).get());
        const auto sent = postedOf(LOT_FaceLib_Compare);
        if (sent.size() != before + 1) {
            qWarning("no compare was posted");
            return facadetest::record(0);
        }
        return sent.back();
    }
    void deliver(const Reply &reply) { registrytest::deliver(replyRecord(reply)); }
    QString resultText() const { return m_page->matchPanel()->resultLabel()->text(); }

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<VisitorRegisterWidget> m_page;
    QString m_capture;
    QString m_enrolled;
};

KIT_TEST_MAIN(VisitorGateTest)
#include "tst_visitorgate.moc"
