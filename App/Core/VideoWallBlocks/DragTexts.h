#pragma once

#include <QString>

#include <optional>

// The three texts a drag carries onto the wall and plan pages. Drag data can come from any
// program, so every reader checks the whole text before it reads a field and gives no data
// for anything else.

// The "Decode-text" key of a decoder or decoder output: device id, a middle field and a kind
// digit joined by "_" (0 a decoder, 1 an output of a scene decoder, 2 a split-mode output).
struct DecodeKey
{
    static constexpr int kMaxLength = 255;

    int deviceId = 0;
    QString middle; // the decoder's name, the output id text or the six-digit output number
    int kind = 0;

    // "%06d_%s_%01d", at most 255 bytes: a long middle is cut on a character boundary, so
    // the kind always ends the key.
    static QString decodeText(int deviceId, const QString &middle, int kind);
    // The id before the first "_", the kind from the last character and the middle between
    // the first and the last "_" (an output id holding "_" stays whole).
    static std::optional<DecodeKey> readDecodeText(const QString &text);
    // The middle read as a decimal output number; -1 when it is not one.
    int outputNumber() const;
};

// A "Drag-text" of the device tree: group, device and channel in six digits each, then the
// node kind, 19 ASCII digits in all.
struct DragChannel
{
    static constexpr int kLength = 19;

    int group = 0;
    int device = 0;
    int channel = 0;
    int kind = 0;

    static std::optional<DragChannel> readDragText(const QString &text);
};

// The plan view of a "planview-<id>" plain text; 0 when the text is not "planview-" and a
// positive decimal number that fits an int.
int readPlanViewText(const QString &text);
