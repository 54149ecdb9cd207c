#include "MainWindowPointer.h"

#include <QPointer>
#include <QWidget>

namespace {

// Guarded, so a reader after the window is gone sees null rather than a dangling pointer.
QPointer<QWidget> g_mainWindow;

} // namespace

void setMainWindow(QWidget *window)
{
    g_mainWindow = window;
}

QWidget *mainWindow()
{
    return g_mainWindow.data();
}
