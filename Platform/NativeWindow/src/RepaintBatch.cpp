#include "RepaintBatch.h"

#include <QWidget>

#include <algorithm>

namespace nativewindow {

RepaintBatch &RepaintBatch::instance()
{
    static RepaintBatch batch;
    return batch;
}

void RepaintBatch::request(QWidget *window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.push_back(window);
    if (m_posted)
        return;
    m_posted = true;
    // By the slot's name, so no functor of ours crosses to the GUI thread through Qt's own
    // locks, which the thread sanitizer does not see.
    QMetaObject::invokeMethod(this, "updateWindows", Qt::QueuedConnection);
}

void RepaintBatch::forget(QWidget *window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    std::replace(m_updating.begin(), m_updating.end(), window, static_cast<QWidget *>(nullptr));
}

void RepaintBatch::updateWindows()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted = false;
        m_updating.swap(m_windows);
    }
    // update() only marks the window and returns, so no window goes while this runs; the
    // list stays this thread's own until it is cleared.
    for (QWidget *window : m_updating)
        if (window)
            window->update();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updating.clear();
}

} // namespace nativewindow
