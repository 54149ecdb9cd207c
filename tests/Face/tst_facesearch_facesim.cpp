// The face search window end to end: the real engine and transport against the simulated face
// server, logged in through the face-server manager. A picture of one of its faces is found
// with its person's name, its compare log is paged, and a row's detail downloads the library
// face into the face-compare folder and shows it.

#include "FaceSearchTestSupport.h"
#include "KitTest.h"

#include "FaceSearchRules.h"
#include "FaceServerThread.h"
#include "FacePicture.h"
#include "ShortListLabel.h"
#include "TranslateWidget.h"
#include "VerifyDetailListWidget.h"
#include "VerifyHistorySearchWidget.h"
#include "VerifyPicCompareWidget.h"
#include "VerifySearchDetailWidget.h"

#include "Records/VerifyAlarmInfo.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Walks the folder recursively. The paths begin with the folder text as passed in, so two lists
// can be compared as strings only if both calls use the same argument. Hidden files are not
// listed.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// One long scenario whose steps build on each other: start the simulated server, install the real
// engine, store the server and log in, search by picture, read the compare log, open a row's
// detail, then complete a hit with an awkward id. Engine messages reach the widgets only when the
// test pumps them, so each wait polls through the pump lambda. The teardown at the end undoes the
// set-up and has to run in its order.
class FaceSearchFacesimTest : public QObject
{
    Q_OBJECT

private slots:
    void searchAgainstTheFaceServer()
    {
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "3000");
        facesim::FaceServerThread face;
        QString error;
        const QString sources = qEnvironmentVariable("LUMORA_SOURCE_DIR");
        QVERIFY2(face.startWith(searchtest::facesimConfig(sources), &error), qPrintable(error));
        // The expected row count is read from the server's own store, so the test follows the
        // configuration. It must be above zero, because the detail step later clicks row 0.
        const int logCount =
            face.call([](facesim::FaceServer &s) { return s.store().compareLogs.size(); });
        QVERIFY(logCount > 0);

        // Relative paths from here on resolve inside "work". The later scan of ".." therefore also
        // covers the folder the test was started in.
        QDir().mkpath(QStringLiteral("work"));
        QDir::setCurrent(QStringLiteral("work"));
        registrytest::installRealEngine();
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        searchtest::installMessageHook();
        SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
        QVERIFY(store->openDatabase());
        QVERIFY(store->createTables());
        VerifyServerInfo server;
        server.name = QStringLiteral("facesim");
        server.ip = QStringLiteral("127.0.0.1");
        server.port = face.port();
        server.user = QStringLiteral("admin");
        server.pass = QStringLiteral("admin123");
        // Stored before the two tabs are built, as both pick this server at index 1 of their combo
        // box.
        QVERIFY(store->addVerifyServer(server));
        FaceCompareDataManager *faces = FaceCompareDataManager::instance();
        faces->loginServer(server.ip, server.port, server.user, server.pass);
        // Drains the engine's queued messages first, then lets Qt handle the events that follow
        // from them. The waits below call it in a comma expression, so it runs again at each poll.
        const auto pump = [facade] {
            facade->drainRawMessage();
            QCoreApplication::processEvents();
        };
        // Logging in is asynchronous, and the searches need a server whose status is already
        // online.
        QTRY_VERIFY_WITH_TIMEOUT((pump(), faces->getServerStaus(server.ip, server.port)), 15000);

