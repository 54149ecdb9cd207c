// For a look by eye: the face search page against the simulated face server in process, in
// one scene a run ("picture", "history", "detail", "busy", "docked"; "skin" floats it with a
// skin picture). Not a test.

#include "DemoTheme.h"
#include "FaceFileDialogs.h"
#include "FaceSearchTestSupport.h"
#include "FacePicture.h"
#include "FaceSearchWaitDialog.h"
#include "FaceServerThread.h"
#include "RegistryTestSupport.h"
#include "ShortListLabel.h"
#include "TranslateWidget.h"
#include "VerificationTabDialog.h"
#include "VerifyHistorySearchWidget.h"
#include "VerifyPicCompareWidget.h"
#include "VerifySearchDetailWidget.h"
#include "VerifySystemWidget.h"

#include "CCommon.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/FaceCompareDataManager.h"
#include "Theme.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Brings up a face search page over an in-process face server and the real engine, then leaves it
// on screen in the state the first argument picks. The server starts first, is stored as a server
// record and logged in to, and only then is the page built and fed three picture files. Everything
// is written under a temporary working folder. Replies arrive asynchronously, so each step that
// depends on one pumps the message queue and the event loop until the page or manager shows the
// result.
QString writeFace(const QString &name, int seed)
{
    const QString path = QDir::current().absoluteFilePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(facesim::FacePicture::encodeJpeg(facesim::FacePicture::generate(seed)));
    // The path comes back even if the file could not be opened, so a caller may hold the name of a
    // missing file.
    return path;
}

// Returns at once if the condition already holds, and gives up silently after `ms`; callers cannot
// tell the two apart and simply carry on.
template <typename Done>
void waitFor(Done done, int ms = 8000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        CCommon::instance()->drainRawMessage();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    // Set as the working folder before the store is opened or a picture written, since those use
    // relative names. Being declared before the server and the page, it is removed after both are
    // destroyed.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QString themeError;
    writeDemoTheme(&themeError);
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("picture");
    // Messages go to stderr and are answered with Ok, so no box stops the scene from being set up.
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        std::fprintf(stderr, "facesearch_gallery: message \"%s\"\n", qPrintable(text));
        return int(NMessageBox::Ok);
    });

    facesim::FaceServerThread face;
    QString error;
    if (!face.startWith(searchtest::facesimConfig(QStringLiteral(LUMORA_SOURCE_DIR)), &error)) {
        std::fprintf(stderr, "facesearch_gallery: %s\n", qPrintable(error));
        return 1;
    }
    face.call([](facesim::FaceServer &s) {
        s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 96.0);
    });
    registrytest::installRealEngine();
    CCommon::instance();
    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    store->openDatabase();
    store->createTables();
    VerifyServerInfo server;
    server.name = QStringLiteral("facesim");
    server.ip = QStringLiteral("127.0.0.1");
    // The configuration asks for port 0, so the real port is known only once the server has
    // started.
    server.port = face.port();
    server.user = QStringLiteral("admin");
    server.pass = QStringLiteral("admin123");
    store->addVerifyServer(server);
    FaceCompareDataManager::instance()->loginServer(server.ip, server.port, server.user,
                                                    server.pass);
    waitFor([&] { return FaceCompareDataManager::instance()->getServerStaus(server.ip,
                                                                            server.port); });
    emit CCommon::instance()->signalRefreshVerifyServer();

    if (scene == QLatin1String("skin"))
        Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
    VerifySystemWidget page;
    page.move(10, 10);
    // The flags are set before show(), because changing them hides a widget that is already
    // visible.
    if (scene != QLatin1String("docked")) {
        page.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        page.setFloating(true);
    }
    page.resize(1300, 760);
    page.show();
    VerificationTabDialog *tabs = page.tabDialog();
    VerifyPicCompareWidget *pictures = tabs->picturePage();
    VerifyHistorySearchWidget *history = tabs->historyPage();

    // The third path is only a name here; the text written to it below makes it a file that does
    // not decode as a picture.
    const QStringList files{writeFace(QStringLiteral("alice.jpg"), 11),
                            writeFace(QStringLiteral("bruno.jpg"), 12),
                            QDir::current().absoluteFilePath(QStringLiteral("broken.jpg"))};
    QFile broken(files.last());
    if (broken.open(QIODevice::WriteOnly))
        broken.write("not a picture");
    broken.close();
    // Hands over the three files whatever is asked for, so the upload runs without a file dialog.
    facefiles::setTestHook([files](bool, const QString &) { return files; });
    pictures->onSlotUploadFunc();
    pictures->serverCombo()->setCurrentIndex(1);
    pictures->thresholdBox()->setValue(80);

    if (scene == QLatin1String("picture") || scene == QLatin1String("skin")
        || scene == QLatin1String("docked")) {
        pictures->onSlotPictureSearchFunc();
        waitFor([&] { return !pictures->waitDialog()->isVisible(); });
        // Fires only once app.exec() runs, when the page has had time to lay out its results.
        QTimer::singleShot(300, [pictures] {
            QCursor::setPos(pictures->slotAt(1)->mapToGlobal(QPoint(40, 50)));
        });
    } else if (scene == QLatin1String("busy")) {
        // No search is started, so no reply comes to close the dialog.
        pictures->waitDialog()->showWaiting();
        pictures->waitDialog()->move(page.mapToGlobal(QPoint(550, 300)));
    } else {
        // Takes "history", "detail" and any unknown scene name.
        tabs->tabWidget()->setCurrentIndex(1);
        history->serverCombo()->setCurrentIndex(1);
        // Ends the range two minutes ahead, so at 10:00:00 it reaches 10:02:00 and entries stamped
        // just now still fall inside.
        history->stopEdit()->setDateTime(QDateTime::currentDateTime().addSecs(120));
        history->onSlotSearchHistoryFunc();
        waitFor([&] { return history->table()->rowCount() > 0; });
        if (scene == QLatin1String("detail")) {
            auto *button = qobject_cast<TranslateWidget *>(history->table()->cellWidget(0, 6));
            // Null when the wait ran out with an empty table; the click is then skipped.
            if (button)
                button->detailButton()->click();
            history->detailWidget()->move(400, 150);
            waitFor([&] { return !history->detailWidget()->libraryPath().isEmpty(); }, 3000);
        }
    }
    return app.exec();
}
