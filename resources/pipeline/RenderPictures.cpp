// Build-time renderer of the program's pictures: reads the manifest, draws every row at its size
// and writes the PNG files and the resource collection that names them without suffix.
#include "PictureManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Holds the reason of the last failed row. The drawing functions return only a bool, so main
// prints this text once one of them gives false.
QString g_error;

// Returns false in every case, so a drawing function can record the reason and leave in one
// statement.
bool failRow(const PictureRow &row, const QString &what)
{
    // Path and reason go in through one two-argument call, so a percent marker inside the path is
    // not replaced by the reason.
    g_error = QStringLiteral("manifest line %1: '%2': %3").arg(row.line).arg(row.path, what);
    return false;
}

// A soft black shadow whose widths are the slice table's, round an opaque white centre.
bool drawShadow(const PictureRow &row, QImage &image)
{
    // Drops the seven characters of "shadow:", leaving "l,t,r,b".
    const QStringList parts = row.source.mid(7).split(QLatin1Char(','));
    int border[4] = {0, 0, 0, 0}; // left, top, right, bottom
    // The count is checked before the loop reads the parts, and the loop stops at the first one
    // that is no number.
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i)
        border[i] = parts.at(i).toInt(&ok);
    // The widths are divisors below, so zero must not pass. The strict comparison with the size
    // leaves at least one white pixel column and row in the middle.
    if (!ok || border[0] <= 0 || border[1] <= 0 || border[2] <= 0 || border[3] <= 0
        || border[0] + border[2] >= row.width || border[1] + border[3] >= row.height)
        return failRow(row, QStringLiteral("shadow needs four positive widths inside the size"));
    const int w = row.width;
    const int h = row.height;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Distances are taken at pixel centres. With a left border of 4, x = 0 gives 0.125, x = 3
        // gives 0.875, and x = 4 gives 1.125, which is cut to 1.
        for (int x = 0; x < w; ++x) {
            // 0 at the outer edge, 1 where the white body starts
            const double u = qMin(qMin((x + 0.5) / border[0], (w - x - 0.5) / border[2]), 1.0);
            const double v = qMin(qMin((y + 0.5) / border[1], (h - y - 0.5) / border[3]), 1.0);
            if (u >= 1.0 && v >= 1.0) {
                line[x] = qRgba(255, 255, 255, 255);
                continue;
            }
            // Along a straight side one factor is 1, so only the other one fades. In a corner both
            // multiply, which rounds the shadow off.
            const double s = u * v;
            // Squaring makes the fade soft at the outer edge: s = 0.5 gives alpha 18, and a corner
            // pixel with u = v = 0.5 has s = 0.25 and gets 5. It stays below 72.
            const int alpha = int(std::lround(72.0 * s * s));
            line[x] = qPremultiply(qRgba(0, 0, 0, alpha));
        }
    }
    return true;
}

