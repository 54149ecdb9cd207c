#pragma once

// The cluster of a master decoder: the LAN nodes its config lists ("lanNodes": "ip", "port",
// "webport", "mac", "devtype", and optionally "user", "password" and "outputs"), which a node
// search finds, and the nodes linked to it, each adding its outputs after the master's.

#include "DecoderText.h"

#include <QJsonArray>

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {
namespace decoder {

class DecoderNodes
{
public:
    static constexpr size_t kMaxLinked = 64;
    // Node results a master answers.
    static constexpr int kLinked = 1;
    static constexpr int kAddFailed = -9998;
    static constexpr int kBadLogin = -9997;
    static constexpr int kNoSuchNode = -9996;
    static constexpr int kNodeExists = -9991;

    // Credentials of a LAN node without its own: the master decoder's.
    DecoderNodes(const QJsonArray &lan, const std::string &user, const std::string &password);

    // 1004: the found nodes' records.
    std::vector<uint8_t> search() const;
    int foundCount() const { return int(m_lan.size()); }
    // 1005 action 1 with its 360-byte add block; the new node's id goes to `id`.
    int link(const std::vector<uint8_t> &add, std::string &id);
    // 1005 action 2.
    int unlink(const std::string &id);
    // 1006.
    void fillState(BRQNET_NvdNodeState &state) const;
    // The outputs of every linked node, in link order.
    std::vector<Output *> outputs();

    // Control answers (without "OK"): the nodes with id, ip, port and user, and the summary.
    std::string text() const;
    std::string summary() const;

private:
    struct LanNode
    {
        BRQNET_NvdNodeInfo info{};
        std::string user, password;
        int outputs = 1;
    };
    struct Node
    {
        std::string id, ip, user;
        int port = 0, webport = 0;
        std::vector<Output> outputs;
    };

    std::vector<LanNode> m_lan;
    std::vector<Node> m_linked;
    int m_nextNode = 1;
};

} // namespace decoder
} // namespace devsim
