#pragma once

#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"

#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <cstring>

namespace storetest {

// A store on an empty "db_log.db" in the test's working folder.
inline SqlLogDatabase *freshLogStore()
{
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    return SqlLogDatabase::instance();
}

// A process-wide store on an empty file of its own in the test's working folder.
template <typename Store>
Store *freshStore(const QString &file)
{
    Store::release();
    QFile::remove(file);
    return Store::instance();
}

// Puts a file that is not a database where a store expects its own; returns its bytes.
inline QByteArray writeGarbage(const QString &file)
{
    const QByteArray garbage = QByteArray("not an SQLite file, just text\n").repeated(200);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(garbage);
    return garbage;
}

inline QByteArray fileBytes(const QString &file)
{
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

template <size_t N>
void setText(char (&field)[N], const QString &text)
{
    store::setFieldText(field, text);
}

// Runs statements on "db_log.db" behind the store's back, as another program would.
class RawFile
{
public:
    explicit RawFile(const QString &file = QStringLiteral("db_log.db"))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        m_db.setDatabaseName(file);
        m_db.open();
    }
    ~RawFile()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(m_db);
        if (!query.prepare(sql))
            return false;
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(m_db);
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec() || !query.next())
            return QVariant();
        return query.value(0);
    }
    int count(const QString &table)
    {
        return value(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // What SQLite keeps of each table's create statement.
    QMap<QString, QString> schema()
    {
        QMap<QString, QString> tables;
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("select name, sql from sqlite_master where type='table'"));
        while (query.next())
            tables.insert(query.value(0).toString(), query.value(1).toString());
        return tables;
    }
    // The store's own tables, without SQLite's bookkeeping of autoincrement ids.
    QMap<QString, QString> storeSchema()
    {
        QMap<QString, QString> tables = schema();
        tables.remove(QStringLiteral("sqlite_sequence"));
        return tables;
    }

private:
    QSqlDatabase m_db;
};

} // namespace storetest
