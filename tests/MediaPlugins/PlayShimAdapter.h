#pragma once

// A play adapter opened as the media player opens it, with its 63 exports resolved.

#include "PlaySDK.h"

#include <QString>

#include <dlfcn.h>

struct PlayShimAdapter
{
#define PLAYSHIM_POINTER(result, name, arguments) result(*name) arguments = nullptr;
    PLAYSDK_EXPORTS(PLAYSHIM_POINTER)
#undef PLAYSHIM_POINTER

    void *handle = nullptr;
    int resolved = 0;

    // False when the module does not load; resolved tells how many exports it has.
    bool load(const QString &path)
    {
        handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
#define PLAYSHIM_RESOLVE(result, name, arguments)                                              \
    name = reinterpret_cast<result(*) arguments>(dlsym(handle, #name));                        \
    resolved += name != nullptr;
        PLAYSDK_EXPORTS(PLAYSHIM_RESOLVE)
#undef PLAYSHIM_RESOLVE
        return true;
    }
};
