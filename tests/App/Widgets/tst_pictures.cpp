// The program's pictures: every manifest row is in the resources at its size, every picture the
// kit names has a row, states differ from their base, glyphs stand out from their surface, and
// the renderer refuses a bad row. Writes the contact sheet of the whole set.
#include "KitTest.h"

#include "PictureManifest.h"
#include "Widgets/KitResources.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFont>
#include <QMovie>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Mean difference per channel (0-255) above which a state reads as a different picture.
constexpr double kVisibleDifference = 4.0;
// The least contrast of a glyph against its surface (WCAG ratio for graphics).
constexpr double kGlyphContrast = 3.0;

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. Black
// gives 0, white gives 1 and the grey of 128 only about 0.216. Alpha is ignored, so pass pixels
// that have already been painted on their surface.
double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
           + 0.0722 * channel(qBlue(rgb));
}

// The order of the two colours doesn't matter. The ratio runs from 1 for equal colours to 1.05 /
// 0.05 = 21 for black and white; the grey of 128 on white reaches about 3.9. The 0.05 also keeps
// the divisor above zero for black.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The picture as it shows on its surface.
QImage onSurface(const QImage &picture, const QColor &surface)
{
    // Filling with an opaque surface colour first leaves no transparent pixels, so the results can
    // be compared by colour alone.
    QImage out(picture.size(), QImage::Format_ARGB32);
    out.fill(surface);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

QString sourceDir()
{
    // The path is fixed when the test is built, and some tests read sources and drawings below it,
    // so the source tree must still be there when they run.
    return QStringLiteral(LUMORA_SOURCE_ROOT);
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRowLoadsAtItsSize();
    void everyPictureTheKitNamesHasARow();
    void noTwoRowsDrawTheSamePixels();
    void glyphSourcesFollowTheStyle();
    void stateVariantsDifferFromTheirBase();
    void glyphsStandOutFromTheirSurface();
    void contactSheet();
    void iconsOfThePicturesAreMadeOnce();
    void busyLoopPlaysTwelveFrames_data();
    void busyLoopPlaysTwelveFrames();
    void rendererRefusesBadRows_data();
    void rendererRefusesBadRows();

private:
    // Loaded once in initTestCase() and only read afterwards by the tests.
    PictureManifest m_manifest;
    // The decoded picture of each row by its resource path, all in ARGB32, so that bytes and alpha
    // can be compared without minding how a file was stored.
    QMap<QString, QImage> m_pictures;
};

void PicturesTest::initTestCase()
{
    // If this fails, QtTest does not run the other test functions, so they can count on a loaded
    // manifest.
    QVERIFY2(m_manifest.load(QStringLiteral(LUMORA_PICTURE_MANIFEST)),
             qPrintable(m_manifest.error()));
    // A picture that can't be read goes in as a null image instead of stopping here;
    // everyRowLoadsAtItsSize() then names it.
    for (const PictureRow &row : m_manifest.rows())
        m_pictures.insert(row.path, QImage(row.path).convertToFormat(QImage::Format_ARGB32));
}

void PicturesTest::everyRowLoadsAtItsSize()
{
    for (const PictureRow &row : m_manifest.rows()) {
        const QImage &image = m_pictures[row.path];
        QVERIFY2(!image.isNull(), qPrintable(row.path + QStringLiteral(" does not load")));
        QCOMPARE(image.size(), QSize(row.width, row.height));
        // One pixel that isn't fully clear is enough, and the search stops at it. A picture of the
        // right size with nothing drawn would otherwise pass the checks above.
        bool drawn = false;
        for (int y = 0; !drawn && y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    drawn = true;
                    break;
                }
            }
        }
        QVERIFY2(drawn, qPrintable(row.path + QStringLiteral(" is empty")));
    }
}

