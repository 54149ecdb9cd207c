/*
 * Builds a one-sheet workbook through libxlsxwriter. The constructor opens it, and the setters
 * turn positions counted from 1 into the library's counted from 0 and pass each result to check,
 * which logs an error and sets m_failed. save then either discards the workbook, if that flag is
 * set, or closes it to write the file. Both pointers are null afterwards, so later setters fail
 * and the destructor has nothing left to free.
 */
#include "XlsxSheetWriter.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

XlsxSheetWriter::XlsxSheetWriter(const QString &path, Mode mode)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    // constant_memory makes the library flush each row when a later one begins, so a cell for an
    // earlier row can no longer be added.
    if (mode == RowsInOrder) {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        m_workbook = workbook_new_opt(name.constData(), &options);
    } else {
        m_workbook = workbook_new(name.constData());
    }
    if (m_workbook)
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    // Covers both failures, since m_sheet stays null when there is no workbook to add it to.
    if (!m_sheet) {
        qWarning() << "XlsxSheetWriter: cannot start a workbook for" << path;
        m_failed = true;
    }
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

bool XlsxSheetWriter::cellInRange(int row, int column) const
{
    return row >= 1 && row <= maxRows && column >= 1 && column <= maxColumns;
}

// The failure is kept: one refused cell makes save() return false even if the caller ignored the
// result of that write.
bool XlsxSheetWriter::check(int error)
{
    if (error == LXW_NO_ERROR)
        return true;
    qWarning() << "XlsxSheetWriter:" << lxw_strerror(lxw_error(error)) << "in" << m_path;
    m_failed = true;
    return false;
}

bool XlsxSheetWriter::setColumnWidth(int column, double width)
{
    // The range is tested before the cast to an unsigned type, where column 0 would wrap to a huge
    // index. Row 1 merely fills the other argument with a valid value.
    if (!m_sheet || !cellInRange(1, column))
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    const lxw_col_t col = lxw_col_t(column - 1);
    return check(worksheet_set_column(m_sheet, col, col, width, nullptr));
}

bool XlsxSheetWriter::setRowHeight(int row, double height)
{
    if (!m_sheet || !cellInRange(row, 1))
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    return check(worksheet_set_row(m_sheet, lxw_row_t(row - 1), height, nullptr));
}

bool XlsxSheetWriter::write(int row, int column, double number)
{
    if (!m_sheet || !cellInRange(row, column))
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    return check(worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                        number, nullptr));
}

bool XlsxSheetWriter::write(int row, int column, const QString &text)
{
    if (!m_sheet || !cellInRange(row, column))
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    // Spreadsheets read "_xHHHH_" as an escaped character; a literal one keeps its
    // underscore escaped, so the text reads back as written.
    static const QRegularExpression escapeLookAlike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    // The pattern matches the underscore alone and looks ahead at the rest: "_x0041_" becomes
    // "_x005F_x0041_", while "_x41_" stays as it is.
    QString kept = text;
    kept.replace(escapeLookAlike, QStringLiteral("_x005F_"));
    const QByteArray utf8 = kept.toUtf8();
    return check(worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                        utf8.constData(), nullptr));
}

bool XlsxSheetWriter::save()
{
    if (!m_workbook)
        return false;
    // The members are cleared first, so that the destructor cannot free the workbook a second
    // time.
    lxw_workbook *workbook = m_workbook;
    m_workbook = nullptr;
    m_sheet = nullptr;
    // An incomplete sheet is dropped rather than written.
    if (m_failed) {
        lxw_workbook_free(workbook);
        return false;
    }
    // workbook_close writes the file and frees the workbook whatever its answer.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        qWarning() << "XlsxSheetWriter: saving" << m_path << "failed:" << lxw_strerror(error);
        // Takes away what a failed close may have left half written.
        QFile::remove(m_path);
        return false;
    }
    return true;
}
