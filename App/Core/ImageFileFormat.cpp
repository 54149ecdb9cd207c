/*
 * Recognises a picture by its leading signature bytes, whatever the file's name says.
 */
#include "ImageFileFormat.h"

#include <QFile>

QString imageFileFormat(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Eight bytes hold the longest signature, PNG's. A shorter file gives fewer bytes and simply
    // fails the longer comparisons.
    const QByteArray head = file.read(8);
    if (head.startsWith("BM"))
        return QStringLiteral("BMP");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("JPG");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("PNG");
    return QString();
}