void PicturesTest::everyPictureTheKitNamesHasARow()
{
    QSet<QString> rows;
    for (const PictureRow &row : m_manifest.rows())
        rows.insert(row.path);
    // Finds resource paths wherever they stand in the source text. The percent sign is allowed so
    // that patterns with a "%1" are caught as well and can be expanded below.
    static const QRegularExpression named(QStringLiteral(":/[A-Za-z_]+/[A-Za-z0-9_%-]+"));
    static const QRegularExpression pictureSet(
        QStringLiteral("setPicName\\(QStringLiteral\\(\"(:/[A-Za-z_]+/[A-Za-z0-9_-]+)\"\\)"));
    QStringList needed;
    int files = 0;
    // The kit, and the plan editors that use the kit's pictures beside their own.
    for (const char *folder : {"/App/Core/Widgets", "/App/Plans"}) {
        QDirIterator it(sourceDir() + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Counted because a wrong source path would give no files, an empty list of names and
            // a loop that checks nothing.
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            auto names = named.globalMatch(text);
            while (names.hasNext()) {
                const QString name = names.next().captured(0);
                // A name ending in "dot%1" would ask for dot1 to dot12, all of which need a row.
                // The text with the "%1" itself is not looked up.
                if (name.contains(QLatin1String("%1"))) {
                    // A numbered set such as the busy ring's dots.
                    for (int n = 1; n <= 12; ++n)
                        needed << QString(name).replace(QLatin1String("%1"), QString::number(n));
                } else {
                    needed << name;
                }
            }
            // Picture sets of the cell buttons: the style sheet adds "_hover" and "_press".
            auto sets = pictureSet.globalMatch(text);
            while (sets.hasNext()) {
                const QString name = sets.next().captured(1);
                // Only the two state names are added here; the bare name stands in the same source
                // text and was already taken by the first pattern.
                needed << name + QStringLiteral("_hover") << name + QStringLiteral("_press");
            }
        }
    }
    QVERIFY2(files > 0, "the kit's sources were not found");
    for (const QString &name : qAsConst(needed))
        QVERIFY2(rows.contains(name), qPrintable(name + QStringLiteral(" has no manifest row")));
}

void PicturesTest::noTwoRowsDrawTheSamePixels()
{
    QHash<QByteArray, QString> seen;
    for (const PictureRow &row : m_manifest.rows()) {
        const QImage &image = m_pictures[row.path];
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // The size goes into the hash because pixel bytes alone don't tell the shape: a clear
        // picture of 2 x 8 and one of 4 x 4 have the same 64 bytes.
        hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
        hash.addData(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
        const QByteArray key = hash.result();
        // Looked up before the insert, so the message can name both rows: this one and the earlier
        // one with the same pixels.
        QVERIFY2(!seen.contains(key),
                 qPrintable(row.path + QStringLiteral(" draws the same as ") + seen.value(key)));
        seen.insert(key, row.path);
    }
}

void PicturesTest::glyphSourcesFollowTheStyle()
{
    // On the 24-unit grid (wider glyphs keep the height), coloured by the row's state.
    static const QRegularExpression viewBox(
        QStringLiteral("viewBox=\"0 0 ([0-9.]+) 24\""));
    // A set, since several rows may share one drawing in different sizes or states and each file
    // needs reading just once. Shadow rows are left out: their source column holds widths and not
    // a file name.
    QSet<QString> sources;
    for (const PictureRow &row : m_manifest.rows()) {
        if (!row.isShadow())
            sources.insert(row.source);
    }
    for (const QString &source : qAsConst(sources)) {
        QFile file(sourceDir() + QStringLiteral("/resources/pictures/svg/") + source);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(source));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(viewBox.match(text).hasMatch(),
                 qPrintable(source + QStringLiteral(" is not on the 24-unit grid")));
        QVERIFY2(text.contains(QLatin1String("currentColor")),
                 qPrintable(source + QStringLiteral(" does not take the state colour")));
    }
}

