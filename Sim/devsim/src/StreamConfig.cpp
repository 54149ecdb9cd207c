/*
 * Turns the "streams" and "recordings" lists of a device's JSON entry into a table of clip specs
 * per channel and a time-ordered list of recordings. parseStreamConfig sets defaults first, then
 * hands each entry to a helper that checks its fields and overwrites or appends to the result. The
 * first bad entry ends the parse with an error naming the device and the entry, and the config may
 * then be partly filled. Recordings are sorted and numbered after the last entry, so their numbers
 * follow time and not the order of the file.
 */
#include "StreamConfig.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace devsim {

namespace {

// Most recordings one device holds, so a typo cannot fill the memory.
constexpr int kMaxRecordings = 100000;

// A whole number field in [low, high]; absent fields keep the value.
bool wholeNumber(const QJsonObject &object, const char *key, int64_t low, int64_t high,
                 int64_t &value, QString &error, const QString &where)
{
    const QJsonValue field = object.value(QLatin1String(key));
    // Just a missing key counts as absent. An explicit null is not undefined, so it fails the
    // isDouble test below and is an error.
    if (field.isUndefined())
        return true;
    const double number = field.toDouble();
    // The round trip through int64_t catches fractions: 2.5 becomes 2, which no longer equals 2.5.
    if (!field.isDouble() || number != double(int64_t(number)) || number < double(low)
        || number > double(high)) {
        error = QStringLiteral("%1: \"%2\" must be a whole number from %3 to %4")
                    .arg(where, QLatin1String(key)).arg(low).arg(high);
        return false;
    }
    value = int64_t(number);
    return true;
}

bool parseProfile(const QJsonObject &entry, const DeviceConfig &device,
                  DeviceStreamConfig &config, QString &error, const QString &where)
{
    // An entry replaces the whole spec, so a field left out takes these values and not those of
    // the default it overwrites: a stream 1 entry without a size becomes 640x360, not 320x180.
    int64_t channel = -1, stream = 0, width = 640, height = 360, fps = 25;
    if (!wholeNumber(entry, "channel", -1, device.channels - 1, channel, error, where)
        || !wholeNumber(entry, "stream", 0, 1, stream, error, where)
        || !wholeNumber(entry, "width", 16, 4096, width, error, where)
        || !wholeNumber(entry, "height", 16, 2160, height, error, where)
        || !wholeNumber(entry, "fps", 1, 60, fps, error, where))
        return false;
    const std::string codec = entry.value(QLatin1String("codec")).toString("h264").toStdString();
    ClipSpec spec;
    // The fields are joined into text such as "h264:640x360:25", so ClipSpec::parse has the last
    // word on codec and size. A codec that is not a string has already fallen back to h264.
    if (!ClipSpec::parse(codec + ":" + std::to_string(width) + "x" + std::to_string(height)
                             + ":" + std::to_string(fps),
                         spec)) {
        error = where + QStringLiteral(": not a stream a clip can be made for");
        return false;
    }
    // A negative channel writes the spec to each channel. Later entries overwrite earlier ones, so
    // a general entry belongs before its exceptions.
    for (int i = 0; i < device.channels; ++i) {
        if (channel < 0 || channel == i)
            config.profiles[size_t(i)][size_t(stream)] = spec;
    }
    return true;
}

bool parseRecordings(const QJsonObject &entry, const DeviceConfig &device, int64_t now,
                     DeviceStreamConfig &config, QString &error, const QString &where)
{
    int64_t channel = -1, start = -3600, duration = 600, count = 1, type = 0;
    if (!wholeNumber(entry, "channel", -1, device.channels - 1, channel, error, where)
        || !wholeNumber(entry, "start", -100LL * 365 * 86400, 365LL * 86400, start, error, where)
        || !wholeNumber(entry, "duration", 1, 31LL * 86400, duration, error, where)
        || !wholeNumber(entry, "count", 1, kMaxRecordings, count, error, where)
        || !wholeNumber(entry, "type", 0, 5, type, error, where))
        return false;
    // Read after duration, which is its default: without "every" the segments follow each other
    // with no gap.
    int64_t every = duration;
    if (!wholeNumber(entry, "every", 1, 31LL * 86400, every, error, where))
        return false;
    const int64_t channels = channel < 0 ? device.channels : 1;
    // Tested before anything is added, and counting what earlier entries added: 30000 segments on
    // each of 4 channels make 120000 and are refused.
    if (int64_t(config.recordings.size()) + count * channels > kMaxRecordings) {
        error = where + QStringLiteral(": more than %1 recordings").arg(kMaxRecordings);
        return false;
    }
    for (int64_t i = 0; i < count; ++i) {
        for (int c = 0; c < device.channels; ++c) {
            if (channel >= 0 && c != channel)
                continue;
            Recording recording;
            recording.channel = c;
            recording.recordType = int(type);
            // With now 10000, start -3600 and every 600, segment 2 starts at 7600; a duration of
            // 600 ends it at 8200.
            recording.start = now + start + i * every;
            recording.stop = recording.start + duration;
            char name[64];
            std::snprintf(name, sizeof name, "ch%02d_%lld_%d.dav", c,
                          static_cast<long long>(recording.start), recording.recordType);
            recording.fileName = name;
            config.recordings.push_back(recording);
        }
    }
    return true;
}

} // namespace

