// The LAN search end to end: the real engine, transport and SDK stand-in against a simulated
// site on free 127.0.0.1 ports, found through its discovery port and, for ONVIF cameras,
// through WS-Discovery.

#include "DeviceRegistrationFixture.h"
#include "LanSearchSupport.h"
#include "SiteFixture.h"

#include "Devices/HasManageDeviceWidget.h"
#include "Devices/ManageDeviceTable.h"
#include "Devices/OnlineDeviceTable.h"
#include "Devices/OnlineDeviceWidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace registrytest;
using namespace lansearchtest;

namespace {

// Serial and model are derived from the name, so "c-tq" reports SERIAL-c-tq and MODEL-c-tq, which
// the expected rows rely on. The arguments go into the JSON unescaped, and extra must bring its
// own leading comma because it lands just before the closing brace.
QByteArray camera(const char *name, const char *vendor, const char *extra = "")
{
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"" + vendor
           + "\",\"user\":\"admin\",\"password\":\"secret-pw\",\"channels\":2,"
             "\"alarmInputs\":1,\"alarmOutputs\":0,\"description\":{\"identity1\":\"SERIAL-"
           + name + "\",\"identity2\":\"MODEL-" + name + "\"}" + extra + "}";
}

// Port 0 leaves the choice of a free port to the system, so tests must ask the site for the real
// numbers. The hik camera is there to be left out of the results, and the decoder announces a
// model with NVD in it, which places it on the decoder page.
QByteArray ownSite()
{
    return "{\"control\":{\"port\":0},\"discovery\":{\"port\":0},\"wsdiscovery\":{\"port\":0},"
           "\"devices\":["
           + camera("c-tq", "tq") + ","
           + camera("c-dh", "dahua") + "," + camera("c-onvif", "onvif") + ","
           + camera("c-hik", "hik") + ","
           + "{\"name\":\"d-wall\",\"vendor\":\"tq\",\"class\":\"decoder\",\"user\":\"admin\","
             "\"password\":\"secret-pw\",\"channels\":0,\"outputs\":1,\"alarmInputs\":0,"
             "\"alarmOutputs\":0,\"discovery\":{\"model\":\"VDU4470-NVD\",\"serial\":\"DW-1\"}}"
           + "]}";
}

} // namespace

// The fixture and the engine are set up once for both tests, while startSite() replaces the site
// in each. The order is therefore startSite(), freshRegistry(), then the searches, because the
// ports of an earlier site no longer apply.
class LanSearchDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void findsAndRegistersTheSite();
    void demoSite();

private:
    bool startSite(bool demo);
    void search(OnlineDeviceWidget *widget);
    // The rows as "port|model|kind", in table order.
    QStringList found(const OnlineDeviceWidget *widget) const;
    QString status(const HasManageDeviceWidget *list, const QString &name, int column) const;

    DeviceRegistrationFixture m_fixture;
    std::unique_ptr<testing::SiteFixture> m_site;
};

void LanSearchDevsimTest::initTestCase()
{
    // The short time-outs are in the environment before the real engine is installed, so waits on
    // peers that do not answer stay within the limits of the tests.
    qputenv("BRQNET_SEARCH_TIMEOUT_MS", "1500");
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
    m_fixture.start();
    // Both singletons are dropped before the real engine goes in, so that nothing created during
    // start() is carried into these tests.
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    installRealEngine();
    QVERIFY(CCommon::instance()->engine());
}

void LanSearchDevsimTest::cleanupTestCase()
{
    m_fixture.stop();
    // The site goes last, so it is still there while the fixture stops.
    m_site.reset();
}

// On failure it returns false but keeps m_site, because the caller prints m_site->error.
bool LanSearchDevsimTest::startSite(bool demo)
{
    m_site.reset(new testing::SiteFixture);
    if (!(demo ? m_site->startDemo() : m_site->start(ownSite())))
        return false;
    // The ports are known only after the start, so both discovery addresses are written again for
    // every site and must be in place before search() runs.
    qputenv("DEVSIM_DISCOVERY",
            "127.0.0.1:" + QByteArray::number(m_site->site.discoveryPort()));
    qputenv("OMNIDEVICESDK_DISCOVERY",
            "127.0.0.1:" + QByteArray::number(m_site->site.wsDiscoveryPort()));
    return true;
}

void LanSearchDevsimTest::search(OnlineDeviceWidget *widget)
{
    widget->slotBnClickedRefresh();
    // The comma expression hands over waiting engine notices on every poll and then tests the
    // button. The panel enables it again when its whole sequence of searches has ended, so this
    // waits for the last kind.
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), widget->refreshButton()->isEnabled()), 30000);
}

// Yields four fields per row, port, model, serial and kind, such as
// "<port>|MODEL-c-tq|SERIAL-c-tq|1". The kind is not visible text but user data on the first
// column.
QStringList LanSearchDevsimTest::found(const OnlineDeviceWidget *widget) const
{
    QStringList rows;
    const OnlineDeviceTable *table = widget->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        // The arg() overload with several arguments takes strings only, so the numeric kind fills
        // %4 in a second call.
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(table->item(row, OnlineDeviceTable::PortColumn)->text(),
                         table->item(row, OnlineDeviceTable::StyleColumn)->text(),
                         table->item(row, OnlineDeviceTable::SerialColumn)->text())
                    .arg(table->item(row, 0)->data(Qt::UserRole).toInt());
    }
    return rows;
}

