#pragma once

class QWidget;

// The process-wide main window: set by the process entry once it is built, null before.
void setMainWindow(QWidget *window);
QWidget *mainWindow();
