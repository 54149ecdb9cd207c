/*
 * Shows a file in the desktop's file manager by an asynchronous D-Bus call. reveal returns at
 * once; openFolder is the fallback, used immediately without a session bus or later from the reply
 * handler when the call fails. A test hook, if set, comes before both.
 */
#include "FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

FileRevealer::TestHook &testHook()
{
    static FileRevealer::TestHook hook;
    return hook;
}

void openFolder(const QString &path)
{
    // absolutePath drops the file name: for "/a/b.mp4" the folder "/a" is opened, with nothing
    // selected.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void FileRevealer::setTestHook(TestHook hook)
{
    testHook() = std::move(hook);
}

void FileRevealer::reveal(const QString &path)
{
    // An empty std::function tests false, so setting an empty hook restores the normal path.
    if (testHook()) {
        testHook()(path);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not paths; a relative path is first resolved against the working
    // folder.
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    call << QStringList{url} << QString();
    // Asked without waiting: a bus with no file manager answers with an error later.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The lambda holds its own copy of the path because reveal has returned by the time it runs.
    // It needs a running event loop, and the watcher deletes itself there.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path](QDBusPendingCallWatcher *done) {
                         if (done->isError())
                             openFolder(path);
                         done->deleteLater();
                     });
}
