#pragma once

#include "Records/PLAYDATA.h"

#include <QList>
#include <QObject>

// Which live videos are open in the windows of the live pages, so that a device that comes
// back can have them reopened. GUI thread; lives until the process ends.
class LiveScreenManager : public QObject
{
    Q_OBJECT

public:
    static LiveScreenManager *instance();

    // Appends an entry unless one with this window handle exists.
    void addOpenedVideo(int hwnd, int channel, int streamType, int deviceId, int groupId);
    // Deletes the first entry with this window handle.
    void removeOpenedVideo(int hwnd);

    // A copy of the entries, in the order they were opened.
    QList<PLAYDATA> openedVideos() const;

private:
    LiveScreenManager();
    ~LiveScreenManager() override;

    QList<PLAYDATA *> m_openedVideos;
};
