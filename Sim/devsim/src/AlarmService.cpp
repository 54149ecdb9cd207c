/*
 * Turns one text command into encoded alarm frames for a simulated device. AlarmService::build()
 * reads the verb and the word after it, then hands the rest of the stream to the builder for that
 * verb. The builder checks the words against the DeviceConfig, fills a wire event and appends its
 * encoded form to the caller's list. An empty string means success and any other text is the
 * reason for refusal. Options may follow the fixed words of "intel" and "picture", and picture
 * data is made by AlarmService::picture().
 */
#include "AlarmService.h"

#include "brqnet_wire_alarms.h"
#include "tqstream2/stream_build.h"

#include "lumora/Clock.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

namespace devsim {

namespace wire = brqnet::wire;

namespace {

// A 16 x 16 JPEG, the smallest sound picture an alarm carries.
const uint8_t kBasePicture[] = {
#include "AlarmPicture.inc"
};

// The upper limit for "bytes=" of the picture command, 4190208 bytes.
constexpr size_t kMaxPictureBytes = 4u * 1024u * 1024u - 4096u;
// Applies to rectangles, faces and hits separately, so one alarm may carry 64 of each where its
// type allows them.
constexpr int kMaxCommandItems = 64;
constexpr int kMaxVideoFrames = 250;

std::string timeText()
{
    return lumora::clock().localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// Accepts a whole decimal number only. Empty text, "abc" and "12x" fail because parsing must end
// at the terminator, and -2147483648 is refused as well. On failure the value is left as it was,
// which lets callers keep a default.
bool readInt(const std::string &text, int &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || number < -2147483647L || number > 2147483647L)
        return false;
    value = int(number);
    return true;
}

// "key=value" and bare-word options after the fixed words.
void readOptions(std::istringstream &in, std::map<std::string, std::string> &options)
{
    std::string word;
    while (in >> word) {
        // Only the first equals sign splits the word, so "name=a=b" gives the value "a=b". A bare
        // word such as "pre" gets an empty value, a repeated key keeps its last value, and unknown
        // keys are stored without complaint.
        const size_t equals = word.find('=');
        const std::string key = word.substr(0, equals);
        options[key] = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    }
}

// A missing option counts as 0 and succeeds. A bare "hits" fails, since its empty value is not a
// number, and so does "hits=65".
bool optionCount(const std::map<std::string, std::string> &options, const char *key,
                 int &count, std::string &error)
{
    count = 0;
    auto found = options.find(key);
    if (found == options.end())
        return true;
    if (!readInt(found->second, count) || count < 0 || count > kMaxCommandItems) {
        error = std::string(key) + " must be 0 to " + std::to_string(kMaxCommandItems);
        return false;
    }
    return true;
}

// Reads kind, index and state: "motion 0 on" gives kind 3, channel 0 and state 1. The kind may
// also be given as a number. A missing word stays empty and fails its own check.
std::string buildStatus(std::istringstream &in, const DeviceConfig &device,
                        std::vector<AlarmFrame> &frames)
{
    static const std::map<std::string, int> kinds = {
        {"videoloss", 1}, {"input", 2}, {"motion", 3}, {"block", 4},
        {"diskfull", 5}, {"diskerror", 6}, {"offline", 7}};
    std::string kindText, indexText, stateText;
    in >> kindText >> indexText >> stateText;
    wire::AlarmStatusEvent event;
    auto named = kinds.find(kindText);
    if (named != kinds.end())
        event.kind = named->second;
    else if (!readInt(kindText, event.kind))
        return "alarm needs a kind";
    if (!readInt(indexText, event.channel) || event.channel < 0)
        return "alarm needs a channel or input number";
    if (stateText != "on" && stateText != "off")
        return "alarm needs on or off";
    event.state = stateText == "on" ? 1 : 0;
    // Indexes count from 0. Video loss, motion and block are bound by the number of channels, and
    // an input alarm by the number of alarm inputs; other kinds need only an index that is not
    // negative.
    const bool onChannel = event.kind == 1 || event.kind == 3 || event.kind == 4;
    if (onChannel && event.channel >= device.channels)
        return "no channel " + indexText;
    if (event.kind == 2 && event.channel >= device.alarmInputs)
        return "no alarm input " + indexText;
    frames.push_back({wire::AlarmStatus, wire::encode(event)});
    return std::string();
}

// Makes a hit whose fields follow from the index alone, apart from the device name in the target
// id, so repeated commands give equal hits. Index 0 is "Person 1" with rate 90, age 30 and
// birthday 1990-01-01; the day starts again at 01 with index 9.
wire::WireHit hitOf(const std::string &deviceName, int index)
{
    wire::WireHit hit;
    hit.targetId = deviceName + "-face-" + std::to_string(index + 1);
    hit.rate = 90 - index;
    hit.name = "Person " + std::to_string(index + 1);
    hit.age = 30 + index;
    hit.gender = index % 2 ? "female" : "male";
    hit.birthday = "1990-01-0" + std::to_string(1 + index % 9);
    hit.licence = "ID" + std::to_string(100000 + index);
    hit.address = "Gate " + std::to_string(index + 1);
    hit.groupName = "staff";
    return hit;
}

// Reads type, channel, event code and key, then the options "rects", "faces", "hits", "name" and
// "block". The type is one of the names below or a number from 12 to 17.
std::string buildIntelligent(std::istringstream &in, const DeviceConfig &device,
                             std::vector<AlarmFrame> &frames)
{
    static const std::map<std::string, int> types = {
        {"intelligent", 12}, {"behaviour", 13}, {"behaviour2", 14}, {"compare", 15},
        {"face", 16}, {"intelligent2", 17}};
    std::string typeText, channelText, eventText, keyText;
    in >> typeText >> channelText >> eventText >> keyText;
    wire::AlarmMessageEvent event;
    auto named = types.find(typeText);
    if (named != types.end())
        event.messageType = named->second;
    else if (!readInt(typeText, event.messageType) || event.messageType < 12
             || event.messageType > 17)
        return "intel needs a type";
    // Alarm inputs are numbered after the channels here: with 4 channels and 2 inputs, 0 to 5 are
    // accepted.
    if (!readInt(channelText, event.channel) || event.channel < 0
        || event.channel >= device.channels + device.alarmInputs)
        return "intel needs a channel of the device";
    if (!readInt(eventText, event.eventCode))
        return "intel needs an event code";
    if (!readInt(keyText, event.key) || event.key < 0)
        return "intel needs an alarm key of 0 or more";
    std::map<std::string, std::string> options;
    std::string error;
    int rects = 0, faces = 0, hits = 0;
    readOptions(in, options);
    if (!optionCount(options, "rects", rects, error)
        || !optionCount(options, "faces", faces, error)
        || !optionCount(options, "hits", hits, error))
        return error;
    // Both checks run before any part of the event is filled, so a combination the type does not
    // allow adds no frame.
    const bool behaviour = event.messageType == 13 || event.messageType == 14;
    const bool compare = event.messageType == 15;
    if (behaviour && (rects > 1 || faces || hits))
        return "a behaviour alarm has one rectangle and nothing else";
    if (compare && (rects || faces))
        return "a compare alarm has hits only";
    event.family = 100;
    event.time = timeText();
    event.source = device.name;
    // Without "name=" the picture is named after the key, so key 7 gives "7".
    event.pictureName = options.count("name") ? options["name"] : std::to_string(event.key);
    for (int i = 0; i < rects; ++i) {
        wire::WireRect rect;
        // Each further rectangle moves 20 right and 20 down, so the second is 30, 40, 130, 240 and
        // none hides another completely.
        const int32_t values[4] = {10 + 20 * i, 20 + 20 * i, 110 + 20 * i, 220 + 20 * i};
        std::memcpy(rect.values, values, sizeof values);
        event.rects.push_back(rect);
    }
    for (int i = 0; i < faces; ++i) {
        wire::WireFace face;
        // The faces repeat the channel, key and time of the alarm they belong to. Their rectangles
        // move 30 to the right each time, so the third starts at 100.
        face.channel = event.channel;
        face.key = event.key;
        face.time = event.time;
        const int32_t rect[4] = {40 + 30 * i, 30, 96 + 30 * i, 100};
        std::memcpy(face.rect, rect, sizeof rect);
        event.faces.push_back(face);
    }
    for (int i = 0; i < hits; ++i)
        event.hits.push_back(hitOf(device.name, i));
    // Only a compare alarm gets the block; for other types the option has no effect. The mask
    // keeps the fill byte within 0 to 127, so it is the same whether char is signed or not: key
    // 200 fills with 72.
    if (compare && options.count("block"))
        event.block.assign(wire::kCompareBlockBytes, char(event.key & 0x7f));
    frames.push_back({wire::AlarmMessage, wire::encode(event)});
    return std::string();
}

std::string buildPicture(std::istringstream &in, const DeviceConfig &device,
                         std::vector<AlarmFrame> &frames)
{
    std::string channelText, keyText;
    in >> channelText >> keyText;
    wire::AlarmPictureEvent event;
    if (!readInt(channelText, event.channel) || event.channel < 0
        || event.channel >= device.channels + device.alarmInputs)
        return "picture needs a channel of the device";
    if (!readInt(keyText, event.key) || event.key < 0)
        return "picture needs an alarm key of 0 or more";
    std::map<std::string, std::string> options;
    readOptions(in, options);
    // The mere presence of "pre" selects kind 1, whatever value it has.
    event.kind = options.count("pre") ? 1 : 0;
    int bytes = int(AlarmService::basePictureSize());
    // Without "bytes" the smallest picture is sent, and 0 sends the event with no data. Sizes
    // between 0 and the smallest are refused because picture() cannot make them. The negative test
    // stands before the casts, which would turn a negative number into a huge size.
    if (options.count("bytes")
        && (!readInt(options["bytes"], bytes) || bytes < 0
            || (bytes != 0 && size_t(bytes) < AlarmService::basePictureSize())
            || size_t(bytes) > kMaxPictureBytes))
        return "picture bytes must be 0 or " + std::to_string(AlarmService::basePictureSize())
            + " to " + std::to_string(kMaxPictureBytes);
    event.time = timeText();
    event.source = device.name;
    if (bytes > 0)
        event.data = AlarmService::picture(size_t(bytes), event.key);
    frames.push_back({wire::AlarmPicture, wire::encode(event)});
    return std::string();
}

// Collects each built TQAV frame's pieces into one buffer.
class FrameCollector : public tqstream2::build_listener
{
public:
    // Clearing first means the buffer holds one frame at a time, so the caller must copy it before
    // building the next.
    int OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t) override
    {
        bytes.clear();
        for (uint32_t i = 0; i < frame.pieceCount; ++i)
            bytes.insert(bytes.end(), frame.pieces[i], frame.pieces[i] + frame.lengths[i]);
        return 0;
    }
    int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return 0; }

