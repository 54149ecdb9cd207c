#pragma once

// Shared by the shell's tests: the test main, a stand-in for the main window with its language
// signal, and the branding a test bar is built with.

#include "KitTest.h"

#include "MainWindowPointer.h"
#include "Theme.h"

#include <QDir>
#include <QPainter>
#include <QSettings>
#include <QWidget>

namespace shelltest {

// The main window's part that the shell's widgets connect to.
class Host : public QWidget
{
    Q_OBJECT

signals:
    void signalTranslateLanguage();
};

// "Theme/tc.ini" with a theme colour and a 138 x 56 logo, read afresh by the theme.
inline void writeBranding(const QColor &colour = QColor(0x1D, 0x55, 0x87))
{
    QDir().mkpath(QStringLiteral("Theme"));
    QPixmap logo(138, 56);
    logo.fill(Qt::white);
    logo.save(QStringLiteral("Theme/logo.png"));
    {
        QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
        theme.setValue(QStringLiteral("img/logo"),
                       QDir::current().absoluteFilePath(QStringLiteral("Theme/logo.png")));
        theme.setValue(QStringLiteral("color/RGB_R"), colour.red());
        theme.setValue(QStringLiteral("color/RGB_G"), colour.green());
        theme.setValue(QStringLiteral("color/RGB_B"), colour.blue());
    }
    Theme::destroyInstanceForTests();
}

inline void setConfig(const QString &key, const QVariant &value)
{
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setValue(key, value);
}

} // namespace shelltest

#define SHELL_TEST_MAIN(TestClass) KIT_TEST_MAIN(TestClass)
