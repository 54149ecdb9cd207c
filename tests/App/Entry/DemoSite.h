#pragma once

// The demo installation in one process: devsim serving the demo site on free 127.0.0.1 ports,
// facesim on a free port, the working folder seeded by the seeding program's code with the
// ports they got, and the main window over the real logic engine, logged in as an operator
// with every right. Shared by the live-video test and its gallery.

#include "../RegistryTestSupport.h"
#include "DemoSeed.h"
#include "FaceServerThread.h"
#include "SiteFixture.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "MainWindow.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Database/SqlDeviceDatabase.h"
#include "MonitorWidget.h"
#include "RealMonitorWidget.h"
#include "RealVideoWidget.h"
#include "Widgets/ViewWidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace demotest {

// The seeded plan view and the devices its four windows show, window by window.
constexpr int kDemoPlanView = 1;
const char *const kDemoWindows[] = {"cam-gate", "cam-lobby", "nvr-main", "nvr-main"};

inline QString sourceFile(const char *path)
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(path);
}

inline QJsonObject readObject(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// The first widget of that class the application holds; null for none.
template <typename Widget>
Widget *findWidget()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *found = qobject_cast<Widget *>(widget))
            return found;
    }
    return nullptr;
}

class DemoSite
{
public:
    ~DemoSite() { stop(); }

    // Both simulators up and the working folder seeded.
    bool start(QString *error)
    {
        registerMetaTypes();
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
        if (!site.startDemo()) {
            *error = site.error;
            return false;
        }
        QJsonObject faces = readObject(sourceFile("Sim/facesim/demo.json"));
        faces[QStringLiteral("port")] = 0;
        faces[QStringLiteral("control_port")] = 0;
        if (!face.startWith(QJsonDocument(faces).toJson(), error))
            return false;

        DemoSeedOptions options;
        options.devsimConfig = sourceFile("Sim/devsim/demo.json");
        options.facesimConfig = sourceFile("Sim/facesim/demo.json");
        options.facesimPort = face.port();
        options.programFolder = QCoreApplication::applicationDirPath();
        const QJsonArray devices =
            readObject(options.devsimConfig).value(QStringLiteral("devices")).toArray();
        for (const QJsonValue &device : devices) {
            const QString name = device.toObject().value(QStringLiteral("name")).toString();
            options.devicePorts.insert(name, site.port(name.toUtf8().constData()));
        }
        return seedDemo(options, error);
    }

    // The main window after the start-up sequence; its devices log in from now on.
    MainWindow *openMainWindow()
    {
        GlobalDataCenter::setApplicationDirectory(QDir::currentPath());
        CDevManager::setLogoutPauseMs(0);
        registrytest::installRealEngine();
        CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
        window = std::make_unique<MainWindow>();
        window->showMainWidget();
        return window.get();
    }

    // One face alarm of the gate camera's face channel with its picture, as the camera sends
    // it.
    void raiseGateFaceAlarm(int key)
    {
        site.command(QStringLiteral("intel cam-gate face 0 201 %1 faces=1 name=gate")
                         .arg(key)
                         .toUtf8());
        site.command(QStringLiteral("picture cam-gate 0 %1").arg(key).toUtf8());
    }

    // The seeded id of a device of the demo config; 0 for none.
    static int deviceId(const QString &name) { return seededDeviceId(name); }

    static bool demoDevicesOnline()
    {
        for (const char *name : kDemoWindows) {
            if (!CDevManager::instance()->isDeviceOnline(deviceId(QLatin1String(name))))
                return false;
        }
        return true;
    }

    // The plan-view list of monitor page 1, shown as the operator shows it.
    QTreeWidgetItem *demoListItem()
    {
        RealVideoWidget *panel = window->monitorPage(1)->body()->videoPanel();
        panel->viewRadio()->click();
        return panel->planViewList()->itemOf(kDemoPlanView);
    }

    // Monitor page 1 shown with the plan view "Demo" double-clicked in its list.
    RealMonitorWidget *playDemo()
    {
        if (!window->isMonitorInUse(1))
            window->showReal();
        RealMonitorWidget *page = window->monitorPage(1);
        if (QTreeWidgetItem *item = demoListItem())
            emit page->body()->videoPanel()->planViewList()->itemDoubleClicked(item, 0);
        return page;
    }

    // The main window goes first, and with it the facade and the engine; the simulators stop
    // with this object.
    void stop()
    {
        window.reset();
        CCommon::destroyInstance();
        CCommon::setEngineFactory({});
    }

    testing::SiteFixture site;
    facesim::FaceServerThread face;
    std::unique_ptr<MainWindow> window;
};

// For the galleries: the demo installation in that fresh folder, the main window open; null,
// with the reason printed, when the site does not start.
inline MainWindow *openGallery(DemoSite &demo, const QTemporaryDir &folder, const char *tool)
{
    QDir::setCurrent(folder.path());
    QString error;
    if (!demo.start(&error)) {
        std::fprintf(stderr, "%s: %s\n", tool, qPrintable(error));
        return nullptr;
    }
    return demo.openMainWindow();
}

} // namespace demotest