    std::vector<uint8_t> bytes;
};

// Makes one event for each video frame. The frames come from the video source when it is set and
// returns some; otherwise they are built here from a fixed access unit. The frame count is
// optional and defaults to 1.
std::string buildAlarmData(std::istringstream &in, const DeviceConfig &device,
                           std::vector<AlarmFrame> &frames, const AlarmService::VideoSource &video)
{
    std::string channelText, countText;
    in >> channelText >> countText;
    int channel = 0;
    if (!readInt(channelText, channel) || channel < 0 || channel >= device.channels)
        return "alarmdata needs a channel of the device";
    int count = 1;
    if (!countText.empty() && (!readInt(countText, count) || count < 1 || count > kMaxVideoFrames))
        return "alarmdata frames must be 1 to " + std::to_string(kMaxVideoFrames);
    // A small Annex-B access unit: the recorder's video as the stand-in carries it.
    static const uint8_t accessUnit[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1e,
                                         0x00, 0x00, 0x00, 0x01, 0x68, 0xce, 0x38, 0x80,
                                         0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x00};
    // Time and seconds are read once, so all events of one command carry the same stamp.
    const std::string time = timeText();
    const int64_t seconds = lumora::clock().wallSeconds();
    const std::vector<std::vector<uint8_t>> camera =
        video ? video(channel, count, seconds) : std::vector<std::vector<uint8_t>>();
    if (!camera.empty()) {
        for (size_t i = 0; i < camera.size(); ++i) {
            wire::AlarmDataEvent event;
            event.channel = channel;
            event.time = time;
            // Only the last event has flush set. It is found from the number of frames received,
            // which need not equal the number asked for.
            event.flush = i + 1 == camera.size() ? 1 : 0;
            event.data = camera[i];
            frames.push_back({wire::AlarmData, wire::encode(event)});
        }
        return std::string();
    }
    FrameCollector collector;
    tqstream2::stream_build builder(0, &collector, 1, uint8_t(channel));
    for (int i = 0; i < count; ++i) {
        tqstream2::FrameInfo frame;
        // The first frame is the key frame, as a decoder can start only there; the others follow
        // in sequence.
        frame.frameType = i == 0 ? tqstream2::FRAME_KEY : tqstream2::FRAME_OTHER;
        frame.width = 352;
        frame.height = 288;
        frame.sequence = uint32_t(i);
        frame.seconds = seconds;
        frame.microseconds = uint32_t(i * 40000);
        frame.pieceCount = 1;
        frame.pieces[0] = accessUnit;
        frame.lengths[0] = sizeof accessUnit;
        if (builder.Build(frame) < 0 || collector.bytes.empty())
            return "alarmdata could not build its frames";
        wire::AlarmDataEvent event;
        event.channel = channel;
        event.time = time;
        event.flush = i == count - 1 ? 1 : 0;
        event.data = collector.bytes;
        frames.push_back({wire::AlarmData, wire::encode(event)});
    }
    return std::string();
}

} // namespace

