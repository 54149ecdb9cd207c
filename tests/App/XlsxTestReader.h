/*
 * Loads a workbook in the constructor into plain members that the const accessors then look up.
 * Loading follows the package's own links: content types, root relation, workbook, the sheet's
 * relation id, the target of that id, then the shared strings and the sheet itself. The first
 * problem is kept in m_error while loading mostly carries on, so a test should check isValid()
 * before it relies on the cells. Cells sit in a hash under a key packed from row and column, and a
 * lookup that finds nothing gives a default value instead of an error.
 */
#pragma once

// Reads a .xlsx workbook back for tests: the zip through KZip, the sheet through
// QXmlStreamReader. Checks the parts a spreadsheet program needs to open the file (content
// types, the workbook and its relations, exactly one sheet) and gives the cells, the column
// widths and the row heights of that sheet. Rows and columns count from 1.

#include <KZip>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

class XlsxTestReader
{
public:
    // A default Cell doubles as the answer for a position the sheet doesn't hold. A cell present
    // in the file without a value also has kind None, so only cellCount() and lastRow() reveal it.
    struct Cell
    {
        enum Kind { None, Number, Text };
        Kind kind = None;
        double number = 0;
        QString text;
        // Set only for text held in the cell's own <is> element, which lets a test tell it from a
        // shared string.
        bool inlineString = false;
    };

    explicit XlsxTestReader(const QString &path) { load(path); }

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Every file name inside the zip.
    QStringList parts() const { return m_parts; }
    QString sheetName() const { return m_sheetName; }

    Cell cell(int row, int column) const { return m_cells.value(key(row, column)); }
    QString text(int row, int column) const { return cell(row, column).text; }
    // Gives 0 for a missing or text cell too; isNumber() tells a real zero apart.
    double number(int row, int column) const { return cell(row, column).number; }
    bool isNumber(int row, int column) const { return cell(row, column).kind == Cell::Number; }
    bool isText(int row, int column) const { return cell(row, column).kind == Cell::Text; }
    // The highest row that holds a cell; 0 for an empty sheet.
    int lastRow() const { return m_lastRow; }
    int cellCount() const { return m_cells.size(); }
    // The texts of one row, columns 1 to `columns`.
    QStringList rowTexts(int row, int columns) const
    {
        // The list has one entry per column, with an empty string for a missing or numeric cell,
        // so positions still match columns.
        QStringList texts;
        for (int column = 1; column <= columns; ++column)
            texts << text(row, column);
        return texts;
    }

    // Width in characters as the writer was given it (the file stores it with the
    // spreadsheet's padding for a 7-pixel digit); -1 when the column has no width.
    double columnWidth(int column) const
    {
        for (const Column &range : m_columns) {
            // Undoes stored = (characters * 7 + 5) / 7 and rounds to two decimals. A stored 10.71
            // gives (74.97 - 5) / 7 = 9.996, which rounds to 10.
            if (column >= range.first && column <= range.last)
                return std::round((range.width * 7 - 5) / 7 * 100) / 100;
        }
        return -1;
    }
    // Height in points; -1 when the row has no height of its own.
    double rowHeight(int row) const { return m_rowHeights.value(row, -1); }

private:
    // One <col> element can cover several columns; first and last are both inside the range.
    struct Column
    {
        int first;
        int last;
        double width;
    };

    // The row goes above the low 20 bits, so row 2, column 3 becomes 2 * 1048576 + 3 = 2097155.
    // The row is widened first because row 2048 would already overflow a 32-bit shift. Columns
    // must stay below 2^20 or they would run into the row bits.
    static qint64 key(int row, int column) { return qint64(row) << 20 | column; }

