#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QVector>

// One row of the picture manifest: a resource the program loads and how it is drawn.
struct PictureRow
{
    int line = 0;          // line in the manifest, for messages
    QString path;          // resource path without suffix, ":/sysButton/close"
    int width = 0;
    int height = 0;
    QString source;        // an SVG file under the svg folder, or "shadow:l,t,r,b"
    QString surface;       // dark, light, video or any
    QString state;         // normal, hover, pressed, on, litN for a busy ring, loopN for an
                           // animation of the N lit positions
    int glyph = 0;         // side of the glyph square in pixels; 0 fills the picture
    QString plate;         // "-" or plates joined with "+"
    QString shows;         // what the picture shows

    // ":/sysButton/close" -> "sysButton/close"
    QString alias() const { return path.mid(2); }
    bool isShadow() const { return source.startsWith(QLatin1String("shadow:")); }
    // Frames of an animation row ("loopN"); 0 for a still picture.
    int animationFrames() const;
    // The resource path of the base picture when this row is a state variant, else empty.
    QString basePath() const;
};

// The manifest with its palette. Both the build's renderer and the tests read it.
class PictureManifest
{
public:
    // Reads and checks the file; on failure returns false and error() names the row.
    bool load(const QString &fileName);
    QString error() const { return m_error; }

    const QVector<PictureRow> &rows() const { return m_rows; }
    QColor surfaceColour(const QString &surface) const { return m_surfaces.value(surface); }
    // Glyph colour of a surface and state; the "any" palette fills gaps.
    QColor glyphColour(const QString &surface, const QString &state) const;

private:
    bool fail(int line, const QString &what);

    QVector<PictureRow> m_rows;
    QMap<QString, QColor> m_surfaces;
    QMap<QString, QColor> m_colours; // "surface/state"
    QString m_error;
    QString m_fileName;
};

// The state suffixes a variant row may carry, longest first.
const QStringList &pictureStateSuffixes();