// Paints the plates in the order they are listed, each over the one before. "halo" matches no
// branch here, because drawGlyph builds it from the glyph itself.
void drawPlates(const QString &plates, QPainter &painter, const QRectF &area)
{
    for (const QString &plate : plates.split(QLatin1Char('+'))) {
        painter.setPen(Qt::NoPen);
        if (plate == QLatin1String("tile")) {
            painter.setBrush(QColor(255, 255, 255, 46));
            painter.drawRoundedRect(area, 2, 2);
        } else if (plate == QLatin1String("tile-press")) {
            painter.setBrush(QColor(0, 0, 0, 64));
            painter.drawRoundedRect(area, 2, 2);
        } else if (plate == QLatin1String("tile-red")) {
            painter.setBrush(QColor(0xE5, 0x48, 0x4D, 230));
            painter.drawRoundedRect(area, 2, 2);
        } else if (plate == QLatin1String("disc-red")) {
            painter.setBrush(QColor(0xE5, 0x48, 0x4D, 230));
            // The half pixel inset keeps the smoothed rim inside the picture: a 16 pixel picture
            // gets a disc 15 pixels across.
            painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        } else if (plate == QLatin1String("disc-dark")) {
            painter.setBrush(QColor(0x38, 0x3E, 0x4A, 217));
            painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

// Accepts "-" only on its own, since it is not in the list; an empty text fails too. A new plate
// needs an entry here and a branch in drawPlates, else it is either refused or silently not drawn.
bool knownPlates(const QString &plates)
{
    if (plates == QLatin1String("-"))
        return true;
    static const QStringList known = {"tile", "tile-press", "tile-red", "disc-red", "disc-dark",
                                      "halo"};
    for (const QString &plate : plates.split(QLatin1Char('+'))) {
        if (!known.contains(plate))
            return false;
    }
    return true;
}

// Works on the SVG text before it is parsed, so one source file serves every surface and state.
// The colour goes in as #rrggbb, without its alpha.
QByteArray coloured(const QByteArray &svg, const QColor &colour)
{
    QByteArray text = svg;
    text.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    return text;
}

// Draws plates, halo and glyph in that order onto an image the caller has already sized and
// cleared. A "litN" state also draws the busy ring with its trail.
bool drawGlyph(const PictureManifest &manifest, const PictureRow &row, const QString &svgRoot,
               QImage &image)
{
    QFile file(QDir(svgRoot).filePath(row.source));
    if (!file.open(QIODevice::ReadOnly))
        return failRow(row, QStringLiteral("source '%1' is missing").arg(row.source));
    const QByteArray svg = file.readAll();
    if (!knownPlates(row.plate))
        return failRow(row, QStringLiteral("unknown plate '%1'").arg(row.plate));

    // Stays 0 for a still picture. "lit3" gives 3, and the ring's base then takes the glyph colour
    // of the normal state.
    int lit = 0;
    QString state = row.state;
    if (state.startsWith(QLatin1String("lit"))) {
        lit = state.mid(3).toInt();
        state = QStringLiteral("normal");
    }
    QSvgRenderer renderer(coloured(svg, manifest.glyphColour(row.surface, state)));
    if (!renderer.isValid())
        return failRow(row, QStringLiteral("source '%1' is no SVG").arg(row.source));

    // Whole pixels for the glyph square, so strokes on the grid stay sharp.
    QRectF box(0, 0, row.width, row.height);
    // The integer division drops the half pixel: a 16 pixel glyph in a 25 pixel wide picture
    // starts at 4, not 4.5.
    if (row.glyph > 0)
        box = QRectF((row.width - row.glyph) / 2, (row.height - row.glyph) / 2, row.glyph,
                     row.glyph);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.plate != QLatin1String("-"))
        drawPlates(row.plate, painter, QRectF(0, 0, row.width, row.height));
    // The halo is a black copy of the glyph stamped one pixel off in all eight directions, over
    // the plates and under the glyph, so the glyph stands out from its background.
    if (row.plate.split(QLatin1Char('+')).contains(QLatin1String("halo"))) {
        QImage rim(image.size(), QImage::Format_ARGB32_Premultiplied);
        rim.fill(Qt::transparent);
        {
            // The inner scope ends the painter on the rim before the rim is used as a source image
            // below.
            QSvgRenderer dark(coloured(svg, QColor(0, 0, 0)));
            QPainter rimPainter(&rim);
            rimPainter.setRenderHint(QPainter::Antialiasing);
            dark.render(&rimPainter, box);
        }
        // Overlapping stamps add up: one covers 30 percent, while a pixel hit by all eight reaches
        // about 94 percent.
        painter.setOpacity(0.3);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx || dy)
                    painter.drawImage(QPointF(dx, dy), rim);
            }
        }
        // Without this reset the glyph itself would be drawn at 30 percent.
        painter.setOpacity(1.0);
    }
    if (lit == 0) {
        renderer.render(&painter, box);
        return true;
    }
    // A busy ring: dim dots, the lit one in the "on" colour with a fading trail behind it.
    const QRectF view = renderer.viewBoxF();
    // The width alone gives the scale for both directions, so the view box needs the proportions
    // of the target box for the dots to land on the ring.
    const qreal scale = box.width() / view.width();
    // Maps an element from SVG units to picture pixels, because rendering a single element
    // stretches it to the rectangle given. With a scale of 2 and a view starting at 0, a dot at 10
    // lands 20 pixels into the box.
    auto place = [&](const QString &id) {
        const QRectF bounds = renderer.boundsOnElement(id);
        return QRectF(box.left() + (bounds.left() - view.left()) * scale,
                      box.top() + (bounds.top() - view.top()) * scale, bounds.width() * scale,
                      bounds.height() * scale);
    };
    painter.setOpacity(0.35);
    renderer.render(&painter, box);
    QSvgRenderer bright(coloured(svg, manifest.glyphColour(row.surface, QStringLiteral("on"))));
    const qreal trail[3] = {1.0, 0.6, 0.35};
    // Goes from the oldest trail dot to the lit one, so the brightest is painted last.
    for (int step = 2; step >= 0; --step) {
        // Wraps round the twelve dots; adding 12 keeps the remainder from going negative. For lit
        // = 1 the steps 2, 1 and 0 give dot11, dot12 and dot1.
        const QString id = QStringLiteral("dot%1").arg((lit - 1 - step + 12) % 12 + 1);
        // A ring source without the expected ids fails the row instead of leaving a gap in the
        // trail.
        if (!bright.elementExists(id))
            return failRow(row, QStringLiteral("source has no element '%1'").arg(id));
        painter.setOpacity(trail[step]);
        bright.render(&painter, id, place(id));
    }
    return true;
}