// Must list the same verbs as build(), or a command would be turned away here or end as unknown
// there.
bool AlarmService::takes(const std::string &verb)
{
    return verb == "alarm" || verb == "intel" || verb == "picture" || verb == "alarmdata";
}

std::string AlarmService::build(const std::string &line, const DeviceConfig &device,
                                std::vector<AlarmFrame> &frames, const VideoSource &video)
{
    std::istringstream in(line);
    // Reading the second word moves the stream to the first argument of the builders. The device
    // itself is the one the caller passed in.
    std::string verb, name;
    in >> verb >> name;
    if (verb == "alarm")
        return buildStatus(in, device, frames);
    if (verb == "intel")
        return buildIntelligent(in, device, frames);
    if (verb == "picture")
        return buildPicture(in, device, frames);
    if (verb == "alarmdata")
        return buildAlarmData(in, device, frames, video);
    return "unknown command " + verb;
}

// The 8 extra bytes are the smallest comment segment that holds a key: 2 for the marker, 2 for the
// length and 4 for the key.
size_t AlarmService::basePictureSize()
{
    return sizeof kBasePicture + 8;
}

// The result is exactly the asked size, which must be at least basePictureSize(); a smaller one
// leaves no room for the key, and below the base picture's own size the unsigned subtraction would
// wrap.
std::vector<uint8_t> AlarmService::picture(size_t bytes, int32_t key)
{
    // SOI, comment segments that carry the key and fill up to the size, then the rest of
    // the base picture. A segment is its marker, a 16-bit length (itself included) and data:
    // 4 to 65537 bytes in all.
    std::vector<uint8_t> out(kBasePicture, kBasePicture + 2);
    size_t filler = bytes - sizeof kBasePicture;
    bool first = true;
    while (filler > 0) {
        // A rest of 1 to 3 bytes could not form a segment, so this one is shortened to leave 4.
        // With 65540 bytes to fill, 65537 would leave 3, so the segments become 65536 and 4.
        size_t segment = std::min<size_t>(filler, 65537);
        if (filler - segment > 0 && filler - segment < 4)
            segment = filler - 4;
        // The length leaves out the two marker bytes, so the largest segment gives 65535, which
        // just fits 16 bits.
        const size_t length = segment - 2;
        out.push_back(0xff);
        out.push_back(0xfe);
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length));
        for (size_t i = 0; i + 2 < length; ++i) {
            // The first segment opens with the key, lowest byte first: key 258 is stored as 2, 1,
            // 0, 0. All other data is the repeating alphabet.
            out.push_back(first && i < 4 ? uint8_t(uint32_t(key) >> (8 * i))
                                         : uint8_t('a' + i % 26));
        }
        first = false;
        filler -= segment;
    }
    out.insert(out.end(), kBasePicture + 2, kBasePicture + sizeof kBasePicture);
    return out;
}

} // namespace devsim
