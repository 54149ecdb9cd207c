#pragma once

#include <QList>

#include <mutex>

namespace engine {

// A list of reference-counted objects (devices, channels) under its own mutex. The list holds
// one reference of each object in it. A find takes a reference for its caller before the lock
// is dropped, so the object outlives its removal by another thread until the caller releases
// it. Releases that may delete run outside the lock: a destructor may wait for a worker.
template <class T>
class CRefList
{
public:
    CRefList() = default;
    CRefList(const CRefList &) = delete;
    CRefList &operator=(const CRefList &) = delete;
    ~CRefList() { ReleaseAll(); }

    // Takes the list's reference and appends.
    void Append(T *object)
    {
        object->AddRef();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.append(object);
    }

    // Removes the object and gives the list's reference to the caller; false when absent.
    bool Take(T *object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.removeOne(object);
    }

    // Removes the object and releases the list's reference.
    bool Remove(T *object)
    {
        if (!Take(object))
            return false;
        object->Release();
        return true;
    }

    // Removes the first object that matches and releases the list's reference.
    template <class Match>
    bool RemoveIf(Match match)
    {
        T *found = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int i = 0; i < m_items.size(); ++i) {
                if (match(*m_items.at(i))) {
                    found = m_items.takeAt(i);
                    break;
                }
            }
        }
        if (found)
            found->Release();
        return found != nullptr;
    }

    // The first object that matches, with a reference for the caller; null when none.
    template <class Match>
    T *Find(Match match) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (T *object : m_items) {
            if (match(*object)) {
                object->AddRef();
                return object;
            }
        }
        return nullptr;
    }

    template <class Match>
    bool Any(Match match) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (T *object : m_items) {
            if (match(*object))
                return true;
        }
        return false;
    }

    // Calls `visit` for each object under the lock until it answers non-null, and returns
    // that answer (a reference the visitor took); for look-ups across nested lists.
    template <class R, class Visit>
    R *FindThrough(Visit visit) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (T *object : m_items) {
            if (R *found = visit(*object))
                return found;
        }
        return nullptr;
    }

    // Calls `visit` for each object outside the lock, each held by a reference for the call,
    // so a visitor may wait for a worker that takes the same lock.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        QList<T *> items;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            items = m_items;
            for (T *object : items)
                object->AddRef();
        }
        for (T *object : items) {
            visit(*object);
            object->Release();
        }
    }

    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.isEmpty();
    }

    int Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

    // Empties the list and releases every reference it held.
    void ReleaseAll()
    {
        QList<T *> items;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            items.swap(m_items);
        }
        for (T *object : items)
            object->Release();
    }

private:
    mutable std::mutex m_mutex;
    QList<T *> m_items;
};

} // namespace engine
