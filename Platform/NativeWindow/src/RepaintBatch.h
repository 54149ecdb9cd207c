#pragma once

#include <QObject>

#include <mutex>
#include <vector>

class QWidget;

namespace nativewindow {

// Paints asked for by the conversion threads, handed to the GUI thread in one posted call
// for all windows that asked meanwhile, rather than one per window and picture: each post
// is a wake-up of the GUI thread's event loop.
class RepaintBatch : public QObject
{
    Q_OBJECT

public:
    // Made on the GUI thread, by the first window.
    static RepaintBatch &instance();

    // Any thread: the window is updated on the GUI thread, no later than a post of its own
    // made now would update it.
    void request(QWidget *window);
    // GUI thread, when the window goes: a request still waiting is dropped.
    void forget(QWidget *window);

private:
    RepaintBatch() = default;
    Q_INVOKABLE void updateWindows();

    std::mutex m_mutex;
    std::vector<QWidget *> m_windows;
    std::vector<QWidget *> m_updating;
    bool m_posted = false;
};

} // namespace nativewindow