void PicturesTest::stateVariantsDifferFromTheirBase()
{
    int variants = 0;
    for (const PictureRow &row : m_manifest.rows()) {
        // Empty when the row's name has no state ending, and such a row is skipped below. The two
        // adjustments that follow have to be made before the lookup, or pairs with another naming
        // would be reported as having no base.
        QString base = row.basePath();
        // Pictures named "x-normal" and "x-hover" pair without a bare "x".
        if (!base.isEmpty() && !m_pictures.contains(base)
            && m_pictures.contains(base + QStringLiteral("-normal")))
            base += QStringLiteral("-normal");
        // A name that only ends like a state ("voice_on", whose off picture has a name of its
        // own) is a base itself.
        if (base.isEmpty() || (row.state == QLatin1String("on") && !m_pictures.contains(base)))
            continue;
        QVERIFY2(m_pictures.contains(base), qPrintable(row.path + QStringLiteral(" has no base")));
        ++variants;
        // Both pictures are laid on the surface of the variant's row, so the difference is the one
        // a user would see there, with the alpha taken into account.
        const QColor surface = m_manifest.surfaceColour(row.surface);
        const QImage a = onSurface(m_pictures[row.path], surface);
        const QImage b = onSurface(m_pictures[base], surface);
        // Checked before the loop, which reads both images with the same coordinates.
        QCOMPARE(a.size(), b.size());
        double sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q))
                       + qAbs(qBlue(p) - qBlue(q));
            }
        }
        // The mean covers the whole picture, unchanged ground included. A 16 x 16 picture has 768
        // channel values, so the differences must add up to more than 4 * 768 = 3072; a change in
        // a few pixels has to be strong to count.
        const double mean = sum / (3.0 * a.width() * a.height());
        QVERIFY2(mean > kVisibleDifference,
                 qPrintable(QStringLiteral("%1 differs from %2 by only %3")
                                .arg(row.path, base)
                                .arg(mean, 0, 'f', 2)));
    }
    // Guards against a manifest in which no name is recognised as a state and the loop passes
    // without comparing anything.
    QVERIFY(variants > 0);
}

void PicturesTest::glyphsStandOutFromTheirSurface()
{
    for (const PictureRow &row : m_manifest.rows()) {
        // Only these two surfaces are measured; rows with another one are left out of the contrast
        // rule.
        if (row.surface != QLatin1String("dark") && row.surface != QLatin1String("light"))
            continue;
        const QColor surface = m_manifest.surfaceColour(row.surface);
        const QImage shown = onSurface(m_pictures[row.path], surface);
        // The glyph's ink: pixels that reach the contrast against the bare surface.
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Bare surface has a ratio of 1 against itself and soft edge pixels may stay below
                // the limit, so just the clearly visible part of the glyph is counted.
                if (contrast(shown.pixel(x, y), surface.rgb()) >= kGlyphContrast)
                    ++ink;
            }
        }
        // One pixel in a hundred, but at least three: 16 x 16 gives 256 / 100 = 2 and is raised to
        // 3, while 40 x 40 asks for 16.
        const int least = qMax(3, shown.width() * shown.height() / 100);
        QVERIFY2(ink >= least, qPrintable(QStringLiteral("%1: %2 pixels reach %3:1 on %4")
                                              .arg(row.path)
                                              .arg(ink)
                                              .arg(kGlyphContrast)
                                              .arg(surface.name())));
    }
}

