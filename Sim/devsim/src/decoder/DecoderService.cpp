#include "DecoderService.h"

#include "brqnet_wire_decoder_blocks.h"
#include "brqnet_wire_decoder.h"

#include <QJsonArray>

#include <algorithm>
#include <cstring>

namespace devsim {

namespace wire = brqnet::wire;

namespace {

constexpr int kFirstFreeWindow = 1024;
constexpr size_t kMaxNodes = 64;
constexpr size_t kMaxUsers = 64;
constexpr int kNodeExists = -9991;
constexpr int kNodeAddFailed = -9998;

// A bounded text out of a block: never past the block, never past the field.
std::string textAt(const std::vector<uint8_t> &block, size_t offset, size_t capacity)
{
    if (offset >= block.size())
        return {};
    const size_t limit = std::min(capacity, block.size() - offset);
    const auto *start = reinterpret_cast<const char *>(block.data() + offset);
    return std::string(start, strnlen(start, limit));
}

int32_t intAt(const std::vector<uint8_t> &block, size_t offset)
{
    int32_t value = 0;
    if (offset + sizeof value <= block.size())
        std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

void putText(void *field, size_t capacity, const std::string &text)
{
    const size_t n = std::min(capacity - 1, text.size());
    std::memcpy(field, text.data(), n);
    static_cast<char *>(field)[n] = '\0';
}

std::vector<uint8_t> bytesOf(const void *data, size_t size)
{
    const auto *begin = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

std::string shown(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text.empty() ? "-" : text;
}

} // namespace

struct DecoderService::State
{
    struct Node
    {
        std::string id, ip;
        int port = 0;
    };
    struct Output
    {
        std::string id, name;
        bool shown = false;
    };
    struct Window
    {
        int32_t rect[4] = {};
        int a = 0;
    };
    struct Scene
    {
        int kind = 0;
        int windowCount = 0;
        int command = 0;
    };

    BRQNET_DecoderModeBlock mode{};
    int plays = 0;
    int32_t play[4] = {};
    int configEntries = -1;
    std::vector<std::string> users;
    std::vector<BRQNET_NvdNodeInfo> lan;
    std::vector<Node> nodes;
    int nextNode = 1;
    std::vector<Output> outputs;
    std::string matrixName;
    int matrixScreens = -1;
    std::vector<uint8_t> matrix;
    std::map<int, Window> windows;
    int nextWindow = kFirstFreeWindow;
    std::string top;
    int topValue = 0;
    std::string winPlay;
    std::map<std::string, Scene> scenes;
    std::string plan;
};

DecoderService::DecoderService() = default;
DecoderService::~DecoderService() = default;

bool DecoderService::handles(uint16_t type)
{
    return wire::isDecoderFrame(type);
}

DecoderService::State &DecoderService::stateOf(const DeviceConfig &device)
{
    std::unique_ptr<State> &slot = m_states[device.name];
    if (slot)
        return *slot;
    slot = std::make_unique<State>();
    const QJsonValue outputs = device.raw.value(QLatin1String("outputs"));
    const int count = std::clamp(outputs.isDouble() ? outputs.toInt() : 4, 0, 128);
    for (int i = 1; i <= count; ++i)
        slot->outputs.push_back({"OUT-" + std::to_string(i), "output " + std::to_string(i)});
    for (const QJsonValue entry : device.raw.value(QLatin1String("lanNodes")).toArray()) {
        if (slot->lan.size() >= size_t(kBRQNET_NodeSearchCapacity))
            break;
        const QJsonObject node = entry.toObject();
        BRQNET_NvdNodeInfo info{};
        putText(info.mac, sizeof info.mac, node.value("mac").toString().toStdString());
        putText(info.ip, sizeof info.ip, node.value("ip").toString().toStdString());
        info.port = node.value("port").toInt();
        info.webport = node.value("webport").toInt();
        putText(info.devtype, sizeof info.devtype, node.value("devtype").toString().toStdString());
        slot->lan.push_back(info);
    }
    return *slot;
}

std::vector<uint8_t> DecoderService::request(const DeviceConfig &device, uint16_t type,
                                             const std::vector<uint8_t> &payload)
{
    wire::DecoderRequest in;
    wire::DecoderReply out;
    if (device.deviceClass != DeviceClass::Decoder) {
        out.result = wire::kUnknownRequest;
        return wire::encode(out);
    }
    if (!wire::decode(payload, in))
        return wire::encode(out);    // -1: a request the decoder cannot read
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = stateOf(device);
    const int32_t *v = in.values;
    out.result = 0;
    switch (type) {
    case wire::DecGetState: {
        std::vector<uint8_t> block(in.block.size());
        if (v[0] == 1 && block.size() >= 8) {
            const int32_t counts[2] = {int32_t(s.outputs.size()), int32_t(s.windows.size())};
            std::memcpy(block.data(), counts, sizeof counts);
        } else if (v[0] == 2 && block.size() >= 20) {
            const int32_t last[5] = {s.plays, s.play[0], s.play[1], s.play[2], s.play[3]};
            std::memcpy(block.data(), last, sizeof last);
        } else if (v[0] == 3 && block.size() >= sizeof s.mode) {
            std::memcpy(block.data(), &s.mode, sizeof s.mode);
        } else if (v[0] == 4 && block.size() >= 8) {
            const int32_t window = intAt(in.block, 0);
            std::memcpy(block.data(), &window, sizeof window);
        } else {
            out.result = -1;
            break;
        }
        out.block = std::move(block);
        break;
    }
    case wire::DecSetMode:
        if (in.block.size() != sizeof s.mode) {
            out.result = -1;
            break;
        }
        std::memcpy(&s.mode, in.block.data(), sizeof s.mode);
        break;
    case wire::DecControlPlay:
        ++s.plays;
        std::copy(v, v + 4, s.play);
        break;
    case wire::NvrSetConfig: {
        if (in.block.size() != sizeof(BRQNET_NvrConfigBlock)) {
            out.result = -1;
            break;
        }
        s.configEntries = 0;
        for (size_t i = 0; i < 32; ++i) {
            const auto *entry = in.block.data() + i * 440;
            s.configEntries += std::any_of(entry, entry + 440, [](uint8_t b) { return b; });
        }
        break;
    }
    case wire::NvrCreateUser: {
        if (in.block.size() != sizeof(BRQNET_NvrUserBlock)) {
            out.result = -1;
            break;
        }
        const int32_t action = intAt(in.block, 0);
        const std::string name = textAt(in.block, offsetof(BRQNET_NvrUserBlock, userName), 16);
        const auto it = std::find(s.users.begin(), s.users.end(), name);
        if (name.empty() || (action != 0 && action != 1))
            out.result = -1;
        else if (action == 0 && it == s.users.end() && s.users.size() < kMaxUsers)
            s.users.push_back(name);
        else if (action == 1 && it != s.users.end())
            s.users.erase(it);
        else
            out.result = -1;
        break;
    }
    case wire::DecSearchNode:
        out.result = int32_t(s.lan.size());
        out.block = bytesOf(s.lan.data(), s.lan.size() * sizeof(BRQNET_NvdNodeInfo));
        break;
    case wire::DecControlNode: {
        const std::string text = textAt(in.block, 0, kBRQNET_DecoderTextSize);
        std::vector<uint8_t> back(kBRQNET_DecoderTextSize, 0);
        auto it = std::find_if(s.nodes.begin(), s.nodes.end(), [&](const State::Node &n) {
            return n.ip == text || n.id == text;
        });
        if (text.empty()) {
            out.result = kNodeAddFailed;
        } else if (v[0] == 1) {
            if (it != s.nodes.end()) {
                out.result = kNodeExists;
            } else if (s.nodes.size() >= kMaxNodes) {
                out.result = kNodeAddFailed;
            } else {
                s.nodes.push_back({"node-" + std::to_string(s.nextNode++), text, 0});
                putText(back.data(), back.size(), s.nodes.back().id);
                out.result = 1;
            }
        } else if (v[0] == 2 && it != s.nodes.end()) {
            putText(back.data(), back.size(), it->id);
            s.nodes.erase(it);
        } else {
            out.result = -1;
        }
        out.block = std::move(back);
        break;
    }
    case wire::DecGetNodeState: {
        BRQNET_NvdNodeState state{};
        state.count = int32_t(s.nodes.size());
        for (size_t i = 0; i < s.nodes.size(); ++i) {
            putText(state.items[i].nodeid, sizeof state.items[i].nodeid, s.nodes[i].id);
            putText(state.items[i].ip, sizeof state.items[i].ip, s.nodes[i].ip);
            state.items[i].port = s.nodes[i].port;
        }
        out.block = bytesOf(&state, sizeof state);
        break;
    }
    case wire::DecGetVideoOut: {
        auto cfg = std::make_unique<BRQNET_NvdVideoOutCfg>();
        std::memset(cfg.get(), 0, sizeof *cfg);
        cfg->count = int32_t(s.outputs.size());
        for (size_t i = 0; i < s.outputs.size(); ++i) {
            cfg->outputs[i].state = 1;
            putText(cfg->outputs[i].id, sizeof cfg->outputs[i].id, s.outputs[i].id);
            putText(cfg->outputs[i].name, sizeof cfg->outputs[i].name, s.outputs[i].name);
        }
        out.block = bytesOf(cfg.get(), sizeof *cfg);
        break;
    }
    case wire::DecSetVideoOut: {
        // Names are taken for the outputs the block names by id; other ids are refused.
        const int32_t count = intAt(in.block, 0);
        if (in.block.size() != sizeof(BRQNET_NvdVideoOutCfg) || count < 0 || count > 128) {
            out.result = -1;
            break;
        }
        for (int32_t i = 0; i < count; ++i) {
            const size_t entry = offsetof(BRQNET_NvdVideoOutCfg, outputs) + size_t(i) * 1608;
            const std::string id = textAt(in.block, entry + 4, 48);
            auto it = std::find_if(s.outputs.begin(), s.outputs.end(),
                                   [&](const State::Output &o) { return o.id == id; });
            if (it == s.outputs.end())
                out.result = -1;
            else
                it->name = textAt(in.block, entry + 52, 1556);
        }
        break;
    }
    case wire::DecShowOutName: {
        const std::string id = textAt(in.block, 0, kBRQNET_DecoderTextSize);
        auto it = std::find_if(s.outputs.begin(), s.outputs.end(),
                               [&](const State::Output &o) { return o.id == id; });
        if (it == s.outputs.end())
            out.result = -1;
        else
            it->shown = v[0] != 0;
        break;
    }
    case wire::DecSetMatrix: {
        const int32_t screens = intAt(in.block, offsetof(BRQNET_NvdVirtualMatrix, screenCount));
        if (in.block.size() != sizeof(BRQNET_NvdVirtualMatrix) || screens < 0 || screens > 32) {
            out.result = -1;
            break;
        }
        s.matrix = in.block;
        s.matrixName = textAt(in.block, 0, 128);
        s.matrixScreens = screens;
        break;
    }
    case wire::DecGetMatrix:
        out.block = s.matrix;
        break;
    case wire::DecOpenWindow:
    case wire::DecMoveWindow: {
        if (in.block.size() != 16) {
            out.result = -1;
            break;
        }
        State::Window window;
        std::memcpy(window.rect, in.block.data(), sizeof window.rect);
        window.a = v[0];
        if (type == wire::DecOpenWindow) {
            out.result = s.nextWindow++;
            s.windows[out.result] = window;
        } else if (s.windows.count(v[1])) {
            s.windows[v[1]] = window;
        } else {
            out.result = -1;
        }
        break;
    }
    case wire::DecSetTopWindow:
        s.top = textAt(in.block, 0, kBRQNET_DecoderTextSize);
        s.topValue = v[0];
        break;
    case wire::DecWindowPlay:
        if (in.block.size() != sizeof(BRQNET_WindowSourceList)) {
            out.result = -1;
            break;
        }
        s.winPlay = std::to_string(v[0]) + "," + std::to_string(v[1]) + ","
            + std::to_string(intAt(in.block, 0)) + "," + shown(textAt(in.extra, 0, 256));
        break;
    case wire::DecScenePlay: {
        const std::string screen = textAt(in.extra, 0, kBRQNET_DecoderTextSize);
        if (in.block.size() != sizeof(BRQNET_DecoderScene)) {
            out.result = -1;
            break;
        }
        if (v[0] == 2) {
            // Reading a scene back: the kind and window count the decoder holds.
            out.block = in.block;
            const State::Scene scene = s.scenes.count(screen) ? s.scenes[screen] : State::Scene{};
            std::memcpy(out.block.data(), &scene.kind, 4);
            std::memcpy(out.block.data() + 4, &scene.windowCount, 4);
        }
        else
            s.scenes[screen] = {intAt(in.block, 0), intAt(in.block, 4), v[0]};
        break;
    }
    case wire::DecPlanPlay: {
        const size_t header = offsetof(BRQNET_VirtualScreenPlanBuffer, scenes);
        if (v[1] < 0 || in.block.size() != size_t(v[1]) * header) {
            out.result = -1;
            break;
        }
        s.plan = std::to_string(v[0]) + "," + std::to_string(v[1]) + ","
            + std::to_string(v[1] > 0 ? intAt(in.block, 20) : 0);
        break;
    }
    default:
        out.result = wire::kUnknownRequest;
    }
    return wire::encode(out);
}

std::string DecoderService::command(const DeviceConfig &device)
{
    if (device.deviceClass != DeviceClass::Decoder)
        return "ERR " + device.name + " is not a decoder";
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = stateOf(device);
    std::string answer = "OK mode=" + std::to_string(s.mode.mode) + ","
        + std::to_string(s.mode.window) + " plays=" + std::to_string(s.plays) + " play="
        + std::to_string(s.play[0]) + "," + std::to_string(s.play[1]) + ","
        + std::to_string(s.play[2]) + "," + std::to_string(s.play[3])
        + " config=" + std::to_string(s.configEntries) + " users=";
    std::string list;
    for (const std::string &user : s.users)
        list += (list.empty() ? "" : ",") + shown(user);
    answer += list.empty() ? "-" : list;
    list.clear();
    for (const State::Node &node : s.nodes)
        list += (list.empty() ? "" : ",") + node.id + "@" + shown(node.ip);
    answer += " nodes=" + (list.empty() ? std::string("-") : list);
    list.clear();
    for (const State::Output &output : s.outputs)
        list += (list.empty() ? "" : ",") + output.id + ":" + shown(output.name)
            + (output.shown ? ":shown" : "");
    answer += " outputs=" + (list.empty() ? std::string("-") : list);
    answer += " matrix=" + shown(s.matrixName) + "/" + std::to_string(s.matrixScreens);
    list.clear();
    for (const auto &entry : s.windows) {
        list += (list.empty() ? "" : ";") + std::to_string(entry.first) + ":";
        for (int i = 0; i < 4; ++i)
            list += std::to_string(entry.second.rect[i]) + (i < 3 ? "," : "");
    }
    answer += " windows=" + (list.empty() ? std::string("-") : list);
    answer += " top=" + shown(s.top) + "/" + std::to_string(s.topValue);
    answer += " winplay=" + (s.winPlay.empty() ? std::string("-") : s.winPlay);
    list.clear();
    for (const auto &entry : s.scenes)
        list += (list.empty() ? "" : ",") + shown(entry.first) + ":"
            + std::to_string(entry.second.kind) + "/" + std::to_string(entry.second.windowCount);
    answer += " scenes=" + (list.empty() ? std::string("-") : list);
    answer += " plan=" + (s.plan.empty() ? std::string("-") : s.plan);
    return answer;
}

} // namespace devsim
