/*
 * Draws small synthetic faces from a seed, converts pictures to and from encoded bytes, and
 * compares pictures by a 64-bit brightness fingerprint. Encoded pictures are compared by chaining
 * decode(), hash() and similarity(), while generate() and encodeJpeg() make new ones. The
 * functions share no state, and failures come back as a null image or an empty byte array, so
 * callers must test the result.
 */
#include "FacePicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <bitset>
#include <random>

namespace facesim {
namespace FacePicture {

namespace {

const int kSide = 96;

bool insideEllipse(int x, int y, int cx, int cy, int rx, int ry)
{
    if (rx <= 0 || ry <= 0)
        return false;
    const double dx = double(x - cx) / rx;
    const double dy = double(y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

QImage generate(int seed)
{
    // mt19937's raw output is fixed by the standard, so a seed draws the same face everywhere.
    std::mt19937 random(static_cast<uint32_t>(seed) * 2654435761u + 17u);
    // Both ends are inclusive: pick(0, 3) takes the output modulo 4. Each call consumes one
    // output, so adding or moving a pick changes the later values for a seed.
    auto pick = [&random](int low, int high) {
        return low + int(random() % uint32_t(high - low + 1));
    };
    const QColor backTop(pick(0, 255), pick(0, 255), pick(0, 255));
    const QColor backBottom(pick(0, 255), pick(0, 255), pick(0, 255));
    const QColor skin(pick(150, 255), pick(100, 200), pick(60, 160));
    const QColor hair(pick(0, 120), pick(0, 90), pick(0, 60));
    const int faceX = pick(36, 60), faceY = pick(42, 58);
    const int faceRx = pick(22, 34), faceRy = pick(28, 40);
    const int hairDepth = pick(6, 22);
    const int eyeGap = pick(8, 16), eyeY = faceY - pick(4, 14), eyeR = pick(2, 6);
    const int mouthY = faceY + pick(10, 22), mouthW = pick(6, 18), mouthH = pick(1, 5);
    const int stripe = pick(0, 3);

    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double t = double(y) / (kSide - 1);
            QColor colour = QColor::fromRgbF(
                backTop.redF() * (1 - t) + backBottom.redF() * t,
                backTop.greenF() * (1 - t) + backBottom.greenF() * t,
                backTop.blueF() * (1 - t) + backBottom.blueF() * t);
            // Zero means no stripes; 2 gives bands 16 pixels wide, with columns 0-15 darkened and
            // 16-31 left as they are.
            if (stripe > 0 && (x / (8 * stripe)) % 2 == 0)
                colour = colour.darker(130);
            // Later layers overwrite earlier ones, and hair, eyes and mouth are drawn only inside
            // this ellipse, so they are cut off at its edge.
            if (insideEllipse(x, y, faceX, faceY, faceRx, faceRy)) {
                colour = skin;
                if (y < faceY - faceRy + hairDepth)
                    colour = hair;
                if (insideEllipse(x, y, faceX - eyeGap, eyeY, eyeR + 1, eyeR)
                    || insideEllipse(x, y, faceX + eyeGap, eyeY, eyeR + 1, eyeR))
                    colour = QColor(20, 20, 30);
                if (std::abs(x - faceX) <= mouthW && std::abs(y - mouthY) <= mouthH)
                    colour = QColor(120, 20, 30);
            }
            image.setPixel(x, y, colour.rgb());
        }
    }
    return image;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

QImage decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Uploads are at most a few MiB; a picture that claims a huge size is refused before it
    // is allocated.
    const QSize size = reader.size();
    // The product is taken in 64 bits because two large int sides could overflow; 8000 x 5000 is
    // exactly the limit and passes.
    if (size.isValid() && qint64(size.width()) * size.height() > 40LL * 1000 * 1000)
        return QImage();
    return reader.read();
}

uint64_t hash(const QImage &image)
{
    // A uniformly coloured picture also hashes to 0, since the comparison below is strict, so 0
    // does not single out a null image.
    if (image.isNull())
        return 0;
    // Nine columns give eight neighbour pairs in each of the eight rows, hence 64 bits.
    const QImage small = image.convertToFormat(QImage::Format_RGB32)
                             .scaled(9, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    uint64_t bits = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int left = qGray(small.pixel(x, y));
            const int right = qGray(small.pixel(x + 1, y));
            bits = (bits << 1) | (left > right ? 1u : 0u);
        }
    }
    return bits;
}

double similarity(uint64_t first, uint64_t second)
{
    const size_t differing = std::bitset<64>(first ^ second).count();
    // With 16 differing bits, 48 of 64 agree and the result is 75.
    return 100.0 * double(64 - differing) / 64.0;
}

} // namespace FacePicture
} // namespace facesim
