// Shows the demo installation's visitor gate ("Visitor", "Access registration") in the visitor
// layout, docked in a 1220 x 768 main window, for a look by eye (screenshots under Xvfb): once
// "cam-gate" is online, twenty-one of its face alarms arrive one after the other. Argument
// "release" then opens the "Manual pass register" dialog ("foreign" with the reason "Foreign
// visitor" and its fields filled in); "pass" also presses its "Ok" and
// prints devsim's `io cam-gate` at once and three seconds later. Argument "records" shows the
// "Access record" tab searched for the seeded type chosen by "type=N" (1 to 4, default 1);
// "float" floats the window as a drag out of the main window does. Runs in a fresh temporary
// folder until it is stopped.
#include "DemoSite.h"

#include "AccessOperatorWidget.h"
#include "AccessRegisterWidget.h"
#include "VisitorRegisterListWidget.h"
#include "VisitorCtrlBar.h"
#include "VisitorLogingQueryWidget.h"
#include "VisitorRegisterWidget.h"
#include "VisitorSystemWidget.h"

#include "ConfigKeys.h"
#include "Managers/CDevManager.h"

#include "Widgets/KitResources.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

VisitorRegisterWidget *registrationPage()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *page = qobject_cast<VisitorRegisterWidget *>(widget))
            return page;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QStringList args = app.arguments();
    const bool pass = args.contains(QStringLiteral("pass"));
    const bool foreign = args.contains(QStringLiteral("foreign"));
    const bool release = pass || foreign || args.contains(QStringLiteral("release"));
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    demotest::DemoSite demo;
    QString error;
    if (!demo.start(&error)) {
        std::fprintf(stderr, "visitorgate_gallery: %s\n", qPrintable(error));
        return 1;
    }
    {
        // The seed's layout is the face layout, in which the gate does not register.
        QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
        config.setValue(ConfigKeys::sysLayout, 1);
    }
    MainWindow *window = demo.openMainWindow();
    window->resize(1220, 768);
    window->showVistorDlgSlot();
    if (args.contains(QStringLiteral("float")))
        window->showVisitorSys_widget();
    if (args.contains(QStringLiteral("records"))) {
        int type = 1;
        for (const QString &arg : args) {
            if (arg.startsWith(QLatin1String("type=")))
                type = arg.mid(5).toInt();
        }
        QTimer::singleShot(500, [type] {
            for (QWidget *widget : QApplication::allWidgets()) {
                auto *visitor = qobject_cast<VisitorSystemWidget *>(widget);
                if (!visitor)
                    continue;
                visitor->ctrlBar()->recordButton()->click();
                VisitorLogingQueryWidget *records = visitor->recordPage();
                records->typeCombo()->setCurrentIndex(records->typeCombo()->findData(type));
                records->onclickedSearchLoginInfo();
            }
        });
    }

    int key = 7;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        VisitorRegisterWidget *page = registrationPage();
        const int gate = demotest::DemoSite::deviceId(QStringLiteral("cam-gate"));
        if (!page || !CDevManager::instance()->isDeviceOnline(gate))
            return;
        const int shown = page->listPanel()->entries().size();
        if (key - 7 < 21) {
            if (key - 7 == shown) {
                demo.raiseGateFaceAlarm(key++);
            }
            return;
        }
        if (shown < 20)
            return;
        poll.stop();
        std::fprintf(stderr, "visitorgate_gallery: 21 captures sent, %d listed\n", shown);
        if (!release)
            return;
        page->operatorBar()->accessManualSlot();
        AccessRegisterWidget *form = page->operatorBar()->registerDialog();
        if (foreign) {
            form->passReason()->setCurrentIndex(2);
            form->visitor()->setText(QStringLiteral("Carol Smith"));
            form->employee()->setText(QStringLiteral("Dan Brooks"));
            form->certificate()->setCurrentIndex(1);
            form->number()->setText(QStringLiteral("P-4471902"));
            form->company()->setText(QStringLiteral("Harbour Logistics Ltd"));
            form->visitReason()->setPlainText(QStringLiteral("Delivery of spare parts"));
        }
        if (!pass)
            return;
        form->okButton()->click();
        QTimer::singleShot(300, [&demo] {
            std::fprintf(stderr, "visitorgate_gallery: io cam-gate after Ok: %s\n",
                         demo.site.command("io cam-gate").constData());
        });
        QTimer::singleShot(3000, [&demo] {
            std::fprintf(stderr, "visitorgate_gallery: io cam-gate 3 s later: %s\n",
                         demo.site.command("io cam-gate").constData());
        });
    });
    poll.start(200);
    const int code = app.exec();
    demo.stop();
    return code;
}
