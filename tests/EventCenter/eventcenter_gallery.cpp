// Shows the "Event Center" window with cards for a look by eye (screenshots under Xvfb): docked
// in a host the size of the main window's page area, or with "float" dragged out, or with
// "max" floated and maximised. Thirty alarms of a recorder and a camera come through the
// intake; the second card is marked and the first selected.
#include "EventCenterTest.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "EventCardModule/PreviewEventWidget.h"
#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"
#include "EventCenterWidget.h"
#include "EventListWidget.h"
#include "EventViewWidget.h"

#include "Managers/MessageCenter.h"
#include "MetaTypes.h"
#include "DemoTheme.h"
#include "Widgets/TickTimer.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QString error;
    writeDemoTheme(&error);
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    DeviceInfo recorder = registrytest::device(3, QStringLiteral("nvr-main"), 1, 4, 4);
    DeviceInfo camera = registrytest::device(4, QStringLiteral("cam-gate"), 2, 2, 2);
    CDevManager::instance()->addDevice(recorder, true);
    CDevManager::instance()->addDevice(camera, true);
    eventtest::freshEventStore();
    eventtest::freshPlans();
    eventtest::coverWithPlan(3, 1, 20, 0);
    eventtest::coverWithPlan(3, 1, 21, 2);
    eventtest::coverWithPlan(4, 1, 3, 1);

    MessageCenter::instance()->setSound(false);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QWidget host;
    host.resize(1280, 760);
    auto *window = new EventCenterWidget(mode.isEmpty() ? &host : nullptr);
    if (mode.isEmpty()) {
        window->setGeometry(host.rect());
        host.show();
    } else {
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window->resize(1280, 800);
        window->floatAsWindow();
        window->show();
        if (mode == "max")
            window->minAndMaxClicked();
    }
    const int types[] = {20, 21, 3, 21, 20, 3};
    for (int i = 0; i < 30; ++i) {
        const int type = types[i % 6];
        const QString time = QStringLiteral("2026-01-05 10:%1:%2")
                                 .arg(15 + i / 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        MessageCenter::instance()->dispatch(
            eventtest::alarm(type, QStringLiteral("%1").arg(type == 3 ? 4 : 3), 1, QString(), 1,
                             time)
                .get());
    }
    window->queueTimer()->tick();
    const QVector<PreviewEventWidget *> cards =
        window->view()->page(EventViewWidget::Total)->carousel()->surface()->cards();
    QTimer::singleShot(300, [cards] { cards[1]->markButton()->click(); });
    QTimer::singleShot(600, [cards] { QTest::mouseClick(cards[0], Qt::LeftButton); });
    const int code = app.exec();
    delete window;
    return code;
}
