/*
 * Draws the demo theme's pictures with QPainter, saves them as PNG files and then records their
 * paths, the titles and the brand colour in an ini file. The drawing helpers each return a QImage,
 * save() writes it, and writeDemoTheme() runs them in order, stopping at the first failure with
 * its reason in the error string. The pictures come first, so the ini file is not touched unless
 * the pictures it names were written. Files go below the current folder, and drawing the text
 * needs a running QGuiApplication.
 */
#include "DemoTheme.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QTextCodec>

namespace {

const QColor kBrand(0x1D, 0x55, 0x87);
const QColor kAccent(0x26, 0xC4, 0xEA);
const QColor kLight(0xE6, 0xEA, 0xEE);

// The mark: a lens in a rounded frame.
void drawMark(QPainter &painter, const QRectF &box, const QColor &ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of the box width, so the mark scales with it: a box of 96 gets a
    // pen of 8, corners of 19.2 and a ring of radius about 22.9.
    QPen pen(ink, box.width() / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal r = box.width() / 5.0;
    // A stroke is centred on its path, so half of it lies outside. The inset by one pen width
    // keeps it inside the box.
    painter.drawRoundedRect(box.adjusted(pen.widthF(), pen.widthF(), -pen.widthF(),
                                -pen.widthF()),
        r, r);
    const QPointF centre = box.center();
    painter.drawEllipse(centre, box.width() / 4.2, box.width() / 4.2);
    // The painter keeps this brush and the missing outline after the return, so a caller has to
    // set a pen again before it draws text.
    painter.setBrush(kAccent);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, box.width() / 9.0, box.width() / 9.0);
}

// The mark fills 80 % of the height, with equal margins. At 138 x 56 it is 44.8 wide with margins
// of 5.6; a square size without the name leaves it centred.
QImage logo(const QSize &size, const QColor &ink, bool withName)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the background must be cleared before anything is
    // drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal side = size.height() * 0.8;
    drawMark(painter, QRectF((size.height() - side) / 2, (size.height() - side) / 2, side, side),
        ink);
    if (withName) {
        const QString name = QStringLiteral("Lumora");
        // The name starts one image height from the left, past the mark, and keeps 2 pixels free
        // at the right: 138 x 56 leaves a room 80 wide.
        const QRectF room(size.height(), 0, size.width() - size.height() - 2, size.height());
        QFont font(QStringLiteral("Liberation Sans"));
        font.setBold(true);
        // The largest size at which the whole name fits beside the mark.
        int pixels = int(size.height() * 0.42);
        // The size is set before it is measured, so the font keeps the last size tried. At height
        // 56 the search starts at 23, and it ends at 7 even if the name is still too wide.
        do {
            font.setPixelSize(pixels--);
        } while (pixels > 6 && QFontMetricsF(font, &image).horizontalAdvance(name) > room.width());
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, name);
    }
    return image;
}

