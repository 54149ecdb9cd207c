/*
 * Answers decoder frames and control commands from one State per device name, made on first use. A
 * frame is decoded, offered to the faults a test has set, and otherwise applied by answer(), whose
 * reply is then encoded; a control command reads the same State back as text or adds a fault. Both
 * paths take the mutex before they look up the State and hold it while they use it, so the helpers
 * and the State's parts need no locks. Split-mode decoders share the path but keep their windows
 * in SplitOutput rather than in WallScreens.
 */
#include "DecoderService.h"

#include "DecoderFaults.h"
#include "DecoderNodes.h"
#include "DecoderText.h"
#include "SplitOutput.h"
#include "StartMatrix.h"
#include "WallScreens.h"

#include "brqnet_wire_decoder.h"
#include "brqnet_wire_decoder_blocks.h"

#include <QJsonArray>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace devsim {

namespace wire = brqnet::wire;
using namespace decoder;

namespace {

constexpr size_t kMaxUsers = 64;
// Also the entry limit of the 1008 and 1009 blocks, so allOutputs() must not return more.
constexpr size_t kMaxOutputs = 128;
constexpr int kMatrixWindows = 129;
const char kSplitModel[] = "KV_VDU_5810";

// The engine's message id of a decoder frame; 0 for the sub-station frames.
int messageOf(uint16_t type)
{
    // Open and move share 1012 and are told apart by subOf(). The 0 for other frames makes
    // request() skip the faults, so those frames cannot be faulted.
    switch (type) {
    case wire::DecGetState: return 1001;
    case wire::DecSetMode: return 1002;
    case wire::DecControlPlay: return 1003;
    case wire::DecSearchNode: return 1004;
    case wire::DecControlNode: return 1005;
    case wire::DecGetNodeState: return 1006;
    case wire::DecShowOutName: return 1007;
    case wire::DecGetVideoOut: return 1008;
    case wire::DecSetVideoOut: return 1009;
    case wire::DecSetMatrix: return 1010;
    case wire::DecGetMatrix: return 1011;
    case wire::DecOpenWindow:
    case wire::DecMoveWindow: return 1012;
    case wire::DecSetTopWindow: return 1013;
    case wire::DecWindowPlay: return 1014;
    case wire::DecScenePlay: return 1015;
    case wire::DecPlanPlay: return 1016;
    default: return 0;
    }
}

bool zeroRect(const std::vector<uint8_t> &block)
{
    return block.size() == 16 && std::all_of(block.begin(), block.end(), [](uint8_t b) {
               return b == 0;
           });
}

// The sub-command of a request: 1012 by its action (1 open, 2 close, 3 move), the others
// their first value.
int subOf(uint16_t type, const wire::DecoderRequest &in)
{
    if (type == wire::DecMoveWindow)
        return 3;
    // Window 3 with four zero coordinates is a close (2); window 0 with the same rectangle still
    // counts as an open (1). This only selects the fault; WallScreens gets the request unchanged.
    if (type == wire::DecOpenWindow)
        return in.values[0] > 0 && zeroRect(in.block) ? 2 : 1;
    return in.values[0];
}

// The request value that a reply carries back: the window value of 1012, the plan value of
// 1016.
int32_t valueOf(uint16_t type, const wire::DecoderRequest &in)
{
    return type == wire::DecPlanPlay ? in.values[1] : in.values[0];
}

// Checks the size before the cast and then both levels of counts, because matrixText() later loops
// up to the counts stored in the block.
bool matrixFits(const std::vector<uint8_t> &block)
{
    if (block.size() != sizeof(BRQNET_NvdVirtualMatrix))
        return false;
    const auto *matrix = reinterpret_cast<const BRQNET_NvdVirtualMatrix *>(block.data());
    if (matrix->screenCount < 0 || matrix->screenCount > 32)
        return false;
    for (int i = 0; i < matrix->screenCount; ++i) {
        const int32_t windows = matrix->screens[i].windowCount;
        if (windows < 0 || windows > kMatrixWindows)
            return false;
    }
    return true;
}

std::string fieldText(const char *field, size_t capacity)
{
    // strnlen stops at the capacity, since a text that fills its field has no terminating zero.
    return shown(std::string(field, strnlen(field, capacity)));
}

std::string matrixText(const std::vector<uint8_t> &block)
{
    // A decoder that holds no matrix has an empty block, which ends here before the cast.
    if (block.size() != sizeof(BRQNET_NvdVirtualMatrix))
        return "name=- screens=0";
    const auto *matrix = reinterpret_cast<const BRQNET_NvdVirtualMatrix *>(block.data());
    std::string text = "name=" + fieldText(matrix->name, sizeof matrix->name) + " screens="
        + std::to_string(matrix->screenCount);
    for (int i = 0; i < matrix->screenCount; ++i) {
        const BRQNET_VirtualMatrixScreen &screen = matrix->screens[i];
        const int32_t rect[4] = {screen.left, screen.top, screen.right, screen.bottom};
        text += " screen=" + fieldText(screen.screenID, sizeof screen.screenID) + ":"
            + fieldText(screen.name, sizeof screen.name) + ":" + rectText(rect);
        for (int w = 0; w < screen.windowCount; ++w) {
            const BRQNET_VirtualMatrixWindow &window = screen.windows[w];
            const int32_t at[4] = {window.left, window.top, window.right, window.bottom};
            text += " output=" + fieldText(window.decodeid, sizeof window.decodeid) + ":"
                + rectText(at);
        }
    }
    return text;
}

} // namespace

