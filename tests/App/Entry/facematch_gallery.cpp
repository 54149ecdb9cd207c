// Shows the demo installation's "Face Match" page with a hit and a capture of "cam-gate", for a
// look by eye (screenshots under Xvfb). Arguments: "float" drags the page out into its own
// window; "more" slides in the further persons of the hit. Runs in a fresh temporary folder
// until it is stopped.
#include "DemoSite.h"

#include "NewRealtimeVerifyWidgetEx.h"
#include "NewVerifyDetailWidget.h"
#include "VerifyRealtimeWidget.h"

#include "DEVICENOTICE.h"
#include "FacePicture.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"

#include "lumora/Clock.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstring>

namespace {

VerifyRealtimeWidget *faceMatchPage()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *page = qobject_cast<VerifyRealtimeWidget *>(widget))
            return page;
    }
    return nullptr;
}

// One face alarm of the gate camera with its picture, as the camera sends it.
void faceAlarm(demotest::DemoSite &demo, int key)
{
    demo.site.command(QStringLiteral("intel cam-gate face 0 201 %1 faces=1 name=gate")
                          .arg(key)
                          .toUtf8());
    demo.site.command(QStringLiteral("picture cam-gate 0 %1").arg(key).toUtf8());
}

// A hit of three library persons of the demo's guests, their pictures as facesim draws them.
void dispatchHitWithSimilarTargets(int gate)
{
    const struct { const char *id; const char *name; const char *address; int seed; int rate; }
        persons[] = {{"101", "Alice Martin", "12 Harbour Road", 11, 93},
                     {"102", "Bruno Keller", "4 Mill Lane", 12, 81},
                     {"103", "Chen Wei", "88 Station Street", 13, 72}};
    auto *notice = new DEVICENOTICE;
    notice->AddRef();
    notice->type = 804;
    notice->code = 153;
    notice->state = 3;
    notice->deviceId = QString::number(gate);
    notice->channel = 1;
    notice->time = lumora::clock().localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    notice->picturePath = QDir::current().filePath(QStringLiteral("capture.jpg"));
    notice->itemCount = 3;
    notice->targetItems = new char[3 * sizeof(FaceTargetInfo)]();
    auto *targets = reinterpret_cast<FaceTargetInfo *>(notice->targetItems);
    for (int i = 0; i < 3; ++i) {
        const QString picture =
            QDir::current().filePath(QStringLiteral("person%1.jpg").arg(persons[i].id));
        facesim::FacePicture::generate(persons[i].seed).save(picture);
        std::strncpy(targets[i].szTargetId, persons[i].id, 63);
        std::strncpy(targets[i].szName, persons[i].name, 63);
        std::strncpy(targets[i].szAddress, persons[i].address, 255);
        std::strncpy(targets[i].szTargetPath, picture.toUtf8().constData(), 511);
        targets[i].nRate = persons[i].rate;
    }
    MessageCenter::instance()->dispatch(notice);
    notice->Release();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QStringList args = app.arguments();
    const bool floating = args.contains(QStringLiteral("float"));
    const bool more = args.contains(QStringLiteral("more"));
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    demotest::DemoSite demo;
    QString error;
    if (!demo.start(&error)) {
        std::fprintf(stderr, "facematch_gallery: %s\n", qPrintable(error));
        return 1;
    }
    MainWindow *window = demo.openMainWindow();
    if (floating)
        window->showVerifyRealtime_widget();
    else
        window->onSlotShowRealtimeVerifyDialog();

    // Step by step, once the gate camera is online: a face the server knows (sent again every
    // few seconds until the hit shows, while the face server's binding is on its way), then a
    // face it does not know.
    int step = 0;
    int key = 7;
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        VerifyRealtimeWidget *page = faceMatchPage();
        const int gate = demotest::DemoSite::deviceId(QStringLiteral("cam-gate"));
        if (!page || !CDevManager::instance()->isDeviceOnline(gate))
            return;
        ++ticks;
        if (step == 0) {
            demo.face.call([more](facesim::FaceServer &s) {
                s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 90.0);
                if (more)
                    s.setRecognitionAnswer(QStringLiteral("2"), QStringLiteral("201"), 76.0);
            });
            step = 1;
        } else if (step == 1 && page->body()->hitList()->count() == 0) {
            if (ticks % 25 == 0)
                faceAlarm(demo, key++);
        } else if (step == 1) {
            // The Hik camera is no analysis device facesim takes, so no capture push of the
            // server names it: the capture a push would bring (a face nobody matched, type 154
            // made 151 with state 3 by the alarm gate) is handed to the dispatch as the gate
            // hands it on, with a face picture of the server's kind.
            const QString picture = QDir::current().filePath(QStringLiteral("capture.jpg"));
            facesim::FacePicture::generate(31).save(picture);
            auto *notice = new DEVICENOTICE;
            notice->AddRef();
            notice->type = 804;
            notice->code = 151;
            notice->state = 3;
            notice->deviceId = QString::number(gate);
            notice->channel = 1;
            notice->time =
                lumora::clock().localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            notice->picturePath = picture;
            MessageCenter::instance()->dispatch(notice);
            notice->Release();
            step = 2;
        } else if (step == 2 && page->body()->captureList()->count() > 0) {
            QListWidget *hits = page->body()->hitList();
            if (more) {
                // One identification names one person; a hit with similar targets is one the
                // server's compare push brings, handed on here as the gate hands it on.
                dispatchHitWithSimilarTargets(gate);
                // The click once the new panel has its place in the list.
                QTimer::singleShot(1500, hits, [hits] {
                    auto *panel =
                        qobject_cast<NewVerifyDetailWidget *>(hits->itemWidget(hits->item(0)));
                    if (panel)
                        panel->findChild<QToolButton *>(QStringLiteral("moreButton"))->click();
                });
            }
            std::fprintf(stderr, "facematch_gallery: hit and capture shown\n");
            poll.stop();
        }
    });
    poll.start(200);
    const int code = app.exec();
    demo.stop();
    return code;
}
