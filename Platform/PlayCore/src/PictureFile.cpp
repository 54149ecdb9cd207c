/*
 * Encodes a shown frame to BMP or JPEG bytes in memory before the disk is touched, so a frame that
 * gives no bytes leaves an existing file as it was.
 */
#include "PictureFile.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

namespace korv {

QByteArray encodePicture(const nativewindow::VideoFrame &frame, PictureFormat format)
{
    QImage image = nativewindow::toImage(frame);
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // RGB32 would be written as a 32-bit bitmap; the shown picture has no alpha.
    image = image.convertToFormat(QImage::Format_RGB888);
    // The quality of 90 bears on the JPEG only; a BMP is stored without loss.
    if (!image.save(&buffer, format == PictureFormat::Bmp ? "BMP" : "JPG", 90))
        return QByteArray();
    return bytes;
}

bool writePicture(const nativewindow::VideoFrame &frame, PictureFormat format,
                  const QString &path)
{
    const QByteArray bytes = encodePicture(frame, format);
    QSaveFile file(path);
    // The order matters: commit() alone puts the temporary file in place of the old one, so after
    // a short write it is skipped and the destructor discards the partial data.
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace korv
