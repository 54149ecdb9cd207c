#pragma once

#include <QList>
#include <QString>

struct NvdVideoOutCfg;

// One video output of a decoder, as its output configuration lists it.
struct DecoderOutput
{
    int state = 0; // 1 usable, 2 not
    QString id;
    QString name;
};

namespace decoderoutputs {

constexpr int kMaxOutputs = 128;

// The outputs of one configuration block; none when its count lies outside 0 to 128. Texts are
// read up to their NUL or the end of their field, so an unterminated field cannot overrun.
QList<DecoderOutput> outputsOf(const NvdVideoOutCfg &config);
// The outputs the decoder cache holds for that decoder, read from copies freed at once.
QList<DecoderOutput> outputsOfDecoder(int decoderId, int *blocks = nullptr);
// The name of the output with that id, the last such entry with a name winning; empty when
// none has one.
QString outputName(const QList<DecoderOutput> &outputs, const QString &id);

} // namespace decoderoutputs
