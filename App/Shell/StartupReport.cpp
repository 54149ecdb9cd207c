/*
 * Hooks the start-up's shown callback to write a progress file and, given an account, to operate
 * the dialogs. Each dialog is logged first and then filled in or triggered; the main window starts
 * a timer instead. That timer compares the current state texts with the last ones written, so the
 * file grows only when something changes. It also ends the event loop when the quit file appears.
 */
#include "StartupReport.h"

#include "Database/SqlVerifyServDatabase.h"
#include "HomeWidget.h"
#include "MainWindow.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/FaceCompareDataManager.h"
#include "Managers/PushVideoWindow.h"
#include "ProcessEntry.h"
#include "Widgets/BottomWidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

const int kPollMs = 200;

// The file is opened and closed for each line, so a reader sees every line as soon as it is
// written. A line is dropped when the file does not open.
void writeLine(const QString &report, const QString &line)
{
    QFile file(report);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

// Without a device registry both device counts stay 0. A result reads "devices online 2/5, face
// servers logged in 1/1".
QString siteState()
{
    int devices = 0;
    int online = 0;
    if (CDevManager *registry = CDevManager::existing()) {
        QMap<int, DeviceInfo> map;
        registry->getDeviceMap(map);
        devices = map.size();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            online += registry->isDeviceOnline(it.key()) ? 1 : 0;
    }
    VerifyServerInfo *servers = nullptr;
    int count = 0;
    SqlVerifyServDatabase::instance()->getVerifyServers(VerifyServerInfo(), &servers, &count);
    int loggedIn = 0;
    for (int i = 0; i < count; ++i)
        loggedIn += FaceCompareDataManager::instance()->getServerStaus(servers[i].ip,
                        servers[i].port)
            ? 1
            : 0;
    // Releases the array that getVerifyServers filled, after its last use in the loop above.
    SqlVerifyServDatabase::freeVerifyServers(servers, count);
    return QStringLiteral("devices online %1/%2, face servers logged in %3/%4")
        .arg(online)
        .arg(devices)
        .arg(loggedIn)
        .arg(count);
}

// What the operator sees of the alarms: the home page's status bar and the alarm pop-up.
QString alarmState(QWidget *window)
{
    int counted = 0;
    if (auto *main = qobject_cast<MainWindow *>(window)) {
        if (main->homeWidget() && main->homeWidget()->bottomWidget())
            counted = main->homeWidget()->bottomWidget()->totalCount();
    }
    const EventPlanManage *plans = EventPlanManage::existing();
    const bool popup = plans && plans->pushWindow() && plans->pushWindow()->isVisible();
    return QStringLiteral("alarms counted %1, pop-up %2")
        .arg(counted)
        .arg(popup ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

void watch(const QString &report, QWidget *window)
{
    // The window owns the timer, so polling ends with it. The last texts are shared pointers
    // because the lambda's own copies are constant; they start empty, so the first tick writes
    // both lines.
    auto *timer = new QTimer(window);
    auto last = std::make_shared<QString>();
    auto lastAlarms = std::make_shared<QString>();
    QObject::connect(timer, &QTimer::timeout, window, [report, last, lastAlarms, window] {
        const QString state = siteState();
        if (state != *last) {
            *last = state;
            writeLine(report, state);
        }
        const QString alarms = alarmState(window);
        if (alarms != *lastAlarms) {
            *lastAlarms = alarms;
            writeLine(report, alarms);
        }
        if (QFile::exists(report + QStringLiteral(".quit")))
            QCoreApplication::exit(0);
    });
    timer->start(kPollMs);
}

} // namespace

bool installStartupReport(ProcessEntrySeams &seams)
{
    const QString report = qEnvironmentVariable("LUMORA_STARTUP_REPORT");
    if (report.isEmpty())
        return false;
    const QString account = qEnvironmentVariable("LUMORA_STARTUP_ACCOUNT");
    // The first colon splits: "ann:a:b" gives the name "ann" and the password "a:b". With no
    // colon, or one at the start, the name stays empty and the dialogs are only logged.
    const int colon = account.indexOf(QLatin1Char(':'));
    const QString name = colon > 0 ? account.left(colon) : QString();
    const QString password = colon > 0 ? account.mid(colon + 1) : QString();
    seams.shown = [report, name, password](const QString &what, QWidget *widget) {
        writeLine(report, QStringLiteral("shown ") + what);
        if (what == QLatin1String("MainWindow")) {
            watch(report, widget);
            return;
        }
        if (name.isEmpty())
            return;
        if (what == QLatin1String("FirstRun")) {
            const char *fields[] = {"name", "password", "passwordAgain"};
            const QString values[] = {name, password, password};
            for (int i = 0; i < 3; ++i) {
                // A field that is not found is skipped.
                if (auto *field = widget->findChild<QLineEdit *>(QLatin1String(fields[i])))
                    field->setText(values[i]);
            }
            if (auto *confirm = widget->findChild<QPushButton *>(QStringLiteral("confirm")))
                confirm->click();
        } else if (what == QLatin1String("LoginWindow")) {
            // Called by name, so loginRightNow must be a slot or invokable.
            QMetaObject::invokeMethod(widget, "loginRightNow");
        }
    };
    return true;
}
