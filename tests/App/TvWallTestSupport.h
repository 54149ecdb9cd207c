/*
 * Gives wall tests an empty wall store and two ways to supply data: the add functions insert rows
 * through a separate connection, while decoding and screen build matching records in memory. A
 * RawFile passed to the add functions must be opened on file(), because its default is the log
 * database. wallState reads the store's caches, not the file, so inserted rows count there only
 * after a reload.
 */
#pragma once

#include "StoreTestSupport.h"

#include "Managers/TvWallManage.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace walltest {

inline const QString &file()
{
    static const QString name = QStringLiteral("db_tvwall.db");
    return name;
}

inline TvWallManage *freshStore()
{
    // The old instance goes first, so the file is removed when no store is using it.
    TvWallManage::destroyInstance();
    QFile::remove(file());
    return TvWallManage::instance();
}

// Rows written behind the store's back; reloadCaches takes them in.
inline void addWall(storetest::RawFile &raw, int id, const QString &name, int master)
{
    raw.exec(QStringLiteral("insert into tvwall values (?, ?, 1, 2, 2, 1, 'note', ?)"),
        {id, name, master});
}

inline void addDecoding(storetest::RawFile &raw, int id, int serial, int device,
    const QString &output, int screen)
{
    // No columns are named, so the ten values must follow the table's column order. The screen is
    // bound twice: 3 goes in as the number 3 and as the text "3", as decoding also does.
    raw.exec(QStringLiteral("insert into decoding values (?, ?, ?, -1, ?, -1, ?, 0, 0, ?)"),
        {id, serial, device, output, screen, QString::number(screen)});
}

inline void addScreen(storetest::RawFile &raw, int id, int serial, const QString &screenId,
    int left = 0)
{
    raw.exec(QStringLiteral("insert into virtualScreen values (?, ?, ?, ?, ?, 0, 8192, 8192, "
                            "'#000', '')"),
        {id, QString(QStringLiteral("virtualscreen_") + screenId), screenId, serial, left});
}

inline DecodingInfo decoding(int device, const QString &output, int screen, int serial = -1)
{
    DecodingInfo d;
    d.deviceid = device;
    store::setFieldText(d.decodeid, output);
    d.screen = screen;
    d.tvSN = serial;
    store::setFieldText(d.screenID, QString::number(screen));
    return d;
}

inline VirtualScreenInfo screen(const QString &screenId, int serial = 0, int left = 0)
{
    VirtualScreenInfo s;
    store::setFieldText(s.screenID, screenId);
    store::setFieldText(s.name, QStringLiteral("virtualscreen_") + screenId);
    s.tvSN = serial;
    // Only the left edge moves: left 4096 with right fixed at 8192 gives half the width.
    s.left = left;
    s.right = 8192;
    s.bottom = 8192;
    return s;
}

// Each cached wall with its numbers of cached bindings and virtual screens.
inline QString wallState(TvWallManage *store)
{
    // Wall 1 with two bindings and no screens, then wall 2 with one of each, gives "1:2/0 2:1/1";
    // no walls give an empty string.
    QList<TvWallInfo> walls;
    store->getTvWalls(walls);
    QStringList parts;
    for (const TvWallInfo &wall : walls) {
        QList<DecodingInfo> decodings;
        QList<VirtualScreenInfo> screens;
        store->getDecodings(wall.id, decodings);
        store->getVirtualScreens(wall.id, screens);
        parts << QStringLiteral("%1:%2/%3").arg(wall.id).arg(decodings.size()).arg(screens.size());
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace walltest
