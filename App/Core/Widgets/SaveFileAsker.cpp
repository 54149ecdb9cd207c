/*
 * Asks for a save path through the file dialog or the test hook, and builds the names that go with
 * it.
 */
#include "SaveFileAsker.h"

#include "lumora/Clock.h"

#include <QFileDialog>

namespace {
SaveFileAsker::TestHook &testHook()
{
    // Created on first use, so setting a hook does not depend on the initialisation order of
    // globals.
    static SaveFileAsker::TestHook hook;
    return hook;
}
} // namespace

void SaveFileAsker::setTestHook(TestHook hook)
{
    testHook() = std::move(hook);
}

QString SaveFileAsker::ask(QWidget *parent, const QString &caption, const QString &proposedName,
                           const QString &filter)
{
    if (testHook())
        return testHook()(caption, proposedName, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposedName, filter);
}

QString SaveFileAsker::timeStampedName()
{
    return QStringLiteral("./")
           + lumora::clock().localNow().toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString SaveFileAsker::withSuffix(const QString &answer, const QString &suffix)
{
    // "list.XLSX" with ".xlsx" comes back unchanged.
    if (answer.endsWith(suffix, Qt::CaseInsensitive))
        return answer;
    return answer + suffix;
}