// All that one decoder remembers between requests. It is guarded by the service's mutex, and a
// request that is refused or faulted mostly leaves it alone; the 1009 name write is the exception,
// as it applies entry by entry.
struct DecoderService::State
{
    // The model is compared by prefix, so a longer name that begins with the split model also
    // counts. LAN nodes without a login of their own take the device's.
    State(const DeviceConfig &device)
        : split(device.raw.value(QLatin1String("model"))
                    .toString()
                    .startsWith(QLatin1String(kSplitModel))),
          nodes(device.raw.value(QLatin1String("lanNodes")).toArray(), device.user,
                device.password)
    {
        // The config was checked at start; a decoder with a starting matrix holds it as a
        // 1010 write would have left it.
        QString error;
        if (parseStartMatrix(device.raw, matrix, error) && !matrix.empty()) {
            matrixName = textAt(matrix, 0, 128);
            matrixScreens = intAt(matrix, offsetof(BRQNET_NvdVirtualMatrix, screenCount));
        }
    }

    // The decoder's outputs, then those of its linked nodes, at most 128.
    std::vector<Output *> allOutputs()
    {
        // Built anew on each call because the pointers lead into vectors that linking and
        // unlinking change; use them within the same request.
        std::vector<Output *> all;
        for (Output &output : outputs)
            all.push_back(&output);
        for (Output *output : nodes.outputs())
            all.push_back(output);
        // The cut falls on the end of the list, so the decoder's own outputs stay: with 4 of its
        // own and 130 from nodes, 124 of the nodes' remain.
        if (all.size() > kMaxOutputs)
            all.resize(kMaxOutputs);
        return all;
    }
    Output *output(const std::string &id)
    {
        // Searches the capped list, so an output beyond the first 128 cannot be renamed or shown,
        // just as it is not reported.
        for (Output *output : allOutputs()) {
            if (output->id == id)
                return output;
        }
        return nullptr;
    }