void PicturesTest::contactSheet()
{
    // Each picture on its surface at its size and at 3x, captioned with its path.
    const int sheetWidth = 2200;
    const int pad = 12;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    // The row is pointed at and not copied, so a cell is good only as long as its row lives.
    struct Cell {
        QRect rect;
        const PictureRow *row;
    };
    QVector<Cell> cells;
    int x = pad;
    int y = pad;
    int lineHeight = 0;
    for (const PictureRow &row : m_manifest.rows()) {
        // Room for the picture once and at three times its size with a pad before, between and
        // after them, or for the caption if that is longer. A picture 16 wide needs 16 * 4 + 36 =
        // 100.
        const int w = qMax(row.width * 4 + 3 * pad, metrics.horizontalAdvance(row.path) + 2 * pad);
        const int h = row.height * 3 + metrics.height() + 3 * pad;
        // Starts a new line when the cell would cross the right edge. The second condition keeps a
        // cell wider than the whole sheet on the line it is on, since a fresh line would not help
        // and would leave an empty one behind.
        if (x + w > sheetWidth && x > pad) {
            x = pad;
            y += lineHeight + pad;
            lineHeight = 0;
        }
        cells.append({QRect(x, y, w, h), &row});
        x += w + pad;
        lineHeight = qMax(lineHeight, h);
    }
    // The height is known only after every cell has its place, hence one pass for the layout and a
    // second for the painting. The last line's height is still missing from y and is added here.
    QImage sheet(sheetWidth, y + lineHeight + pad, QImage::Format_ARGB32);
    sheet.fill(QColor(QStringLiteral("#C8CCD0")));
    QPainter painter(&sheet);
    painter.setFont(font);
    for (const Cell &cell : qAsConst(cells)) {
        const PictureRow &row = *cell.row;
        const QColor surface = m_manifest.surfaceColour(row.surface);
        painter.fillRect(cell.rect, surface);
        const QImage &picture = m_pictures[row.path];
        const QPoint origin = cell.rect.topLeft() + QPoint(pad, pad);
        painter.drawImage(origin, picture);
        // Scaled without smoothing, so each pixel becomes a hard 3 x 3 block and flaws in the
        // drawing stay visible.
        painter.drawImage(QRect(origin + QPoint(row.width + pad, 0), picture.size() * 3),
                          picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
        // Dark letters on a bright surface and light ones on a dark surface, so the caption can be
        // read on either.
        painter.setPen(luminance(surface.rgb()) > 0.4 ? QColor(40, 40, 40)
                                                      : QColor(235, 235, 235));
        painter.drawText(cell.rect.left() + pad, cell.rect.bottom() - pad, row.path);
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString file = QDir(kittest::outputDir()).filePath(QStringLiteral("contact-sheet.png"));
    QVERIFY(sheet.save(file));
    qInfo().noquote() << "contact sheet:" << file;
}

void PicturesTest::iconsOfThePicturesAreMadeOnce()
{
    const QString path = QStringLiteral(":/common/checkbox_checked");
    const QIcon first = lumora::pictureIcon(path);
    QVERIFY(!first.isNull());
    // Icons share a cache key when they are copies of one another. Two icons built separately from
    // the same file would have different keys, so equality shows that the second call returned the
    // kept one.
    QCOMPARE(lumora::pictureIcon(path).cacheKey(), first.cacheKey());
    QCOMPARE(first.pixmap(15, 15).toImage().convertToFormat(QImage::Format_ARGB32),
             m_pictures.value(path));
    QVERIFY(lumora::pictureIcon(QStringLiteral(":/common/no-such-picture")).isNull());

    // A file outside the program's pictures is read afresh each time: it may change.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("icon.png"));
    // Asks for the icon anew on each call. The file is overwritten under the same name between the
    // two calls, so an icon kept by path would still show red the second time.
    const auto colourOf = [&file] {
        return lumora::pictureIcon(file).pixmap(4, 4).toImage().pixelColor(1, 1);
    };
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(file));
    QCOMPARE(colourOf(), QColor(Qt::red));
    picture.fill(Qt::blue);
    QVERIFY(picture.save(file));
    QCOMPARE(colourOf(), QColor(Qt::blue));
}

void PicturesTest::busyLoopPlaysTwelveFrames_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("side");
    QTest::newRow("loop") << QStringLiteral(":/busyWidget/loop") << QStringLiteral("busy-loop.png")
                          << 100;
    QTest::newRow("looppic") << QStringLiteral(":/busyWidget/looppic")
                             << QStringLiteral("busy-looppic.png") << 80;
}