QString LanSearchDevsimTest::status(const HasManageDeviceWidget *list, const QString &name,
                                    int column) const
{
    const ManageDeviceTable *table = list->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        DeviceInfo device;
        if (CDevManager::instance()->getDevice(table->deviceIdAt(row), &device)
            && device.port == m_site->port(name.toLatin1().constData())
            && table->item(row, column))
            return table->item(row, column)->text();
    }
    // A visible marker, so that a failed comparison shows a missing row and not an empty status.
    return QStringLiteral("(no row)");
}

void LanSearchDevsimTest::findsAndRegistersTheSite()
{
    QVERIFY2(startSite(false), qPrintable(m_site->error));
    m_fixture.freshRegistry();
    OnlineDeviceWidget encoders;
    encoders.setDeviceClass(1);
    OnlineDeviceWidget decoders;
    decoders.setDeviceClass(2);
    // Each search runs to its end before the next starts, so the two panels do not overlap here.
    search(&encoders);
    search(&decoders);

    const QStringList expected{
        QStringLiteral("%1|MODEL-c-tq|SERIAL-c-tq|1").arg(m_site->port("c-tq")),
        QStringLiteral("%1|MODEL-c-dh|SERIAL-c-dh|2").arg(m_site->port("c-dh")),
    };
    const QStringList rows = found(&encoders);
    QCOMPARE(rows.mid(0, 2), expected);
    // Three rows for tq, dahua and ONVIF mean that neither the hik camera nor the decoder was
    // listed.
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows.at(2).contains(QLatin1String("|Onvif|")) && rows.at(2).endsWith("|6"),
             qPrintable(rows.at(2)));
    for (int row = 0; row < encoders.table()->rowCount(); ++row)
        QCOMPARE(encoders.table()->item(row, 1)->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(encoders.table()->item(0, 4)->data(Qt::UserRole).toInt(), 1);
    QCOMPARE(found(&decoders),
             QStringList{QStringLiteral("%1|VDU4470-NVD|DW-1|1").arg(m_site->port("d-wall"))});

    // Registered with devsim's account, the cameras log in.
    HasManageDeviceWidget list;
    list.setDeviceClass(1);
    // Only the password is typed; the panel already offers "admin", which is the user name on the
    // site.
    encoders.passwordEdit()->setText(QStringLiteral("secret-pw"));
    encoders.table()->setAllChecked(true);
    encoders.slotBnClickedAddSel();
    QVERIFY(m_fixture.messages.isEmpty());
    QCOMPARE(list.table()->rowCount(), 3);
    // Logging in happens after the registration, so each camera gets up to 20 seconds for column 7
    // to read Online, with the notices drained on every poll.
    for (const QString &name : {QStringLiteral("c-tq"), QStringLiteral("c-dh"),
                                QStringLiteral("c-onvif")})
        QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), status(&list, name, 7)),
                                  QStringLiteral("Online"), 20000);
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    QCOMPARE(devices.size(), 3);
    for (const DeviceInfo &d : qAsConst(devices)) {
        QCOMPARE(d.user, QStringLiteral("admin"));
        QCOMPARE(d.ip, QStringLiteral("127.0.0.1"));
        // Each added camera gets a group; a decoder does not, as the panel tests show.
        QVERIFY(d.myGroup > 0);
    }

    HasManageDeviceWidget decoderList;
    decoderList.setDeviceClass(2);
    // VDU4470-NVD is not a master model, so adding it asks one question; without Yes the decoder
    // would be skipped.
    m_fixture.answer = NMessageBox::Yes;
    decoders.passwordEdit()->setText(QStringLiteral("secret-pw"));
    decoders.table()->setAllChecked(true);
    decoders.slotBnClickedAddSel();
    QCOMPARE(m_fixture.messages.size(), 1);
    QCOMPARE(decoderList.table()->rowCount(), 1);
}

void LanSearchDevsimTest::demoSite()
{
    QVERIFY2(startSite(true), qPrintable(m_site->error));
    m_fixture.freshRegistry();
    OnlineDeviceWidget encoders;
    encoders.setDeviceClass(1);
    OnlineDeviceWidget decoders;
    decoders.setDeviceClass(2);
    // The decoder page searches first here, the reverse of the other test, so the result must not
    // depend on the order.
    search(&decoders);
    search(&encoders);

    const QStringList decoderRows = found(&decoders);
    QCOMPARE(decoderRows.size(), 2);
    // Joined into one text, because only port and model matter here and not the position of the
    // row.
    const QString decoderText = decoderRows.join(QLatin1Char(','));
    QVERIFY2(decoderText.contains(QStringLiteral("%1|VDU4470-NVD|").arg(m_site->port("dec-wall"))),
             qPrintable(decoderText));
    QVERIFY(decoderText.contains(
        QStringLiteral("%1|KV_VDU_5810_NVD|").arg(m_site->port("dec-split"))));

    const QString encoderRows = found(&encoders).join(QLatin1Char(','));
    QVERIFY2(encoderRows.contains(QStringLiteral("%1|TQ-NVR16|").arg(m_site->port("nvr-main"))),
             qPrintable(encoderRows));
    QVERIFY(encoderRows.contains(QStringLiteral("%1|IPC-HFW2431|").arg(m_site->port("cam-lobby"))));
    QVERIFY(encoderRows.contains(QLatin1String("|Onvif|")));
    // The port followed by a bar identifies a device whatever model it reports, so this also
    // catches one listed under another name.
    for (const char *absent : {"cam-gate", "dec-wall", "dec-split"})
        QVERIFY2(!encoderRows.contains(QStringLiteral("%1|").arg(m_site->port(absent))), absent);
}

QTEST_MAIN(LanSearchDevsimTest)
#include "tst_lansearch_devsim.moc"
