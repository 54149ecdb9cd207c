#pragma once

// What the main-window tests share: a main window over the fake engine behind the real facade,
// with the real stores in the test's working folder, the message box answered by a script and
// every message recorded.

#include "ShellTest.h"

#include "../FakeCoreEngine.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "MainWindow.h"
#include "Widgets/NMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

namespace mainwindowtest {

// Every message box as (text, mask); answered with the next scripted code, else Ok.
struct MessageLog
{
    QList<QPair<QString, int>> shown;
    QList<int> answers;

    void install()
    {
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
            shown << qMakePair(text, mask);
            return answers.isEmpty() ? int(NMessageBox::Ok) : answers.takeFirst();
        });
    }
    QStringList texts() const
    {
        QStringList list;
        for (const auto &entry : shown)
            list << entry.first;
        return list;
    }
};

// The facade with a fake engine and a logged-in user of these rights; the program folder is
// the working folder.
inline void prepareFacade(int rights, const QString &user = QStringLiteral("operator"))
{
    GlobalDataCenter::setApplicationDirectory(QDir::currentPath());
    // No engine sends the registry's logouts here: its end need not wait for them.
    CDevManager::setLogoutPauseMs(0);
    facadetest::installFakeFactory();
    CCommon::instance()->SetCurrentUser(user, QByteArray(), rights);
}

// Empties the working folder but for the store files named `keep` (open for the whole run).
// Only the fresh folder that ctest's runner makes (scripts/run-in-tmp.sh): run by hand from
// another folder, the test stops before it deletes anything there.
inline void clearWorkingFolder(const QStringList &keep)
{
    QDir here(QDir::currentPath());
    if (!here.dirName().startsWith(QLatin1String("lumora-test.")))
        qFatal("this test empties its working folder: run it through ctest, or in a folder "
               "of scripts/run-in-tmp.sh, not in %s",
               qPrintable(here.absolutePath()));
    for (const QString &entry : here.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (keep.contains(entry))
            continue;
        QFileInfo info(here.filePath(entry));
        if (info.isDir())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

inline int posted(int id)
{
    int count = 0;
    if (facadetest::FakeCoreEngine *engine = facadetest::currentFake()) {
        for (const Korv_Proto_t &r : engine->posted())
            count += r.id == id ? 1 : 0;
    }
    return count;
}

} // namespace mainwindowtest
