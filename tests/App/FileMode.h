#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace storetest {

// The permission bits of a file, or -1 when it is missing.
inline int fileMode(const QString &file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

} // namespace storetest
