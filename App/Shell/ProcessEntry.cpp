/*
 * Runs the program from process start to exit. The start-up order matters: path and crash handling
 * come first, then the application object, settings, resources and language, then the
 * single-instance check, first run, main window and login. The main window is built before the
 * login but shown only after it is accepted. The seams, held in a global, can replace the program
 * folder, the window's building and showing and the pause, and can watch windows appear. A logout
 * ends the event loop with a special code, which starts a helper before the objects are torn down.
 */
#include "ProcessEntry.h"

#include "ConfigKeys.h"
#include "CrashReport.h"
#include "ExitSignals.h"
#include "Database/SqlLogDatabase.h"
#include "FirstRun.h"
#include "InstanceLock.h"
#include "InstanceSegment.h"
#include "LanguageManage.h"
#include "LoginWindow.h"
#include "MainWindowLaunch.h"
#include "MainWindowPointer.h"
#include "MessageLog.h"
#include "MetaTypes.h"
#include "StartupReport.h"
#include "SwitchFiles.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QThread>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

const int kRestartCode = 5;
const int kCancelPauseMs = 1000;
// Exactly the three letters of the mark, with no closing zero, so readers must limit the length
// themselves.
const int kSegmentSize = 3;

QString g_programPath;
ProcessEntrySeams g_seams;

QString readOwnExecutable()
{
    // readlink adds no closing zero, so the text is built from the returned length. A failure
    // gives an empty path.
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

class EntryText
{
    Q_DECLARE_TR_FUNCTIONS(LumoraMain)
};

// The zero timer fires only once an event loop runs, so this can be called just before exec() and
// still report a window that is up. The widget is also the timer's context, so nothing is reported
// if it is destroyed first.
void announceShown(const QString &name, QWidget *widget)
{
    if (!g_seams.shown)
        return;
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [name, guard] {
        if (guard)
            g_seams.shown(name, guard);
    });
}

// The segment's text: its bytes up to the first zero, at most its three.
QString segmentText(QSharedMemory &segment)
{
    segment.lock();
    const char *data = static_cast<const char *>(segment.constData());
    const int size = qMin(segment.size(), kSegmentSize);
    int length = 0;
    while (length < size && data[length])
        ++length;
    const QString text = QString::fromLatin1(data, length);
    segment.unlock();
    return text;
}

// Needs its own application object, as it runs before the normal one is made. It returns ahead of
// the instance check, so the notice can appear while another instance is running.
int crashNotice(int argc, char **argv)
{
    QApplication app(argc, argv);
    LanguageManage::instance()->loadLanguage();
    NMessageBox::showMessage(QCoreApplication::applicationName() + EntryText::tr(" Exception!!!"),
        NMessageBox::Ok, QString(), 0);
    return 0;
}

} // namespace

// Resource initialisers are global names; they cannot be reached from a nested namespace.
static void initShellResources()
{
    Q_INIT_RESOURCE(lumora_style);
}

QString programPath()
{
    return g_programPath;
}

QString programFolder()
{
    if (!g_seams.programFolder.isEmpty())
        return g_seams.programFolder;
    return QFileInfo(g_programPath).absolutePath();
}

void setProgramPath(const QString &path)
{
    g_programPath = path;
}

void setProcessEntrySeams(const ProcessEntrySeams &seams)
{
    g_seams = seams;
}

void restartApplication()
{
    const QString relauncher = QDir(programFolder()).absoluteFilePath(QStringLiteral("rlaunch"));
    QProcess::startDetached(relauncher,
        {g_programPath, QString::number(QCoreApplication::applicationPid())}, QDir::currentPath());
}

