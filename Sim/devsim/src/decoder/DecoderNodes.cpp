/*
 * Holds the LAN nodes from the config, fixed after construction, and the linked nodes, which link
 * and unlink change. A link request must match a LAN node by address, port and login, and the new
 * node then gets an id and outputs of its own. The decoder's state reports, output list and
 * control answers read the linked nodes in link order. Callers serialize access, as nothing here
 * locks.
 */
#include "DecoderNodes.h"

#include <QJsonObject>

#include <algorithm>
#include <cstring>

namespace devsim {
namespace decoder {

namespace {
constexpr int kMaxNodeOutputs = 16;
} // namespace

DecoderNodes::DecoderNodes(const QJsonArray &lan, const std::string &user,
                           const std::string &password)
{
    for (const QJsonValue entry : lan) {
        if (m_lan.size() >= size_t(kBRQNET_NodeSearchCapacity))
            break;
        const QJsonObject node = entry.toObject();
        LanNode lanNode;
        BRQNET_NvdNodeInfo &info = lanNode.info;
        putText(info.mac, sizeof info.mac, node.value("mac").toString().toStdString());
        putText(info.ip, sizeof info.ip, node.value("ip").toString().toStdString());
        info.port = node.value("port").toInt();
        info.webport = node.value("webport").toInt();
        putText(info.devtype, sizeof info.devtype, node.value("devtype").toString().toStdString());
        lanNode.user = node.value("user").toString(QString::fromStdString(user)).toStdString();
        lanNode.password =
            node.value("password").toString(QString::fromStdString(password)).toStdString();
        // A missing count gives 1 output, 40 gives 16 and -2 gives 0.
        lanNode.outputs = std::clamp(node.value("outputs").toInt(1), 0, kMaxNodeOutputs);
        m_lan.push_back(lanNode);
    }
}

// The records lie back to back without a count; foundCount() gives their number, which the 1004
// reply carries as its result.
std::vector<uint8_t> DecoderNodes::search() const
{
    std::vector<uint8_t> block;
    for (const LanNode &node : m_lan) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(&node.info);
        block.insert(block.end(), bytes, bytes + sizeof node.info);
    }
    return block;
}

int DecoderNodes::link(const std::vector<uint8_t> &add, std::string &id)
{
    // The exact size is required first because the fields below are read at fixed offsets.
    if (add.size() != sizeof(BRQNET_NvdNodeAddInfo))
        return kAddFailed;
    const std::string ip = textAt(add, offsetof(BRQNET_NvdNodeAddInfo, ip), 256);
    const int32_t port = intAt(add, offsetof(BRQNET_NvdNodeAddInfo, port));
    const std::string user = textAt(add, offsetof(BRQNET_NvdNodeAddInfo, user), 16);
    const std::string password = textAt(add, offsetof(BRQNET_NvdNodeAddInfo, pass), 16);
    auto lan = std::find_if(m_lan.begin(), m_lan.end(), [&](const LanNode &n) {
        return ip == n.info.ip && port == n.info.port;
    });
    if (ip.empty() || lan == m_lan.end())
        return kNoSuchNode;
    // Tested before the login, so a node that is already linked answers kNodeExists even when the
    // password is wrong.
    if (std::any_of(m_linked.begin(), m_linked.end(),
                    [&](const Node &n) { return n.ip == ip && n.port == port; }))
        return kNodeExists;
    if (user != lan->user || password != lan->password)
        return kBadLogin;
    if (m_linked.size() >= kMaxLinked)
        return kAddFailed;
    Node node;
    // The number only goes up, so an id is not reused: after node-2 is unlinked the next node is
    // node-3, and its first output is node-3-1.
    node.id = "node-" + std::to_string(m_nextNode++);
    node.ip = ip;
    node.port = port;
    node.webport = lan->info.webport;
    node.user = user;
    for (int i = 1; i <= lan->outputs; ++i)
        node.outputs.push_back({node.id + "-" + std::to_string(i),
                                node.id + " output " + std::to_string(i)});
    id = node.id;
    m_linked.push_back(std::move(node));
    return kLinked;
}

int DecoderNodes::unlink(const std::string &id)
{
    auto it = std::find_if(m_linked.begin(), m_linked.end(),
                           [&](const Node &n) { return !id.empty() && n.id == id; });
    if (it == m_linked.end())
        return -1;
    m_linked.erase(it);
    return 0;
}

void DecoderNodes::fillState(BRQNET_NvdNodeState &state) const
{
    std::memset(&state, 0, sizeof state);
    state.count = int32_t(m_linked.size());
    // The index has no bound of its own here; kMaxLinked, enforced in link(), limits it.
    for (size_t i = 0; i < m_linked.size(); ++i) {
        BRQNET_NvdNodeStateItem &item = state.items[i];
        putText(item.nodeid, sizeof item.nodeid, m_linked[i].id);
        item.state = 0;
        putText(item.ip, sizeof item.ip, m_linked[i].ip);
        item.port = m_linked[i].port;
        item.webport = m_linked[i].webport;
    }
}

// The pointers lead into m_linked and hold only until the next link or unlink, so they must not be
// kept across requests.
std::vector<Output *> DecoderNodes::outputs()
{
    std::vector<Output *> all;
    for (Node &node : m_linked) {
        for (Output &output : node.outputs)
            all.push_back(&output);
    }
    return all;
}

std::string DecoderNodes::text() const
{
    std::string text = "nodes=" + std::to_string(m_linked.size());
    for (const Node &node : m_linked)
        text += " node=" + node.id + ":" + shown(node.ip) + ":" + std::to_string(node.port) + ":"
            + shown(node.user);
    return text;
}

// Nodes are joined by commas as id@ip; "-" stands for none, so that the field in the control
// answer is not blank.
std::string DecoderNodes::summary() const
{
    std::string list;
    for (const Node &node : m_linked)
        list += (list.empty() ? "" : ",") + node.id + "@" + shown(node.ip);
    return list.empty() ? "-" : list;
}

} // namespace decoder
} // namespace devsim
