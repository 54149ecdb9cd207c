#include "MainWindowLaunch.h"

#include <QWidget>

QWidget *buildMainWindow(const std::function<void()> &)
{
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("Lumora"));
    return window;
}

void showMainWindow(QWidget *window)
{
    window->show();
}
