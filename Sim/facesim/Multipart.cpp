/*
 * Splits multipart/form-data bodies into parts and checks an upload byte for byte against one
 * expected layout. checkClientBody() reads the boundary from the content type, parses the body,
 * takes the picture out of its "img" part and rebuilds the whole upload with clientBody(). As the
 * rebuilt body uses the same boundary and picture, a difference points to the framing, the headers
 * or the fixed first part.
 */
#include "Multipart.h"

namespace facesim {
namespace Multipart {

namespace {

// The value of a "key=value" or key="value" parameter of a header.
QByteArray headerParameter(const QByteArray &header, const QByteArray &key)
{
    const QList<QByteArray> items = header.split(';');
    for (const QByteArray &rawItem : items) {
        const QByteArray item = rawItem.trimmed();
        const int equals = item.indexOf('=');
        // Passes over items without a name before "=", such as the leading "form-data". The item's
        // name is lowered but key is not, so key must be given in lower case.
        if (equals <= 0 || item.left(equals).trimmed().toLower() != key)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        // The size test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QByteArray();
}

} // namespace

QByteArray boundaryOf(const QByteArray &contentType)
{
    // Without a semicolon there can be no boundary parameter. An empty result stands for every
    // failure here, and parse() refuses an empty boundary too.
    const int semicolon = contentType.indexOf(';');
    if (semicolon < 0 || contentType.left(semicolon).trimmed().toLower() != "multipart/form-data")
        return QByteArray();
    return headerParameter(contentType.mid(semicolon + 1), "boundary");
}

bool parse(const QByteArray &body, const QByteArray &boundary, QList<MultipartPart> *parts,
           QString *error)
{
    // After a failure the list may hold the parts read before the error, so it is complete only
    // when the result is true.
    parts->clear();
    if (boundary.isEmpty() || boundary.size() > 200) {
        *error = QStringLiteral("missing or oversized boundary");
        return false;
    }
    const QByteArray delimiter = "--" + boundary;
    // The line end before a boundary belongs to the boundary, not to the data, so data that itself
    // ends in a line end keeps it.
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    if (!body.startsWith(delimiter)) {
        *error = QStringLiteral("body does not start with the boundary");
        return false;
    }
    int position = delimiter.size();
    for (;;) {
        // At the top of each round position is just past a boundary, and the next two bytes
        // decide: "--" ends the body, a line end opens a part. At the end of a cut-off body mid()
        // returns fewer bytes, which lands in the error below.
        if (body.mid(position, 2) == "--")
            return true; // closing delimiter; what follows is the epilogue
        if (body.mid(position, 2) != "\r\n") {
            *error = QStringLiteral("boundary not followed by a line end");
            return false;
        }
        position += 2;
        const int headEnd = body.indexOf("\r\n\r\n", position);
        const int firstLineEnd = body.indexOf("\r\n", position);
        MultipartPart part;
        int dataStart = 0;
        // Must be tested before headEnd, because for a part without headers the first blank line
        // found could lie inside its data or in a later part.
        if (firstLineEnd == position) {
            dataStart = position + 2; // a part without headers
        } else if (headEnd < 0) {
            *error = QStringLiteral("part headers not ended");
            return false;
        } else {
            const QList<QByteArray> lines = body.mid(position, headEnd - position).split('\n');
            for (QByteArray line : lines) {
                if (line.endsWith('\r'))
                    line.chop(1);
                const int colon = line.indexOf(':');
                // Each line needs a name before its colon, so a header continued on a second line
                // without a colon is refused.
                if (colon <= 0) {
                    *error = QStringLiteral("malformed part header");
                    return false;
                }
                part.headers.append(
                    qMakePair(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()));
            }
            dataStart = headEnd + 4;
        }
        const int dataEnd = body.indexOf(nextDelimiter, dataStart);
        if (dataEnd < 0) {
            *error = QStringLiteral("part not closed by the boundary");
            return false;
        }
        part.data = body.mid(dataStart, dataEnd - dataStart);
        for (const auto &header : part.headers) {
            if (header.first == "content-disposition") {
                part.name = headerParameter(header.second, "name");
                part.fileName = headerParameter(header.second, "filename");
            }
        }
        parts->append(part);
        // Moves past the boundary to restore the rule of the loop. With boundary "b" the delimiter
        // with its line end is 5 bytes long, so data ending at 40 continues at 45.
        position = dataEnd + nextDelimiter.size();
        // Tested after the append, so 64 parts pass and the 65th fails.
        if (parts->size() > 64) {
            *error = QStringLiteral("too many parts");
            return false;
        }
    }
}

QByteArray clientBody(const QByteArray &boundary, const QByteArray &picture)
{
    QByteArray body;
    // Only an estimate that saves reallocations; the boundary is written three times. The exact
    // bytes below matter, since checkClientBody() accepts nothing else.
    body.reserve(picture.size() + 4 * boundary.size() + 300);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"name\"\r\n";
    body += "Content-Transfer-Encoding: 8bit\r\n";
    body += "\r\n";
    body += QStringLiteral("\u6587\u4EF6\u540D\u79F0").toUtf8(); // "file name"
    body += "\r\n--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"img\"; filename=\"photo.jpg\"\r\n";
    body += "Content-Transfer-Encoding: 8bit\r\n";
    body += "\r\n";
    body += picture;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

MultipartCheck checkClientBody(const QByteArray &contentType, const QByteArray &body)
{
    MultipartCheck check;
    check.boundary = boundaryOf(contentType);
    if (check.boundary.isEmpty()) {
        check.reason = QStringLiteral("content type names no multipart boundary");
        return check;
    }
    QList<MultipartPart> parts;
    QString error;
    if (!parse(body, check.boundary, &parts, &error)) {
        check.reason = error;
        return check;
    }
    QByteArray picture;
    bool found = false;
    // There is no break, so the last of several "img" parts is used; such a body still fails
    // below, as the rebuilt one has a single "img" part.
    for (const MultipartPart &part : parts) {
        if (part.name == "img") {
            picture = part.data;
            found = true;
        }
    }
    if (!found) {
        check.reason = QStringLiteral("no \"img\" part");
        return check;
    }
    const QByteArray expected = clientBody(check.boundary, picture);
    const int common = qMin(expected.size(), body.size());
    for (int i = 0; i < common; ++i) {
        if (expected[i] != body[i]) {
            check.firstDifference = i;
            break;
        }
    }
    // If one body is the beginning of the other, the difference lies where the shorter one ends:
    // 500 expected bytes followed by 2 extra ones give 500. This also catches bytes after the
    // closing boundary, which parse() lets pass.
    if (check.firstDifference < 0 && expected.size() != body.size())
        check.firstDifference = common;
    if (check.firstDifference >= 0) {
        check.reason = QStringLiteral("body differs from the expected upload at byte %1")
                           .arg(check.firstDifference);
        return check;
    }
    check.matches = true;
    return check;
}

} // namespace Multipart
} // namespace facesim
