// Shows the monitor page's panels for a look by eye (screenshots under Xvfb): the video
// source panel on its plan-view list after a search, the PTZ panel with every box unfolded,
// and, with the argument "config", the device-configuration dialog over a closed port.
#include "LiveViewTest.h"

#include "PtzOperateWidget.h"
#include "RealVideoWidget.h"

#include "Database/PlanViewDatabase.h"
#include "MetaTypes.h"
#include "Widgets/SearchButton.h"

#include "NodeConfig.h"
#include "iisTaskBox.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

// Builds a window out of live-view widgets over the test engine and leaves it in the Qt event loop
// to be looked at; nothing is checked here. After the common set-up one of two branches runs: the
// dialog alone, or a page with the video and PTZ panels side by side. For the page, four plan
// views go into the store first and LoadPlanViews() then brings them into the facade, so the list
// has rows to show and "Gate" finds two of the four.
int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    // The plan-view store is opened by a relative name, so the working folder has to be set before
    // the databases below are touched.
    QDir::setCurrent(QDir::tempPath());
    liveviewtest::installEngine();
    if (argc > 1 && QByteArray(argv[1]) == "config") {
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        QByteArray address("127.0.0.1"), user("admin"), password("hidden");
        // The zero timer fires once exec() is running; a quit() called before that would have no
        // effect. The captured locals outlive the lambda because exec() returns only afterwards.
        QTimer::singleShot(0, &parent, [&] {
            NodeConfig config;
            config.Init(address.data(), 1, user.data(), password.data(), &parent);
            app.quit();
        });
        return app.exec();
    }
    {
        PlanViewDatabase db;
        db.openDatabase();
        db.createTables();
        const char *names[] = {"Gate", "Hall", "Gate east", "Parking"};
        for (int i = 0; i < 4; ++i) {
            PlanViewDBInfo view;
            view.planviewId = 900 + i;
            view.name = QString::fromLatin1(names[i]);
            view.wndNum = 4;
            view.switchState = 0;
            // Ids 900 to 903 may be left from an earlier run in the same temporary folder, so the
            // old row goes before the new one is added.
            db.delPlanView(view.planviewId);
            db.addPlanView(view);
        }
    }
    CCommon::instance()->LoadPlanViews();
    QWidget page;
    page.setStyleSheet(QStringLiteral("background:#f0f0f0;"));
    auto *layout = new QHBoxLayout(&page);
    auto *video = new RealVideoWidget(&page);
    video->setFixedSize(210, 500);
    auto *ptz = new PtzOperateWidget(&page);
    ptz->setFixedSize(210, 900);
    for (iisTaskBox *box : ptz->taskBoxes())
        box->foldMe(false);
    layout->addWidget(video, 0, Qt::AlignTop);
    layout->addWidget(ptz, 0, Qt::AlignTop);
    page.move(20, 20);
    page.show();
    QTimer::singleShot(200, video, [video] {
        // The click lands 6 pixels from the left edge at half height, on the round indicator,
        // since the middle of a wide radio button can miss its clickable part.
        QTest::mouseClick(video->viewRadio(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, video->viewRadio()->height() / 2));
        video->searchEdit()->setText(QStringLiteral("Gate"));
        emit video->searchButton()->clicked();
    });
    return app.exec();
}
