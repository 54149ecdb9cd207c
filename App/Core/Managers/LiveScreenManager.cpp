#include "LiveScreenManager.h"

LiveScreenManager *LiveScreenManager::instance()
{
    static LiveScreenManager *manager = new LiveScreenManager;
    return manager;
}

LiveScreenManager::LiveScreenManager() = default;

LiveScreenManager::~LiveScreenManager()
{
    qDeleteAll(m_openedVideos);
}

void LiveScreenManager::addOpenedVideo(int hwnd, int channel, int streamType, int deviceId,
                                       int groupId)
{
    for (const PLAYDATA *entry : m_openedVideos) {
        if (entry->hwnd == hwnd)
            return;
    }
    auto *entry = new PLAYDATA;
    entry->hwnd = hwnd;
    entry->streamType = streamType;
    entry->channel = channel;
    entry->deviceId = deviceId;
    entry->groupId = groupId;
    m_openedVideos.append(entry);
}

void LiveScreenManager::removeOpenedVideo(int hwnd)
{
    for (int i = 0; i < m_openedVideos.size(); ++i) {
        if (m_openedVideos.at(i)->hwnd == hwnd) {
            delete m_openedVideos.takeAt(i);
            return;
        }
    }
}

QList<PLAYDATA> LiveScreenManager::openedVideos() const
{
    QList<PLAYDATA> out;
    for (const PLAYDATA *entry : m_openedVideos)
        out.append(*entry);
    return out;
}

void LiveScreenManager::setCurrentPage(int kind, ILivePage *page)
{
    m_currentPage = kind;
    if (page && kind >= 1 && kind <= 4)
        m_pages[kind - 1] = page;
}

ILivePage *LiveScreenManager::page(int kind) const
{
    return kind >= 1 && kind <= 4 ? m_pages[kind - 1] : nullptr;
}

void LiveScreenManager::addScreen(ILiveWindow *window)
{
    if (!window || m_currentPage < 1 || m_currentPage > 4)
        return;
    m_screens[m_currentPage - 1].append(window);
}

QList<ILiveWindow *> LiveScreenManager::screens(int kind) const
{
    return kind >= 1 && kind <= 4 ? m_screens[kind - 1] : QList<ILiveWindow *>();
}
