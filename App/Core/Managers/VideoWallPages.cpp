/*
 * Keeps one replaceable factory per page kind and calls it on request, so callers need no link to
 * the code that builds the page.
 */
#include "Managers/VideoWallPages.h"

namespace {

VideoWallPages::ConfigPageFactory &configPages()
{
    // Built on first use, so registering works even during static initialisation.
    static VideoWallPages::ConfigPageFactory factory;
    return factory;
}

VideoWallPages::NodeDialogFactory &nodeDialogs()
{
    static VideoWallPages::NodeDialogFactory factory;
    return factory;
}

} // namespace

void VideoWallPages::setConfigPageFactory(ConfigPageFactory factory)
{
    configPages() = std::move(factory);
}

QWidget *VideoWallPages::createConfigPage(QWidget *parent)
{
    // Calling an empty std::function would throw, hence the test.
    return configPages() ? configPages()(parent) : nullptr;
}

void VideoWallPages::setNodeDialogFactory(NodeDialogFactory factory)
{
    nodeDialogs() = std::move(factory);
}

QDialog *VideoWallPages::createNodeDialog(int decoderId)
{
    return nodeDialogs() ? nodeDialogs()(decoderId) : nullptr;
}
