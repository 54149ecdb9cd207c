// The sub-station wizard end to end: the real engine against a simulated site with one camera
// and one decoder of vendor kind "tq" that serves as the sub-station.

#include "KitTest.h"
#include "SiteFixture.h"
#include "SubStationTest.h"

#include "SlaveUi.h"
#include "SubStation/SlaveChannel.h"
#include "SubStation/SlaveInfo.h"
#include "SubStation/SlaveSet.h"
#include "SubStation/SlaveSetAddUserWidget.h"
#include "SubStation/SlaveSetChannelTable.h"
#include "SubStation/SlaveSetUser.h"
#include "SubStation/SlaveTable.h"

#include "Database/SqlDeviceDatabase.h"
#include "ICoreEngine.h"
#include "Widgets/CSearchTree.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace substationtest;

namespace {

// The camera is registered under this id and polled by the same id until it is online.
const int kCamera = 1;
const char kDecoderPassword[] = "Sub-pw-58";

// The password is spliced in from the constant that the test later types, so the site and the
// wizard cannot drift apart. The name "sub" is the key for both site.port() and site.command().
QByteArray decoderJson()
{
    return QByteArray("{\"name\":\"sub\",\"vendor\":\"tq\",\"class\":\"decoder\","
                      "\"user\":\"admin\",\"password\":\"") + kDecoderPassword
           + "\",\"channels\":0,\"outputs\":1,\"alarmInputs\":0,\"alarmOutputs\":0}";
}

} // namespace

// Runs one long scenario in which each stage feeds the next. The simulated site starts, the camera
// is registered and comes online, and the wizard signs in to the decoder, picks channels and adds
// a user. The outcome is then checked on both sides: in the state the site reports for the decoder
// and in the page's table row. The registry, the slave manager and the common object are
// process-wide singletons, so the scenario prepares them at the start and destroys them at the
// end.
class SubStationPagesDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void wizardSetsUpTheDecoder()
    {
        // The timeouts go into the environment before the engine is installed. They are far
        // shorter than the 20-second waits below, so a request that times out still leaves room
        // for the result to arrive.
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        // The site has to run first, because the ports given to the registry and typed into the
        // wizard come from it.
        QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", "cam-pw") + ","
                                              + decoderJson())),
                 qPrintable(site.error));
        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        QVERIFY(CCommon::instance()->engine());
        using registrytest::drainNotices;
        Messages messages;

        // The store is released before its file is removed, so the registry starts without devices
        // left by an earlier run.
        SqlDeviceDatabase::release();
        registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        CDevManager *registry = CDevManager::instance();
        DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Cam"),
                                                  site.port("cam"), QStringLiteral("cam-pw"));
        cam.myGroup = registry->newGroupId();
        registry->addDevice(cam, true);
        // QTRY evaluates its expression again at each poll, so the notices are drained before each
        // look at the state. The extra parentheses keep the comma from splitting the macro's
        // arguments.
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kCamera)), 20000);

        freshSlaves();
        SlaveUi page;
        page.onAddClicked();
        // The guarded pointer turns null when the wizard is destroyed, which is how the end of the
        // wizard is recognised below.
        QPointer<SlaveSet> wizard = page.table()->wizard();
        QVERIFY(wizard);
        SlaveInfo *info = wizard->infoPage();
        info->nameEdit()->setText(QStringLiteral("Wall station"));
        info->addressEdit()->setText(QStringLiteral("127.0.0.1"));
        info->portEdit()->setText(QString::number(site.port("sub")));
        info->userEdit()->setText(QStringLiteral("admin"));

        // A wrong password first: the engine keeps a station it has logged in.
        info->passwordEdit()->setText(QStringLiteral("not-the-password"));
        info->signIn();
        QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), info->statusLabel()->text()),
                                  QStringLiteral("Wrong passwd"), 20000);
        QVERIFY(!wizard->nextButton()->isEnabled());
        info->passwordEdit()->setText(QLatin1String(kDecoderPassword));
        info->signIn();
        QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), info->statusLabel()->text()),
                                  QStringLiteral("login successful!"), 20000);
        QVERIFY(wizard->nextButton()->isEnabled());

        wizard->onNext();
        SlaveChannel *channels = wizard->channelPage();
        QTreeWidgetItem *group = channels->tree()->tree()->topLevelItem(0);
        QVERIFY(group);
        // Setting a check state in code does not count as a click in Qt, so the tree's click
        // handler is called by hand after it.
        for (int c : {0, 1}) {
            group->child(c)->setCheckState(0, Qt::Checked);
            channels->tree()->tree()->onItemClicked(group->child(c), 0);
        }
        channels->addCheckedChannels();
        wizard->onNext();
        QCOMPARE(wizard->step(), 2);
        wizard->userPage()->addUser();
        SlaveSetAddUserWidget *form = wizard->userPage()->openForm();
        QVERIFY(form);
        form->nameEdit()->setText(QStringLiteral("guard2"));
        form->passwordEdit()->setText(QStringLiteral("guard-pw"));
        form->onSave();
        wizard->onNext();
        // The third onNext() ends the wizard. Its destruction is polled, as it may come in a later
        // turn of the event loop.
        QTRY_VERIFY(wizard.isNull());

        // The spaces around the text make it match whole fields: a longer user list after "guard2"
        // would not pass.
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), site.command("decoder sub").contains(
                                                      " config=2 users=guard2 ")),
                                 20000);
        const QByteArray state = site.command("decoder sub");
        QVERIFY2(!state.contains(kDecoderPassword) && !state.contains("guard-pw"),
                 state.constData());
        QCOMPARE(page.table()->rowCount(), 1);
        QCOMPARE(page.table()->item(0, SlaveTable::StateColumn)->text(),
                 QStringLiteral("OffLine"));

        // The row stays "OffLine" after the wizard. The timer's slot is called directly, so the
        // test need not wait for its interval.
        SlaveManage::instance()->onLoginTimer();
        QTRY_COMPARE_WITH_TIMEOUT((drainNotices(),
                                   page.table()->item(0, SlaveTable::StateColumn)->text()),
                                  QStringLiteral("OnLine"), 20000);
        // Even the refused sign-in raised no message box; it was reported in the status label.
        QVERIFY(messages.texts.isEmpty());

        // The singletons go while the site is still running, since the site is a local that ends
        // with this function.
        SlaveManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

KIT_TEST_MAIN(SubStationPagesDevsimTest)
#include "tst_substation_pages_devsim.moc"
