/*
 * Hides MainWindow behind a plain QWidget pointer; showMainWindow() must get the pointer
 * buildMainWindow() returned, as its static_cast is unchecked.
 */
#include "MainWindowLaunch.h"

#include "MainWindow.h"

QWidget *buildMainWindow(const std::function<void()> &onLogout)
{
    auto *window = new MainWindow;
    QObject::connect(window, &MainWindow::MainWidgetLogout, window, onLogout);
    return window;
}

void showMainWindow(QWidget *window)
{
    static_cast<MainWindow *>(window)->showMainWidget();
}
