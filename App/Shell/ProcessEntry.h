#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// The program's process entry: crash reports, the message log, the single instance, the first
// run, the main window, the login, the event loop and the restart through the relauncher.
// Returns 0 whatever the event loop ended with.
int lumoraMain(int argc, char **argv);

// Starts the relauncher of the program's folder by its absolute path, with the program's path
// and this process's id, in the working folder.
void restartApplication();

// The program's absolute path and folder, read from /proc/self/exe at start.
QString programPath();
QString programFolder();
void setProgramPath(const QString &path);

// Seams for tests; the program leaves them unset.
struct ProcessEntrySeams
{
    // Where the relauncher and the crash-report library are looked for, in place of the
    // program's own folder.
    QString programFolder;
    // The pause after a cancelled login (the program sleeps on the GUI thread).
    std::function<void(int milliseconds)> pause;
    // Called with each dialog of the start-up right after it is shown ("FirstRun",
    // "LoginWindow") and with the main window once it is shown ("MainWindow").
    std::function<void(const QString &name, QWidget *widget)> shown;
    // In place of the main window's own build and start-up sequence.
    std::function<QWidget *(const std::function<void()> &onLogout)> buildMainWindow;
    std::function<void(QWidget *window)> showMainWindow;
};
void setProcessEntrySeams(const ProcessEntrySeams &seams);
