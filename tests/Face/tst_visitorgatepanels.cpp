// The visitor gate's panels and dialogs offscreen: the capture column of twenty, the capture
// panel, the match panel's picture sizes and person fields, the result line by "system/passtip",
// the manual-pass form with its reason switch, reset and drag, and the refusal dialog.

#include "KitTest.h"
#include "VisitorGateTestSupport.h"

#include "AccessOperatorWidget.h"
#include "AccessRegisterWidget.h"
#include "MatchResultWidget.h"
#include "PersonalInfoWidget.h"
#include "RefuseAccessWidget.h"
#include "RegisterIcon.h"
#include "VisitorCaptureWidget.h"
#include "VisitorRegisterListWidget.h"
#include "VisitorRegisterWidget.h"

#include "CCommon.h"
#include "Managers/MessageCenter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

namespace {

// Reads the pixmap through the overload that returns it by value. A label without a picture gives
// a null pixmap, whose size is 0 x 0, so a missing picture fails the size comparison instead of
// crashing the test.
QSize pixmapSize(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).size();
}

// Fixes the last argument of kittest::near at 40 for the whole file. The test pictures go through
// JPEG, which is lossy, so a red picture need not come back as exactly Qt::red.
bool near(QRgb pixel, const QColor &colour)
{
    return kittest::near(pixel, colour, 40);
}

// Builds a record in the store's own layout: the texts go into fixed character fields through
// setFieldText, the sex and the type stay plain numbers, so personFields() also checks how the
// panel turns codes into words.
std::unique_ptr<PersonDBInfo> person(const char *name, int sex, int type, const char *company)
{
    auto p = std::make_unique<PersonDBInfo>();
    store::setFieldText(p->name, QString::fromUtf8(name));
    p->sex = sex;
    p->type = type;
    store::setFieldText(p->company, QString::fromUtf8(company));
    // The same text for every person; personFields() expects it in the memo box.
    store::setFieldText(p->unstored, QStringLiteral("regular"));
    return p;
}

