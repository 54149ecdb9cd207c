/*
 * Turns a decoder's raw output configuration into lists of DecoderOutput with Qt strings.
 * outputsOfDecoder fetches the cached blocks of one decoder and joins what outputsOf reads from
 * each; outputName searches such a list.
 */
#include "DecoderOutputs.h"

#include "DecoderBlocks.h"
#include "Managers/NvdDataManager.h"

#include <cstring>

namespace decoderoutputs {

namespace {

// N comes from the array type: in a field of 8, "ab" and a NUL give length 2, and eight characters
// without a NUL give 8.
template <size_t N>
QString fieldText(const char (&field)[N])
{
    const void *nul = std::memchr(field, 0, N);
    const int length = nul ? int(static_cast<const char *>(nul) - field) : int(N);
    return QString::fromUtf8(field, length);
}

} // namespace

QList<DecoderOutput> outputsOf(const NvdVideoOutCfg &config)
{
    QList<DecoderOutput> out;
    if (config.count < 0 || config.count > kMaxOutputs)
        return out;
    for (int i = 0; i < config.count; ++i) {
        const NvdVideoOutEntry &entry = config.outputs[i];
        out.append({entry.state, fieldText(entry.id), fieldText(entry.name)});
    }
    return out;
}

QList<DecoderOutput> outputsOfDecoder(int decoderId, int *blocks)
{
    // Set before the early return, so the caller reads 0 for an invalid id too.
    if (blocks)
        *blocks = 0;
    QList<DecoderOutput> out;
    if (decoderId <= 0)
        return out;
    QList<NvdInfoEntry *> copies;
    NvdDataManager::instance()->getMonitorInfo(copies, decoderId);
    if (blocks)
        *blocks = copies.size();
    for (const NvdInfoEntry *copy : qAsConst(copies)) {
        if (const NvdVideoOutCfg *config = copy->videoOut())
            out.append(outputsOf(*config));
    }
    // The copies belong to this function; the strings in out hold their own text and outlive them.
    qDeleteAll(copies);
    return out;
}

QString outputName(const QList<DecoderOutput> &outputs, const QString &id)
{
    QString name;
    for (const DecoderOutput &output : outputs) {
        if (output.id == id && !output.name.isEmpty())
            name = output.name;
    }
    return name;
}

} // namespace decoderoutputs
