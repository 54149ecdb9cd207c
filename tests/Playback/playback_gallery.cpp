// Shows the playback page for a look by eye (screenshots under Xvfb): playback_gallery
// [float] [busy]. The page searches channels 1 to 3 of a recorder "nvr-main" with 50 minutes
// of every hour over the last two days, and the camera "cam-gate", which has no recordings,
// in window 4. "float" shows the page floating with its own title bar and status bar; "busy"
// holds the replies, so that the busy ring turns over the page.
#include "PlaybackPageTest.h"

#include <QTimer>

#include <memory>

using namespace playbacktest;

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    const QStringList args = app.arguments().mid(1);
    installEngine();
    registerSite();
    hookMessageBox();

    const QDate today = QDate::currentDate();
    for (int channel = 1; channel <= 3; ++channel)
        engine()->setRecordsEvery(kRecorder, channel,
                                  QDateTime(today.addDays(-1), QTime(0, 0)).toSecsSinceEpoch(),
                                  50 * 60, 3600, 48);
    engine()->holdReplies(args.contains(QStringLiteral("busy")));

    auto frame = std::make_unique<QueryRecordWidget>();
    frame->resize(1240, 860);
    frame->move(20, 20);
    if (args.contains(QStringLiteral("float"))) {
        frame->floatAsWindow();
    }
    frame->show();
    QCoreApplication::processEvents();

    DeviceVideoWidget *panel = frame->playbackPage()->devicePanel();
    tickChannels(panel, kRecorder, 1, 3);
    tickChannels(panel, kCamera, 1, 1);
    setSpan(panel, QDateTime(today.addDays(-1), QTime(0, 0)),
            QDateTime(today, QTime(23, 59, 59)));
    QMetaObject::invokeMethod(panel, "onClickSearchRecord");
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [] { engine()->drainNotices(); });
    pump.start(100);
    return app.exec();
}