// ---- GIF89a: Qt reads GIF but writes none, so animations are written here.

struct GifPalette
{
    QVector<QRgb> colours;            // index 0 is transparent, the rest in use order
    QHash<int, int> indexOfBin;       // 15-bit colour bin -> palette index
};

// Keeps the top five bits of each primary, so similar colours share a bin. (255, 128, 8) becomes
// 31, 16 and 1, packed as 32257.
int colourBin(QRgb rgb)
{
    return (qRed(rgb) >> 3) << 10 | (qGreen(rgb) >> 3) << 5 | (qBlue(rgb) >> 3);
}

// The 255 most used colour bins of all frames, each as the mean of its pixels; every other
// bin maps to its nearest kept colour. Pixels under half opacity are transparent.
GifPalette gifPalette(const QVector<QImage> &frames)
{
    // A bin is created only when a pixel is added to it, so its count is at least 1 and the means
    // below never divide by zero.
    struct Bin { qint64 r = 0, g = 0, b = 0, count = 0; };
    QHash<int, Bin> bins;
    for (const QImage &frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb rgb = line[x];
                // This limit must match the one in gifAnimation. A pixel skipped here but looked
                // up there could find no bin and would get index 0, the transparent one.
                if (qAlpha(rgb) < 128)
                    continue;
                Bin &bin = bins[colourBin(rgb)];
                bin.r += qRed(rgb);
                bin.g += qGreen(rgb);
                bin.b += qBlue(rgb);
                ++bin.count;
            }
        }
    }
    QVector<QPair<qint64, int>> byUse;
    for (auto it = bins.cbegin(); it != bins.cend(); ++it)
        byUse.append({it.value().count, it.key()});
    std::sort(byUse.begin(), byUse.end(), [](const QPair<qint64, int> &a,
                                             const QPair<qint64, int> &b) {
        // Equal counts are ordered by bin number, because the hash has no fixed order and the same
        // pictures should give the same file.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    GifPalette palette;
    // Takes index 0 for transparency, which leaves 255 places for real colours.
    palette.colours.append(qRgb(0, 0, 0));
    for (int i = 0; i < byUse.size() && palette.colours.size() < 256; ++i) {
        const Bin &bin = bins[byUse[i].second];
        palette.colours.append(qRgb(int(bin.r / bin.count), int(bin.g / bin.count),
                                    int(bin.b / bin.count)));
        palette.indexOfBin.insert(byUse[i].second, palette.colours.size() - 1);
    }
    // Does work only when there are more than 255 bins. Afterwards every bin seen in the frames
    // has an index.
    for (auto it = bins.cbegin(); it != bins.cend(); ++it) {
        if (palette.indexOfBin.contains(it.key()))
            continue;
        const Bin &bin = it.value();
        const int r = int(bin.r / bin.count), g = int(bin.g / bin.count),
                  b = int(bin.b / bin.count);
        // The search starts at 1, so an opaque colour is never mapped to the transparent entry.
        int best = 1;
        int bestDistance = INT_MAX;
        for (int i = 1; i < palette.colours.size(); ++i) {
            const QRgb c = palette.colours[i];
            const int distance = (qRed(c) - r) * (qRed(c) - r) + (qGreen(c) - g) * (qGreen(c) - g)
                                 + (qBlue(c) - b) * (qBlue(c) - b);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        palette.indexOfBin.insert(it.key(), best);
    }
    return palette;
}

// Variable-width LZW codes packed from the low bit, as GIF wants them.
class GifCodeWriter
{
public:
    explicit GifCodeWriter(QByteArray &out) : m_out(out) {}
    void write(int code, int width)
    {
        // Fewer than 8 bits are left over between calls, so even a 12-bit code fits the 32-bit
        // buffer. Writing 256 and then 5, both 9 bits wide, gives the bytes 0x00 and 0x0B and
        // leaves two bits waiting.
        m_bits |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_block.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
            // A block's length is stored in one byte, so 255 is the most it can hold.
            if (m_block.size() == 255)
                flushBlock();
        }
    }
    // Must be called once after the last code: it pads the remaining bits with zeros, writes the
    // last block and adds the zero length that ends the image data.
    void finish()
    {
        if (m_count > 0)
            m_block.append(char(m_bits & 0xff));
        m_bits = 0;
        m_count = 0;
        flushBlock();
        m_out.append(char(0));
    }

private:
    void flushBlock()
    {
        // An empty block would be written as length 0, which a reader takes as the end of the
        // data.
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    QByteArray &m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_count = 0;
};

// Greedy LZW: extends the current match while the table knows it, then writes its code and stores
// the longer sequence. The indices 5, 5, 5 give the codes 256 (clear), 5, 258 and 257 (end).
void lzwEncode(const QByteArray &indices, QByteArray &out)
{
    const int minCodeSize = 8;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    out.append(char(minCodeSize));
    GifCodeWriter writer(out);
    int codeSize = minCodeSize + 1;
    int maxCode = endCode;
    QHash<int, int> table; // (prefix code << 8 | next index) -> code
    writer.write(clearCode, codeSize);
    // -1 means no match has begun. Empty input therefore writes just the clear and end codes.
    int current = -1;
    for (const char byte : indices) {
        // char may be signed, so without the cast index 200 would turn negative and break the key.
        const int next = quint8(byte);
        if (current < 0) {
            current = next;
            continue;
        }
        const int key = current << 8 | next;
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            current = found.value();
            continue;
        }
        writer.write(current, codeSize);
        table.insert(key, ++maxCode);
        // The reader's table runs one entry behind this one. Storing code 512 here coincides with
        // the reader filling 511, the moment it starts reading 10 bits.
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        // 4095 is the largest 12-bit code and GIF allows none wider, so both sides are told to
        // start over with 9-bit codes.
        if (maxCode == 4095) {
            writer.write(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            maxCode = endCode;
        }
        // The index that broke the match begins the next one, also after a clear.
        current = next;
    }
    if (current >= 0) {
        writer.write(current, codeSize);
        // The reader adds an entry for the last code too and may widen before the end code.
        if (maxCode + 1 >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
    }
    // Uses the width the reader expects by now: if the table ended at 511 with 9-bit codes, this
    // goes out in 10 bits.
    writer.write(endCode, codeSize);
    writer.finish();
}

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2C, 0x01. Higher bits are dropped.
void appendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// A looping GIF89a of equal-sized frames, each shown `delayCs` hundredths of a second.
QByteArray gifAnimation(const QVector<QImage> &frames, int delayCs)
{
    // One palette serves all frames. The list must not be empty, and the frames must be
    // unpremultiplied 32-bit images, as the pixels are read as plain QRgb values.
    const GifPalette palette = gifPalette(frames);
    const int width = frames.first().width();
    const int height = frames.first().height();
    QByteArray out("GIF89a");
    appendWord(out, width);
    appendWord(out, height);
    out.append(char(0xF7)); // global table of 256 colours, 8 bits per primary
    out.append(char(0));
    out.append(char(0));
    // The header announces a full table, so unused entries are filled with black; a shorter one
    // would shift everything after it.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.colours.size() ? palette.colours[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The length is given because the block contains zero bytes, at which a plain append would
    // stop.
    out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19); // loop for ever
    for (const QImage &frame : frames) {
        // Transparent pixels leave what lies beneath them, so without restoring the background the
        // dots of earlier frames would stay visible.
        out.append("\x21\xF9\x04", 3);
        out.append(char(0x09)); // restore to background before the next frame; index 0 clear
        appendWord(out, delayCs);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        appendWord(out, 0);
        appendWord(out, 0);
        appendWord(out, width);
        appendWord(out, height);
        out.append(char(0));
        QByteArray indices;
        indices.reserve(width * height);
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb rgb = line[x];
                indices.append(char(qAlpha(rgb) < 128 ? 0
                                                      : palette.indexOfBin.value(colourBin(rgb))));
            }
        }
        lzwEncode(indices, out);
    }
    out.append(char(0x3B));
    return out;
}

