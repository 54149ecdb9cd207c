#pragma once

// The test program started as a child that runs the process entry with its seams set: what
// it shows, its messages, its pause and its relauncher are noted line by line in a report.
//   ENTRY_REPORT          the report file
//   ENTRY_SCENARIO        what the child does with its windows, words joined by '+':
//                         firstrun-close, firstrun-confirm, login-cancel, login-type,
//                         login-press, exit0, exit5, log (debug and warning lines at login)
//   ENTRY_PROGRAM_FOLDER  the folder with the relauncher that the child starts

#include "ProcessEntry.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace entrytest {

inline void note(const QString &line)
{
    QFile report(qEnvironmentVariable("ENTRY_REPORT"));
    if (report.open(QIODevice::WriteOnly | QIODevice::Append))
        report.write(line.toUtf8() + '\n');
}

inline void act(const QStringList &scenario, const QString &name, QWidget *widget)
{
    auto click = [widget](const char *button) {
        if (auto *found = widget->findChild<QPushButton *>(QLatin1String(button)))
            found->click();
    };
    auto type = [widget](const char *field, const QString &text) {
        if (auto *found = widget->findChild<QLineEdit *>(QLatin1String(field)))
            found->setText(text);
    };
    if (name == QLatin1String("FirstRun")) {
        if (scenario.contains(QLatin1String("firstrun-close")))
            click("closeButton");
        if (scenario.contains(QLatin1String("firstrun-confirm"))) {
            type("name", QStringLiteral("admin"));
            type("password", QStringLiteral("secret"));
            type("passwordAgain", QStringLiteral("secret"));
            click("confirm");
        }
    } else if (name == QLatin1String("LoginWindow")) {
        if (auto *user = widget->findChild<QLineEdit *>(QStringLiteral("userName")))
            note(QStringLiteral("login-name:") + user->text());
        if (scenario.contains(QLatin1String("log"))) {
            qDebug("TvWall probe from the login");
            qWarning("TvWall warning from the login");
            qDebug("plain debug from the login");
        }
        if (scenario.contains(QLatin1String("login-cancel")))
            click("closeButton");
        if (scenario.contains(QLatin1String("login-type"))) {
            type("userName", QStringLiteral("admin"));
            type("password", QStringLiteral("secret"));
        }
        if (scenario.contains(QLatin1String("login-press")))
            QMetaObject::invokeMethod(widget, "loginRightNow");
    } else if (name == QLatin1String("MainWindow")) {
        if (scenario.contains(QLatin1String("exit0")))
            QCoreApplication::exit(0);
        if (scenario.contains(QLatin1String("exit5")))
            QCoreApplication::exit(5);
    }
}

inline int runEntryChild(int argc, char **argv)
{
    const QStringList scenario = qEnvironmentVariable("ENTRY_SCENARIO").split(QLatin1Char('+'));
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        note(QStringLiteral("message:") + text);
        return int(NMessageBox::Ok);
    });
    ProcessEntrySeams seams;
    seams.programFolder = qEnvironmentVariable("ENTRY_PROGRAM_FOLDER");
    seams.pause = [](int ms) { note(QStringLiteral("pause:%1").arg(ms)); };
    seams.shown = [scenario](const QString &name, QWidget *widget) {
        note(QStringLiteral("shown:") + name);
        act(scenario, name, widget);
    };
    seams.buildMainWindow = [](const std::function<void()> &) { return new QWidget; };
    seams.showMainWindow = [](QWidget *window) { window->show(); };
    setProcessEntrySeams(seams);
    // The process entry sees the arguments that follow "--entry-child".
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    const int code = lumoraMain(int(args.size()) - 1, args.data());
    note(QStringLiteral("returned:%1").arg(code));
    return code;
}

} // namespace entrytest
