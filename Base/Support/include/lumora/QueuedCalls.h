#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace lumora {

// Calls handed to the thread this object lives on, run there in the order given. The calls
// wait in a list under a std::mutex and an empty event stands for each: a functor handed to
// QMetaObject::invokeMethod crosses through Qt's own locks, which ThreadSanitizer does not
// see, so everything the call captured would look unordered with the thread that runs it.
class QueuedCalls : public QObject
{
public:
    // Queues the call; false when there is no application object to deliver it.
    bool post(std::function<void()> call)
    {
        if (!QCoreApplication::instance())
            return false;
        auto *wake = new QEvent(callsEvent());
        // Held until the event is posted, and taken by the thread before it runs a call: a
        // last call that ends its thread would otherwise let the thread's event dispatcher go
        // while postEvent is still waking it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
        QCoreApplication::postEvent(this, wake);
        return true;
    }

protected:
    bool event(QEvent *event) override
    {
        { std::lock_guard<std::mutex> lock(m_mutex); }
        if (event->type() != callsEvent())
            return QObject::event(event);
        // One call an event, so the calls keep their place among the thread's other events.
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_calls.empty())
                return true;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
        return true;
    }

private:
    static QEvent::Type callsEvent()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

} // namespace lumora
