/*
 * Reads a tab-separated list of pictures, checks each row and keeps the colours that go with it.
 * load() makes one pass from top to bottom and checks a picture row against the surfaces and
 * colours read so far, so those lines must stand above the rows that use them. The first bad line
 * ends the load through fail(), which keeps a message with file and line. Rows accepted before
 * that line stay in the object, so a caller must go by the returned bool.
 */
#include "PictureManifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

// No entry is the ending of another, so at most one can match a path and their order does not
// matter.
const QStringList &pictureStateSuffixes()
{
    static const QStringList suffixes = {
        QStringLiteral("-pressed"), QStringLiteral("_pressed"), QStringLiteral("_select"),
        QStringLiteral("-hover"), QStringLiteral("_hover"), QStringLiteral("_press"),
        QStringLiteral("_on")};
    return suffixes;
}

// ":/play_hover" gives ":/play". The suffix must end the path, so a path with a file extension
// after it gives an empty string, as does one without a state.
QString PictureRow::basePath() const
{
    for (const QString &suffix : pictureStateSuffixes()) {
        if (path.endsWith(suffix))
            return path.left(path.size() - suffix.size());
    }
    return QString();
}

// "loop8" gives 8. "loop", "loop1" and "loop13" give 0, just like a state that is no animation;
// load() tells the two apart by the prefix.
int PictureRow::animationFrames() const
{
    if (!state.startsWith(QLatin1String("loop")))
        return 0;
    bool ok = false;
    const int frames = state.mid(4).toInt(&ok);
    return ok && frames >= 2 && frames <= 12 ? frames : 0;
}

// Always returns false, so a check can record its message and leave load() in one statement.
bool PictureManifest::fail(int line, const QString &what)
{
    m_error = QStringLiteral("%1:%2: %3").arg(m_fileName).arg(line).arg(what);
    return false;
}

// Tries the surface's own entry first, such as "dark/hover", then "any/hover". With neither, the
// result is a default QColor, whose isValid() is false; load() relies on that.
QColor PictureManifest::glyphColour(const QString &surface, const QString &state) const
{
    const QString key = surface + QLatin1Char('/') + state;
    if (m_colours.contains(key))
        return m_colours.value(key);
    return m_colours.value(QStringLiteral("any/") + state);
}

bool PictureManifest::load(const QString &fileName)
{
    // Cleared first, so one object can load again without mixing in old rows or an old error.
    m_rows.clear();
    m_surfaces.clear();
    m_colours.clear();
    m_error.clear();
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(0, QStringLiteral("cannot read the manifest"));
    QTextStream in(&file);
    // Without this, Qt 5 would decode the text by the system locale.
    in.setCodec("UTF-8");
    QSet<QString> paths;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank and comment lines are counted too, so that reported numbers match an editor's.
        ++lineNumber;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.first() == QLatin1String("@surface")) {
            // value() gives an empty string when the cell is missing, where at() must not be
            // called; a short line thus reaches the size check.
            const QColor colour(cells.value(2));
            if (cells.size() != 3 || !colour.isValid())
                return fail(lineNumber, QStringLiteral("a surface is \"@surface name colour\""));
            m_surfaces.insert(cells.at(1), colour);
            continue;
        }
        if (cells.first() == QLatin1String("@colour")) {
            const QColor colour(cells.value(3));
            if (cells.size() != 4 || !colour.isValid())
                return fail(lineNumber,
                            QStringLiteral("a colour is \"@colour surface state colour\""));
            // The surface name is not checked against the known surfaces, which lets "any" serve
            // as the fallback without being declared.
            m_colours.insert(cells.at(1) + QLatin1Char('/') + cells.at(2), colour);
            continue;
        }
        // split() keeps empty cells, so a row with nothing in a column still needs its tabs.
        if (cells.size() != 9)
            return fail(lineNumber, QStringLiteral("a row has 9 cells, this one %1")
                                        .arg(cells.size()));
        PictureRow row;
        row.line = lineNumber;
        row.path = cells.at(0);
        bool widthOk = false;
        bool heightOk = false;
        bool glyphOk = false;
        row.width = cells.at(1).toInt(&widthOk);
        row.height = cells.at(2).toInt(&heightOk);
        row.source = cells.at(3);
        row.surface = cells.at(4);
        row.state = cells.at(5);
        row.glyph = cells.at(6).toInt(&glyphOk);
        row.plate = cells.at(7);
        row.shows = cells.at(8);
        const QString name = QLatin1Char('\'') + row.path + QLatin1Char('\'');
        // The length test refuses the bare ":/".
        if (!row.path.startsWith(QLatin1String(":/")) || row.path.size() < 3
            || row.path.contains(QLatin1String("..")) || row.path.endsWith(QLatin1Char('/')))
            return fail(lineNumber, name + QStringLiteral(": not a resource path"));
        if (paths.contains(row.path))
            return fail(lineNumber, name + QStringLiteral(": listed twice"));
        paths.insert(row.path);
        if (!widthOk || !heightOk || row.width <= 0 || row.height <= 0)
            return fail(lineNumber, name + QStringLiteral(": size must be positive"));
        // 0 is allowed. A 40 by 24 picture takes a glyph of up to 24, its shorter side.
        if (!glyphOk || row.glyph < 0 || row.glyph > qMin(row.width, row.height))
            return fail(lineNumber, name + QStringLiteral(": glyph size out of the picture"));
        if (!m_surfaces.contains(row.surface))
            return fail(lineNumber, name + QStringLiteral(": unknown surface '%1'")
                                               .arg(row.surface));
        static const QRegularExpression lit(QStringLiteral("^lit([1-9]|1[0-2])$"));
        if (row.state.startsWith(QLatin1String("loop")) && row.animationFrames() == 0)
            return fail(lineNumber, name + QStringLiteral(": an animation has 2 to 12 frames"));
        // The states lit1 to lit12 and valid loops have no colours of their own and borrow
        // "normal". A state such as "lit13" does not match and needs an entry under its own name.
        const QString colourState = lit.match(row.state).hasMatch() || row.animationFrames() > 0
                                        ? QStringLiteral("normal") : row.state;
        if (!glyphColour(row.surface, colourState).isValid())
            return fail(lineNumber, name + QStringLiteral(": no colour for state '%1'")
                                               .arg(row.state));
        if (row.shows.trimmed().isEmpty())
            return fail(lineNumber, name + QStringLiteral(": says not what it shows"));
        // Reached only when all checks have passed, so m_rows never holds a rejected row.
        m_rows.append(row);
    }
    if (m_rows.isEmpty())
        return fail(lineNumber, QStringLiteral("no rows"));
    return true;
}