// No clearing is needed here, as the gradient covers the whole picture. The title's box has the
// same top and height as the mark, which centres the two on one line.
QImage splash(const QString &caption)
{
    QImage image(600, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, kBrand.lighter(130));
    fill.setColorAt(1, kBrand.darker(140));
    painter.fillRect(image.rect(), fill);
    drawMark(painter, QRectF(40, 40, 96, 96), kLight);
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(kLight);
    painter.drawText(QRectF(160, 40, 420, 96), Qt::AlignVCenter, QStringLiteral("Lumora"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(18);
    painter.setFont(small);
    painter.drawText(QRectF(40, 170, 520, 40), Qt::AlignLeft | Qt::AlignVCenter, caption);
    return image;
}

// One piece of a bar 12 high, whose radius of 6 makes a rounded end a half circle. A side that is
// not rounded reaches 6 pixels past the image, so its corners are cut off and the edge is
// straight: the centre piece of width 16 draws a body from -6 to 22.
QImage barPiece(int width, bool roundLeft, bool roundRight)
{
    QImage image(width, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 12);
    fill.setColorAt(0, kAccent.lighter(120));
    fill.setColorAt(1, kAccent.darker(120));
    QPainterPath path;
    const QRectF body(roundLeft ? 0 : -6, 0, width + (roundLeft ? 0 : 6) + (roundRight ? 0 : 6),
        12);
    path.addRoundedRect(body, 6, 6);
    painter.fillPath(path, fill);
    return image;
}

bool save(const QImage &image, const QString &name, QString *error)
{
    if (image.save(QStringLiteral("Theme/") + name, "PNG"))
        return true;
    *error = QStringLiteral("cannot write Theme/%1").arg(name);
    return false;
}

void writeTitle(QSettings &theme, const QString &group, const QString &text, int x, int y,
    int size, bool bold)
{
    // Until endGroup() each key is stored under this group, so leaving the group open would put
    // the keys written later in the wrong section.
    theme.beginGroup(group);
    theme.setValue(QStringLiteral("string"), text);
    theme.setValue(QStringLiteral("x"), x);
    theme.setValue(QStringLiteral("y"), y);
    theme.setValue(QStringLiteral("font"), QStringLiteral("Microsoft YaHei"));
    theme.setValue(QStringLiteral("font_bold"), bold ? 1 : 0);
    theme.setValue(QStringLiteral("font_size"), size);
    theme.setValue(QStringLiteral("font_rgb_r"), 255);
    theme.setValue(QStringLiteral("font_rgb_g"), 255);
    theme.setValue(QStringLiteral("font_rgb_b"), 255);
    theme.endGroup();
}

} // namespace

bool writeDemoTheme(QString *error)
{
    // mkpath() also succeeds when the folder is already there, so a second run overwrites the
    // pictures.
    if (!QDir().mkpath(QStringLiteral("Theme"))) {
        *error = QStringLiteral("cannot make the folder Theme");
        return false;
    }
    if (!save(logo(QSize(138, 56), kLight, true), QStringLiteral("logo.png"), error)
        || !save(logo(QSize(138, 56), Qt::white, true), QStringLiteral("skinlogo.png"), error)
        || !save(logo(QSize(64, 64), kLight, false), QStringLiteral("loginlogo.png"), error)
        || !save(splash(QStringLiteral("\u6b63\u5728\u542f\u52a8 ...")),
            QStringLiteral("progress_main_zh_CN.png"), error)
        || !save(splash(QStringLiteral("Starting the workstation ...")),
            QStringLiteral("progress_main_en.png"), error)
        || !save(barPiece(6, true, false), QStringLiteral("progress_bar_left.png"), error)
        || !save(barPiece(16, false, false), QStringLiteral("progress_bar_center.png"), error)
        || !save(barPiece(6, false, true), QStringLiteral("progress_bar_right.png"), error))
        return false;

    QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
    // The codec has to be set before values are written, so that text outside ASCII, such as a
    // folder name in the picture paths, is stored as UTF-8.
    theme.setIniCodec(QTextCodec::codecForName("UTF-8"));
    writeTitle(theme, QStringLiteral("MAIN_TITLE"), QStringLiteral("Lumora"), 96, 42, 26, true);
    writeTitle(theme, QStringLiteral("SUB_TITLE"),
        QStringLiteral("Video surveillance workstation - demo site"), 98, 66, 13, false);
    theme.setValue(QStringLiteral("string/version"), QStringLiteral("0.1 demo"));
    theme.setValue(QStringLiteral("color/RGB_R"), kBrand.red());
    theme.setValue(QStringLiteral("color/RGB_G"), kBrand.green());
    theme.setValue(QStringLiteral("color/RGB_B"), kBrand.blue());
    // The picture paths are stored as absolute ones, so they stop matching if the working folder
    // is moved after seeding.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("Theme")) + '/';
    const auto file = [&folder](const char *name) { return QString(folder + QLatin1String(name)); };
    theme.setValue(QStringLiteral("img/logo"), file("logo.png"));
    theme.setValue(QStringLiteral("img/skinlogo"), file("skinlogo.png"));
    theme.setValue(QStringLiteral("img/progress_main_zh_CN"),
        file("progress_main_zh_CN.png"));
    theme.setValue(QStringLiteral("img/progress_main_en"),
        file("progress_main_en.png"));
    theme.setValue(QStringLiteral("img/progress_bar_left"),
        file("progress_bar_left.png"));
    theme.setValue(QStringLiteral("img/progress_bar_center"),
        file("progress_bar_center.png"));
    theme.setValue(QStringLiteral("img/progress_bar_right"),
        file("progress_bar_right.png"));
    theme.setValue(QStringLiteral("loginwindow/logo"), file("loginlogo.png"));
    theme.setValue(QStringLiteral("loginwindow/logo_x"), 16);
    theme.setValue(QStringLiteral("loginwindow/logo_y"), 8);
    // Width and height equal the 64 x 64 size the login logo was drawn with, so the two should
    // change together.
    theme.setValue(QStringLiteral("loginwindow/logo_w"), 64);
    theme.setValue(QStringLiteral("loginwindow/logo_h"), 64);
    // QSettings delays its writing, so status() can report a failed write only after sync().
    theme.sync();
    if (theme.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot write Theme/tc.ini");
        return false;
    }
    return true;
}
