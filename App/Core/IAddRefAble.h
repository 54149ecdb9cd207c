#pragma once

#include <QObject>

#include <mutex>

// A reference-counted object that any thread may share: AddRef before use, Release when done.
// The last Release deletes the object.
class IAddRefAble : public QObject
{
    Q_OBJECT

public:
    IAddRefAble();
    ~IAddRefAble() override;

    virtual int AddRef();
    // Returns the new count; 0 when the object was deleted; the negative result of a release
    // without a reference (the count stays 0).
    virtual int Release();

private:
    int m_refCount = 0;
    // std::mutex, so that sanitizers see the count's guard.
    std::mutex m_refMutex;
};
