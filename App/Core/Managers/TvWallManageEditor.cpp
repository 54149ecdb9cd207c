// The wall editor's working set and the whole-wall save of TvWallManage.
#include "Managers/TvWallManage.h"

#include "Database/StoreCommon.h"
#include "Widgets/NMessageBox.h"

#include <QByteArray>
#include <QDebug>
#include <mutex>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>

namespace {

// Gives a record's char array as a QString, for values bound in queries and for comparisons with a
// QString; bytes below is for comparing two fields directly.
template <size_t N>
QString text(const char (&field)[N])
{
    return store::fieldText(field);
}

// The field's bytes up to its NUL, compared byte for byte.
template <size_t N>
QByteArray bytes(const char (&field)[N])
{
    // memchr looks at no more than N bytes, so a field filled to the end without a NUL is taken
    // whole and not read past: char[4] holding abcd gives four bytes, ab and a NUL give two.
    const void *nul = std::memchr(field, 0, N);
    return QByteArray(field, nul ? int(static_cast<const char *>(nul) - field) : int(N));
}

} // namespace

// Takes no lock itself, as setCurrentData and saveCurrentTvWall call it with m_lock held and
// std::mutex is not recursive. The edit mode and the free-window flag stay as they are.
void TvWallManage::resetWorkingSet()
{
    m_currentWall = TvWallInfo();
    m_workingDecodings.clear();
    m_workingScreens.clear();
}

// Fills the working set with one wall, its bindings and its screens. The old set is cleared before
// the lookup, so a serial that getTvWall does not find leaves the set empty rather than showing
// the previous wall.
void TvWallManage::setCurrentData(int serial)
{
    qDebug().noquote() << QStringLiteral("----TvWallManage::setCurrentData----") << serial;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        resetWorkingSet();
    }
    TvWallInfo wall;
    if (!getTvWall(serial, wall))
        return;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_currentWall = wall;
    }
    for (const DecodingInfo &decoding : m_decodings) {
        if (decoding.tvSN == serial) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_workingDecodings.append(decoding);
        }
    }
    // The screens pass through a local list, so m_lock is not held while getVirtualScreens runs.
    QList<VirtualScreenInfo> screens;
    getVirtualScreens(serial, screens);
    for (const VirtualScreenInfo &screen : screens) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_workingScreens.append(screen);
    }
}

void TvWallManage::getCurrentTvWall(TvWallInfo &wall) const
{
    wall = m_currentWall;
}

void TvWallManage::setCurrentTvWallTexts(const QString &name, const QString &note)
{
    // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each make 300
    // and are refused. If either text is too long, both fields keep their old values and the
    // caller is not told.
    if (name.toUtf8().size() >= 255 || note.toUtf8().size() >= 255)
        return;
    store::setFieldText(m_currentWall.name, name);
    store::setFieldText(m_currentWall.note, note);
}

void TvWallManage::setCurrentTvWallActive(bool active)
{
    m_currentWall.active = active ? 1 : 0;
}

bool TvWallManage::isCurrentTvWallActive() const
{
    return m_currentWall.active == 1;
}

void TvWallManage::setCurrentTvWallLayout(int tvsize, int rows, int columns)
{
    m_currentWall.tvsize = tvsize;
    m_currentWall.row = rows;
    m_currentWall.col = columns;
}

void TvWallManage::setCurrentTvWallMaster(int decoderId)
{
    m_currentWall.master = decoderId;
}

// A binding whose screen number is already in the set takes the old one's place in the list. List
// order matters on saving, where ids are handed out from first to last.
void TvWallManage::putWorkingDecoding(const DecodingInfo &decoding)
{
    for (DecodingInfo &working : m_workingDecodings) {
        if (working.screen == decoding.screen) {
            working = decoding;
            return;
        }
    }
    m_workingDecodings.append(decoding);
}

void TvWallManage::removeWorkingDecoding(int screen)
{
    // Zero or less means all bindings, so a real screen number has to be 1 or more to be removed
    // by itself.
    if (screen <= 0) {
        m_workingDecodings.clear();
        return;
    }
    for (int i = 0; i < m_workingDecodings.size(); ++i) {
        if (m_workingDecodings.at(i).screen == screen) {
            m_workingDecodings.removeAt(i);
            // Only the first match goes; leaving at once also avoids walking on with an index that
            // the removal has shifted.
            return;
        }
    }
}

int TvWallManage::getWorkingDecodings(QList<DecodingInfo> &out) const
{
    // Appends to the caller's list and returns its full length: a list already holding 2 and a set
    // of 3 give 5. Pass an empty list to get the size of the set.
    out.append(m_workingDecodings);
    return out.size();
}