// Hands the window a made-up mouse event without moving the real cursor. Callers give global
// positions and the local one is worked out anew on each call, so it stays right after an earlier
// event has moved the window.
void mouse(QWidget *window, QEvent::Type type, Qt::MouseButton button, const QPoint &global)
{
    // In Qt, buttons() tells what is still held after the event. A press or a move therefore
    // reports the button as held, while its release reports none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::MouseButtons(button);
    // A move is caused by no button, so button() is NoButton and the dragging button shows only in
    // the held set. A handler that looks at button() during a move would see nothing.
    QMouseEvent event(type, window->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack,
    // and the window has already moved when the next event is worked out.
    QCoreApplication::sendEvent(window, &event);
}

// Presses at a point of the window, moves the cursor by `by` and releases.
void drag(QWidget *window, Qt::MouseButton button, const QPoint &by)
{
    // Taken once, in global coordinates, before the press. The window moves under the cursor
    // during the drag, so a local start point would drift along with it.
    const QPoint start = window->mapToGlobal(QPoint(10, 250));
    mouse(window, QEvent::MouseButtonPress, button, start);
    // Two moves instead of one: for a drag by (40, 30) the cursor stops at (20, 15) and then at
    // (40, 30). A window that added the whole distance from the press on every move would end too
    // far away.
    mouse(window, QEvent::MouseMove, button, start + by / 2);
    mouse(window, QEvent::MouseMove, button, start + by);
    mouse(window, QEvent::MouseButtonRelease, button, start + by);
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every data row, so each
// row starts with a fresh configuration and picture. The widgets are locals of the test, which
// means they are gone before cleanup() takes down the singletons.
class VisitorGatePanelsTest : public QObject
{
    Q_OBJECT

private slots:
    // Writes the configuration before any widget exists. The second value is the one passTip()
    // varies; 0 here means that the other tests run with the result line and the operator bar
    // switched on.
    void init()
    {
        visitortest::writeConfig({1, 0, QString()});
        m_face = visitortest::savePicture(QStringLiteral("face.jpg"), Qt::red);
    }
    // The store is released before its file is removed, so no open connection is left on a deleted
    // file and the next test cannot meet visits or settings of this one.
    void cleanup()
    {
        MessageCenter::destroyInstance();
        SqlVisitorDatabase::release();
        CCommon::destroyInstance();
        QFile::remove(QLatin1String(SqlVisitorDatabase::kFileName));
        QFile::remove(ConfigKeys::fileName);
    }

    // The newest capture goes to the front and the oldest falls off the end. After captures 0 to
    // 20 the column runs from "capture 20" down to "capture 1", and "capture 0" is gone.
    void listKeepsTheLastTwenty()
    {
        VisitorRegisterListWidget list;
        list.resize(232, 600);
        list.show();
        QCOMPARE(list.width(), 232);
        for (int i = 0; i < 21; ++i)
            list.addFromPath(QStringLiteral("capture %1").arg(i), m_face);
        const QList<RegisterIcon *> &entries = list.entries();
        QCOMPARE(entries.size(), VisitorRegisterListWidget::kMaxEntries);
        QCOMPARE(entries.first()->timeLabel()->text(), QStringLiteral("Time:capture 20"));
        QCOMPARE(entries.last()->timeLabel()->text(), QStringLiteral("Time:capture 1"));
        // Entries are 185 px high at a pitch of 190, which leaves 5 px between them. Entry 0
        // starts at 5 and entry 19 at 5 + 190 * 19 = 3615, so the last one ends at 3800.
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries.at(i)->pos(), QPoint(6, 5 + 190 * i));
        // Counts the child widgets, not the list. No event loop runs between the adding and this
        // line, so the dropped entry must already be gone; one merely marked with deleteLater
        // would still be counted as the 21st.
        QCOMPARE(list.inner()->findChildren<RegisterIcon *>().size(), 20);
        // 3810 px: the end of the last entry at 3800 and 10 px below it.
        QCOMPARE(list.inner()->height(), 20 * 190 + 10);
        QCOMPARE(entries.first()->size(), QSize(210, 185));
        QCOMPARE(pixmapSize(entries.first()->pictureLabel()), QSize(200, 150));
    }

    // The caption depends on the way in: addFromPath writes "Time:" with a colon, addFromData
    // writes "Time" without one. The last column tells whether the entry is expected to hold a
    // picture at all.
    void listEntriesByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("picture");
        QTest::newRow("a file") << "file" << "Time:09:05" << true;
        QTest::newRow("a missing file") << "missing" << "Time:09:05" << false;
        QTest::newRow("picture bytes") << "bytes" << "Time09:05" << true;
        QTest::newRow("bytes that do not decode") << "bad bytes" << "Time09:05" << false;
    }
    // A picture that cannot be loaded still gives an entry with its caption; only the pixmap stays
    // null. The capture is therefore listed even when its file is missing or its bytes are
    // damaged.
    void listEntriesByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(bool, picture);
        VisitorRegisterListWidget list;
        const QString time = QStringLiteral("09:05");
        if (kind == "file")
            list.addFromPath(time, m_face);
        else if (kind == "missing")
            list.addFromPath(time, QStringLiteral("no-such-face.jpg"));
        else {
            const QByteArray bytes = kind == "bytes" ? visitortest::jpeg(
                                                           visitortest::picture(Qt::red))
                                                     : QByteArray("not a jpeg");
            // The byte array ends with this block, while the picture is looked at further down.
            // The list must have decoded or copied the bytes before the call returns.
            list.addFromData(time, bytes.constData(), bytes.size());
        }
        QCOMPARE(list.entries().size(), 1);
        RegisterIcon *entry = list.entries().first();
        QCOMPARE(entry->timeLabel()->text(), caption);
        QCOMPARE(!entry->pictureLabel()->pixmap(Qt::ReturnByValue).isNull(), picture);
        if (picture)
            QVERIFY(near(visitortest::centreOf(entry->pictureLabel()), Qt::red));
    }

    // Follows one panel through its pictures in turn: the built-in silhouette, a red file, four
    // failed loads, then blue bytes. Each step relies on what the step before left in the label.
    void capturePanel()
    {
        VisitorCaptureWidget panel;
        QCOMPARE(pixmapSize(panel.pictureLabel()), QSize(300, 225));
        // Makes sure that the silhouette's centre is not red, otherwise the red check after
        // setPicturePath would pass without any picture having been loaded.
        const QRgb silhouette = visitortest::centreOf(panel.pictureLabel());
        QVERIFY(!near(silhouette, Qt::red));
        panel.setInfo(QStringLiteral("2026:03:10:09:05:30"), QStringLiteral("Go out"));
        QCOMPARE(panel.infoLabel()->text(), QStringLiteral("Time:2026:03:10:09:05:30 Type:Go out"));

        panel.setPicturePath(m_face);
        QCOMPARE(pixmapSize(panel.pictureLabel()), QSize(300, 225));
        QVERIFY(near(visitortest::centreOf(panel.pictureLabel()), Qt::red));
        // What does not load keeps the picture before.
        panel.setPicturePath(QStringLiteral("no-such-face.jpg"));
        panel.setPicturePath(QString());
        panel.setPictureData("garbage", 7);
        // A null pointer with length 0 is accepted as well and counts as a picture that does not
        // load.
        panel.setPictureData(nullptr, 0);
        QVERIFY(near(visitortest::centreOf(panel.pictureLabel()), Qt::red));
        // Blue, so that a successful load can be told from the red picture that survived the
        // failed ones.
        const QByteArray blue = visitortest::jpeg(visitortest::picture(Qt::blue));
        panel.setPictureData(blue.constData(), blue.size());
        QVERIFY(near(visitortest::centreOf(panel.pictureLabel()), Qt::blue));
    }

    // A quarter of the panel's width, three quarters of that as height, both rounded down, and
    // never below 200 x 150. 1000 gives 250 x 187 (187.5), 1220 gives 305 x 228 (228.75), and 600
    // would give 150, so the minimum holds.
    void matchPictureFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("1000 px") << 1000 << QSize(250, 187);
        QTest::newRow("600 px") << 600 << QSize(200, 150);
        QTest::newRow("1220 px") << 1220 << QSize(305, 228);
    }
    void matchPictureFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QSize, picture);
        MatchResultWidget panel;
        // Shown before it is resized: Qt holds back the resize event of a hidden widget until it
        // is shown, and the picture's size follows from that event.
        panel.show();
        QCOMPARE(pixmapSize(panel.pictureLabel()), QSize(200, 150));
        panel.setPicture(m_face);
        panel.resize(width, 600);
        QCOMPARE(pixmapSize(panel.pictureLabel()), picture);
        QVERIFY(near(visitortest::centreOf(panel.pictureLabel()), Qt::red));
        // A picture that does not load leaves the label; the next resize clears it.
        panel.setPicture(QStringLiteral("no-such-face.jpg"));
        QCOMPARE(pixmapSize(panel.pictureLabel()), picture);
        // The width has to differ from the one before, since resizing to the same size sends no
        // event and the label would keep the old picture.
        panel.resize(width + 40, 600);
        QVERIFY(panel.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    }

    // One panel is filled, refilled and cleared in turn, because the interesting rule is what an
    // earlier person leaves behind when the next one has a type without a text.
    void personFields()
    {
        MatchResultWidget panel;
        PersonalInfoWidget *info = panel.personInfo();
        panel.showPerson(*person("Alice Martin", 1, 1, "Acme"));
        QCOMPARE(info->nameValue()->text(), QStringLiteral("Alice Martin"));
        QCOMPARE(info->sexValue()->text(), QStringLiteral("Femal"));
        QCOMPARE(info->typeValue()->text(), QStringLiteral("Passport"));
        QCOMPARE(info->companyValue()->text(), QStringLiteral("Acme"));
        QCOMPARE(info->memoBox()->toPlainText(), QStringLiteral("regular"));
        // Kind 5 is none of the three: the kind before stays.
        panel.showPerson(*person("Bob", 0, 5, ""));
        QCOMPARE(info->sexValue()->text(), QStringLiteral("Male"));
        QCOMPARE(info->typeValue()->text(), QStringLiteral("Passport"));
        // Clearing also empties the type, so the same person of kind 5 now shows an empty field
        // where "Passport" stood before. That proves the unknown kind leaves the field alone and
        // writes nothing.
        panel.clearPerson();
        for (QLabel *value : {info->nameValue(), info->sexValue(), info->typeValue(),
                              info->companyValue()})
            QCOMPARE(value->text(), QString());
        QCOMPARE(info->memoBox()->toPlainText(), QString());
        panel.showPerson(*person("Bob", 0, 5, ""));
        QCOMPARE(info->typeValue()->text(), QString());
        // The similarity shares the memo box with the person's own text and replaces it: "regular"
        // from the showPerson call before is gone.
        panel.setSimilarityText(QStringLiteral("similarity:%85"));
        QCOMPARE(info->memoBox()->toPlainText(), QStringLiteral("similarity:%85"));

        // A name that fills its field without a terminator ends at the field's end.
        auto full = person("", 0, 0, "");
        // Fills all 64 bytes, so no terminating zero is left. The panel must stop at the field's
        // size; reading on to the next zero would pull in the fields that follow.
        std::memset(full->name, 'n', sizeof full->name);
        panel.showPerson(*full);
        QCOMPARE(info->nameValue()->text(), QString(64, QLatin1Char('n')));
    }

    void passTip_data()
    {
        QTest::addColumn<int>("passTip");
        QTest::addColumn<bool>("resultShown");
        QTest::newRow("0: result line and operator bar") << 0 << true;
        QTest::newRow("1: neither") << 1 << false;
    }
    // The setting must be in the file before the page is built. Text set on the result line is
    // kept even while the line is hidden, so the hidden row checks it too.
    void passTip()
    {
        QFETCH(int, passTip);
        QFETCH(bool, resultShown);
        visitortest::writeConfig({1, passTip, QString()});
        VisitorRegisterWidget page;
        page.resize(1220, 700);
        page.show();
        // isVisible() is true only when all the parents are shown as well, so the checks mean
        // something only once the page itself is up.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QLabel *result = page.matchPanel()->resultLabel();
        QCOMPARE(result->isVisible(), resultShown);
        QCOMPARE(page.operatorBar()->isVisible(), resultShown);
        page.matchPanel()->setResultText(QStringLiteral("BLACK!"));
        QCOMPARE(result->text(), QStringLiteral("BLACK!"));
        QCOMPARE(page.capturePanel()->width(), 430);
        QCOMPARE(page.listPanel()->width(), 232);
        if (resultShown)
            QCOMPARE(page.operatorBar()->height(), 150);
    }

    // Each reason opens its own part of the form: none for "Select", the memo for the second, the
    // six visitor fields for the third. No row shows both parts.
    void reasonSwitch_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("memo");
        QTest::addColumn<bool>("visitorData");
        QTest::newRow("Select") << 0 << false << false;
        QTest::newRow("Artificial cognition") << 1 << true << false;
        QTest::newRow("Foreign visitor") << 2 << false << true;
    }
    void reasonSwitch()
    {
        QFETCH(int, reason);
        QFETCH(bool, memo);
        QFETCH(bool, visitorData);
        AccessRegisterWidget dialog;
        dialog.show();
        // Starts from the visitor form, so that the row's own choice is a real change: a combo box
        // sends no change signal for the index it already has. For "Select" this also checks that
        // the six fields are hidden again.
        dialog.passReason()->setCurrentIndex(2);
        dialog.passReason()->setCurrentIndex(reason);
        QCOMPARE(dialog.memo()->isVisible(), memo);
        QCOMPARE(dialog.captionOf(QStringLiteral("Memo:"))->isVisible(), memo);
        const QList<QWidget *> fields{dialog.visitor(), dialog.employee(), dialog.certificate(),
                                      dialog.number(), dialog.company(), dialog.visitReason()};
        for (QWidget *field : fields)
            QCOMPARE(field->isVisible(), visitorData);
        for (const char *caption : {"Visitor:", "Employee:", "Certificate:", "Number:",
                                    "Company:", "Visit reason:"})
            QCOMPARE(dialog.captionOf(QLatin1String(caption))->isVisible(), visitorData);
        // The selector and its caption stay in every row; without them there would be no way back
        // to another reason.
        QVERIFY(dialog.passReason()->isVisible());
        QVERIFY(dialog.captionOf(QStringLiteral("Pass Reason:"))->isVisible());
    }

    // "Memo:" and "Visitor:" share the place (30, 90), which works because the reason switch never
    // shows both. The memo is the one field that stands under its caption instead of beside it.
    void formPositions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("captionAt");
        QTest::addColumn<QRect>("fieldAt");
        QTest::newRow("pass reason") << "Pass Reason:" << QRect(30, 55, 80, 20)
                                     << QRect(120, 55, 120, 22);
        QTest::newRow("memo") << "Memo:" << QRect(30, 90, 80, 20) << QRect(30, 120, 422, 120);
        QTest::newRow("visitor") << "Visitor:" << QRect(30, 90, 80, 20)
                                 << QRect(120, 90, 100, 22);
        QTest::newRow("employee") << "Employee:" << QRect(230, 90, 80, 20)
                                  << QRect(320, 90, 130, 22);
        QTest::newRow("certificate") << "Certificate:" << QRect(30, 125, 80, 20)
                                     << QRect(120, 125, 100, 22);
        QTest::newRow("number") << "Number:" << QRect(230, 125, 80, 20)
                                << QRect(320, 125, 130, 22);
        QTest::newRow("company") << "Company:" << QRect(30, 155, 80, 20)
                                 << QRect(120, 155, 330, 22);
        QTest::newRow("visit reason") << "Visit reason:" << QRect(30, 190, 80, 20)
                                      << QRect(120, 190, 330, 50);
    }
    void formPositions()
    {
        QFETCH(QString, caption);
        QFETCH(QRect, captionAt);
        QFETCH(QRect, fieldAt);
        AccessRegisterWidget dialog;
        QCOMPARE(dialog.size(), QSize(482, 310));
        QCOMPARE(dialog.captionOf(caption)->geometry(), captionAt);
        const QMap<QString, QWidget *> fields{{"Pass Reason:", dialog.passReason()},
            {"Memo:", dialog.memo()}, {"Visitor:", dialog.visitor()},
            {"Employee:", dialog.employee()}, {"Certificate:", dialog.certificate()},
            {"Number:", dialog.number()}, {"Company:", dialog.company()},
            {"Visit reason:", dialog.visitReason()}};
        QCOMPARE(fields.value(caption)->geometry(), fieldAt);
        // A field stands 10 px after its caption, a right-hand caption 10 px after its field.
        if (caption != "Memo:")
            QCOMPARE(fieldAt.x(), captionAt.x() + captionAt.width() + 10);
        // The two buttons are centred with 20 px between them: 166 px to the left of Cancel, and
        // Ok ends at 251 + 65 = 316, which leaves 166 of the 482 px.
        QCOMPARE(dialog.cancelButton()->geometry(), QRect(166, 260, 65, 23));
        QCOMPARE(dialog.okButton()->geometry(), QRect(251, 260, 65, 23));
    }

    void okReleasesAndResets_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Cancel") << false;
    }
    // The bar keeps one form for all its openings, so whatever was typed last time would appear
    // again unless closing or opening resets it. Ok sends passSignal once per click, Cancel never,
    // and both end in an empty form.
    void okReleasesAndResets()
    {
        QFETCH(bool, ok);
        AccessOperatorWidget bar;
        AccessRegisterWidget *dialog = bar.registerDialog();
        QSignalSpy released(&bar, &AccessOperatorWidget::passSignal);
        // "Ok" with "Select" and an empty form releases all the same.
        bar.accessManualSlot();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        if (ok) {
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            QCOMPARE(released.count(), 1);
        }

        bar.accessManualSlot();
        // "Foreign visitor" brings up the fields typed into below. The memo is hidden under this
        // reason and is filled all the same, so the reset is checked for a field that was not on
        // display.
        dialog->passReason()->setCurrentIndex(2);
        QTest::keyClicks(dialog->visitor(), QStringLiteral("Carol"));
        QTest::keyClicks(dialog->employee(), QStringLiteral("Dan"));
        dialog->certificate()->setCurrentIndex(2);
        QTest::keyClicks(dialog->number(), QStringLiteral("N-1"));
        QTest::keyClicks(dialog->company(), QStringLiteral("Carol Co"));
        dialog->visitReason()->setPlainText(QStringLiteral("delivery"));
        dialog->memo()->setPlainText(QStringLiteral("note"));
        QTest::mouseClick(ok ? dialog->okButton() : dialog->cancelButton(), Qt::LeftButton);
        // The Ok row has released twice by now, once with the empty form and once with the full
        // one.
        QCOMPARE(released.count(), ok ? 2 : 0);
        QVERIFY(!dialog->isVisible());

        // The reset is looked at through a new opening, which is where a guard would meet the
        // leftovers. Index 0 must also have hidden the visitor fields again.
        bar.accessManualSlot();
        QCOMPARE(dialog->passReason()->currentIndex(), 0);
        QVERIFY(!dialog->visitor()->isVisible());
        QVERIFY(!dialog->memo()->isVisible());
        for (QLineEdit *field : {dialog->visitor(), dialog->employee(), dialog->number(),
                                 dialog->company()})
            QCOMPARE(field->text(), QString());
        QCOMPARE(dialog->certificate()->currentIndex(), 0);
        QCOMPARE(dialog->visitReason()->toPlainText(), QString());
        QCOMPARE(dialog->memo()->toPlainText(), QString());
    }

    // Closes the same dialog once with each button. Both clear the reason, the two closings
    // together send refuseSignal once, and neither releases the gate.
    void refusal()
    {
        AccessOperatorWidget bar;
        RefuseAccessWidget *dialog = bar.refuseDialog();
        QCOMPARE(dialog->size(), QSize(300, 225));
        // Centred like the form's buttons: 75 px on the left, and 300 - (160 + 65) = 75 px on the
        // right.
        QCOMPARE(dialog->cancelButton()->geometry(), QRect(75, 180, 65, 23));
        QCOMPARE(dialog->okButton()->geometry(), QRect(160, 180, 65, 23));
        QSignalSpy refused(dialog, &RefuseAccessWidget::refuseSignal);
        QSignalSpy released(&bar, &AccessOperatorWidget::passSignal);
        for (QPushButton *button : {dialog->cancelButton(), dialog->okButton()}) {
            bar.accessRejectSlot();
            QVERIFY(dialog->isVisible());
            dialog->reason()->setPlainText(QStringLiteral("no appointment"));
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->reason()->toPlainText(), QString());
        }
        QCOMPARE(refused.count(), 1);
        QCOMPARE(released.count(), 0);
    }

    void dragging_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("register, left button") << "register" << int(Qt::LeftButton) << true;
        QTest::newRow("register, right button") << "register" << int(Qt::RightButton) << false;
        QTest::newRow("refusal, left button") << "refusal" << int(Qt::LeftButton) << true;
        QTest::newRow("refusal, right button") << "refusal" << int(Qt::RightButton) << false;
    }
    void dragging()
    {
        QFETCH(QString, dialog);
        QFETCH(int, button);
        QFETCH(bool, moves);
        AccessOperatorWidget bar;
        // The cast gives both branches the common type QWidget *; the two dialog classes are
        // otherwise unrelated to the conditional operator.
        QWidget *window = dialog == "register" ? static_cast<QWidget *>(bar.registerDialog())
                                               : bar.refuseDialog();
        window->move(100, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Read only after the window is exposed, and used as the base of the comparison, because a
        // window system may place the window elsewhere than at (100, 100).
        const QPoint before = window->pos();
        drag(window, Qt::MouseButton(button), QPoint(40, 30));
        QCOMPARE(window->pos(), moves ? before + QPoint(40, 30) : before);
        // After the release, moving the cursor moves nothing.
        const QPoint after = window->pos();
        mouse(window, QEvent::MouseMove, Qt::NoButton, window->mapToGlobal(QPoint(5, 5)) +
                                                           QPoint(70, 70));
        QCOMPARE(window->pos(), after);
    }

private:
    // Path of the red JPEG that init() writes anew for each test. The plain colour lets a single
    // pixel at the centre tell which picture a label shows.
    QString m_face;
};

KIT_TEST_MAIN(VisitorGatePanelsTest)
#include "tst_visitorgatepanels.moc"
