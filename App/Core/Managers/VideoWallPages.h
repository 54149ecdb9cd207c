#pragma once

#include <functional>

class QDialog;
class QWidget;

// The pages of the video-wall library that other modules open: the wall configuration page
// (the resource window's "TV Wall" tab) and the decoder node dialog (the device table's
// configuration of a scene decoder). The video-wall library registers the factories at
// start-up (registerVideoWallPages()); tests register the real pages or recorders.
class VideoWallPages
{
public:
    using ConfigPageFactory = std::function<QWidget *(QWidget *parent)>;
    using NodeDialogFactory = std::function<QDialog *(int decoderId)>;

    // An empty factory unregisters.
    static void setConfigPageFactory(ConfigPageFactory factory);
    // The configuration page, a child of parent; null without a factory.
    static QWidget *createConfigPage(QWidget *parent);

    static void setNodeDialogFactory(NodeDialogFactory factory);
    // The node dialog without parent, already holding the decoder; null without a factory.
    // The caller makes it modal, sizes it, runs it and deletes it.
    static QDialog *createNodeDialog(int decoderId);
};
