// Shows the event players for a look by eye (screenshots under Xvfb). "bar": the play control
// bar at 640 px in the file player's style and in the recorded tab's style, each with its
// volume slider open. "handle", "monitor", "record": the dispose dialog of a stored event of
// "nvr-main" channel 1 on that tab, its video fed frames as the player would present them.
#include "EventVideoTest.h"
#include "KitTest.h"

#include "DealwithTabWidget.h"
#include "EventDealwithWidget.h"

#include "DemoTheme.h"
#include "Players/EventRealvideoWidget.h"
#include "Players/EventRecordvideoWidget.h"
#include "Players/EventVideoArea.h"
#include "Players/PlayCtrlBar.h"

#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace eventvideotest;

namespace {

// A dark video stand-in with the bar under it, the slider open at 60.
QWidget *barSample(QWidget *parent, int style)
{
    auto *owner = new QWidget(parent);
    owner->setFixedSize(640, 200);
    auto *video = new QWidget(owner);
    video->setGeometry(0, 0, 640, 155);
    video->setStyleSheet(QStringLiteral("background:#575757;"));
    auto *bar = new PlayCtrlBar(owner);
    bar->setGeometry(0, 155, 640, PlayCtrlBar::kHeight);
    bar->setBarStyle(style);
    bar->onSlotSpeedValue(50);
    bar->setPlayState(true);
    bar->volumeSlider()->setValue(60);
    QTimer::singleShot(200, bar, [bar] { bar->onSlotShowVolumeSlider(); });
    return owner;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QString error;
    writeDemoTheme(&error);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("bar");

    if (mode == "bar") {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setSpacing(30);
        layout->addWidget(barSample(&window, 2));
        layout->addWidget(barSample(&window, 1));
        window.show();
        return app.exec();
    }

    freshSite();
    addCamera(3, QStringLiteral("nvr-main"), 0);
    eventtest::freshEventStore();
    eventtest::freshPlans();
    QImage picture(352, 288, QImage::Format_RGB32);
    picture.fill(QColor(0x2b, 0x34, 0x40));
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(90, 70, 170, 150), QColor(0x44, 0x9a, 0xea));
        painter.fillRect(QRect(150, 120, 50, 50), QColor(0xe8, 0xb1, 0x0e));
    }
    picture.save(QStringLiteral("alarm.jpg"));
    EventDBInfo e = storedAlarm(3, 1, QStringLiteral("2026-01-05 10:00:00"), 20, 3);
    storetest::setText(e.picture, QDir::current().absoluteFilePath(QStringLiteral("alarm.jpg")));
    storetest::setText(e.dealMan, QStringLiteral("Li Wei"));
    storetest::setText(e.linkInfo, QStringLiteral("ext 4711"));
    storetest::setText(e.dealView, QStringLiteral("Disk replaced; recording resumed."));
    e.dealResult = 100;

    QWidget table;
    table.resize(1000, 700);
    auto *dialog = new DealwithTabWidget(&table);
    dialog->resize(720, 560);
    dialog->setEvent(&e);
    dialog->show();
    const int tab = mode == "monitor" ? DealwithTabWidget::MonitorTab
                  : mode == "record"  ? DealwithTabWidget::RecordTab
                                      : DealwithTabWidget::HandleTab;
    dialog->tabs()->setCurrentIndex(tab);
    if (tab == DealwithTabWidget::RecordTab) {
        dialog->recordView()->onClickedPlay();
        dialog->recordView()->controlBar()->setPlayState(true);
    }
    // Frames as the player presents them to the area's handle.
    int seed = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        seed = (seed + 3) % 200;
        EventVideoArea *area = tab == DealwithTabWidget::MonitorTab
                                   ? dialog->liveView()->videoArea()
                                   : dialog->recordView()->videoArea();
        if (tab != DealwithTabWidget::HandleTab)
            area->presentFrame(liveviewtest::makeFrame(352, 288, seed));
    });
    frames.start(40);
    return app.exec();
}
