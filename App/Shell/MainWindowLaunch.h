#pragma once

#include <functional>

class QWidget;

// The process entry's two calls into the main window: building it (its logout ends the event
// loop through `onLogout`) and its start-up sequence after the login.
QWidget *buildMainWindow(const std::function<void()> &onLogout);
void showMainWindow(QWidget *window);
