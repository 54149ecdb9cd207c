// The enrolment form end to end: a camera of the simulated site, the real logic engine behind
// the facade, the subscription gate and the alarm dispatch. A face alarm raised on the site's
// control port after "Take Pic" reaches the form; this engine offers no face feature, so the
// form keeps waiting and a save with every other field filled ends at "Feature is empty!".

#include "KitTest.h"
#include "ProfileTestSupport.h"
#include "SiteFixture.h"

#include "DemoSeed.h"
#include "GuestEditWindow.h"

#include "Managers/AlarmSubscribeManage.h"

#include "lumora/Clock.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kCamera = 4;
const int64_t kMonday0800 = 1767600000;

// Counts the face alarms that reach the dispatch, beside the form.
class FaceCounter : public MessageDispatcher
{
public:
    void dispatch(DEVICENOTICE *notice) override
    {
        if (notice->type == 804 && notice->code == GuestEditWindow::kFaceAlarm)
            ++faces;
    }
    int faces = 0;
};

} // namespace

class ProfileEnrolmentDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        delete m_form.data();
        profiletest::tearDown();
        AlarmSubscribeManage::destroyInstance();
    }

    void faceAlarmReachesTheFormWithoutAFeature()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", "cam-pw"))),
                 qPrintable(site.error));
        profiletest::freshStore();
        profiletest::addOrg(1, 0, QStringLiteral("Demo company"));
        profiletest::Messages messages;
        messages.install();
        registrytest::installRealEngine();
        lumora::ScopedManualClock clock(kMonday0800);
        QFile::remove(QStringLiteral("db_subscribe.db"));
        // The gate's store belongs to the thread that made it: before the engine.
        AlarmSubscribeManage::instance()->saveSubscribe(1, faceSubscription(kCamera, 1));
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        MessageCenter *center = MessageCenter::instance();
        center->setSound(false);
        FaceCounter counter;
        center->addDispatcher(&counter);
        const auto pump = [center] {
            registrytest::drainNotices();
            center->dispatchTick();
        };

        m_form = new GuestEditWindow;
        m_form->show();
        DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Gate"),
                                                  site.port("cam"), QStringLiteral("cam-pw"));
        facade->LoginDevice(cam, true);
        QTRY_VERIFY_WITH_TIMEOUT((pump(), site.command("state cam").contains("sessions=1")),
                                 20000);
        // An alarm that comes before the engine holds the login is not the device's yet.
        const auto engineOnline = [facade] {
            int online = 0, live = 0, playback = 0, recording = 0, alarmVideo = 0;
            facade->GetDeviceStatus(kCamera, online, live, playback, recording, alarmVideo);
            return online == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT((pump(), engineOnline()), 20000);

        m_form->takePicture();
        QCOMPARE(m_form->takePicButton()->text(), QStringLiteral("recing"));
        QCOMPARE(m_form->featureLength(), -1);
        QCOMPARE(site.command("intel cam face 0 201 7 faces=1 name=enrol"),
                 QByteArray("OK sessions=1"));
        QCOMPARE(site.command("picture cam 0 7"), QByteArray("OK sessions=1"));
        QTRY_VERIFY_WITH_TIMEOUT((pump(), counter.faces >= 1), 20000);

        // The form saw it too, but the engine offers no feature.
        QCOMPARE(facade->FaceCompareReserved(), 0);
        QVERIFY(m_form->isWaiting());
        QVERIFY(!m_form->hasFeature());
        QCOMPARE(m_form->takePicButton()->text(), QStringLiteral("recing"));
        // It asked the engine for the feature length: the alarm reached it.
        QCOMPARE(m_form->featureLength(), 0);

        m_form->nameEdit()->setText(QStringLiteral("Alice Martin"));
        m_form->numberEdit()->setText(QStringLiteral("D-1001"));
        m_form->unitEdit()->setText(QStringLiteral("Demo company"));
        m_form->onOrgPressed(QStringLiteral("Demo company"), QStringLiteral("000000010"));
        messages.texts.clear();
        QCOMPARE(m_form->save(false), -1);
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Feature is empty!")});
        QVERIFY(profiletest::personRows().isEmpty());
        center->removeDispatcher(&counter);
    }

private:
    QPointer<GuestEditWindow> m_form;
};

KIT_TEST_MAIN(ProfileEnrolmentDevsimTest)
#include "tst_profileenrolment_devsim.moc"
