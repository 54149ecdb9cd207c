#pragma once

#include "DecoderBlocks.h"

#include <QString>
#include <QVector>

// The plain steps of the decoder node dialog: status texts, the node list and search
// results with their duplicates dropped, and the add block. Every read stays within its
// block: counts are cut to the block's room and texts to their fields.
namespace noderules {

constexpr int kMaxNodeStates = 64;

// A notice's result is the engine's plus one. The master answers a node search with the
// number of nodes found, a node change with its own code: 1 for a node added, 0 for one
// removed, -9998 to -9990 for a refusal.
inline bool searchSucceeded(int noticeResult) { return noticeResult >= 1; }
inline int nodeCode(int noticeResult) { return noticeResult - 1; }
inline bool nodeChangeSucceeded(int code) { return code == 1 || code == 0; }

// The status text of a 1005 result and of a node state in the master's list.
QString addResultText(int result);
QString nodeStateText(int state);

// The node list of a reply without duplicates (an equal node id, or an equal ip and port,
// of an earlier kept entry), at most 64 entries; a negative count reads as 0.
void keepNodeStates(const NvdNodeState &reply, NvdNodeState &kept);

// The found nodes without duplicate ip and port, from a search array of `count` entries
// cut to 200.
QVector<NvdNodeInfo> keepFoundNodes(const NvdNodeInfo *found, int count);

// The type shown for a found node: its devtype ending in "-master".
QString masterType(const QString &devtype);

// A zero-filled add block, as new char[] (it travels with the request).
char *newAddBlock(const QString &ip, int port, int webport, const QString &user,
                  const QString &pass);

} // namespace noderules