        // A picture of Alice Martin's face, answered as hers.
        face.call([](facesim::FaceServer &s) {
            s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 92.0);
        });
        const QString picture = QDir::current().absoluteFilePath(QStringLiteral("alice.jpg"));
        {
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(facesim::FacePicture::encodeJpeg(facesim::FacePicture::generate(11)));
        }
        auto pictureTab = std::make_unique<VerifyPicCompareWidget>();
        pictureTab->resize(1200, 700);
        pictureTab->slotAt(0)->setPicturePath(picture);
        pictureTab->slotAt(0)->select();
        pictureTab->serverCombo()->setCurrentIndex(1);
        // The threshold of 85 lies below the 92 set as the server's answer, so the hit has to come
        // through.
        pictureTab->thresholdBox()->setValue(85);
        pictureTab->onSlotPictureSearchFunc();
        QVERIFY(searchtest::messageTexts().isEmpty());
        // A message also ends this wait. The comparison that follows then fails with the message's
        // text instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT((pump(), pictureTab->resultList()->count() > 0
                                              || !searchtest::messages().isEmpty()),
                                 15000);
        QCOMPARE(searchtest::messageTexts(), QStringList());
        const auto person = pictureTab->resultList()->item(0)->data(Qt::UserRole)
                                .value<VerifyAlarmInfo::VerifyPersonInfo>();
        QCOMPARE(person.name, QStringLiteral("Alice Martin"));
        QVERIFY(person.similarity >= 85);
        // No picture may still be on its way when the tab is destroyed on the next line.
        QCOMPARE(pictureTab->picturesInFlight(), 0);
        pictureTab.reset();

        // The compare log of the last day, one page.
        auto history = std::make_unique<VerifyHistorySearchWidget>();
        history->resize(1200, 700);
        history->startEdit()->setDateTime(QDateTime::currentDateTime().addDays(-1));
        // The end lies two minutes ahead, so a record stamped just now still falls inside the
        // range.
        history->stopEdit()->setDateTime(QDateTime::currentDateTime().addSecs(120));
        history->serverCombo()->setCurrentIndex(1);
        history->onSlotSearchHistoryFunc();
        // The table shows one page at a time, so this equality needs a configuration whose whole
        // log fits on the first page.
        QTRY_COMPARE_WITH_TIMEOUT((pump(), history->table()->rowCount()), logCount, 15000);
        QCOMPARE(history->totalLabel()->text(),
                 QStringLiteral("total %1").arg(facesearch::pageCount(logCount)));
        QCOMPARE(history->currentLabel()->text(), QStringLiteral("current 1"));

        // The first row's detail: the library face downloaded and shown.
        auto *button = qobject_cast<TranslateWidget *>(history->table()->cellWidget(0, 6));
        QVERIFY(button);
        QTest::mouseClick(button->detailButton(), Qt::LeftButton);
        VerifySearchDetailWidget *detail = history->detailWidget();
        QVERIFY(detail->isVisible());
        // The path stays empty until the library face has arrived, which makes it the sign that
        // the download is done.
        QTRY_VERIFY_WITH_TIMEOUT((pump(), !detail->libraryPath().isEmpty()), 5000);
        const QString library = detail->libraryPath();
        QVERIFY2(QFile::exists(library), qPrintable(library));
        QVERIFY(!detail->targetName().isEmpty());
        detail->libraryLabel()->repaint();
        const QImage shown = kittest::grab(detail->libraryLabel());
        // Stretched to the size of the grabbed label without keeping the aspect ratio, so that
        // equal coordinates mean the same spot in both images.
        const QImage file = QImage(library).scaled(shown.size(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
        int far = 0;
        // Samples a grid of every seventh pixel, leaving out a 10 pixel border. An image of 110 by
        // 130 would give 13 columns and 16 rows, 208 samples. A tolerance of 40 and up to three
        // misses absorb differences in scaling.
        for (int y = 10; y < shown.height() - 10; y += 7) {
            for (int x = 10; x < shown.width() - 10; x += 7) {
                if (!kittest::near(shown.pixel(x, y), QColor(file.pixel(x, y)), 40))
                    ++far;
            }
        }
        QVERIFY2(far <= 3, qPrintable(QString::number(far)));
        // The folder of this ordinary download is the yardstick for the file written under the
        // awkward id below.
        const QString folder = QFileInfo(library).absolutePath();
        detail->hide();

        // A target id with path characters stays a file of the face-compare folder.
        face.call([](facesim::FaceServer &s) {
            // Copies an existing face, so the server can answer for the new id with a real
            // picture. The change runs through call(), like the other accesses to the server's
            // store.
            facesim::FaceImage copy = *s.store().face(QStringLiteral("1001"));
            copy.faceId = QStringLiteral("../../escape");
            s.store().faces.append(copy);
        });
        // The snapshot must be taken before the completion, since new files are found as the
        // difference between the two listings.
        const QStringList before = filesUnder(QStringLiteral(".."));
        FaceTargetInfo escaping = searchtest::hit("../../escape", 90);
        const int handle = [&] {
            FaceServerState state;
            faces->getServerStaus(server.ip, server.port, &state);
            return state.handle;
        }();
        facesearch::completeFromServer(escaping, handle);
        QStringList added = filesUnder(QStringLiteral(".."));
        for (const QString &old : before)
            added.removeAll(old);
        for (const QString &path : added)
            QVERIFY2(QFileInfo(path).absolutePath() == folder, qPrintable(path));

        // The page goes first, then the login. The pump handles what the logout queued while the
        // facade still exists, and the engine factory is cleared only after the instance is gone.
        history.reset();
        faces->logoutServer(server.ip, server.port);
        pump();
        CCommon::destroyInstance();
        CCommon::setEngineFactory({});
    }
};

KIT_TEST_MAIN(FaceSearchFacesimTest)
#include "tst_facesearch_facesim.moc"