void TvWallManage::putWorkingVirtualScreen(const VirtualScreenInfo &screen)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The screen id alone is the key. A record with the same id is replaced whole, its wall serial
    // included.
    const QByteArray id = bytes(screen.screenID);
    for (VirtualScreenInfo &working : m_workingScreens) {
        if (bytes(working.screenID) == id) {
            working = screen;
            return;
        }
    }
    m_workingScreens.append(screen);
}

void TvWallManage::removeWorkingVirtualScreens(const QString &screenId)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // An empty id clears the set. Any other id removes all screens that carry it, where
    // removeWorkingDecoding stops at the first match.
    if (screenId.isEmpty()) {
        m_workingScreens.clear();
        return;
    }
    m_workingScreens.erase(std::remove_if(m_workingScreens.begin(), m_workingScreens.end(),
                               [&screenId](const VirtualScreenInfo &s) {
                                   return text(s.screenID) == screenId;
                               }),
        m_workingScreens.end());
}

void TvWallManage::setWorkingVirtualScreens(const QList<VirtualScreenInfo> &screens)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Replaces the whole set and, unlike putWorkingVirtualScreen, does not look for duplicate ids.
    m_workingScreens = screens;
}

int TvWallManage::getWorkingVirtualScreens(QList<VirtualScreenInfo> &out) const
{
    out.append(m_workingScreens);
    return out.size();
}

void TvWallManage::findWorkingVirtualScreen(int serial, const QString &screenId,
    VirtualScreenInfo &screen) const
{
    // Without a match the caller's record stays untouched, so it should hold its defaults
    // beforehand. The serial must match too: a screen that still carries 0 is found only under
    // serial 0.
    for (const VirtualScreenInfo &working : m_workingScreens) {
        if (working.tvSN == serial && text(working.screenID) == screenId) {
            screen = working;
            return;
        }
    }
}

// An empty working set gives false, so the first binding may name any device.
bool TvWallManage::hasWorkingDecodingOfOtherDevice(const DecodingInfo &decoding) const
{
    for (const DecodingInfo &working : m_workingDecodings) {
        if (working.deviceid != decoding.deviceid)
            return true;
    }
    return false;
}

bool TvWallManage::isDecoderOutputInUse(const DecodingInfo &decoding) const
{
    const QByteArray output = bytes(decoding.decodeid);
    // The working set is asked before the stored walls, and its first binding of the same output
    // settles the answer: on the same screen it is the very binding being edited, so the output is
    // free; on another screen it is taken.
    for (const DecodingInfo &working : m_workingDecodings) {
        if (working.deviceid == decoding.deviceid && bytes(working.decodeid) == output)
            return working.screen != decoding.screen;
    }
    if (output.isEmpty())
        return false;
    for (const DecodingInfo &stored : m_decodings) {
        if (stored.deviceid != decoding.deviceid)
            continue;
        if (m_editMode != 2 || stored.tvSN != decoding.tvSN)
            return true;
    }
    return false;
}

bool TvWallManage::isTvWallNameTaken(const QString &name, int serial)
{
    // Asks the table, not m_walls. In mode 1 any row with the name counts; in mode 2 the wall's
    // own id is left out, so it can be saved under an unchanged name. Other modes and a query that
    // does not run give false.
    QSqlQuery query(m_db);
    if (m_editMode == 1)
        return store::runQuietly(m_db, QStringLiteral("select id from tvwall where name=?"),
                   {name}, &query)
            && query.next();
    if (m_editMode == 2)
        return store::runQuietly(m_db,
                   QStringLiteral("select id from tvwall where name=? and id<>?"),
                   {name, serial}, &query)
            && query.next();
    return false;
}

// The values are bound by position, so their order must follow the table's columns, and a new
// column needs a placeholder and a value here.
void TvWallManage::insertVirtualScreenRow(const VirtualScreenInfo &screen)
{
    // A single screen's failure goes unnoticed, as the wall's own row decides the save.
    exec(QStringLiteral("insert into virtualScreen values (?,?,?,?,?,?,?,?,?,?)"),
        {screen.id, text(screen.name), text(screen.screenID), screen.tvSN, screen.left,
            screen.top, screen.right, screen.bottom, text(screen.bgColor),
            text(screen.bgImage)});
}

// Bound by position like the screen row. The caller sets id and tvSN first, since a working record
// may still carry old ones.
void TvWallManage::insertDecodingRow(const DecodingInfo &decoding)
{
    exec(QStringLiteral("insert into decoding values (?,?,?,?,?,?,?,?,?,?)"),
        {decoding.id, decoding.tvSN, decoding.deviceid, decoding.channel,
            text(decoding.decodeid), decoding.planviewid, decoding.screen, decoding.row,
            decoding.col, text(decoding.screenID)});
}

