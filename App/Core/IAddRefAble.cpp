/*
 * Counts references under a mutex and deletes the object at the last Release. The count starts at
 * 0, so the creator needs an AddRef of its own.
 */
#include "IAddRefAble.h"

IAddRefAble::IAddRefAble() = default;
IAddRefAble::~IAddRefAble() = default;

int IAddRefAble::AddRef()
{
    std::lock_guard<std::mutex> lock(m_refMutex);
    return ++m_refCount;
}

int IAddRefAble::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_refMutex);
        // At 0 the result is -1 and the count returns to 0; at 3 it is 2.
        if (m_refCount != 1) {
            const int count = --m_refCount;
            if (count < 0)
                m_refCount = 0;
            return count;
        }
        m_refCount = 0;
    }
    // Outside the inner block, because the lock must let go of the mutex before the object that
    // holds it is destroyed.
    delete this;
    return 0;
}