    // Fixed for the State's life; it decides whether answer() uses splitOutput or mode and
    // screens.
    const bool split;
    BRQNET_DecoderModeBlock mode{};
    // Counts the accepted 1003 requests, while play holds the four values of the last one.
    int plays = 0;
    int32_t play[4] = {};
    // -1 until the first accepted NvrSetConfig, which tells "never written" from a written block
    // with no entries in use (0).
    int configEntries = -1;
    std::vector<std::string> users;
    DecoderNodes nodes;
    std::vector<Output> outputs;
    std::string matrixName;
    // -1 while no matrix is held, from the config or from a 1010 write.
    int matrixScreens = -1;
    std::vector<uint8_t> matrix;
    WallScreens screens;
    SplitOutput splitOutput;
    // The last accepted 1014 request as text, for the control answer; empty until there is one.
    std::string winPlay;
    DecoderFaults faults;
};

namespace {

// The reply to one decoded request of a decoder's state.
template <typename State>
void answer(State &s, uint16_t type, const wire::DecoderRequest &in, wire::DecoderReply &out)
{
    const int32_t *v = in.values;
    // A fresh reply stands at -1, which request() relies on for unreadable payloads, so success is
    // set here and the cases below overwrite it.
    out.result = 0;
    // A numeric range, not a list: a frame type whose number lies between these two is refused for
    // split-mode decoders as well.
    if (s.split && type >= wire::DecOpenWindow && type <= wire::DecPlanPlay) {
        out.result = wire::kUnknownRequest;
        return;
    }
    std::string screen;
    // Worked out for each request but tested only by the cases that need a screen; 1013 carries
    // its screen id in the block and reads it again from there.
    const bool screenNamed = screenIdOf(in.extra, screen);
    switch (type) {
    case wire::DecGetState: {
        // The reply block is as long as the one the request sent and starts zeroed. Each branch
        // therefore checks that its data fits: kind 1 needs 8 bytes for two counts, kind 2 needs
        // 20 for five values, and a shorter block falls through to -1.
        std::vector<uint8_t> block(in.block.size());
        if (v[0] == 1 && block.size() >= 8) {
            const int32_t counts[2] = {
                int32_t(s.allOutputs().size()),
                s.split ? s.splitOutput.windowCount() : s.screens.freeWindowCount()};
            std::memcpy(block.data(), counts, sizeof counts);
        } else if (v[0] == 2 && block.size() >= 20) {
            const int32_t last[5] = {s.plays, s.play[0], s.play[1], s.play[2], s.play[3]};
            std::memcpy(block.data(), last, sizeof last);
        } else if (v[0] == 3 && block.size() >= sizeof s.mode) {
            if (s.split)
                s.splitOutput.modeBlock(block);
            else
                std::memcpy(block.data(), &s.mode, sizeof s.mode);
        } else if (v[0] == 4 && block.size() == sizeof(BRQNET_TvWallBindDetails)) {
            // The window the request names at its second value.
            if (s.split)
                out.result = s.splitOutput.windowDetails(v[2], block);
            else
                std::memcpy(block.data(), &v[2], sizeof v[2]);
        } else {
            out.result = -1;
        }
        // The block goes along only on success, so a refused request gets a bare result.
        if (out.result == 0)
            out.block = std::move(block);
        break;
    }
    case wire::DecSetMode:
        if (s.split)
            out.result = s.splitOutput.setMode(in.block);
        else if (in.block.size() != sizeof s.mode)
            out.result = -1;
        else
            std::memcpy(&s.mode, in.block.data(), sizeof s.mode);
        break;
    case wire::DecControlPlay:
        // A split-mode decoder carries out commands 5, 6 and 7 and refuses the rest. Other
        // decoders accept every command and only record it below.
        if (s.split) {
            if (v[0] == 5)
                out.result = s.splitOutput.play(v[2], in.block);
            else if (v[0] == 6)
                out.result = s.splitOutput.playBatch(in.block);
            else if (v[0] == 7)
                out.result = s.splitOutput.stop(v[1], v[2]);
            else
                out.result = -1;
        }
        // Refused commands are left out, so the count and the last values describe the same series
        // of accepted requests.
        if (out.result == 0) {
            ++s.plays;
            std::copy(v, v + 4, s.play);
        }
        break;
    case wire::NvrSetConfig: {
        if (in.block.size() != sizeof(BRQNET_NvrConfigBlock)) {
            out.result = -1;
            break;
        }
        s.configEntries = 0;
        for (size_t i = 0; i < 32; ++i) {
            const auto *entry = in.block.data() + i * 440;
            // Adds 1 for an entry with at least one non-zero byte. The 32 entries of 440 bytes
            // span 14080 bytes; a block with data in entries 0 and 5 alone gives 2.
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
        // Action 0 adds and 1 removes. A name that is already there, a 65th user and the removal
        // of an unknown name all reach the final -1.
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
        // Here the result is the number of records in the block, so 0 means that none were found,
        // not plain success.
        out.result = s.nodes.foundCount();
        out.block = s.nodes.search();
        break;
    case wire::DecControlNode: {
        if (in.extra.size() != kBRQNET_DecoderTextSize) {
            out.result = -1;
            break;
        }
        std::vector<uint8_t> back(kBRQNET_DecoderTextSize, 0);
        // For a link this text is replaced by the new node's id; for an unlink it names the node
        // to remove.
        std::string id = textAt(in.extra, 0, kBRQNET_DecoderTextSize);
        if (v[0] == 1) {
            out.result = s.nodes.link(in.block, id);
            if (out.result == DecoderNodes::kLinked)
                putText(back.data(), back.size(), id);
        } else if (v[0] == 2) {
            out.result = s.nodes.unlink(id);
            if (out.result == 0)
                putText(back.data(), back.size(), id);
        } else {
            out.result = -1;
        }
        // A link succeeds with 1 and an unlink with 0, while their failures are negative, so this
        // test sends the id back for both successes and no block for a failure.
        if (out.result >= 0)
            out.block = std::move(back);
        break;
    }
    case wire::DecGetNodeState: {
        BRQNET_NvdNodeState state;
        s.nodes.fillState(state);
        out.block = bytesOf(&state, sizeof state);
        break;
    }
    case wire::DecGetVideoOut: {
        // On the heap because the block is large: 128 entries of 1608 bytes come to about 206 KB.
        auto cfg = std::make_unique<BRQNET_NvdVideoOutCfg>();
        std::memset(cfg.get(), 0, sizeof *cfg);
        const std::vector<Output *> all = s.allOutputs();
        // allOutputs() stops at 128, which keeps the index below within the block's entries.
        cfg->count = int32_t(all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            cfg->outputs[i].state = 1;
            putText(cfg->outputs[i].id, sizeof cfg->outputs[i].id, all[i]->id);
            putText(cfg->outputs[i].name, sizeof cfg->outputs[i].name, all[i]->name);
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
            // An entry is 4 bytes of state, 48 of id and 1556 of name, 1608 in all; entry 2 thus
            // starts 3216 bytes into the list. The fixed numbers must follow the block's layout.
            const size_t entry = offsetof(BRQNET_NvdVideoOutCfg, outputs) + size_t(i) * 1608;
            Output *output = s.output(textAt(in.block, entry + 4, 48));
            // One unknown id turns the result to -1, yet the loop goes on and the names of the
            // known outputs are still taken.
            if (!output)
                out.result = -1;
            else
                output->name = textAt(in.block, entry + 52, 1556);
        }
        break;
    }
    case wire::DecShowOutName: {
        Output *output = s.output(textAt(in.block, 0, kBRQNET_DecoderTextSize));
        if (!output)
            out.result = -1;
        else
            output->shown = v[0] != 0;
        break;
    }
    case wire::DecSetMatrix:
        // Checked before anything is stored, so a refused write keeps the previous matrix and its
        // read-back values.
        if (!matrixFits(in.block)) {
            out.result = -1;
            break;
        }
        s.matrix = in.block;
        s.matrixName = textAt(in.block, 0, 128);
        s.matrixScreens = intAt(in.block, offsetof(BRQNET_NvdVirtualMatrix, screenCount));
        break;
    case wire::DecGetMatrix:
        // The bytes go back as they were written; without a matrix the reply succeeds with an
        // empty block.
        out.block = s.matrix;
        break;
    case wire::DecOpenWindow:
    case wire::DecMoveWindow: {
        if (in.block.size() != 16 || !screenNamed) {
            out.result = -1;
            break;
        }
        int32_t rect[4];
        std::memcpy(rect, in.block.data(), sizeof rect);
        // A copy, because the request's values are const; the reply takes the number as the call
        // left it.
        int32_t window = v[0];
        out.result = type == wire::DecOpenWindow ? s.screens.openWindow(screen, rect, window)
                                                 : s.screens.moveWindow(screen, rect, window);
        out.value = window;
        break;
    }
    case wire::DecSetTopWindow:
        // Unlike the other window requests, this one names its screen in the block, not in the
        // extra text.
        out.result = screenIdOf(in.block, screen) ? s.screens.raiseWindow(screen, v[0]) : -1;
        break;
    case wire::DecWindowPlay:
        out.result = screenNamed ? s.screens.setSources(screen, v[1], in.block) : -1;
        // Kept only on success: values 2 and 5 with a block that begins with 3 are noted as
        // "2,5,3," and the screen id.
        if (out.result == 0)
            s.winPlay = std::to_string(v[0]) + "," + std::to_string(v[1]) + ","
                + std::to_string(intAt(in.block, 0)) + "," + shown(screen);
        break;
    case wire::DecScenePlay:
        // The full-size block is required for a read (2) as well as for a write (1).
        if (!screenNamed || in.block.size() != sizeof(BRQNET_DecoderScene)) {
            out.result = -1;
        } else if (v[0] == 1) {
            out.result = s.screens.writeScene(screen, in.block);
        } else if (v[0] == 2) {
            out.block.resize(sizeof(BRQNET_DecoderScene));
            out.result = s.screens.readScene(screen, out.block);
        } else {
            out.result = -1;
        }
        break;
    case wire::DecPlanPlay: {
        int32_t value = v[1];
        out.result = screenNamed ? s.screens.controlPlan(screen, v[0], value, v[2], in.block) : -1;
        // On success the reply carries the value as controlPlan left it, on failure the one the
        // request sent.
        out.value = out.result == 0 ? value : v[1];
        break;
    }
    default:
        out.result = wire::kUnknownRequest;
    }
}

} // namespace

DecoderService::DecoderService() = default;
DecoderService::~DecoderService() = default;

bool DecoderService::handles(uint16_t type)
{
    return wire::isDecoderFrame(type);
}

// The caller must hold m_mutex, since the first call for a name inserts into the map. The State
// sits behind a pointer, so the reference stays good when other devices are added.
DecoderService::State &DecoderService::stateOf(const DeviceConfig &device)
{
    std::unique_ptr<State> &slot = m_states[device.name];
    if (slot)
        return *slot;
    slot = std::make_unique<State>(device);
    const QJsonValue outputs = device.raw.value(QLatin1String("outputs"));
    // A number in the config is held to 0 to 128, so 200 gives 128; anything else gives 1 output
    // for a split-mode decoder and 4 for the others.
    const int count = std::clamp(outputs.isDouble() ? outputs.toInt() : slot->split ? 1 : 4, 0,
                                 int(kMaxOutputs));
    for (int i = 1; i <= count; ++i)
        slot->outputs.push_back({"OUT-" + std::to_string(i), "output " + std::to_string(i)});
    return *slot;
}

DecoderService::Answer DecoderService::request(const DeviceConfig &device, uint16_t type,
                                               const std::vector<uint8_t> &payload)
{
    Answer answered;
    wire::DecoderRequest in;
    wire::DecoderReply out;
    // Tested first, so that a device of another class never gets a State.
    if (device.deviceClass != DeviceClass::Decoder) {
        out.result = wire::kUnknownRequest;
    } else if (wire::decode(payload, in, type)) {
        // Decoding works on locals alone, so the lock starts only where the shared states are
        // needed.
        std::lock_guard<std::mutex> lock(m_mutex);
        State &s = stateOf(device);
        DecoderFaults::Hit hit;
        const int message = messageOf(type);
        // A match uses up one count of the fault and skips answer(), which is what leaves the
        // decoder's state unchanged.
        if (message && s.faults.take(message, subOf(type, in), hit)) {
            answered.silent = hit.silent;
            // The delay is only reported to the caller; no wait happens here while the mutex is
            // held.
            answered.delayMs = hit.delayMs;
            out.result = hit.result;
            // A faulted reply still names the window or plan value it was asked about.
            out.value = valueOf(type, in);
        } else {
            answer(s, type, in, out);
        }
    }    // else -1: a request the decoder cannot read
    answered.payload = wire::encode(out);
    return answered;
}

std::string DecoderService::command(const DeviceConfig &device, const std::string &line)
{
    if (device.deviceClass != DeviceClass::Decoder)
        return "ERR " + device.name + " is not a decoder";
    std::istringstream in(line);
    std::string verb, name, what, screen, more;
    in >> verb >> name;
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = stateOf(device);
    // Handled before more words are read, because the fault parser needs the rest of the line
    // whole. The device name has been read only to step past it.
    if (verb == "decoderfault") {
        std::string rest;
        std::getline(in, rest);
        return s.faults.command(rest);
    }
    in >> what >> screen >> more;
    // Only "scene" and "plan" take a word after them, the screen id; for the others it counts as
    // one too many.
    if (!more.empty() || (!screen.empty() && what != "scene" && what != "plan"))
        return "ERR too many arguments";
    if (what == "scene" || what == "plan") {
        if (screen.empty())
            return "ERR " + what + " needs a screen id";
        if (s.split)
            return "ERR " + device.name + " holds no screens";
        return "OK " + (what == "scene" ? s.screens.sceneText(screen) : s.screens.planText(screen));
    }
    if (what == "matrix")
        return "OK " + matrixText(s.matrix);
    if (what == "split")
        return s.split ? "OK " + s.splitOutput.text()
                       : "ERR " + device.name + " is no split-mode decoder";
    if (what == "nodes")
        return "OK " + s.nodes.text();
    if (!what.empty())
        return "ERR unknown decoder read-back " + what;

    // With no read-back named, the answer is one line of key=value fields. Lists join their items
    // with commas and show "-" when empty, so a test finds a value after each key.
    std::string answer = "OK model="
        + shown(device.raw.value(QLatin1String("model")).toString(QStringLiteral("VDU4470"))
                    .toStdString())
        + " mode=" + std::to_string(s.mode.mode) + "," + std::to_string(s.mode.window)
        + " plays=" + std::to_string(s.plays) + " play=" + std::to_string(s.play[0]) + ","
        + std::to_string(s.play[1]) + "," + std::to_string(s.play[2]) + ","
        + std::to_string(s.play[3]) + " config=" + std::to_string(s.configEntries) + " users=";
    std::string list;
    for (const std::string &user : s.users)
        list += (list.empty() ? "" : ",") + shown(user);
    answer += list.empty() ? "-" : list;
    answer += " nodes=" + s.nodes.summary();
    list.clear();
    // Includes the linked nodes' outputs, in the order in which 1008 reports them.
    for (const Output *output : s.allOutputs())
        list += (list.empty() ? "" : ",") + output->id + ":" + shown(output->name)
            + (output->shown ? ":shown" : "");
    answer += " outputs=" + (list.empty() ? std::string("-") : list);
    // Ends in "/-1" while no matrix is held.
    answer += " matrix=" + shown(s.matrixName) + "/" + std::to_string(s.matrixScreens);
    answer += " winplay=" + (s.winPlay.empty() ? std::string("-") : s.winPlay);
    answer += " " + s.screens.summary();
    return answer;
}

} // namespace devsim
