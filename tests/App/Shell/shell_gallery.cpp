// Shows the navigation shell for a look by eye (screenshots under Xvfb): shell_gallery SCENE,
// where SCENE is title, home, skins or lock. A second argument "skin" dresses it in skin 2,
// "skin_N" in skin N; for the home page a third, "WxH", sets the window's size.
#include "BarChart.h"
#include "CCommon.h"
#include "ContentWidget.h"
#include "HomeWidget.h"
#include "MainWindowPointer.h"
#include "Theme.h"
#include "TitleWidget.h"
#include "Widgets/KitResources.h"
#include "Widgets/SkinChooseWidget.h"
#include "lockscreen.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Stands in for the main window: paints the skin picture behind its children.
class Host : public QWidget
{
    Q_OBJECT
signals:
    // Nothing in the gallery emits this. The home page test emits a signal of the same name on its
    // own host to have the page retranslate.
    void signalTranslateLanguage();

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPixmap skin = Theme::instance()->skinPixmap(true);
        // A skin whose picture cannot be loaded falls back to the same flat fill as the default
        // skin, so the host never shows an unpainted background.
        if (Theme::instance()->isDefaultSkin() || skin.isNull())
            painter.fillRect(rect(), QColor(0xf0, 0xf3, 0xf6));
        else
            painter.drawPixmap(0, 0, skin);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    // With no argument the title scene is shown. A name that matches none of the branches below
    // still opens the host, only empty.
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("title");
    const QByteArray skinArgument = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QString skin = QStringLiteral(":/skin/skin_1");
    // "skin" gives skin_2 and "skin_5" gives :/skin/skin_5. Other text, or no argument, leaves
    // skin_1.
    if (skinArgument == "skin")
        skin = QStringLiteral(":/skin/skin_2");
    else if (skinArgument.startsWith("skin_"))
        skin = QStringLiteral(":/skin/") + QString::fromLatin1(skinArgument);
    {
        // The braces matter: QSettings writes its pending values when destroyed, so config.ini is
        // on disk before a widget is built. The name is relative, so a run changes the file of the
        // current folder.
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("system/syslayout"), 2);
        config.setValue(QStringLiteral("skin/skinPath"), skin);
    }

    // The branding: a theme colour and a plain logo of the usual 138 x 56.
    QDir().mkpath(QStringLiteral("Theme"));
    QPixmap logo(138, 56);
    // A new QPixmap holds undefined pixels, so it has to be cleared before the text is drawn.
    logo.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is saved.
        QPainter painter(&logo);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(30);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("Lumora"));
    }
    logo.save(QStringLiteral("Theme/logo.png"));
    QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
    theme.setValue(QStringLiteral("img/logo"), QDir::current().absoluteFilePath("Theme/logo.png"));
    theme.setValue(QStringLiteral("color/RGB_R"), 0x1D);
    theme.setValue(QStringLiteral("color/RGB_G"), 0x55);
    theme.setValue(QStringLiteral("color/RGB_B"), 0x87);
    // This object lives until main returns, so its destructor would write the file too late for
    // the widgets below.
    theme.sync();

    Host host;
    // Registered before the pages are built, since the shell's widgets find their main window
    // through this pointer.
    setMainWindow(&host);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    host.move(0, 0);
    if (scene == QLatin1String("title")) {
        // Three widths stacked: wide, the usual 1024 and narrow, each with eight open tabs.
        host.resize(1600, 3 * 98 + 40);
        auto *wide = new TitleWidget(&host);
        auto *usual = new TitleWidget(&host);
        auto *narrow = new TitleWidget(&host);
        for (TitleWidget *bar : {wide, usual, narrow}) {
            bar->showTabVersionManage();
            bar->showTabEventCenter();
            bar->showTabPlayBack();
            bar->showTabReal1();
            bar->showTabResManage();
            bar->showTabVerifyRealtime();
        }
        // The bars are placed by hand, not through the layout. Tops of 0, 118 and 236 leave 20
        // pixels between bars 98 high, and the last one ends at 334, which is the host's 3 * 98 +
        // 40.
        wide->setGeometry(0, 0, 1600, 98);
        usual->setGeometry(0, 118, 1024, 98);
        narrow->setGeometry(0, 236, 700, 98);
        // showMenu returns only once the menu is closed, so it is started from the event loop,
        // after the host is on screen.
        QTimer::singleShot(1500, usual->addButton(), &QPushButton::showMenu);
    } else if (scene == QLatin1String("home")) {
        const QList<QByteArray> size = argc > 3 ? QByteArray(argv[3]).split('x')
                                                : QList<QByteArray>{"1280", "800"};
        // The main window may be made smaller than the page would like.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        // "1024x700" splits into 1024 and 700. A missing or unreadable part becomes 0.
        host.resize(size.value(0).toInt(), size.value(1).toInt());
        auto *title = new TitleWidget(&host);
        auto *home = new HomeWidget(&host);
        layout->addWidget(title);
        layout->addWidget(home);
        // The chart is fed directly, so its bars do not depend on stored events. The keys are
        // those the page's own counts use.
        QMap<int, double> counts{{2, 12}, {3, 37}, {4, 5}, {5, 21}, {300, 9}};
        home->content()->chart()->onSlotUpdateHistogram(counts);
        title->selectHomeTab();
    } else if (scene == QLatin1String("skins")) {
        host.resize(1280, 800);
        auto *title = new TitleWidget(&host);
        layout->addWidget(title);
        layout->addStretch();
        host.show();
        title->onSlotClickedChangeSkins();
        title->skinChooser()->move(300, 150);
        // In this scene the third argument is a file name for a picture of the chooser, not a
        // size.
        if (argc > 3)
            title->skinChooser()->grab().save(QString::fromLocal8Bit(argv[3]));
    } else if (scene == QLatin1String("lock")) {
        host.resize(700, 400);
        host.show();
        auto *collapsed = new lockscreen;
        collapsed->move(100, 100);
        collapsed->show();
        auto *expanded = new lockscreen;
        expanded->move(300, 100);
        expanded->show();
        // Both lock widgets are built alike; only this click sets the second apart. Press and
        // release share one point, and the release reports no button still held, as a real one
        // does. sendEvent delivers at once, so events on the stack are enough.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(expanded, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(expanded, &release);
    }
    // The title and home scenes become visible here; for the others the call changes nothing.
    host.show();
    return app.exec();
}

#include "shell_gallery.moc"
