#pragma once

#include "ClipFixture.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>

// A clip as the SDK stand-in delivers it: one stream header, then one TQAV frame per access
// unit, with the frames' time stamps.
namespace tqavclip {

struct Stream
{
    cliptest::Clip clip;
    QByteArray header;           // the 40-byte stream header
    QVector<QByteArray> frames;  // one TQAV frame per access unit
    int width = 0;
    int height = 0;

    QByteArray bytes() const; // header and frames
};

struct Options
{
    cliptest::Format format = cliptest::Format::H264;
    int width = 320;
    int height = 240;
    int frames = 25;
    int frameRate = 25;          // written into the header and the key frames
    int64_t firstSeconds = 1767225600;
    int secondsPerFrame = 0;     // stamps advance this much from frame to frame
};

bool makeStream(const Options &options, Stream *stream, QString *error);

// The stream header and the TQAV frames of access units already cut.
QByteArray streamHeader(const Options &options);
QVector<QByteArray> wrapFrames(const Options &options, const QVector<QByteArray> &accessUnits);

// Cuts the bytes at random places and puts the stream header again in front of some
// pieces, as a stream that was restarted or saved in blocks arrives.
QVector<QByteArray> randomSplits(const QByteArray &bytes, const QByteArray &header,
                                 uint32_t seed);

} // namespace tqavclip
