/*
 * Lets the user pick one or several files, or takes the answer from an installed hook so that no
 * dialog opens.
 */
#include "FaceFileDialogs.h"

#include <QFileDialog>

namespace facefiles {

namespace {

TestHook &hook()
{
    static TestHook testHook;
    return testHook;
}

} // namespace

void setTestHook(TestHook testHook)
{
    hook() = std::move(testHook);
}

QStringList chooseFiles(const QString &filter)
{
    if (hook())
        return hook()(true, filter);
    return QFileDialog::getOpenFileNames(nullptr, QString(), QString(), filter);
}

QString chooseFile(const QString &filter)
{
    // An empty list from the hook gives an empty string, as a cancelled dialog does.
    if (hook())
        return hook()(false, filter).value(0);
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
}

} // namespace facefiles
