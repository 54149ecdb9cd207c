#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace facesim {

// One part of a multipart/form-data body.
struct MultipartPart
{
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray name;     // the form field name of Content-Disposition
    QByteArray fileName; // its filename, when given
    QByteArray data;
};

// The result of checking an upload against the body the face client must build.
struct MultipartCheck
{
    bool matches = false;
    QString reason;       // empty when it matches
    qint64 firstDifference = -1; // byte offset of the first difference, -1 when none
    QByteArray boundary;
};

namespace Multipart {

// The boundary of a "multipart/form-data; boundary=..." content type (empty when none).
QByteArray boundaryOf(const QByteArray &contentType);
// Splits a body into its parts; false for a body that does not follow the boundary.
bool parse(const QByteArray &body, const QByteArray &boundary, QList<MultipartPart> *parts,
           QString *error);
// The exact body the face client sends for one picture upload with this boundary.
QByteArray clientBody(const QByteArray &boundary, const QByteArray &picture);
// Rebuilds the client's body from the boundary of the content type and the picture found in
// the "img" part, and compares it byte for byte.
MultipartCheck checkClientBody(const QByteArray &contentType, const QByteArray &body);

} // namespace Multipart
} // namespace facesim
