// Build-time renderer of the program's pictures: reads the manifest, draws every row at its size
// and writes the PNG files and the resource collection that names them without suffix.
#include "PictureManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

QString g_error;

bool failRow(const PictureRow &row, const QString &what)
{
    g_error = QStringLiteral("manifest line %1: '%2': %3").arg(row.line).arg(row.path, what);
    return false;
}

// A soft black shadow whose widths are the slice table's, round an opaque white centre.
bool drawShadow(const PictureRow &row, QImage &image)
{
    const QStringList parts = row.source.mid(7).split(QLatin1Char(','));
    int border[4] = {0, 0, 0, 0}; // left, top, right, bottom
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i)
        border[i] = parts.at(i).toInt(&ok);
    if (!ok || border[0] <= 0 || border[1] <= 0 || border[2] <= 0 || border[3] <= 0
        || border[0] + border[2] >= row.width || border[1] + border[3] >= row.height)
        return failRow(row, QStringLiteral("shadow needs four positive widths inside the size"));
    const int w = row.width;
    const int h = row.height;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // 0 at the outer edge, 1 where the white body starts
            const double u = qMin(qMin((x + 0.5) / border[0], (w - x - 0.5) / border[2]), 1.0);
            const double v = qMin(qMin((y + 0.5) / border[1], (h - y - 0.5) / border[3]), 1.0);
            if (u >= 1.0 && v >= 1.0) {
                line[x] = qRgba(255, 255, 255, 255);
                continue;
            }
            const double s = u * v;
            const int alpha = int(std::lround(72.0 * s * s));
            line[x] = qPremultiply(qRgba(0, 0, 0, alpha));
        }
    }
    return true;
}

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
            painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        } else if (plate == QLatin1String("disc-dark")) {
            painter.setBrush(QColor(0x38, 0x3E, 0x4A, 217));
            painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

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

QByteArray coloured(const QByteArray &svg, const QColor &colour)
{
    QByteArray text = svg;
    text.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    return text;
}

bool drawGlyph(const PictureManifest &manifest, const PictureRow &row, const QString &svgRoot,
               QImage &image)
{
    QFile file(QDir(svgRoot).filePath(row.source));
    if (!file.open(QIODevice::ReadOnly))
        return failRow(row, QStringLiteral("source '%1' is missing").arg(row.source));
    const QByteArray svg = file.readAll();
    if (!knownPlates(row.plate))
        return failRow(row, QStringLiteral("unknown plate '%1'").arg(row.plate));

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
    if (row.glyph > 0)
        box = QRectF((row.width - row.glyph) / 2, (row.height - row.glyph) / 2, row.glyph,
                     row.glyph);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.plate != QLatin1String("-"))
        drawPlates(row.plate, painter, QRectF(0, 0, row.width, row.height));
    if (row.plate.split(QLatin1Char('+')).contains(QLatin1String("halo"))) {
        QImage rim(image.size(), QImage::Format_ARGB32_Premultiplied);
        rim.fill(Qt::transparent);
        {
            QSvgRenderer dark(coloured(svg, QColor(0, 0, 0)));
            QPainter rimPainter(&rim);
            rimPainter.setRenderHint(QPainter::Antialiasing);
            dark.render(&rimPainter, box);
        }
        painter.setOpacity(0.3);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx || dy)
                    painter.drawImage(QPointF(dx, dy), rim);
            }
        }
        painter.setOpacity(1.0);
    }
    if (lit == 0) {
        renderer.render(&painter, box);
        return true;
    }
    // A busy ring: dim dots, the lit one in the "on" colour with a fading trail behind it.
    const QRectF view = renderer.viewBoxF();
    const qreal scale = box.width() / view.width();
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
    for (int step = 2; step >= 0; --step) {
        const QString id = QStringLiteral("dot%1").arg((lit - 1 - step + 12) % 12 + 1);
        if (!bright.elementExists(id))
            return failRow(row, QStringLiteral("source has no element '%1'").arg(id));
        painter.setOpacity(trail[step]);
        bright.render(&painter, id, place(id));
    }
    return true;
}

bool writeText(const QString &fileName, const QByteArray &text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

} // namespace

int main(int argc, char **argv)
{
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
    for (const PictureRow &row : manifest.rows()) {
        QImage image(row.width, row.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const bool drawn = row.isShadow() ? drawShadow(row, image)
                                          : drawGlyph(manifest, row, args.at(2), image);
        if (!drawn) {
            std::fprintf(stderr, "pictures: %s\n", qPrintable(g_error));
            return 1;
        }
        const QString fileName = out.filePath(row.alias() + QStringLiteral(".png"));
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        if (!image.save(fileName, "PNG")) {
            std::fprintf(stderr, "pictures: cannot write %s\n", qPrintable(fileName));
            return 1;
        }
        qrc += "  <file alias=\"" + row.alias().toHtmlEscaped().toUtf8() + "\">"
               + qrcInfo.absoluteDir().relativeFilePath(fileName).toHtmlEscaped().toUtf8()
               + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    if (!writeText(args.at(4), qrc)) {
        std::fprintf(stderr, "pictures: cannot write %s\n", qPrintable(args.at(4)));
        return 1;
    }
    return 0;
}