int lumoraMain(int argc, char **argv)
{
    // 1. The program's own path, before the application object exists.
    g_programPath = readOwnExecutable();
    if (argc >= 3 && qstrcmp(argv[1], kCrashNoticeArgument) == 0)
        return crashNotice(argc, argv);
    // Must come before the key is read for the lock and the segment below, or both would use the
    // unadjusted key.
    setInstanceSegmentKey(instanceKeyFromEnvironment(instanceSegmentKey()));

    // 2-3. Crash reports, and the optional library that adds function names.
    installCrashHandler(g_programPath);
    void *crashLibrary = loadCrashReportLibrary(programFolder());

    // 4-5.
    auto app = std::make_unique<QApplication>(argc, argv);
    // SIGTERM, SIGINT and SIGHUP end the event loops like the close button does.
    auto exitSignals = std::make_unique<ExitSignals>();
    auto settings = std::make_unique<QSettings>(ConfigKeys::fileName, QSettings::IniFormat);
    if (settings->value(ConfigKeys::logging).toInt() == 1)
        qInstallMessageHandler(logMessageHandler);

    // 6-9.
    lumora::initLumoraResources();
    lumora::installFontRules();
    initShellResources();
    registerMetaTypes();
    // Loaded before the instance check so that its message box can already be translated.
    LanguageManage::instance()->loadLanguage();
    {
        QFile style(QStringLiteral(":/qss/vws700"));
        if (style.open(QIODevice::ReadOnly))
            app->setStyleSheet(QString::fromUtf8(style.readAll()));
    }

    {
        // The report works on a copy, and the global seams change only when it says it was
        // installed.
        ProcessEntrySeams seams = g_seams;
        if (installStartupReport(seams))
            g_seams = seams;
    }

    // 10-11. One instance: the lock tells a live instance from a segment a killed one left.
    const QString key = instanceSegmentKey();
    QLockFile instanceLock(instanceLockPath(key));
    // Zero means a lock is never judged stale by its age, however long an instance runs; one whose
    // process has died can still be taken over.
    instanceLock.setStaleLockTime(0);
    const bool noOtherInstance = instanceLock.tryLock(0);
    QSharedMemory segment(key);
    if (noOtherInstance) {
        // On Unix a segment outlives a killed process. Attaching and detaching as the last user
        // removes it, so that the create below can succeed.
        if (segment.attach())
            segment.detach();
    } else if (segment.attach(QSharedMemory::ReadWrite)) {
        const QString text = segmentText(segment);
        segment.detach();
        if (text == QLatin1String("AAA")) {
            NMessageBox::showMessage(EntryText::tr("Another program instance is already "
                                                   "running.Wait until it finishes or close it."),
                NMessageBox::Ok, QString(), 0);
            releaseCrashReportLibrary(crashLibrary);
            return 0;
        }
    }
    // Creating also attaches, and fails if the segment still exists. A failed lock alone does not
    // stop the start: with no segment present, this succeeds and the program goes on.
    if (!segment.create(kSegmentSize, QSharedMemory::ReadWrite)) {
        releaseCrashReportLibrary(crashLibrary);
        return 0;
    }
    // Written under the segment's lock, which segmentText also takes, so another instance never
    // reads half a mark.
    segment.lock();
    memcpy(segment.data(), "AAA", kSegmentSize);
    segment.unlock();

    // 12. First run: no user yet.
    {
        UserInfo *users = nullptr;
        int count = 0;
        SqlLogDatabase::instance()->getUsers(UserInfo(), &users, &count);
        SqlLogDatabase::freeUsers(users, count);
        // The count starts at 0, so a query that leaves it untouched also leads to the first-run
        // dialog.
        if (count < 1) {
            auto *firstRun = new FirstRun;
            announceShown(QStringLiteral("FirstRun"), firstRun);
            if (firstRun->exec() != QDialog::Accepted) {
                releaseCrashReportLibrary(crashLibrary);
                return 0;
            }
        }
    }

    // 13-14.
    auto verifySettings = std::make_unique<QSettings>(ConfigKeys::fileName, QSettings::IniFormat);
    applyVerifySwitchFile(verifySettings->value(ConfigKeys::verifySystem).toInt());
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    // 15. The main window; its logout ends the event loop with the restart code.
    const auto onLogout = [] { QCoreApplication::exit(kRestartCode); };
    std::unique_ptr<QWidget> window(g_seams.buildMainWindow ? g_seams.buildMainWindow(onLogout)
                                                            : buildMainWindow(onLogout));
    setMainWindow(window.get());

    // 16. The login.
    int loginResult = QDialog::Rejected;
    {
        auto *login = new LoginWindow;
        // Connected before autoLogin, so a result sent during that call is caught too. If
        // autoLogin returns 1 or more, the dialog is not run, and without an accepted result by
        // then the start ends below.
        QObject::connect(login, &QDialog::finished, [&loginResult](int r) { loginResult = r; });
        if (login->autoLogin() < 1) {
            announceShown(QStringLiteral("LoginWindow"), login);
            login->exec();
        }
    }
    if (loginResult != QDialog::Accepted) {
        if (g_seams.pause)
            g_seams.pause(kCancelPauseMs);
        else
            QThread::msleep(kCancelPauseMs);
        // The shared pointer is cleared before the window is destroyed, so it never points to a
        // dead window.
        setMainWindow(nullptr);
        window.reset();
        verifySettings.reset();
        releaseCrashReportLibrary(crashLibrary);
        return 0;
    }

    // 17-18.
    if (g_seams.showMainWindow)
        g_seams.showMainWindow(window.get());
    else
        showMainWindow(window.get());
    announceShown(QStringLiteral("MainWindow"), window.get());
    // Only the code passed by the logout starts the helper; any other result goes straight to the
    // teardown.
    if (app->exec() == kRestartCode)
        restartApplication();

    // 19.
    setMainWindow(nullptr);
    window.reset();
    verifySettings.reset();
    releaseCrashReportLibrary(crashLibrary);
    // The segment goes before the lock, which is held until this function returns, so an instance
    // that gets the lock next does not meet this one's segment. The application object goes last
    // of the resets because widgets must not outlive it.
    segment.detach();
    settings.reset();
    exitSignals.reset();
    app.reset();
    return 0;
}
