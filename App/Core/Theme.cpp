/*
 * Loads the program's look from the theme file and the chosen skin from the configuration file,
 * and hands out pixmaps and window coordinates. The single Theme object is made on the first
 * instance() call, and its constructor reads everything, so later getters work from memory.
 * setSkin switches between a loaded skin and the default one and announces the outcome by signal.
 * Skin scaling and rectangle mapping depend on the main window and return their input unchanged
 * while there is none.
 */
#include "Theme.h"

#include "ConfigKeys.h"
#include "MainWindowPointer.h"

#include <QSettings>
#include <QTextCodec>
#include <QWidget>

namespace {

Theme *g_theme = nullptr;

const QString kThemeFile = QStringLiteral("./Theme/tc.ini");
constexpr int kBoldWeight = 75;
constexpr int kNormalWeight = 50;

QSettings *openTheme()
{
    // The caller owns the object. The codec has to be set before the first value is read, or
    // non-ASCII titles would be decoded wrongly.
    auto *settings = new QSettings(kThemeFile, QSettings::IniFormat);
    settings->setIniCodec(QTextCodec::codecForName("UTF-8"));
    return settings;
}

// One title's font, colour and position from its group.
void readTitle(QSettings &settings, const QString &group, QString &text, QFont &font,
               QColor &color, QPoint &position)
{
    // The keys below are relative to this group until endGroup; leaving it open would prefix every
    // later key read from the same settings. Missing numbers read as 0, which puts the title at
    // 0,0 in black.
    settings.beginGroup(group);
    text = settings.value(QStringLiteral("string")).toString();
    position = QPoint(settings.value(QStringLiteral("x")).toInt(),
                      settings.value(QStringLiteral("y")).toInt());
    font.setFamily(settings.value(QStringLiteral("font")).toString());
    font.setWeight(settings.value(QStringLiteral("font_bold")).toInt() == 1 ? kBoldWeight
                                                                           : kNormalWeight);
    const int size = settings.value(QStringLiteral("font_size")).toInt();
    // Qt refuses a pixel size below 1; such a font keeps its default size.
    if (size > 0)
        font.setPixelSize(size);
    // Clamping keeps each part in the range QColor accepts: 300 becomes 255 and -5 becomes 0.
    color.setRgb(qBound(0, settings.value(QStringLiteral("font_rgb_r")).toInt(), 255),
                 qBound(0, settings.value(QStringLiteral("font_rgb_g")).toInt(), 255),
                 qBound(0, settings.value(QStringLiteral("font_rgb_b")).toInt(), 255));
    settings.endGroup();
}

QPixmap picture(QSettings &settings, const QString &key)
{
    const QString path = settings.value(key).toString();
    QPixmap pixmap;
    // A missing key or an unreadable image both give a null pixmap, which logoPixmap tests for.
    if (!path.isEmpty())
        pixmap.load(path);
    return pixmap;
}

} // namespace

Theme *Theme::instance()
{
    if (!g_theme)
        g_theme = new Theme;
    return g_theme;
}

void Theme::destroyInstanceForTests()
{
    delete g_theme;
    // Nulling the pointer lets the next instance() build a new object that reads the files again;
    // pointers taken earlier are dangling.
    g_theme = nullptr;
}

Theme::Theme()
{
    loadThemeConfig();
}

void Theme::loadThemeConfig()
{
    {
        QScopedPointer<QSettings> theme(openTheme());
        readTitle(*theme, QStringLiteral("MAIN_TITLE"), m_mainTitle, m_mainTitleFont,
                  m_mainTitleColor, m_mainTitlePos);
        readTitle(*theme, QStringLiteral("SUB_TITLE"), m_subTitle, m_subTitleFont,
                  m_subTitleColor, m_subTitlePos);
        m_version = theme->value(QStringLiteral("string/version")).toString();
        m_color.setRgb(qBound(0, theme->value(QStringLiteral("color/RGB_R")).toInt(), 255),
                       qBound(0, theme->value(QStringLiteral("color/RGB_G")).toInt(), 255),
                       qBound(0, theme->value(QStringLiteral("color/RGB_B")).toInt(), 255));
        m_logo = picture(*theme, QStringLiteral("img/logo"));
        m_skinLogo = picture(*theme, QStringLiteral("img/skinlogo"));
        m_progressMainZh = picture(*theme, QStringLiteral("img/progress_main_zh_CN"));
        m_progressMainEn = picture(*theme, QStringLiteral("img/progress_main_en"));
        m_progressBarLeft = picture(*theme, QStringLiteral("img/progress_bar_left"));
        m_progressBarRight = picture(*theme, QStringLiteral("img/progress_bar_right"));
        m_progressBarCenter = picture(*theme, QStringLiteral("img/progress_bar_center"));
    }
    {
        QSettings config(QStringLiteral("./") + ConfigKeys::fileName, QSettings::IniFormat);
        // The skin choice comes from the configuration file, not the theme file; without the key
        // the default path selects the default skin.
        setSkin(config.value(ConfigKeys::skinPath, ConfigKeys::skinPathDefault).toString());
    }
    QScopedPointer<QSettings> theme(openTheme());
    m_loginLogoRect = QRect(theme->value(QStringLiteral("loginwindow/logo_x")).toInt(),
                            theme->value(QStringLiteral("loginwindow/logo_y")).toInt(),
                            theme->value(QStringLiteral("loginwindow/logo_w")).toInt(),
                            theme->value(QStringLiteral("loginwindow/logo_h")).toInt());
    m_loginLogoPath = theme->value(QStringLiteral("loginwindow/logo")).toString();
}

void Theme::setSkin(const QString &path)
{
    // The comparison ignores case and runs first, so the default path is never loaded as an image.
    // m_skinPath changes only after a successful load.
    if (path.compare(ConfigKeys::skinPathDefault, Qt::CaseInsensitive) != 0
        && m_skin.load(path)) {
        m_skinPath = path;
        m_defaultSkin = false;
        emit changedToDefaultSkin(false);
        return;
    }
    if (path.compare(ConfigKeys::skinPathDefault, Qt::CaseInsensitive) != 0)
        m_skin = QPixmap();
    m_defaultSkin = true;
    emit changedToDefaultSkin(true);
}

QPixmap Theme::skinPixmap(bool scaled) const
{
    QWidget *window = mainWindow();
    // An unscaled request, no main window or a null skin returns the pixmap as it is; otherwise it
    // is stretched to the window's current size without keeping its proportions.
    if (!scaled || !window || m_skin.isNull())
        return m_skin;
    return m_skin.scaled(window->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QRect Theme::mapRectFromGlobal(const QRect &rect) const
{
    QWidget *window = mainWindow();
    if (!window)
        return rect;
    // QRect's bottomRight is the last pixel inside, so mapping both corners keeps the size: 50 by
    // 20 at 100,100 ends at 149,119, and with the window's origin at 40,30 it becomes 60,70 to
    // 109,89.
    return QRect(window->mapFromGlobal(rect.topLeft()),
                 window->mapFromGlobal(rect.bottomRight()));
}

QPixmap Theme::logoPixmap(bool plain)
{
    if (plain)
        return m_logo;
    // Without a skin logo the plain one takes its place and is kept in the member, so this method
    // cannot be const.
    if (m_skinLogo.isNull())
        m_skinLogo = m_logo;
    return m_skinLogo;
}