// Null for a channel or stream the device lacks, which callers use as their validity check. The
// pointer leads into profiles, so it lasts until that table is rebuilt.
const ClipSpec *DeviceStreamConfig::profile(int channel, int stream) const
{
    if (channel < 0 || size_t(channel) >= profiles.size() || stream < 0 || stream > 1)
        return nullptr;
    return &profiles[size_t(channel)][size_t(stream)];
}

bool parseStreamConfig(const DeviceConfig &device, int64_t now, DeviceStreamConfig &config,
                       QString &error)
{
    const QString where = QStringLiteral("device \"%1\"").arg(QString::fromStdString(device.name));
    ClipSpec main;
    ClipSpec sub;
    sub.width = 320;
    sub.height = 180;
    // Each channel has both streams even without a "streams" list, and parseProfile relies on the
    // table having this size when it indexes it.
    config.profiles.assign(size_t(std::max(device.channels, 0)), {main, sub});
    config.recordings.clear();
    const QJsonValue streams = device.raw.value(QLatin1String("streams"));
    if (!streams.isUndefined() && !streams.isArray()) {
        error = where + QStringLiteral(": \"streams\" must be a list");
        return false;
    }
    int index = 0;
    for (const QJsonValue &entry : streams.toArray()) {
        const QString at = where + QStringLiteral(" stream %1").arg(index++);
        if (!entry.isObject()) {
            error = at + QStringLiteral(" must be an object");
            return false;
        }
        if (!parseProfile(entry.toObject(), device, config, error, at))
            return false;
    }
    const QJsonValue recordings = device.raw.value(QLatin1String("recordings"));
    if (!recordings.isUndefined() && !recordings.isArray()) {
        error = where + QStringLiteral(": \"recordings\" must be a list");
        return false;
    }
    index = 0;
    for (const QJsonValue &entry : recordings.toArray()) {
        const QString at = where + QStringLiteral(" recording %1").arg(index++);
        if (!entry.isObject()) {
            error = at + QStringLiteral(" must be an object");
            return false;
        }
        if (!parseRecordings(entry.toObject(), device, now, config, error, at))
            return false;
    }
    // Being stable, the sort keeps the config's order for recordings with the same start and
    // channel, so the numbers given below are the same on each parse.
    std::stable_sort(config.recordings.begin(), config.recordings.end(),
                     [](const Recording &a, const Recording &b) {
                         return a.start != b.start ? a.start < b.start : a.channel < b.channel;
                     });
    for (size_t i = 0; i < config.recordings.size(); ++i)
        config.recordings[i].value = int(i + 1);
    return true;
}

} // namespace devsim
