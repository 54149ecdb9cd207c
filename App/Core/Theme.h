#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

// The installation's branding from "Theme/tc.ini" (read once, as UTF-8) and the current skin.
// GUI thread; made on first use and kept until the process ends.
class Theme : public QObject
{
    Q_OBJECT

public:
    static Theme *instance();

    // A picture file becomes the skin; the built-in skin or a file that does not load makes
    // the stylesheet paint the background again. Emits changedToDefaultSkin either way.
    void setSkin(const QString &path);
    bool isDefaultSkin() const { return m_defaultSkin; }
    QString skinPath() const { return m_skinPath; }
    // With `scaled`, stretched to the main window's size (unscaled without a main window).
    QPixmap skinPixmap(bool scaled) const;
    // Screen coordinates into the main window's (unchanged without a main window).
    QRect mapRectFromGlobal(const QRect &rect) const;
    // With `plain` the logo; otherwise the skin logo, which falls back to the logo for good.
    QPixmap logoPixmap(bool plain);
    QColor color() const { return m_color; }
    // Texts over a skin picture sit on this veil, in this colour: a skin runs from dark to
    // pale within one picture, so no colour reads on the bare picture everywhere.
    static QColor skinVeil() { return QColor(0, 0, 0, 150); }
    static QColor skinText() { return QColor(Qt::white); }

    QString mainTitle() const { return m_mainTitle; }
    QString subTitle() const { return m_subTitle; }
    QFont mainTitleFont() const { return m_mainTitleFont; }
    QFont subTitleFont() const { return m_subTitleFont; }
    QColor mainTitleColor() const { return m_mainTitleColor; }
    QColor subTitleColor() const { return m_subTitleColor; }
    QPoint mainTitlePos() const { return m_mainTitlePos; }
    QPoint subTitlePos() const { return m_subTitlePos; }
    QString loginLogoPath() const { return m_loginLogoPath; }
    QRect loginLogoRect() const { return m_loginLogoRect; }
    QString version() const { return m_version; }
    QPixmap progressMainZh() const { return m_progressMainZh; }
    QPixmap progressMainEn() const { return m_progressMainEn; }
    QPixmap progressBarLeft() const { return m_progressBarLeft; }
    QPixmap progressBarCenter() const { return m_progressBarCenter; }
    QPixmap progressBarRight() const { return m_progressBarRight; }

    void loadThemeConfig();

    // For tests: a theme read afresh from the working folder's files.
    static void destroyInstanceForTests();

signals:
    void changedToDefaultSkin(bool isDefault);

private:
    Theme();

    QString m_mainTitle;
    QString m_subTitle;
    QString m_version;
    QFont m_subTitleFont;
    QFont m_mainTitleFont;
    QPoint m_mainTitlePos;
    QPoint m_subTitlePos;
    QColor m_color;
    QColor m_mainTitleColor;
    QColor m_subTitleColor;
    QPixmap m_logo;
    QPixmap m_skinLogo;
    QPixmap m_progressMainZh;
    QPixmap m_progressMainEn;
    QPixmap m_progressBarLeft;
    QPixmap m_progressBarRight;
    QPixmap m_progressBarCenter;
    QString m_loginLogoPath;
    QRect m_loginLogoRect;
    QPixmap m_skin;
    QString m_skinPath;
    bool m_defaultSkin = true;
};