// Writes the database first and changes the caches only once that has succeeded. Mode 1 inserts a
// new wall, mode 2 replaces the rows of a stored one; the result is 0 or -1.
int TvWallManage::saveCurrentTvWall()
{
    // A copy, so the id given to a new wall below does not reach m_currentWall when the save
    // fails.
    TvWallInfo wall = m_currentWall;
    if (m_editMode == 2 && wall.id < 1)
        return -1;
    if (m_editMode != 1 && m_editMode != 2)
        return -1;
    const bool stored = m_editMode == 2;
    if (isTvWallNameTaken(text(wall.name), stored ? wall.id : 0)) {
        NMessageBox::showMessage(tr("name exist already!"), NMessageBox::Ok, QString(), 0);
        return -1;
    }

    // The whole wall or nothing: a failed wall row takes its screens and bindings back with
    // it, so the caches and the working set stay as they were for the next try.
    const bool inTransaction = m_db.transaction();
    QList<VirtualScreenInfo> screens;
    QList<DecodingInfo> decodings;
    if (!stored) {
        // New ids count up from the largest in each table: if the highest binding is 20, three
        // bindings get 21, 22 and 23.
        wall.id = maxTvWallId() + 1;
        int nextDecoding = maxDecodingId();
        int nextScreen = maxVirtualScreenId();
        for (VirtualScreenInfo screen : m_workingScreens) {
            screen.id = ++nextScreen;
            screen.tvSN = wall.id;
            insertVirtualScreenRow(screen);
            screens.append(screen);
        }
        for (DecodingInfo decoding : m_workingDecodings) {
            decoding.id = ++nextDecoding;
            decoding.tvSN = wall.id;
            insertDecodingRow(decoding);
            decodings.append(decoding);
        }
    } else {
        exec(QStringLiteral("delete from decoding where tvSN=?"), {wall.id});
        // Read after the delete, so numbers just freed can be used again: if 21 to 23 were this
        // wall's and 20 remains, counting restarts at 21.
        int nextDecoding = maxDecodingId();
        for (DecodingInfo decoding : m_workingDecodings) {
            decoding.id = ++nextDecoding;
            decoding.tvSN = wall.id;
            insertDecodingRow(decoding);
            decodings.append(decoding);
        }
        qDebug().noquote() << QStringLiteral("TvWallManage::deleteVirtualScreenData------")
                           << wall.id;
        exec(QStringLiteral("delete from virtualScreen where tvSN=?"), {wall.id});
        int nextScreen = maxVirtualScreenId();
        // Screens still carrying the wall's serial are the ones just deleted; the wizard's
        // own records carry 0.
        for (VirtualScreenInfo screen : m_workingScreens) {
            if (screen.tvSN == wall.id)
                continue;
            screen.id = ++nextScreen;
            screen.tvSN = wall.id;
            insertVirtualScreenRow(screen);
            screens.append(screen);
        }
    }
    const bool wallWritten = stored
        ? exec(QStringLiteral("update tvwall set name=?, tvsize=?, row=?, col=?, active=?, "
                              "note=?, master=? where id=?"),
              {text(wall.name), wall.tvsize, wall.row, wall.col, wall.active, text(wall.note),
                  wall.master, wall.id})
        : exec(QStringLiteral("insert into tvwall values (?,?,?,?,?,?,?,?)"),
              {wall.id, text(wall.name), wall.tvsize, wall.row, wall.col, wall.active,
                  text(wall.note), wall.master});
    // If no transaction could be started there is nothing to commit or roll back, and the wall
    // row's result alone decides.
    if (!wallWritten || (inTransaction && !m_db.commit())) {
        if (inTransaction)
            m_db.rollback();
        return -1;
    }

    const int serial = wall.id;
    // Only a stored wall has old cache entries. They must go before the new lists are appended, or
    // its bindings and screens would appear twice.
    if (stored) {
        m_decodings.erase(std::remove_if(m_decodings.begin(), m_decodings.end(),
                              [serial](const DecodingInfo &d) { return d.tvSN == serial; }),
            m_decodings.end());
        // The guard ends with this block, before the same mutex is taken again for the append.
        std::unique_lock<std::mutex> lock(m_screenCacheLock);
        m_virtualScreens.erase(
            std::remove_if(m_virtualScreens.begin(), m_virtualScreens.end(),
                [serial](const VirtualScreenInfo &s) { return s.tvSN == serial; }),
            m_virtualScreens.end());
    }
    m_decodings.append(decodings);
    {
        std::unique_lock<std::mutex> lock(m_screenCacheLock);
        m_virtualScreens.append(screens);
    }
    if (stored) {
        for (TvWallInfo &cached : m_walls) {
            if (cached.id == serial) {
                cached = wall;
                break;
            }
        }
    } else {
        m_walls.append(wall);
    }
    std::unique_lock<std::mutex> lock(m_lock);
    resetWorkingSet();
    return 0;
}
