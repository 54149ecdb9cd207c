/*
 * Runs one modal reachability check per call and returns its outcome; the test switches and the
 * call counter are shared by the whole process and have no lock, so calls belong on the GUI
 * thread.
 */
#include "NodeConfig.h"

#include "NodeConfigDialog.h"

#include <QDebug>
#include <QWidget>

namespace {

bool closeByItself = false;
NodeConfig::InitObserver observer;
int calls = 0;

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

NodeConfig::NodeConfig() = default;

NodeConfig::~NodeConfig() = default;

bool NodeConfig::Init(char *address, int port, char *user, char *password, void *parent)
{
    ++calls;
    if (observer)
        observer(address, port, user, password);
    const QString host = utf8(address);
    qDebug().noquote() << "NodeConfig: remote configuration of" << host << "port" << port;
    NodeConfigDialog dialog(host, port, utf8(user), static_cast<QWidget *>(parent));
    dialog.setCloseWhenChecked(closeByItself);
    dialog.startCheck();
    dialog.exec();
    // The operator can close the dialog while the connection is still being tried; that counts as
    // no answer.
    if (!dialog.checkDone())
        return false;
    return dialog.answered();
}

void NodeConfig::setTestControl(bool close, InitObserver initObserver)
{
    closeByItself = close;
    observer = std::move(initObserver);
}

int NodeConfig::initCalls()
{
    return calls;
}

void NodeConfig::resetInitCalls()
{
    calls = 0;
}
