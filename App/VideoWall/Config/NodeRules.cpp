/*
 * Turns raw decoder blocks into what the node dialog can show and send. Codes become status texts,
 * node lists and search results are copied entry by entry with repeats left out, and the data of a
 * new node is packed into a byte block. The functions work on their arguments alone and keep no
 * state between calls.
 */
#include "NodeRules.h"

#include "Database/StoreCommon.h"

#include <algorithm>
#include <cstring>

namespace noderules {

using store::fieldText;

// Expects the code as nodeCode() returns it: a notice result of 2 gives 1, "online". A code
// without a case, such as the 0 of a removed node, reads "unknown".
QString addResultText(int result)
{
    switch (result) {
    case 1: return QStringLiteral("online");
    case -9998: return QStringLiteral("add failed!");
    case -9997: return QStringLiteral("user or pass invalid!");
    case -9996: return QStringLiteral("net error, time out!");
    case -9995: return QStringLiteral("locked!");
    case -9992: return QStringLiteral("not nvd device!");
    case -9991: return QStringLiteral("node exists!");
    case -9990: return QStringLiteral("added by other!");
    default: return QStringLiteral("unknown");
    }
}

// These states are numbered apart from the 1005 results: online is 0 here but 1 there.
QString nodeStateText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("online");
    case 2: return QStringLiteral("net error, time out!");
    case 3: return QStringLiteral("user or pass invalid");
    case 4: return QStringLiteral("not nvd device!");
    case 5: return QStringLiteral("node exists!");
    case 6: return QStringLiteral("added by other!");
    default: return QStringLiteral("unknown");
    }
}

void keepNodeStates(const NvdNodeState &reply, NvdNodeState &kept)
{
    // kept is cleared before reply is read, so the two must not be the same object.
    std::memset(&kept, 0, sizeof kept);
    const int count = std::clamp(int(reply.count), 0, kMaxNodeStates);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const NvdNodeStateItem &entry = reply.items[i];
        const QString id = fieldText(entry.nodeid);
        const QString ip = fieldText(entry.ip);
        const bool duplicate = std::any_of(kept.items, kept.items + n,
                                           [&](const NvdNodeStateItem &k) {
            // An empty id matches nothing, so such entries are compared by ip and port alone. With
            // different addresses, ids 5, 6, 5 keep the first two entries and count becomes 2.
            return (!id.isEmpty() && fieldText(k.nodeid) == id)
                || (fieldText(k.ip) == ip && k.port == entry.port);
        });
        if (duplicate)
            continue;
        // n never passes i, so this write stays below the clamped count.
        NvdNodeStateItem &to = kept.items[n++];
        store::setFieldText(to.nodeid, id);
        to.state = entry.state;
        store::setFieldText(to.ip, ip);
        to.port = entry.port;
        to.webport = entry.webport;
        // The bytes are copied as they are, so the last one is set to zero to end the text inside
        // its field.
        std::memcpy(to.text, entry.text, sizeof to.text);
        to.text[sizeof to.text - 1] = '\0';
    }
    kept.count = n;
}

QVector<NvdNodeInfo> keepFoundNodes(const NvdNodeInfo *found, int count)
{
    QVector<NvdNodeInfo> kept;
    if (!found)
        return kept;
    count = std::clamp(count, 0, kNodeSearchCapacity);
    for (int i = 0; i < count; ++i) {
        const QString ip = fieldText(found[i].ip);
        const bool duplicate = std::any_of(kept.cbegin(), kept.cend(), [&](const NvdNodeInfo &k) {
            return fieldText(k.ip) == ip && k.port == found[i].port;
        });
        if (duplicate)
            continue;
        // Only the fields set below are carried over; anything else in the block stays zero.
        NvdNodeInfo node{};
        store::setFieldText(node.mac, fieldText(found[i].mac));
        store::setFieldText(node.ip, ip);
        node.port = found[i].port;
        node.webport = found[i].webport;
        store::setFieldText(node.devtype, fieldText(found[i].devtype));
        store::setFieldText(node.mark, fieldText(found[i].mark));
        kept.append(node);
    }
    return kept;
}

QString masterType(const QString &devtype)
{
    static const QString suffix = QStringLiteral("-master");
    // "abc" becomes "abc-master", "abc-master" stays as it is, and an empty type becomes
    // "-master".
    return devtype.endsWith(suffix) ? devtype : devtype + suffix;
}

char *newAddBlock(const QString &ip, int port, int webport, const QString &user,
                  const QString &pass)
{
    // The trailing () zeroes the bytes. The caller takes over the block, which must be freed with
    // delete[] as char, not through the NvdNodeAddInfo pointer.
    auto *block = new char[sizeof(NvdNodeAddInfo)]();
    auto *add = reinterpret_cast<NvdNodeAddInfo *>(block);
    store::setFieldText(add->ip, ip);
    add->port = port;
    add->webport = webport;
    store::setFieldText(add->user, user);
    store::setFieldText(add->pass, pass);
    return block;
}

} // namespace noderules