void PicturesTest::busyLoopPlaysTwelveFrames()
{
    // The animation the renderer writes as GIF plays through Qt's own reader: twelve frames,
    // each a different lit position, with clear corners round the disc.
    QFETCH(QString, resource);
    QFETCH(QString, sheet);
    QFETCH(int, side);
    QMovie movie(resource);
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 12);
    // All frames side by side for viewing, 1200 x 100 pixels for a side of 100 and 960 x 80 for a
    // side of 80.
    QImage strip(12 * side, side, QImage::Format_ARGB32);
    strip.fill(QColor(QStringLiteral("#C8CCD0")));
    QPainter painter(&strip);
    QSet<QByteArray> distinct;
    for (int frame = 0; frame < 12; ++frame) {
        QVERIFY(movie.jumpToFrame(frame));
        const QImage image = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(side, side));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(qAlpha(image.pixel(side / 2, side / 2)) > 0);
        // Copies the pixels, as the image is gone after this turn of the loop. The set drops
        // repeats, so its size falls below twelve as soon as two frames look the same.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                   int(image.sizeInBytes())));
        painter.drawImage(frame * side, 0, image);
    }
    painter.end();
    QCOMPARE(distinct.size(), 12);
    QVERIFY(strip.save(QDir(kittest::outputDir()).filePath(sheet)));
}

void PicturesTest::rendererRefusesBadRows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("named");
    // Each row has nine columns divided by tabs and is wrong in one respect. The expected text
    // starts with the row's path, so the message must tell which row is at fault as well as why.
    QTest::newRow("missing source")
        << ":/test/ghost\t16\t16\tsysbutton/ghost.svg\tlight\tnormal\t0\t-\ta ghost"
        << "':/test/ghost': source 'sysbutton/ghost.svg' is missing";
    QTest::newRow("zero width") << ":/test/flat\t0\t16\tsysbutton/close.svg\tlight\tnormal\t0\t-\tx"
                                << "':/test/flat': size must be positive";
    QTest::newRow("negative height")
        << ":/test/sunk\t16\t-2\tsysbutton/close.svg\tlight\tnormal\t0\t-\tx"
        << "':/test/sunk': size must be positive";
    // The state "loop1" asks for a single frame, just under the smallest number allowed.
    QTest::newRow("animation of one frame")
        << ":/test/spin\t40\t40\tbusy/ring.svg\tany\tloop1\t30\tdisc-dark\tx"
        << "':/test/spin': an animation has 2 to 12 frames";
    // All four widths are positive, but two sides of 5 take 10 pixels and the picture has only 8.
    // The refusal comes with the same message as for widths that aren't positive.
    QTest::newRow("shadow wider than the picture")
        << ":/test/frame\t8\t8\tshadow:5,5,5,5\tany\tnormal\t0\t-\tx"
        << "':/test/frame': shadow needs four positive widths";
}

void PicturesTest::rendererRefusesBadRows()
{
    QFETCH(QString, row);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(QStringLiteral(LUMORA_PICTURE_MANIFEST));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The bad row is added to the real manifest, so the rest of the input is what the renderer
    // normally gets and the refusal can be traced to this row. It relies on the manifest ending
    // with a line break; otherwise the row would run on from the last one.
    const QByteArray manifest = source.readAll() + row.toUtf8() + '\n';
    QFile bad(dir.filePath(QStringLiteral("manifest.tsv")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(manifest);
    // Closing writes out what is still buffered. The renderer is a separate process and would
    // otherwise read an incomplete file.
    bad.close();
    QProcess renderer;
    renderer.start(QStringLiteral(LUMORA_PICTURE_RENDERER),
                   {bad.fileName(), sourceDir() + QStringLiteral("/resources/pictures/svg"),
                    dir.filePath(QStringLiteral("out")), dir.filePath(QStringLiteral("p.qrc"))});
    // Also false when the program could not be started, so a missing renderer is not mistaken for
    // one that refused the row.
    QVERIFY(renderer.waitForFinished(60000));
    QVERIFY(renderer.exitCode() != 0);
    const QString error = QString::fromUtf8(renderer.readAllStandardError());
    QVERIFY2(error.contains(named), qPrintable(error));
    // A refusal must leave no resource list behind, or a later build step could take the output of
    // a failed run for a complete one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("p.qrc"))));
}

KIT_TEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
