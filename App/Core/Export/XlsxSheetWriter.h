#pragma once

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;

// One workbook with one sheet ("Sheet1"), written to a .xlsx file. Rows and columns count
// from 1 as the spreadsheet shows them. Nothing reaches the disk before save(); a writer
// destroyed unsaved, or one whose write failed, leaves no file behind.
class XlsxSheetWriter
{
public:
    enum Mode {
        // Cells may come in any order; the sheet is kept in memory (shared strings).
        AnyOrder,
        // Rows must come in ascending order, each row's cells before the next row's; the
        // sheet streams to a temporary file (inline strings), for very long exports.
        RowsInOrder,
    };

    // The rows a sheet holds, header included.
    static constexpr int maxRows = 1048576;
    static constexpr int maxColumns = 16384;

    explicit XlsxSheetWriter(const QString &path, Mode mode = AnyOrder);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter &) = delete;
    XlsxSheetWriter &operator=(const XlsxSheetWriter &) = delete;

    // Width in characters of the default font.
    bool setColumnWidth(int column, double width);
    // Height in points.
    bool setRowHeight(int row, double height);
    bool write(int row, int column, double number);
    // UTF-8 text; at most 32767 characters a cell.
    bool write(int row, int column, const QString &text);

    // Writes the file; false when it could not be created or an earlier call failed. The
    // writer is spent afterwards.
    bool save();

private:
    bool cellInRange(int row, int column) const;
    bool check(int error);

    QString m_path;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    bool m_failed = false;
};
