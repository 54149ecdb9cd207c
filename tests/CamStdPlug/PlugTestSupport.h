#pragma once

// Helpers of the plug-in's tests: the logger's printed lines, the stream pieces reaching the V30
// callbacks, clips made with ffmpeg and an independent cut of Annex-B bytes.

#include "brqnet_plugin.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plugtest {

// Every line the logger prints, from any thread.
class LogCapture
{
public:
    static void Install();
    static void Clear();
    static std::vector<std::string> Lines();
    static bool Has(const std::string &line);
};

struct Piece
{
    int kind = 0;
    int id = 0;
    int flag = 0;
    int dataType = 0;
    intptr_t user = 0;
    QByteArray bytes;
};

// Collects what the V30 data callback receives.
class PieceCollector
{
public:
    static void Clear();
    static std::vector<Piece> Pieces();
    static void Callback(int kind, const StreamDataInfo *data, intptr_t user);
};

struct Nal
{
    size_t offset = 0;      // of the start code
    size_t startCode = 0;   // 3 or 4
    size_t length = 0;      // start code included
    int type = 0;
};

std::vector<Nal> CutNals(const QByteArray &stream);

// Access units as the parser should rebuild them: parameter sets with the following slice,
// every start code widened to 4 bytes. key marks those that begin with a parameter set.
struct AccessUnit
{
    QByteArray bytes;
    bool key = false;
};
std::vector<AccessUnit> AccessUnits(const QByteArray &stream);

// The same stream with every start code cut to 3 bytes.
QByteArray WithShortStartCodes(const QByteArray &stream);

// An H.264 elementary stream from ffmpeg; empty when ffmpeg failed.
QByteArray MakeClip(const QString &folder, int width, int height, int frames,
                    const QString &pixelFormat = QStringLiteral("yuv420p"),
                    const QString &profile = QString());

// Splits of one stream: per NAL unit, per access unit, random chunks (seeded).
std::vector<std::vector<uint8_t>> PerNal(const QByteArray &stream);
std::vector<std::vector<uint8_t>> PerAccessUnit(const QByteArray &stream);
std::vector<std::vector<uint8_t>> RandomChunks(const QByteArray &stream, unsigned seed);

// A frame rebuilt from three consecutive pieces.
struct BuiltFrame
{
    QByteArray header;
    QByteArray payload;
    QByteArray trailer;
};
std::vector<BuiltFrame> FramesOf(const std::vector<Piece> &pieces);

} // namespace plugtest
