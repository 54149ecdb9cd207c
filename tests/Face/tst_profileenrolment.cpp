// The profile page's enrolment form over the real facade with a scripted face engine and the
// real visitor store: which face alarms it takes after "Take Pic", the save checks in their
// order, the row, the picture file and the 903 request of a successful save, blacklist mode,
// "Save and Continue", and the failures that keep the form with its contents.

#include "KitTest.h"
#include "ProfileTestSupport.h"

#include "BlackGuestWindow.h"
#include "GuestEditWindow.h"
#include "GuestTable.h"
#include "NMenu.h"

#include "DemoSeed.h"
#include "EngineProto.h"
#include "Managers/AlarmSubscribeManage.h"

#include "lumora/Clock.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>

#include <cstring>
#include <memory>

using profiletest::Messages;
using visitortest::ScriptedFaceEngine;
using visitortest::postedOf;

namespace {

// intelAlarm() writes this camera number as the text "3" and the subscription below is saved for
// it, so the two have to change together.
constexpr int kCamera = 3;
// 2026-01-05 08:00:00 UTC in seconds, a Monday: the same moment that intelAlarm() writes as its
// time text.
const int64_t kMonday0800 = 1767600000;

// A face alarm as the engine reports it: camera, alarm type and the capture file.
Korv_Proto_t intelAlarm(int code, const QString &path)
{
    // Each copy below stops one byte short of its field, so a path that is too long is cut and the
    // field's last byte stays as record() left it.
    Korv_Proto_t r = facadetest::record(LOT_Alarm_IntelAlarm);
    r.result = code;
    r.param1 = 0;
    std::strncpy(r.text1, "3", sizeof r.text1 - 1);
    std::strncpy(r.text2, "2026-01-05 08:00:00", sizeof r.text2 - 1);
    std::strncpy(r.text3, path.toUtf8().constData(), sizeof r.text3 - 1);
    return r;
}

// What fill() puts into the form. The two flags stand for actions rather than texts: org presses
// the "Reception" entry, face takes a picture. Both default to false, so a braced list of four
// values leaves the picture out.
struct Form
{
    QString name;
    QString number;
    QString unit;
    bool org = false;
    bool face = false;
};

} // namespace

// addColumn<Form>() and QFETCH keep the value in a QVariant, which needs this declaration. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Form)

class ProfileEnrolmentTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well as each plain test, so every row starts with two
    // organisations, Demo company (1) and Reception (2) below it, and no face folder.
    void init()
    {
        QDir(QStringLiteral("facedb")).removeRecursively();
        // refusedRowKeepsTheForm() leaves a plain file under the folder's name, which the
        // directory removal above does not delete. Left in place, it would make the picture write
        // of later tests fail.
        QFile::remove(QStringLiteral("facedb"));
        profiletest::freshStore();
        profiletest::addOrg(1, 0, QStringLiteral("Demo company"));
        profiletest::addOrg(2, 1, QStringLiteral("Reception"));
        m_messages = std::make_unique<Messages>();
        m_messages->install();
        profiletest::installFaceEngine();
        m_capture = visitortest::savePicture(QStringLiteral("capture.jpg"), Qt::darkGreen);
    }
    // The form goes first, while the facade and the store it was built on still exist, and the
    // message recorder last. A test whose form has already deleted itself leaves a null QPointer
    // here, and deleting null does nothing.
    void cleanup()
    {
        delete m_form.data();
        profiletest::tearDown();
        m_messages.reset();
    }

    // An empty record has organisation -2, not -1, because -1 is a real value: it is what a
    // blacklisted person is stored with. Sex, type and id use -1 for "not set".
    void personRecordStartsEmpty()
    {
        auto person = std::make_unique<PersonDBInfo>();
        QCOMPARE(person->personId, -1);
        QCOMPARE(person->sex, -1);
        QCOMPARE(person->org, -2);
        QCOMPARE(person->type, -1);
        QCOMPARE(person->name[0], '\0');
        QCOMPARE(person->feature[PersonDBInfo::kMaxFeatureValues - 1], 0.0f);
        // Every field checked after clear() is first given a value other than its empty one, so a
        // field that clear() skips would show up.
        person->personId = 5;
        person->org = 3;
        person->sex = 1;
        person->type = 2;
        store::setFieldText(person->name, QStringLiteral("Alice"));
        store::setFieldText(person->company, QStringLiteral("Unit"));
        store::setFieldText(person->unstored, QStringLiteral("note"));
        person->feature[7] = 1.5f;
        store::setFieldText(person->picturePath, QStringLiteral("facedb/5.jpg"));
        person->clear();
        QCOMPARE(person->personId, -1);
        QCOMPARE(person->sex, -1);
        QCOMPARE(person->org, -2);
        QCOMPARE(person->type, -1);
        QCOMPARE(store::fieldText(person->name), QString());
        QCOMPARE(store::fieldText(person->company), QString());
        QCOMPARE(store::fieldText(person->unstored), QString());
        QCOMPARE(person->feature[7], 0.0f);
        // The picture path is the one field clear() leaves.
        QCOMPARE(store::fieldText(person->picturePath), QStringLiteral("facedb/5.jpg"));
    }

    // The geometry is compared in exact pixels. The close button, for example, ends at 521 + 15 =
    // 536, which leaves 7 pixels to the right edge of the 543 wide frame.
    void builtAsAModalFrame()
    {
        makeForm();
        QCOMPARE(m_form->size(), QSize(543, 544));
        QVERIFY(m_form->isWindow());
        QCOMPARE(m_form->windowModality(), Qt::ApplicationModal);
        QVERIFY(m_form->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(m_form->isRegistered());
        QCOMPARE(m_form->kind, 0);
        QCOMPARE(m_form->orgButton()->text(), QStringLiteral("Please Select"));
        QCOMPARE(m_form->genderBox()->count(), 2);
        QCOMPARE(m_form->credentialBox()->itemText(2), QStringLiteral("Driver's license"));
        QCOMPARE(m_form->idCardLabel()->size(), QSize(271, 198));
        QCOMPARE(m_form->faceBox()->size(), QSize(160, 200));
        QCOMPARE(m_form->closeButton()->geometry(), QRect(521, 10, 15, 15));
        // Side by side: the face box right of the identity card.
        QVERIFY(m_form->faceBox()->x() >= m_form->idCardLabel()->geometry().right());
        QCOMPARE(m_form->faceBox()->y(), m_form->idCardLabel()->y());
        // The shadow and the blue band round a white body.
        const QImage image = m_form->grab().toImage();
        // The first sample lies 4 pixels below the top edge, in the blue band; the second lies 40
        // pixels in from the left at mid height, on the body.
        QCOMPARE(QColor(image.pixel(100, 4)), QColor(7, 130, 237));
        QCOMPARE(QColor(image.pixel(40, 300)), QColor(Qt::white));
    }

    // A menu's object name carries the ids. For the entries here the first four digits are the
    // parent and the next four the organisation itself: addOrg(3, 2, ...) gives 0002 0003 0, and
    // pressing that entry makes the person's organisation 3. Top-level entries have parent 0000.
    void organisationMenuReportsEveryLevel()
    {
        profiletest::addOrg(3, 2, QStringLiteral("Front desk"));
        profiletest::addOrg(4, 0, QStringLiteral("Other"));
        makeForm();
        NMenu *root = m_form->orgMenu();
        // The search is limited to direct children because a recursive one would also return
        // Reception and Front desk, four menus instead of two.
        const QList<NMenu *> top =
            root->findChildren<NMenu *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(top.size(), 2);
        QCOMPARE(top.at(0)->title(), QStringLiteral("Demo company"));
        QCOMPARE(top.at(0)->objectName(), QStringLiteral("000000010"));
        QCOMPARE(top.at(1)->objectName(), QStringLiteral("000000040"));
        NMenu *reception = top.at(0)->findChild<NMenu *>(QStringLiteral("000100020"));
        QVERIFY(reception);
        NMenu *desk = reception->findChild<NMenu *>(QStringLiteral("000200030"));
        QVERIFY(desk);
        QCOMPARE(desk->title(), QStringLiteral("Front desk"));

        // The root's own press names no organisation and chooses nothing.
        emit root->signalPressed(QString(), QString());
        QCOMPARE(m_form->orgButton()->text(), QStringLiteral("Please Select"));
        QCOMPARE(m_form->person().org, -2);
        // A press in the third level reaches the form through every parent.
        emit desk->signalPressed(desk->title(), desk->objectName());
        QCOMPARE(m_form->orgButton()->text(), QStringLiteral("Front desk"));
        QCOMPARE(m_form->person().org, 3);

        // Built once: an organisation added now does not appear.
        profiletest::addOrg(5, 0, QStringLiteral("Later"));
        QVERIFY(!root->findChild<NMenu *>(QStringLiteral("000000050")));
    }

    // Level 0 opens the root menu and level 1 the menu of Demo company. The first row matters
    // most: an entry that opens a further menu must also be choosable itself.
    void pressOnAnEntryChoosesItsOrganisation_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("org");
        QTest::newRow("top-level entry with children") << 0 << "Demo company" << 1;
        QTest::newRow("top-level entry without children") << 0 << "Other" << 4;
        QTest::newRow("child entry without children") << 1 << "Reception" << 2;
    }
    void pressOnAnEntryChoosesItsOrganisation()
    {
        QFETCH(int, level);
        QFETCH(QString, entry);
        QFETCH(int, org);
        profiletest::addOrg(4, 0, QStringLiteral("Other"));
        makeForm();
        NMenu *root = m_form->orgMenu();
        NMenu *company = root->findChild<NMenu *>(QStringLiteral("000000010"));
        // The company's menu is popped up directly instead of by way of the root, so the test does
        // not depend on hover or submenu timing.
        NMenu *menu = level == 0 ? root : company;
        menu->popup(QPoint(100, 100));
        // The press below is aimed with actionGeometry(), so the menu has to be laid out and on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction *pressed = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry)
                pressed = action;
        }
        QVERIFY(pressed);
        // A press without a release: the choice is made on mouse down, which is why the button
        // text is checked straight after it.
        QTest::mousePress(menu, Qt::LeftButton, {}, menu->actionGeometry(pressed).center());
        QCOMPARE(m_form->orgButton()->text(), entry);
        QCOMPARE(m_form->person().org, org);
        menu->close();
    }

    // Of these pairs just type 804 with code 151 is taken. The last row keeps the code and changes
    // the type, so a check of the code alone would fail it.
    void takesTheFirstFaceAfterTakePic_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("taken");
        QTest::newRow("face unknown") << 804 << 151 << true;
        QTest::newRow("face hit") << 804 << 153 << false;
        QTest::newRow("face detection") << 804 << 52 << false;
        QTest::newRow("another message") << 905 << 151 << false;
    }
    void takesTheFirstFaceAfterTakePic()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(bool, taken);
        makeForm();
        // An alarm that comes before the button is pressed must leave no trace: no extraction and
        // no feature that a later save could use.
        auto early = visitortest::faceAlarm(151, m_capture);
        MessageCenter::instance()->dispatch(early.get());
        QVERIFY(ScriptedFaceEngine::extractions().isEmpty());
        QVERIFY(!m_form->hasFeature());

        m_form->takePicture();
        QVERIFY(m_form->isWaiting());
        QCOMPARE(m_form->takePicButton()->text(), QStringLiteral("recing"));
        QVERIFY(!m_form->takePicButton()->isEnabled());
        // The notice goes straight to the message center's dispatch, past the engine and the
        // subscription gate, so the form's own filter decides alone. The type is overwritten
        // afterwards because faceAlarm() takes just the code.
        auto notice = visitortest::faceAlarm(code, m_capture);
        notice->type = type;
        MessageCenter::instance()->dispatch(notice.get());
        QCOMPARE(m_form->hasFeature(), taken);
        // An alarm that is not taken does not end the wait: the button stays disabled with
        // "recing" and the form goes on listening.
        QCOMPARE(m_form->isWaiting(), !taken);
        QCOMPARE(m_form->takePicButton()->text(),
                 taken ? QStringLiteral("Take Pic") : QStringLiteral("recing"));
        QCOMPARE(m_form->takePicButton()->isEnabled(), taken);
        QCOMPARE(ScriptedFaceEngine::extractions().size(), taken ? 1 : 0);
        if (!taken)
            return;
        const ScriptedFaceEngine::Extraction sent = ScriptedFaceEngine::extractions().first();
        const QImage capture(m_capture);
        QCOMPARE(sent.path, m_capture);
        QVERIFY(!sent.withBytes);
        QCOMPARE(sent.width, capture.width());
        QCOMPARE(sent.height, capture.height());
        // The size is taken from the converted image rather than computed as width * height * 3,
        // because QImage pads each row to a multiple of four bytes. A row 10 pixels wide holds 30
        // bytes of colour but takes 32.
        QCOMPARE(sent.byteCount,
                 int(capture.convertToFormat(QImage::Format_RGB888).sizeInBytes()));
        QCOMPARE(m_form->picturePath(), m_capture);
        QCOMPARE(m_form->featureLength(), 128);
        // The last of the 128 values is compared, so a copy that stops early would be noticed.
        QCOMPARE(m_form->person().feature[127], 0.25f);
        const QPixmap face = m_form->faceBox()->pixmap(Qt::ReturnByValue);
        QCOMPARE(face.size(), QSize(160, 200));
        QVERIFY(visitortest::centreOf(m_form->faceBox()) != 0);
        // The message waits until the dispatch has returned.
        QVERIFY(m_messages->texts.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("Recognition Successfull!")});

        // One face a press: the next alarm is not taken.
        MessageCenter::instance()->dispatch(visitortest::faceAlarm(151, m_capture).get());
        QCOMPARE(ScriptedFaceEngine::extractions().size(), 1);
    }

    void facesComeThroughTheAlarmDispatch_data()
    {
        QTest::addColumn<bool>("popups");
        QTest::newRow("pop-up switch on") << true;
        QTest::newRow("pop-up switch off") << false;
    }
    // The same alarm by the long way: engine, subscription gate, message center, form. With the
    // pop-up switch off the alarm ends before the form, which then has no feature and has asked
    // for no extraction.
    void facesComeThroughTheAlarmDispatch()
    {
        QFETCH(bool, popups);
        // init() has already built a facade with its engine. It is torn down so that the clock and
        // the subscription are in place before a new engine is installed.
        CCommon::destroyInstance();
        lumora::ScopedManualClock clock(kMonday0800);
        QFile::remove(QStringLiteral("db_subscribe.db"));
        AlarmSubscribeManage::instance()->saveSubscribe(1, faceSubscription(kCamera, 1));
        profiletest::installFaceEngine();
        makeForm();
        MessageCenter::instance()->setPopupAll(popups);
        m_form->takePicture();
        registrytest::engine()->deliver(intelAlarm(151, m_capture));
        // The order counts: the engine has to finish handing over the alarm before the tick, as
        // the tick passes on what has arrived by then. Without the wait the "off" row could pass
        // merely because nothing had come yet.
        registrytest::engine()->waitIdle();
        MessageCenter::instance()->dispatchTick();
        QCOMPARE(m_form->hasFeature(), popups);
        QCOMPARE(ScriptedFaceEngine::extractions().size(), popups ? 1 : 0);
        AlarmSubscribeManage::destroyInstance();
    }

    void pictureThatDoesNotLoad()
    {
        makeForm();
        m_form->takePicture();
        MessageCenter::instance()->dispatch(
            visitortest::faceAlarm(151, QDir::current().filePath("missing.jpg")).get());
        QVERIFY(m_messages->texts.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("picture load fail!")});
        // A failed load does not use up the press. The form still waits, so the good notice below
        // is taken without a second takePicture().
        QVERIFY(m_form->isWaiting());
        QVERIFY(ScriptedFaceEngine::extractions().isEmpty());
        // The picture's bytes, when the notice carries them, win over its path.
        auto withBytes = visitortest::faceAlarm(151, m_capture, QStringLiteral("3"),
                                                visitortest::jpeg(visitortest::picture(Qt::red)));
        withBytes->picturePath = QDir::current().filePath("missing.jpg");
        MessageCenter::instance()->dispatch(withBytes.get());
        QVERIFY(m_form->hasFeature());
    }

    // Two independent reasons for having no feature: a length that is zero, negative or too large
    // for the record, and an extraction result other than 1. In the last three rows the length is
    // a good 128, so the result alone decides; 2 and -1 show that the test is not simply for
    // nonzero.
    void noFeatureOnOffer_data()
    {
        QTest::addColumn<int>("featureSize");
        QTest::addColumn<int>("extractResult");
        QTest::newRow("length 0") << 0 << 1;
        QTest::newRow("negative length") << -3 << 1;
        QTest::newRow("longer than the record") << 4097 << 1;
        QTest::newRow("extraction 0") << 128 << 0;
        QTest::newRow("extraction 2") << 128 << 2;
        QTest::newRow("extraction -1") << 128 << -1;
    }
    void noFeatureOnOffer()
    {
        QFETCH(int, featureSize);
        QFETCH(int, extractResult);
        // Both are set before the alarm, since the form asks for the length and the extraction
        // while it handles the alarm.
        ScriptedFaceEngine::featureSize() = featureSize;
        ScriptedFaceEngine::extractResult() = extractResult;
        makeForm();
        m_form->takePicture();
        MessageCenter::instance()->dispatch(visitortest::faceAlarm(151, m_capture).get());
        QVERIFY(m_form->isWaiting());
        QVERIFY(!m_form->hasFeature());
        QCOMPARE(m_form->takePicButton()->text(), QStringLiteral("recing"));
        // The face flag is left out and so false; with it set, fill() would call takeFace(), whose
        // check for a feature fails here.
        fill({QStringLiteral("Alice"), QStringLiteral("N1"), QStringLiteral("Unit"), true});
        QCOMPARE(m_form->save(false), -1);
        QCOMPARE(m_messages->texts.last(), QStringLiteral("Feature is empty!"));
        QVERIFY(profiletest::personRows().isEmpty());
    }

    // The order is name, number, unit, organisation, feature. Each row fills what comes before the
    // expected complaint. "Blanks are text" gets past the three text checks because the texts are
    // not trimmed, and stops at the organisation.
    void saveChecksInOrder_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("untouched") << Form{} << "Name is empty!";
        QTest::newRow("number missing")
            << Form{"Alice", "", "Unit", true, true} << "Number is empty!";
        QTest::newRow("unit missing") << Form{"Alice", "N1", "", true, true} << "Unit is empty!";
        QTest::newRow("no organisation")
            << Form{"Alice", "N1", "Unit", false, true} << "Organization is empty!";
        QTest::newRow("blanks are text")
            << Form{"   ", " ", " ", false, false} << "Organization is empty!";
        QTest::newRow("no picture") << Form{"Alice", "N1", "Unit", true, false}
                                    << "Feature is empty!";
    }
    void saveChecksInOrder()
    {
        QFETCH(Form, form);
        QFETCH(QString, message);
        makeForm();
        fill(form);
        QCOMPARE(m_form->save(false), -1);
        // The whole list is compared, so a save that went on after the first failed check and
        // reported a second one would fail.
        QCOMPARE(m_messages->texts, QStringList{message});
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->nameEdit()->text(), form.name);
        QVERIFY(profiletest::personRows().isEmpty());
        QVERIFY(postedOf(LOT_FaceLib_AddFeature).empty());
    }

    void savesRowPictureAndFeature()
    {
        // The ids have a gap on purpose. The new person must get 8, one more than the highest;
        // counting the three rows would give 4.
        for (int id : {1, 2, 7})
            QVERIFY(profiletest::addPerson(id, 2, QStringLiteral("P%1").arg(id)));
        makeForm();
        fill({QString::fromUtf8("Zoë Ångström"), QStringLiteral("P-42"), QStringLiteral("Acme"),
              true, true});
        m_form->genderBox()->setCurrentIndex(1);
        m_form->credentialBox()->setCurrentIndex(2);
        m_messages->texts.clear();
        QCOMPARE(m_form->save(false), 0);
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("Add Successfull!")});

        const QList<profiletest::PersonRow> rows = profiletest::personRows();
        QCOMPARE(rows.size(), 4);
        const profiletest::PersonRow row = rows.last();
        QCOMPARE(row.personId, 8);
        QCOMPARE(row.name, QString::fromUtf8("Zoë Ångström"));
        // The gender is stored as the box's index, 1 here, while the credential is stored as index
        // plus one: index 2, "Driver's license", becomes type 3.
        QCOMPARE(row.sex, 1);
        QCOMPARE(row.org, 2);
        QCOMPARE(row.type, 3);
        QCOMPARE(row.certificate, QStringLiteral("P-42"));
        QCOMPARE(row.company, QStringLiteral("Acme"));
        // The feature is stored as raw floats, 128 * 4 = 512 bytes. The last one is read with
        // memcpy because the byte array promises no alignment for a float.
        QCOMPARE(row.characterCode.size(), 128 * 4);
        float last = 0;
        std::memcpy(&last, row.characterCode.constData() + 127 * 4, 4);
        QCOMPARE(last, 0.25f);
        // The picture is named after the new person's id and its absolute path is stored, so the
        // id has to be known before the file is written.
        QCOMPARE(row.picturePath,
                 QDir::current().absoluteFilePath(QStringLiteral("facedb/8.jpg")));
        QVERIFY(!QImage(row.picturePath).isNull());

        const auto sent = postedOf(LOT_FaceLib_AddFeature);
        // The request carries the person's id in result, one feature in count and the float array
        // behind rects. The array outlives save(), and here the test releases it, as no real
        // engine consumes the request.
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.front().result, 8);
        QCOMPARE(sent.front().count, 1);
        QVERIFY(sent.front().rects);
        const float *array = static_cast<const float *>(sent.front().rects);
        QCOMPARE(array[127], 0.25f);
        releaseNoticeData(sent.front().rects);

        // Saved and gone: no longer a subscriber, closed and deleted.
        QVERIFY(!m_form->isRegistered());
        QVERIFY(!m_form->isVisible());
        // A window with WA_DeleteOnClose is deleted through a deferred event. The test never
        // returns to an event loop that would handle it, so the event is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_form.isNull());
    }

    // A blacklist form fixes the organisation at -1 and disables its button, so fill() is called
    // with org false throughout. "Save and Continue" must keep that -1, where the guest form goes
    // back to -2.
    void blacklistModeAndSaveAndContinue()
    {
        BlackGuestWindow page;
        page.resize(800, 600);
        page.show();
        m_form = page.openBlackForm();
        QCOMPARE(m_form->orgButton()->text(), QStringLiteral("Black Person"));
        QVERIFY(!m_form->orgButton()->isEnabled());
        QCOMPARE(m_form->person().org, -1);
        // Set to something other than the default so that the check after saving can tell a kept
        // credential from a reset one. Index 1 is stored as type 2.
        m_form->credentialBox()->setCurrentIndex(1);
        fill({QStringLiteral("Dana"), QStringLiteral("B1"), QStringLiteral("Unit"), false, true});
        m_form->saveAndContinue();
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->nameEdit()->text(), QString());
        QCOMPARE(m_form->numberEdit()->text(), QString());
        QCOMPARE(m_form->unitEdit()->text(), QString());
        QCOMPARE(m_form->genderBox()->currentIndex(), 0);
        QCOMPARE(m_form->credentialBox()->currentIndex(), 1);
        QVERIFY(!m_form->faceBox()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(m_form->orgButton()->text(), QStringLiteral("Black Person"));
        QCOMPARE(m_form->person().org, -1);
        // The face box still shows a picture after the reset, but the path is empty. What the box
        // shows is therefore no sign that a feature is held.
        QCOMPARE(m_form->picturePath(), QString());

        // The next person needs a picture of its own.
        m_messages->texts.clear();
        fill({QStringLiteral("Emil"), QStringLiteral("B2"), QStringLiteral("Unit"), false, false});
        QCOMPARE(m_form->save(false), -1);
        QCOMPARE(m_messages->texts, QStringList{QStringLiteral("Feature is empty!")});
        // The refused save kept the texts, so a picture is all that is missing and the form is not
        // filled again.
        takeFace();
        QCOMPARE(m_form->save(false), 0);

        const QList<profiletest::PersonRow> rows = profiletest::personRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).org, -1);
        QCOMPARE(rows.at(1).org, -1);
        QCOMPARE(rows.at(0).type, 2);
        // The black page reads its list again once the form is gone.
        QCOMPARE(page.guestTable()->rowCount(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_form.isNull());
        QCOMPARE(page.guestTable()->rowCount(), 2);
        for (const auto &sent : postedOf(LOT_FaceLib_AddFeature))
            releaseNoticeData(sent.rects);
    }

    // The counterpart of the blacklist case: for an ordinary guest the choice of organisation is
    // dropped, so the next person cannot inherit it by accident.
    void guestSaveAndContinueClearsTheOrganisation()
    {
        makeForm();
        fill({QStringLiteral("Alice"), QStringLiteral("N1"), QStringLiteral("Unit"), true, true});
        m_form->saveAndContinue();
        QCOMPARE(m_form->orgButton()->text(), QStringLiteral("Please Select"));
        QCOMPARE(m_form->person().org, -2);
        QCOMPARE(profiletest::personRows().size(), 1);
        for (const auto &sent : postedOf(LOT_FaceLib_AddFeature))
            releaseNoticeData(sent.rects);
    }

    // The two failures hit different steps. The picture is written first, so a blocked folder ends
    // the save before the row is tried; in the second row the picture is written and the insert
    // fails.
    void refusedRowKeepsTheForm_data()
    {
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<QString>("message");
        QTest::newRow("face folder cannot be written") << true << "picture save fail!";
        QTest::newRow("store refuses the row") << false << "Add failed!";
    }
    void refusedRowKeepsTheForm()
    {
        QFETCH(bool, folderBlocked);
        QFETCH(QString, message);
        makeForm();
        fill({QStringLiteral("Alice"), QStringLiteral("N1"), QStringLiteral("Unit"), true, true});
        if (folderBlocked) {
            // A file where the folder should be: nothing can be written under it.
            QFile blocker(QStringLiteral("facedb"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QSqlQuery query(QSqlDatabase::database(
                QLatin1String(SqlVisitorDatabase::kConnectionName), false));
            QVERIFY(query.exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        m_messages->texts.clear();
        QCOMPARE(m_form->save(false), -1);
        QCOMPARE(m_messages->texts, QStringList{message});
        // After a refusal the form must be ready for another try: visible, subscribed, with its
        // feature and texts, and with no request sent to the engine.
        QVERIFY(m_form->isVisible());
        QVERIFY(m_form->isRegistered());
        QVERIFY(m_form->hasFeature());
        QCOMPARE(m_form->nameEdit()->text(), QStringLiteral("Alice"));
        QVERIFY(postedOf(LOT_FaceLib_AddFeature).empty());
        if (!folderBlocked) {
            QSqlQuery query(QSqlDatabase::database(
                QLatin1String(SqlVisitorDatabase::kConnectionName), false));
            // Writing is allowed again on the shared connection before anything else uses it.
            QVERIFY(query.exec(QStringLiteral("PRAGMA query_only = OFF")));
            // The picture written for the refused row is gone again.
            QVERIFY(QDir(QStringLiteral("facedb")).entryList(QDir::Files).isEmpty());
        }
        QVERIFY(profiletest::personRows().isEmpty());
    }

    // The limits are in UTF-8 bytes and the cut falls between characters. 31 letters of two bytes
    // make 62, and a 32nd would need 64; 63 digits make 63; 85 characters of three bytes make 255,
    // and an 86th would need 258.
    void textsAreCutToTheStoresFields()
    {
        makeForm();
        const QString name = QString(40, QChar(0x00e9));   // 80 bytes of UTF-8
        const QString number = QString(70, QLatin1Char('7'));
        const QString unit = QString(100, QChar(0x4e2d));  // 300 bytes
        fill({name, number, unit, true, true});
        QCOMPARE(m_form->save(false), 0);
        const profiletest::PersonRow row = profiletest::personRows().first();
        QCOMPARE(row.name, name.left(31));
        QCOMPARE(row.certificate, number.left(63));
        QCOMPARE(row.company, unit.left(85));
        for (const auto &sent : postedOf(LOT_FaceLib_AddFeature))
            releaseNoticeData(sent.rects);
    }

    // The form is filled completely, picture included, so that a save hidden in the close path
    // would succeed and be seen. Unsubscribing happens at once, the deletion with the deferred
    // event.
    void closeStoresNothing()
    {
        makeForm();
        fill({QStringLiteral("Alice"), QStringLiteral("N1"), QStringLiteral("Unit"), true, true});
        QTest::mouseClick(m_form->closeButton(), Qt::LeftButton);
        QVERIFY(!m_form->isRegistered());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_form.isNull());
        QVERIFY(profiletest::personRows().isEmpty());
        QVERIFY(m_messages->texts.isEmpty());
    }

private:
    // The form has no parent. It deletes itself when closed, or cleanup() deletes it.
    void makeForm()
    {
        m_form = new GuestEditWindow;
        m_form->show();
    }
    // Needs a form that can take a new face. The dispatch is handled before it returns, but the
    // success message is queued; processing events here delivers it now, so that it does not turn
    // up among the messages a test compares later.
    void takeFace()
    {
        m_form->takePicture();
        MessageCenter::instance()->dispatch(visitortest::faceAlarm(151, m_capture).get());
        QVERIFY(m_form->hasFeature());
        QCoreApplication::processEvents();
    }
    // An organisation or face flag that is false leaves the form's present state alone; it does
    // not clear it. The messages are emptied last, so the list then holds just what the following
    // step reports.
    void fill(const Form &form)
    {
        m_form->nameEdit()->setText(form.name);
        m_form->numberEdit()->setText(form.number);
        m_form->unitEdit()->setText(form.unit);
        if (form.org)
            m_form->onOrgPressed(QStringLiteral("Reception"), QStringLiteral("000100020"));
        if (form.face)
            takeFace();
        m_messages->texts.clear();
    }

    // Made anew for each test, so messages do not carry over from one to the next.
    std::unique_ptr<Messages> m_messages;
    // A QPointer because the form may delete itself: it turns null then, which the tests check and
    // cleanup() relies on.
    QPointer<GuestEditWindow> m_form;
    // Path of the dark green picture that init() saves; the face alarms name it as their capture
    // file.
    QString m_capture;
};

KIT_TEST_MAIN(ProfileEnrolmentTest)
#include "tst_profileenrolment.moc"
