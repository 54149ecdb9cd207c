// The face-server page end to end: the simulated face server started in process, the real
// engine and transport behind the facade, the real face-server manager. A server entered in
// the dialog tests its login, shows in the list with its state, is deleted with a logout that
// the server sees, and turns offline when the manager reports the stopped server.

#include "FaceServerFixture.h"

#include "FaceServerThread.h"
#include "FaceServers/NewVerifyServerWidget.h"
#include "FaceServers/OperatorButtonGroup.h"
#include "FaceServers/SkinedTableWidget.h"
#include "FaceServers/VerifyServerManagerWidget.h"

#include "lumora/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace faceservertest;

namespace {

QByteArray faceConfig()
{
    const QJsonObject config{
        {"users", QJsonArray{QJsonObject{{"user_id", "7"}, {"username", "guard"},
                                         {"password", "guard-pass"}, {"role", "admin"},
                                         {"api_key", "k7"}, {"api_secret", "s7"}}}},
        {"groups", QJsonArray{QJsonObject{{"group_id", "10"}, {"group_name", "Staff"},
                                          {"open", false}}}}};
    return QJsonDocument(config).toJson();
}

void pump()
{
    for (int i = 0; i < 20; ++i)
        CCommon::instance()->drainRawMessage();
}

} // namespace

class FaceServerFacesimTest : public QObject
{
    Q_OBJECT

private slots:
    void addTestListDeleteAndLoseServer()
    {
        registerMetaTypes();
        lumora::initLumoraResources();
        QStringList messages;
        NMessageBox::setTestHook([&messages](const QString &text, int, const QString &, int) {
            messages << text;
            return int(NMessageBox::Yes);
        });
        facesim::FaceServerThread face;
        QString error;
        QVERIFY2(face.startWith(faceConfig(), &error), qPrintable(error));
        const int port = face.port();
        const auto pushSockets = [&face] {
            return face.call([](facesim::FaceServer &s) { return s.pushSocketCount(); });
        };

        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        lumora::ScopedManualClock clock;
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        FaceCompareDataManager *faces = FaceCompareDataManager::instance();
        SqlVerifyServDatabase::instance();

        VerifyServerManagerWidget page;
        emit facade->signalAppInitFinished();
        SkinedTableWidget *table = page.table();
        QCOMPARE(table->rowCount(), 0);

        // The dialog, with a wrong password first: the server refuses it.
        page.addButton()->click();
        NewVerifyServerWidget *dialog = page.dialog();
        QVERIFY(dialog->isVisible());
        dialog->nameEdit()->setText(QStringLiteral("faces"));
        dialog->addressEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog->portEdit()->setText(QString::number(port));
        dialog->userEdit()->setText(QStringLiteral("guard"));
        dialog->passwordEdit()->setText(QStringLiteral("wrong-pass"));
        dialog->loginButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT((pump(), dialog->statusLabel()->text()),
                                  QStringLiteral("Failed!"), 20000);
        QVERIFY(!faces->getServerStaus(QStringLiteral("127.0.0.1"), port));

        // The server's own account logs in, and stays logged in.
        dialog->passwordEdit()->setText(QStringLiteral("guard-pass"));
        dialog->loginButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT((pump(), dialog->statusLabel()->text()),
                                  QStringLiteral("Ok!"), 20000);
        QVERIFY(!dialog->busyIndicator()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT((pump(), pushSockets()), 1, 20000);
        dialog->saveButton()->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("faces"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("online"));

        // Deleting it logs it out, as the server sees, and leaves no channel of it.
        VerifyServerInfo stored = dialog->server();
        FaceServerFixture::bindChannel(stored.id, QStringLiteral("3"), 1);
        FaceServerFixture::bindChannel(stored.id, QStringLiteral("3"), 2);
        qobject_cast<OperatorButtonGroup *>(table->cellWidget(0, 5))->deleteButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT((pump(), pushSockets()), 0, 20000);
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(FaceServerFixture::readBack("select id from table_device").isEmpty());
        QVERIFY(FaceServerFixture::readBack("select id from table_channel").isEmpty());

        // Stored again and logged in by the manager, as at start-up: the list shows it online.
        stored.id = 0;
        QVERIFY(SqlVerifyServDatabase::instance()->addVerifyServer(stored));
        page.refreshServerTable();
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("offline"));
        faces->loginServer(stored.ip, stored.port, stored.user, stored.pass);
        QTRY_COMPARE_WITH_TIMEOUT((pump(), table->item(0, 3)->text()), QStringLiteral("online"),
                                  20000);

        // The server stops; the row turns offline when the manager reports it, here on the
        // answer to a login that no server takes any more.
        face.call([](facesim::FaceServer &s) { s.stop(); });
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("online"));
        facade->LoginFaceServer(stored.ip, stored.port, stored.user, stored.pass,
                                managerTag());
        QTRY_COMPARE_WITH_TIMEOUT((pump(), table->item(0, 3)->text()),
                                  QStringLiteral("offline"), 20000);
        QVERIFY(!faces->getServerStaus(stored.ip, stored.port));

        faces->logoutServer(stored.ip, stored.port);
        pump();
        NMessageBox::setTestHook({});
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

QTEST_MAIN(FaceServerFacesimTest)
#include "tst_faceserver_facesim.moc"