// The frames of an animation row: its busy ring lit at positions 1 to N, unpremultiplied.
bool drawAnimation(const PictureManifest &manifest, const PictureRow &row,
                   const QString &svgRoot, QVector<QImage> &frames)
{
    // Each frame is the same row with its state replaced, so drawGlyph does all the drawing:
    // "loop12" runs through "lit1" to "lit12". The copy keeps line and path, so a failure still
    // names the manifest row.
    for (int lit = 1; lit <= row.animationFrames(); ++lit) {
        PictureRow still = row;
        still.state = QStringLiteral("lit%1").arg(lit);
        QImage image(row.width, row.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (!drawGlyph(manifest, still, svgRoot, image))
            return false;
        // Undoes the premultiplication, so a half-transparent edge enters the palette in its real
        // colour and not darkened.
        frames.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    return true;
}

// QSaveFile replaces the target only on commit, which also reports an earlier failed write. On
// failure an existing file keeps its old content.
bool writeText(const QString &fileName, const QByteArray &text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

} // namespace

// Stops at the first failing row. Exit code 2 means wrong arguments, 1 a failure while loading,
// drawing or writing.
int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when constructed;
    // offscreen lets the build run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: %s MANIFEST SVG_FOLDER OUT_FOLDER QRC_FILE\n", argv[0]);
        return 2;
    }
    PictureManifest manifest;
    if (!manifest.load(args.at(1))) {
        std::fprintf(stderr, "pictures: %s\n", qPrintable(manifest.error()));
        return 1;
    }
    const QDir out(args.at(3));
    const QFileInfo qrcInfo(args.at(4));
    QByteArray qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    // The alias has no suffix, so the program's resource paths don't depend on PNG or GIF. File
    // paths are relative to the collection's own folder, where rcc looks them up, and both are
    // escaped for XML.
    const auto listFile = [&qrc, &qrcInfo](const PictureRow &row, const QString &fileName) {
        qrc += "  <file alias=\"" + row.alias().toHtmlEscaped().toUtf8() + "\">"
               + qrcInfo.absoluteDir().relativeFilePath(fileName).toHtmlEscaped().toUtf8()
               + "</file>\n";
    };
    for (const PictureRow &row : manifest.rows()) {
        if (row.animationFrames() > 0) {
            QVector<QImage> frames;
            if (!drawAnimation(manifest, row, args.at(2), frames)) {
                std::fprintf(stderr, "pictures: %s\n", qPrintable(g_error));
                return 1;
            }
            const QString fileName = out.filePath(row.alias() + QStringLiteral(".gif"));
            QDir().mkpath(QFileInfo(fileName).absolutePath());
            // About one turn of the ring a second.
            if (!writeText(fileName, gifAnimation(frames, 8))) {
                std::fprintf(stderr, "pictures: cannot write %s\n", qPrintable(fileName));
                return 1;
            }
            listFile(row, fileName);
            continue;
        }
        QImage image(row.width, row.height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and a glyph doesn't cover them all.
        image.fill(Qt::transparent);
        const bool drawn = row.isShadow() ? drawShadow(row, image)
                                          : drawGlyph(manifest, row, args.at(2), image);
        if (!drawn) {
            std::fprintf(stderr, "pictures: %s\n", qPrintable(g_error));
            return 1;
        }
        const QString fileName = out.filePath(row.alias() + QStringLiteral(".png"));
        // Aliases may contain folders: "sysButton/close" needs "sysButton" below the output folder
        // before saving.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        if (!image.save(fileName, "PNG")) {
            std::fprintf(stderr, "pictures: cannot write %s\n", qPrintable(fileName));
            return 1;
        }
        listFile(row, fileName);
    }
    qrc += "</qresource>\n</RCC>\n";
    // Written last, so a run that fails on a picture leaves the previous collection in place.
    if (!writeText(args.at(4), qrc)) {
        std::fprintf(stderr, "pictures: cannot write %s\n", qPrintable(args.at(4)));
        return 1;
    }
    return 0;
}
