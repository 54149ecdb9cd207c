#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

enum class VideoCodec { H264, H265 };

// What a clip is made of: a moving test pattern of one size and rate.
struct ClipSpec
{
    VideoCodec codec = VideoCodec::H264;
    int width = 640;
    int height = 360;
    int fps = 25;

    // "h264:640x360:25"
    std::string text() const;
    static bool parse(const std::string &text, ClipSpec &spec);
    bool operator<(const ClipSpec &other) const { return text() < other.text(); }
};

// One clip cut into access units; looped, it never breaks decoding: the GOPs are closed and
// every key frame carries its parameter sets.
struct Clip
{
    ClipSpec spec;
    std::vector<std::vector<uint8_t>> units;
    std::vector<bool> key;

    size_t size() const { return units.size(); }
    // The key frame at or before a frame, and the first one after it (wrapping to 0).
    size_t keyAtOrBefore(size_t index) const;
    size_t nextKey(size_t index) const;
};

// Clips made once with ffmpeg into a cache folder and kept in memory once read.
class ClipLibrary
{
public:
    // Longest clip and largest size made for the site's streams.
    static constexpr int kSeconds = 2;

    // The folder: DEVSIM_CLIP_DIR, else ~/.cache/lumora/devsim-clips.
    static QString cacheFolder();
    static QString fileName(const ClipSpec &spec);

    // Makes the clip's file when it is missing; false with a reason.
    static bool make(const QString &folder, const ClipSpec &spec, QString &error);

    // The clip, made when missing; null with a reason.
    std::shared_ptr<const Clip> clip(const ClipSpec &spec, QString &error);

    // Cuts an elementary stream into access units; false when it holds no key frame first.
    static bool split(VideoCodec codec, const uint8_t *data, size_t size, Clip &clip);

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Clip>> m_clips;
};

} // namespace devsim