    // One pass from left to right, and decoded output is not scanned again. In "_x005F_x000A_" the
    // first match yields "_" and uses up its closing underscore, so the rest stays as it is and
    // the result is the literal "_x000A_".
    static QString unescape(const QString &text)
    {
        // Control characters travel as "_xHHHH_"; "_x005F_" protects a literal underscore.
        static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
        QString out;
        int last = 0;
        auto it = escape.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            out += text.midRef(last, match.capturedStart() - last);
            // The pattern admits exactly four hex digits, so the conversion can't fail or exceed
            // 16 bits.
            out += QChar(match.captured(1).toUShort(nullptr, 16));
            last = match.capturedEnd();
        }
        out += text.midRef(last);
        return out;
    }

    // The text of <t> elements below the current element, up to its end.
    static QString readStringItem(QXmlStreamReader &xml)
    {
        // Copied because xml.name() changes with the next token. The caller stands on <si> or
        // <is>, and reading stops at the matching end tag.
        const QString end = xml.name().toString();
        QString text;
        while (!xml.atEnd()) {
            xml.readNext();
            // Rich text splits a string over several <t> runs, which are joined here before the
            // escapes are decoded.
            if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == end)
                break;
        }
        return unescape(text);
    }

    // A missing part records an error and yields empty data. The XML loops end at once on empty
    // input, so callers need no check of their own.
    QByteArray read(const KArchiveDirectory *root, const QString &name)
    {
        const KArchiveEntry *entry = root->entry(name);
        if (!entry || !entry->isFile()) {
            fail(QStringLiteral("missing part %1").arg(name));
            return QByteArray();
        }
        return static_cast<const KArchiveFile *>(entry)->data();
    }

    void fail(const QString &why)
    {
        // Later failures are often consequences of the first, so only the first is kept.
        if (m_error.isEmpty())
            m_error = why;
    }

    void listParts(const KArchiveDirectory *dir, const QString &prefix)
    {
        for (const QString &name : dir->entries()) {
            const KArchiveEntry *entry = dir->entry(name);
            // Folders are not listed themselves; their path is carried down as the prefix, giving
            // names such as "xl/worksheets/sheet1.xml".
            if (entry->isDirectory())
                listParts(static_cast<const KArchiveDirectory *>(entry), prefix + name + '/');
            else
                m_parts << prefix + name;
        }
    }

    void load(const QString &path)
    {
        // The archive entries belong to this local object, so no pointer to them may be kept after
        // load() returns.
        KZip zip(path);
        if (!zip.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("not a zip: %1").arg(path));
            return;
        }
        const KArchiveDirectory *root = zip.directory();
        listParts(root, QString());

        const QByteArray types = read(root, QStringLiteral("[Content_Types].xml"));
        // This is a plain byte search, so the writer must use double quotes and the absolute part
        // name with its leading slash.
        for (const char *part : {"/xl/workbook.xml", "/xl/worksheets/sheet1.xml"}) {
            if (!types.contains(QByteArray("PartName=\"") + part + '"'))
                fail(QStringLiteral("content types lack %1").arg(part));
        }
        const QByteArray rootRels = read(root, QStringLiteral("_rels/.rels"));
        if (!rootRels.contains("Target=\"xl/workbook.xml\""))
            fail(QStringLiteral("the package does not point at the workbook"));

        QString sheetId;
        int sheets = 0;
        QXmlStreamReader workbook(read(root, QStringLiteral("xl/workbook.xml")));
        while (!workbook.atEnd()) {
            workbook.readNext();
            if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
                // With several sheets the last name and id win, but the count check after the loop
                // marks the workbook as invalid.
                ++sheets;
                m_sheetName = workbook.attributes().value(QLatin1String("name")).toString();
                sheetId = workbook.attributes().value(QLatin1String("r:id")).toString();
            }
        }
        if (sheets != 1)
            fail(QStringLiteral("the workbook holds %1 sheets").arg(sheets));

        QString sheetPath;
        QXmlStreamReader rels(read(root, QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            // Targets are relative to the workbook's folder: "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml".
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")
                && rels.attributes().value(QLatin1String("Id")) == sheetId)
                sheetPath = QStringLiteral("xl/")
                            + rels.attributes().value(QLatin1String("Target")).toString();
        }
        if (sheetPath.isEmpty()) {
            fail(QStringLiteral("the sheet's relation is missing"));
            return;
        }

        QStringList shared;
        // This part is optional, since a workbook may hold only inline strings. Testing for it
        // first keeps read() from reporting it as missing.
        if (root->entry(QStringLiteral("xl/sharedStrings.xml"))) {
            QXmlStreamReader strings(read(root, QStringLiteral("xl/sharedStrings.xml")));
            while (!strings.atEnd()) {
                strings.readNext();
                // One entry is added per <si>, even an empty one, because cells refer to these
                // strings by position.
                if (strings.isStartElement() && strings.name() == QLatin1String("si"))
                    shared << readStringItem(strings);
            }
        }
        readSheet(read(root, sheetPath), shared);
    }

    void readSheet(const QByteArray &data, const QStringList &shared)
    {
        static const QRegularExpression reference(QStringLiteral("^([A-Z]+)([0-9]+)$"));
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == QLatin1String("col")) {
                m_columns.append({attributes.value(QLatin1String("min")).toInt(),
                                  attributes.value(QLatin1String("max")).toInt(),
                                  attributes.value(QLatin1String("width")).toDouble()});
            } else if (xml.name() == QLatin1String("row")) {
                // A row without "ht" gets no entry, which is what makes rowHeight() answer -1.
                if (attributes.hasAttribute(QLatin1String("ht")))
                    m_rowHeights.insert(attributes.value(QLatin1String("r")).toInt(),
                                        attributes.value(QLatin1String("ht")).toDouble());
            } else if (xml.name() == QLatin1String("c")) {
                const QRegularExpressionMatch match =
                    reference.match(attributes.value(QLatin1String("r")).toString());
                // A missing or malformed reference ends the reading of the sheet; cells stored
                // before it remain.
                if (!match.hasMatch()) {
                    fail(QStringLiteral("bad cell reference"));
                    return;
                }
                // Base 26 with A as 1 and no zero digit: "AB" gives 1, then 1 * 26 + 2 = 28.
                int column = 0;
                for (const QChar letter : match.captured(1))
                    column = column * 26 + (letter.unicode() - 'A' + 1);
                const int row = match.captured(2).toInt();
                const QString type = attributes.value(QLatin1String("t")).toString();
                Cell cell;
                // Consumes tokens up to </c>. An empty <c/> reports its end tag at once and leaves
                // the kind at None.
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                    if (!xml.isStartElement())
                        continue;
                    if (xml.name() == QLatin1String("is")) {
                        cell.kind = Cell::Text;
                        cell.inlineString = true;
                        cell.text = readStringItem(xml);
                    } else if (xml.name() == QLatin1String("v")) {
                        const QString value = xml.readElementText();
                        // The value is an index into the shared strings, already unescaped when
                        // they were read. An index out of range gives an empty text, still of kind
                        // Text.
                        if (type == QLatin1String("s")) {
                            cell.kind = Cell::Text;
                            cell.text = shared.value(value.toInt());
                        } else if (type == QLatin1String("str")) {
                            cell.kind = Cell::Text;
                            cell.text = unescape(value);
                        } else {
                            // A missing "t" or a type not handled above lands here, and text that
                            // is not a number reads as 0.
                            cell.kind = Cell::Number;
                            cell.number = value.toDouble();
                        }
                    }
                }
                // A repeated reference replaces the earlier cell and so counts once.
                m_cells.insert(key(row, column), cell);
                m_lastRow = qMax(m_lastRow, row);
            }
        }
        // Broken XML shows only after the loop, so cells read before the error are already stored.
        if (xml.hasError())
            fail(QStringLiteral("sheet XML: %1").arg(xml.errorString()));
    }

    QString m_error;
    QStringList m_parts;
    QString m_sheetName;
    QHash<qint64, Cell> m_cells;
    QVector<Column> m_columns;
    QMap<int, double> m_rowHeights;
    int m_lastRow = 0;
};
