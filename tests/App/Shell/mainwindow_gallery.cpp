// Shows the main window for a look by eye (screenshots under Xvfb): mainwindow_gallery SCENE,
// where SCENE is home, monitor, floating or splash (the splash at 60 %, "zh" for Chinese).
#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "MainWindow.h"
#include "MainWindowPointer.h"
#include "NSplashscreen.h"
#include "Theme.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QString scene = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("home");
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(QStringLiteral("Theme"));
    {
        QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
        for (const char *name : {"progress_main_en", "progress_main_zh_CN", "progress_bar_left",
                                 "progress_bar_center", "progress_bar_right"})
            theme.setValue(QStringLiteral("img/") + QLatin1String(name),
                           QString(QStringLiteral(":/progress/") + QLatin1String(name)));
        theme.setValue(QStringLiteral("color/RGB_R"), 0x1D);
        theme.setValue(QStringLiteral("color/RGB_G"), 0x55);
        theme.setValue(QStringLiteral("color/RGB_B"), 0x87);
    }
    GlobalDataCenter::setApplicationDirectory(folder.path());
    if (scene == QLatin1String("splash")) {
        const bool zh = argc > 2 && qstrcmp(argv[2], "zh") == 0;
        NSplashscreen splash(zh ? Theme::instance()->progressMainZh()
                                : Theme::instance()->progressMainEn());
        splash.setFont(QFont(QString::fromUtf8("\u5fae\u8f6f\u96c5\u9ed1"), 13));
        splash.show();
        splash.showMessage(QStringLiteral("Create EventDealwithMainWidget"),
                           Qt::AlignLeft | Qt::AlignBottom, Qt::white);
        splash.setProgress(60);
        return app.exec();
    }
    CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    MainWindow window;
    setMainWindow(&window);
    window.showMainWidget();
    if (scene == QLatin1String("monitor")) {
        window.showReal();
        window.showReal();
    } else if (scene == QLatin1String("floating")) {
        window.showEventCenter();
        window.showEventCenter_widget();
    }
    const int code = app.exec();
    setMainWindow(nullptr);
    return code;
}
