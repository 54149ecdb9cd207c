// Shows the main window for a look by eye (screenshots under Xvfb): mainwindow_gallery SCENE,
// where SCENE is home, monitor, floating, ownbar or splash (the splash at 60 %, "zh" for
// Chinese). "ownbar" floats a placeholder page beside a page that draws its own title bar.
#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "MainWindow.h"
#include "MainWindowPointer.h"
#include "NSplashscreen.h"
#include "Theme.h"
#include "VersionWidget.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// A page with a dark bar of its own in place of the generic band.
class OwnBarPage : public VersionWidget
{
public:
    // Keeps the base page's content and lays a 32 pixel bar over its top. The base constructor
    // must already have set a layout, as its margins are changed here.
    explicit OwnBarPage(QWidget *parent) : VersionWidget(parent)
    {
        useOwnTitleBar();
        // The top margin keeps the content clear of the bar. It must stay equal to the bar's
        // height in resizeEvent, or the bar covers content or leaves a gap.
        layout()->setContentsMargins(0, 32, 0, 0);
        m_bar = new QWidget(this);
        m_bar->setStyleSheet(QStringLiteral("background:#2b2b2b;color:white;"));
        auto *row = new QHBoxLayout(m_bar);
        row->setContentsMargins(10, 0, 4, 0);
        row->addWidget(new QLabel(QStringLiteral("Own title bar"), m_bar), 1);
        auto *back = new QPushButton(QStringLiteral("Return"), m_bar);
        auto *close = new QPushButton(QStringLiteral("Close"), m_bar);
        row->addWidget(back);
        row->addWidget(close);
        connect(back, &QPushButton::clicked, this, &ModulePage::returnToWidget);
        connect(close, &QPushButton::clicked, this, &ModulePage::closeWindow);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        VersionWidget::resizeEvent(event);
        // The bar is a plain child outside the layout, so nothing else stretches it when the
        // page's width changes.
        m_bar->setGeometry(0, 0, width(), 32);
    }

private:
    QWidget *m_bar;
};

} // namespace

// Prepares a throwaway working folder with theme and config, then shows one scene and runs until
// the application quits. The splash returns before a facade or window is made; the other scenes
// share one main window. A missing or unknown scene name matches no branch and leaves the home
// page.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QString scene = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("home");
    // Declared before the window so that it is destroyed after it: the folder is deleted with this
    // object, and the relative paths below resolve inside it.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(QStringLiteral("Theme"));
    {
        // The braces matter: QSettings writes its file at the latest when destroyed, so tc.ini is
        // complete before the theme is first asked for. The config below is scoped for the same
        // reason.
        QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
        for (const char *name : {"progress_main_en", "progress_main_zh_CN", "progress_bar_left",
                                 "progress_bar_center", "progress_bar_right"})
            theme.setValue(QStringLiteral("img/") + QLatin1String(name),
                           QString(QStringLiteral(":/progress/") + QLatin1String(name)));
        theme.setValue(QStringLiteral("color/RGB_R"), 0x1D);
        theme.setValue(QStringLiteral("color/RGB_G"), 0x55);
        theme.setValue(QStringLiteral("color/RGB_B"), 0x87);
    }
    {
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("system/syslayout"), 1);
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
    // Sets the sixteen low rights bits, before the window is built for this user.
    CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    if (scene == QLatin1String("ownbar")) {
        // Installed before the window exists, so that the factory is in place whenever a page is
        // made. It supplies the version page and returns null for the others.
        MainWindow::setPageFactory([](MainWindow::Page page, QWidget *parent) -> ModulePage * {
            return page == MainWindow::VersionPage ? new OwnBarPage(parent) : nullptr;
        });
    }
    MainWindow window;
    setMainWindow(&window);
    window.showMainWidget();
    if (scene == QLatin1String("monitor")) {
        window.showReal();
        window.showReal();
    } else if (scene == QLatin1String("floating")) {
        window.showEventCenter();
        window.showEventCenter_widget();
    } else if (scene == QLatin1String("ownbar")) {
        window.showEventCenter();
        window.showEventCenter_widget();
        // The two floating pages get places well apart, so that both title bars can be seen in one
        // screenshot.
        window.modulePage(MainWindow::EventCenterPage)->move(20, 20);
        window.showVersionSetupDlg();
        window.showVersionSetup_widget();
        window.modulePage(MainWindow::VersionPage)->move(560, 220);
    }
    const int code = app.exec();
    // The window is a local of main, so the shared pointer is cleared before the window is
    // destroyed and can't be left dangling.
    setMainWindow(nullptr);
    return code;
}
