#pragma once

#include "Records/WndSplit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// The process-wide store of the live view's custom window splits in "db_split.db". Splits and
// their cells are linked by pid alone. GUI thread only.
class SqlWndSplitDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static SqlWndSplitDatabase *instance();
    static void release();

    bool openDatabase(const QString &fileName = QString());
    bool createTables();

    // One transaction each; a failed row is skipped and the others kept.
    void addWndSplit(const QList<WndSplit> &splits);
    void addWndSplitDetail(const WndSplit &split);
    // pid above 0: that pid's rows; otherwise every row.
    bool deleteWndSplit(const WndSplit &filter);
    bool deleteWndSplitDetail(const WndSplit &filter);
    int getWndSplits(const WndSplit &filter, WndSplit **rows, int *count);
    int getWndSplitDetails(const WndSplit &filter, WndSplitDetail **rows, int *count);
    static void freeWndSplits(WndSplit *rows, int count);
    // The first split of a pid with its cells; an all-zero split when the store has none.
    WndSplit firstSplitOf(int pid);

    // The editor's save as one transaction: both tables emptied, every cell and split written;
    // any failure leaves the store as it was.
    bool replaceAll(const QList<WndSplit> &splits);

private:
    SqlWndSplitDatabase() = default;
    ~SqlWndSplitDatabase();
    SqlWndSplitDatabase(const SqlWndSplitDatabase &) = delete;
    SqlWndSplitDatabase &operator=(const SqlWndSplitDatabase &) = delete;

    // Runs the prepared insert once per row; whether every row went in. With stopAtFailure
    // the first failed row ends it.
    bool insertRows(QSqlQuery &insert, const QList<QVariantList> &rows, bool stopAtFailure,
        const QString &where);
    // Prepares and runs the insert over the rows inside one transaction of its own.
    void addRows(const QString &sql, const QList<QVariantList> &rows, const QString &where);

    QSqlDatabase m_db;
};
