/*
 * Supplies the plumbing the stores build on: fixed-width text fields, time texts, named
 * connections and bound statements. A store first takes and opens its connection by name, then
 * sends its SQL through run or runQuietly, which share one routine and differ only in logging. The
 * insert, delete and existence helpers are thin layers over run. Qt's connection registry is the
 * shared state, so handles that use the same name work on the same connection.
 */
#include "Database/StoreCommon.h"

#include "lumora/TextUtil.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

// The length is bounded by the capacity, so a field filled to its last byte is not read past its
// end. A null pointer gives a null text.
QString fieldText(const char *field, size_t capacity)
{
    if (!field)
        return QString();
    return QString::fromUtf8(field, int(lumora::boundedLength(field, capacity)));
}

void setFieldText(char *field, size_t capacity, const QString &text)
{
    if (!field || capacity == 0)
        return;
    // The byte array must stay in a local, because constData() points into it until the copy is
    // done.
    const QByteArray utf8 = text.toUtf8();
    setFieldBytes(field, capacity, utf8.constData(), size_t(utf8.size()));
}

void setFieldBytes(char *field, size_t capacity, const char *utf8, size_t size)
{
    if (!field || capacity == 0)
        return;
    // One byte is kept back for the closing NUL. With capacity 4 and the 5 bytes of "ab€", length
    // starts at 3.
    size_t length = std::min(size, capacity - 1);
    // A NUL inside the text ends it, as it would in the field.
    if (const void *nul = std::memchr(utf8, 0, length))
        length = static_cast<const char *>(nul) - utf8;
    // Step back over continuation bytes so no character is cut in half.
    if (length < size) {
        // Continuation bytes have the form 10xxxxxx. In the "ab€" example byte 3 is one, so length
        // drops to 2, where the lead byte of "€" stops the loop; the field becomes "ab" and two
        // zeros. After a cut at a NUL the loop ends at once.
        while (length > 0 && (uchar(utf8[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, utf8, length);
    // At least one byte is left to clear here, which is the terminator; zeroing the rest removes
    // what a longer earlier text left behind.
    std::memset(field + length, 0, capacity - length);
}

namespace {

// The number written by `count` digits from `at`; -1 when one of them is no digit.
int digitsAt(const QString &text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const ushort c = text.at(i).unicode();
        // Only ASCII digits pass, so signs, spaces and the digits of other scripts are refused.
        if (c < '0' || c > '9')
            return -1;
        // "12" gives 1, then 1 * 10 + 2 = 12. The longest group read is four digits, so an int
        // cannot overflow.
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QDateTime storeTime(const QString &text)
{
    // Read by its form: Qt's format parser consults the local time zone for every text.
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':')
        || text.at(16) != QLatin1Char(':'))
        return QDateTime();
    // Fixed positions suffice once the length and separators match. A -1 from digitsAt needs no
    // check of its own, because the range test below refuses it as a year, month, day, hour,
    // minute or second.
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // Year 0 does not exist in the calendar the stores use.
    if (year < 1 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return QDateTime();
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Prints the calendar fields as the value holds them, without converting the time zone; a value
// from storeTime therefore gives back the same text.
QString storeTimeText(const QDateTime &time)
{
    // An empty text, not a null one, which would bind as NULL and match nothing.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("");
}

void logError(const QString &where, const QString &error)
{
    qDebug().noquote() << QStringLiteral("----%1----").arg(where) << error;
}

bool isOpen(const QSqlDatabase &db)
{
    // An unset handle, or one without a driver, is not valid and counts as closed.
    return db.isValid() && db.isOpen();
}

void takeConnection(QSqlDatabase &db, const QString &connectionName)
{
    // A handle that is already set keeps its connection, whatever name is passed.
    if (db.isValid())
        return;
    // Adding a name twice would replace the connection other handles still use, so a registered
    // one is reused. The false argument keeps it from being opened here, before the file name is
    // set.
    db = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
}

bool openConnection(QSqlDatabase &db, const QString &connectionName, const QString &fileName)
{
    takeConnection(db, connectionName);
    if (!db.isValid())
        return false;
    // This comes before the file name is set, because a new name has no effect on an open
    // connection. A second handle of the same name ends here and shares the open file.
    if (db.isOpen())
        return true;
    db.setDatabaseName(fileName);
    if (!db.open()) {
        logError(connectionName, db.lastError().text());
        return false;
    }
    return true;
}

void closeConnection(QSqlDatabase &db, const QString &connectionName)
{
    if (db.isValid())
        db.close();
    // The handle has to let go before the name is removed, as Qt warns about a connection still in
    // use and the queries on it stop working.
    db = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

int runAll(QSqlDatabase &db, const QStringList &statements, const QString &where)
{
    // Checked once up front, so a closed connection gives 0 without a log line per statement.
    if (!isOpen(db))
        return 0;
    int succeeded = 0;
    for (const QString &statement : statements) {
        if (run(db, statement, {}, where))
            ++succeeded;
    }
    return succeeded;
}

namespace {

// A null where runs without a debug line.
bool runStatement(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    const QString *where, QSqlQuery *query)
{
    if (!isOpen(db)) {
        if (where)
            logError(*where, QStringLiteral("database is not prepared ok"));
        return false;
    }
    QSqlQuery local(db);
    // A caller that wants the rows passes its own query, created on the same connection. Otherwise
    // the local one is used and its result ends with this function.
    QSqlQuery &statement = query ? *query : local;
    // Only the driver's text is logged, never a bound value: some are passwords.
    if (!statement.prepare(sql)) {
        if (where)
            logError(*where, statement.lastError().text());
        return false;
    }
    // Values fill the placeholders from left to right. They are bound after prepare, which would
    // discard earlier bindings, and before exec.
    for (const QVariant &value : values)
        statement.addBindValue(value);
    if (!statement.exec()) {
        if (where)
            logError(*where, statement.lastError().text());
        return false;
    }
    return true;
}

} // namespace

bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &where,
    QSqlQuery *query)
{
    // Passing the address of where is what turns logging on; runQuietly passes null instead.
    return runStatement(db, sql, values, &where, query);
}

bool runQuietly(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    QSqlQuery *query)
{
    return runStatement(db, sql, values, nullptr, query);
}

bool hasRow(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    const QString &where)
{
    // Returns before run is called, so a closed connection is not logged here, unlike in run
    // itself.
    if (!isOpen(db))
        return false;
    QSqlQuery query(db);
    return run(db, sql, values, where, &query) && query.next();
}

bool insert(QSqlDatabase &db, const QString &table, const QString &sql,
    const QVariantList &values, const QString &where, int *newId)
{
    if (!isOpen(db))
        return false;
    QSqlQuery query(db);
    if (!run(db, sql, values, where, &query))
        return false;
    // A caller that passes no pointer skips the id lookup. A failed insert has already returned,
    // leaving *newId as it was.
    if (newId) {
        // The id has to come from the query that did the insert. The fallback takes the highest id
        // in the table, which is the new row's only while ids keep growing.
        if (db.driver()->hasFeature(QSqlDriver::LastInsertId))
            *newId = query.lastInsertId().toInt();
        else
            *newId = lastInsertedId(db, table);
    }
    return true;
}

bool deleteRows(QSqlDatabase &db, const QString &table, const SqlFilter &filter,
    const QString &where)
{
    // The clause and the values come from the same filter, so placeholders and bindings stay in
    // step. The table name is joined in as plain text because SQL cannot bind one.
    return run(db, QStringLiteral("delete from ") + table + filter.clause(), filter.values(),
        where);
}

void keepOwnerOnly(const QString &fileName)
{
    // Must run before the connection is opened, or SQLite would create the file with its own
    // default mode. An empty file is a valid new SQLite database.
    const QByteArray path = QFile::encodeName(fileName);
    // O_EXCL: an existing file, whatever it holds, is never truncated or replaced.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.constData(), 0600);
}

bool openConnectionNotingDriver(QSqlDatabase &db, const QString &connectionName,
    const QString &fileName, const QString &where)
{
    // Taking the connection here tells a missing driver from a file that cannot be opened. The
    // second take inside openConnection then finds the handle set and returns at once.
    takeConnection(db, connectionName);
    if (!db.isValid()) {
        logError(where, QStringLiteral("找不到数据库驱动"));
        return false;
    }
    return openConnection(db, connectionName, fileName);
}

bool isPathInside(const QString &canonicalPath, const QString &canonicalFolder)
{
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty())
        return false;
    // The closing slash keeps "/data/ab" from counting as inside "/data/a", and also excludes the
    // folder itself. A root folder "/" already ends in one and gets no second.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/'))
        ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return canonicalPath.startsWith(prefix);
}

int lastInsertedId(QSqlDatabase &db, const QString &table, const QString &where)
{
    if (!isOpen(db))
        return 0;
    QSqlQuery query(db);
    // Sorted downwards, the first row carries the highest id: ids 3, 7 and 5 give 7. Only that row
    // is read.
    if (!query.exec(QStringLiteral("select id from ") + table + QStringLiteral(" order by id desc"))) {
        if (!where.isEmpty())
            logError(where, query.lastError().text());
        return 0;
    }
    if (!query.next())
        return 0;
    return query.value(0).toInt();
}

int countRows(QSqlQuery &query)
{
    // The SQLite driver does not report a result size, so its rows are counted by moving to the
    // last one.
    if (query.driver()->hasFeature(QSqlDriver::QuerySize))
        return query.size();
    if (!query.last())
        return 0;
    // Positions start at 0, so a last row at 4 means 5 rows. Seeking back before the first row
    // lets the caller's next() begin with row 0; without it the rows just passed would be missed.
    const int total = query.at() + 1;
    query.seek(QSql::BeforeFirstRow);
    return total;
}

} // namespace store
