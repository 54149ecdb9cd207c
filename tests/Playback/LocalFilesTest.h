#pragma once

// Shared by the local-file tests of the playback page: folders named in "config.ini", files
// placed with a chosen time of their last write; recordings end in the download tests' trailer.

#include "DownloadFilesTest.h"

#include "ConfigKeys.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

namespace localtest {

struct Folders
{
    QString capture;
    QString video;
    QString download;
};

// Folders below the working folder, named in "config.ini" as the program reads them.
inline Folders configureFolders(const QString &root)
{
    Folders folders{root + QStringLiteral("/capture-here"), root + QStringLiteral("/video-here"),
                    root + QStringLiteral("/download-here")};
    for (const QString &folder : {folders.capture, folders.video, folders.download})
        QDir().mkpath(folder);
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    settings.setValue(ConfigKeys::captureFile, folders.capture);
    settings.setValue(ConfigKeys::videoFile, folders.video);
    settings.setValue(ConfigKeys::downFile, folders.download);
    settings.sync();
    return folders;
}

// A file with these bytes, last written at `written`; its path.
inline QString placeFile(const QString &folder, const QString &name, const QByteArray &bytes,
                         const QDateTime &written)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    // The last write moves the time: the bytes go out first.
    file.flush();
    file.setFileTime(written, QFileDevice::FileModificationTime);
    file.close();
    return path;
}

using downloadtest::trailer;

} // namespace localtest

namespace localtest {

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace localtest
