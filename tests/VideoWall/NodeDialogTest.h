#pragma once

// Shared by the node dialog tests: the master decoders of the fake site, the node table of
// the device store, the node credentials of "config.ini", and the master's answers to what
// the dialog posted.

#include "WallConfigTest.h"

#include "NVDConfigWidget.h"
#include "NVDEditWidget.h"
#include "NVDOperatorWidget.h"

#include "ConfigKeys.h"
#include "Database/SqlDeviceDatabase.h"
#include "Widgets/BusyWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <set>

namespace nodetest {

using namespace wallscreentest;

constexpr int kNodeMaster = 12; // "VDU4470"
constexpr int kOtherMaster = 14;
const QString kUser = QStringLiteral("nodeop");
const QString kPassword = QStringLiteral("n0de-secret");

inline void setCredentials(const QString &user, const QString &password)
{
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    settings.setValue(ConfigKeys::nodeUser, user);
    settings.setValue(ConfigKeys::nodePassword, password);
}

inline NvdNodeDBInfo node(const QString &ip, int port, int master, const QString &nodeid = {})
{
    NvdNodeDBInfo n;
    n.name = n.ip = ip;
    n.port = port;
    n.webport = 80;
    n.master = master;
    n.nodeid = nodeid;
    n.devtype = QStringLiteral("VDU4470");
    n.user = QStringLiteral("admin");
    n.pass = QStringLiteral("pw-%1").arg(port);
    return n;
}

inline QList<NvdNodeDBInfo> storedNodes(int master = 0)
{
    NvdNodeDBInfo filter;
    filter.master = master;
    NvdNodeDBInfo *rows = nullptr;
    int count = 0;
    SqlDeviceDatabase::instance()->getNvdNodes(filter, &rows, &count);
    QList<NvdNodeDBInfo> out;
    for (int i = 0; i < count; ++i)
        out << rows[i];
    SqlDeviceDatabase::freeNvdNodes(rows, count);
    return out;
}

// "ip:port" of each stored node of the master, in store order.
inline QString storedLine(int master)
{
    QStringList parts;
    for (const NvdNodeDBInfo &n : storedNodes(master))
        parts << QStringLiteral("%1:%2").arg(n.ip).arg(n.port);
    return parts.join(QLatin1Char(','));
}

// The records the dialog posted; their blocks are freed at the end unless a reply took them.
class Posts
{
public:
    ~Posts() { clear(); }

    // Takes what was posted since the last call.
    std::vector<Korv_Proto_t> take()
    {
        if (!engine())
            return {};
        std::vector<Korv_Proto_t> taken = engine()->takePosted();
        m_all.insert(m_all.end(), taken.begin(), taken.end());
        return taken;
    }
    std::vector<Korv_Proto_t> takeOf(int id)
    {
        std::vector<Korv_Proto_t> out;
        for (const Korv_Proto_t &r : take()) {
            if (r.id == id)
                out.push_back(r);
        }
        return out;
    }
    // The master's answer to a posted record with the engine's result (for a node change the
    // master's own code); the reply hands its block back.
    void answer(const Korv_Proto_t &posted, int result,
                std::function<void(Korv_Proto_t &)> fill = {})
    {
        Korv_Proto_t r = posted;
        r.count = posted.result;
        r.result = result;
        if (fill)
            fill(r);
        if (r.rects)
            m_answered.insert(r.rects);
        registrytest::deliver(r);
    }
    void clear()
    {
        take();
        for (const Korv_Proto_t &r : m_all) {
            if (r.rects && !m_answered.count(r.rects) && r.id >= LOT_Decode_SetDECMode
                && r.id <= LOT_Decode_ControlDecodePlanPlay)
                releaseNoticeData(r.rects);
        }
        m_all.clear();
        m_answered.clear();
    }

private:
    std::vector<Korv_Proto_t> m_all;
    std::set<void *> m_answered;
};

inline QString cellText(NVDConfigWidget &dialog, int row, int column)
{
    if (NVDEditWidget *edit = dialog.editOf(row, column))
        return edit->text();
    QTableWidgetItem *item = dialog.managedTable()->item(row, column);
    return item ? item->text() : QString();
}

inline QString onlineText(NVDConfigWidget &dialog, int row, int column)
{
    QTableWidgetItem *item = dialog.onlineTable()->item(row, column);
    return item ? item->text() : QString();
}

// "ip:port status nodeid" of each managed row.
inline QString managedLine(NVDConfigWidget &dialog)
{
    QStringList parts;
    for (int r = 0; r < dialog.managedTable()->rowCount(); ++r) {
        NVDOperatorWidget *cell = dialog.operatorOf(dialog.managedTable(), r);
        parts << QStringLiteral("%1:%2 %3 %4")
                     .arg(cellText(dialog, r, 1), cellText(dialog, r, 2), cellText(dialog, r, 5),
                          cell ? cell->nodeId() : QStringLiteral("?"));
    }
    return parts.join(QLatin1String(" | "));
}

inline QString onlineLine(NVDConfigWidget &dialog)
{
    QStringList parts;
    for (int r = 0; r < dialog.onlineTable()->rowCount(); ++r)
        parts << QStringLiteral("%1 %2 %3 %4").arg(onlineText(dialog, r, 0),
                                                   onlineText(dialog, r, 1),
                                                   onlineText(dialog, r, 2),
                                                   onlineText(dialog, r, 3));
    return parts.join(QLatin1String(" | "));
}

struct StateEntry
{
    const char *nodeid;
    int state;
    const char *ip;
    int port;
};

inline void fillNodeState(Korv_Proto_t &r, const QList<StateEntry> &entries, int count = -1)
{
    auto *state = static_cast<NvdNodeState *>(r.rects);
    state->count = count >= 0 ? count : entries.size();
    for (int i = 0; i < entries.size() && i < 64; ++i) {
        NvdNodeStateItem &item = state->items[i];
        std::strncpy(item.nodeid, entries.at(i).nodeid, sizeof item.nodeid - 1);
        item.state = entries.at(i).state;
        std::strncpy(item.ip, entries.at(i).ip, sizeof item.ip - 1);
        item.port = entries.at(i).port;
        item.webport = 80;
    }
}

struct Found
{
    const char *ip;
    int port;
    const char *devtype;
};

inline void fillFound(Korv_Proto_t &r, const QList<Found> &found)
{
    auto *nodes = static_cast<NvdNodeInfo *>(r.rects);
    for (int i = 0; i < found.size(); ++i) {
        std::strncpy(nodes[i].ip, found.at(i).ip, sizeof nodes[i].ip - 1);
        nodes[i].port = found.at(i).port;
        nodes[i].webport = 80;
        std::strncpy(nodes[i].devtype, found.at(i).devtype, sizeof nodes[i].devtype - 1);
    }
    // The engine reports the number found as the result and as the count.
    r.count = r.result = found.size();
}

} // namespace nodetest

Q_DECLARE_METATYPE(QList<nodetest::StateEntry>)
Q_DECLARE_METATYPE(QList<nodetest::Found>)
