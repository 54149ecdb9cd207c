/*
 * Turns the "matrix" object of a device's JSON entry into the binary block of a virtual matrix.
 * The block is built in a zeroed buffer: first the name and screen count, then each screen with
 * its rectangle, then that screen's outputs. Every text and rectangle passes through two checking
 * helpers, and the first one that fails ends the parse with a message saying where. The caller's
 * block is filled only at the very end, so after a failure it is empty.
 */
#include "StartMatrix.h"

#include "brqnet_wire_decoder_blocks.h"

#include <QJsonArray>

#include <cstring>

namespace devsim {

namespace {

constexpr int kWallUnits = 8192;
constexpr int kScreens = 32;
constexpr int kWindows = 129;

// On failure some elements may already be overwritten, so callers must drop the rectangle when
// this gives false.
bool readRect(const QJsonValue &value, int32_t (&rect)[4])
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = array.at(i);
        const double d = v.toDouble(-1);
        // Refuses non-numbers, fractions such as 10.5, and values outside 0 to 8192, both ends
        // allowed.
        if (!v.isDouble() || d != int(d) || d < 0 || d > kWallUnits)
            return false;
        rect[i] = int32_t(d);
    }
    // The edges must be strictly ordered, so a rectangle without width or height is refused.
    return rect[0] < rect[2] && rect[1] < rect[3];
}

// Copies no terminator: the field must be zeroed beforehand, and the length check, made on UTF-8
// bytes and not on characters, leaves at least one zero at the end.
bool putText(char *field, size_t capacity, const QJsonValue &value, bool required)
{
    // Only an absent key counts as left out. A JSON null is a value that is not a string and fails
    // below.
    if (value.isUndefined() && !required)
        return true;
    const QByteArray text = value.toString().toUtf8();
    if (!value.isString() || (required && text.isEmpty()) || size_t(text.size()) >= capacity)
        return false;
    std::memcpy(field, text.constData(), size_t(text.size()));
    return true;
}

} // namespace

bool parseStartMatrix(const QJsonObject &device, std::vector<uint8_t> &block, QString &error)
{
    block.clear();
    const QJsonValue entry = device.value(QLatin1String("matrix"));
    if (entry.isUndefined())
        return true;
    const QString where = QStringLiteral("device \"%1\" matrix")
                              .arg(device.value(QLatin1String("name")).toString());
    const QJsonObject object = entry.toObject();
    const QJsonArray screens = object.value(QLatin1String("screens")).toArray();
    // Zero-filled so that texts end in NUL and unused screens and windows stay zero.
    std::vector<uint8_t> bytes(sizeof(BRQNET_NvdVirtualMatrix), 0);
    auto *matrix = reinterpret_cast<BRQNET_NvdVirtualMatrix *>(bytes.data());
    // A missing "screens" would convert to an empty array and pass the size check, so its type is
    // tested separately. An empty array is accepted and gives a matrix with no screens.
    if (!entry.isObject() || !object.value(QLatin1String("screens")).isArray()
        || screens.size() > kScreens
        || !putText(matrix->name, sizeof matrix->name, object.value(QLatin1String("name")),
                    false)) {
        error = where + QStringLiteral(": needs \"screens\", at most 32, and a short \"name\"");
        return false;
    }
    matrix->screenCount = screens.size();
    for (int i = 0; i < screens.size(); ++i) {
        const QJsonObject screen = screens.at(i).toObject();
        BRQNET_VirtualMatrixScreen &out = matrix->screens[i];
        int32_t rect[4];
        const QJsonArray outputs = screen.value(QLatin1String("outputs")).toArray();
        if (!putText(out.screenID, sizeof out.screenID, screen.value(QLatin1String("id")), true)
            || !putText(out.name, sizeof out.name, screen.value(QLatin1String("name")), false)
            || !readRect(screen.value(QLatin1String("rect")), rect)
            || outputs.size() > kWindows) {
            // Screens and outputs are numbered from 1 in the messages, while the loops count from
            // 0.
            error = where + QStringLiteral(" screen %1: needs an \"id\", a \"rect\" of four wall "
                                           "units and at most 129 \"outputs\"").arg(i + 1);
            return false;
        }
        out.left = rect[0];
        out.top = rect[1];
        out.right = rect[2];
        out.bottom = rect[3];
        out.windowCount = outputs.size();
        for (int w = 0; w < outputs.size(); ++w) {
            BRQNET_VirtualMatrixWindow &window = out.windows[w];
            const QJsonValue output = outputs.at(w);
            // Starts as the screen's rectangle and is replaced only when the output brings its
            // own.
            int32_t at[4] = {rect[0], rect[1], rect[2], rect[3]};
            // An output may be a plain id string or an object holding "id". For a string, toObject
            // below gives an empty object, so its "rect" is undefined and the screen's rectangle
            // stays.
            const QJsonValue id = output.isObject() ? output.toObject().value(QLatin1String("id"))
                                                    : output;
            const QJsonValue own = output.toObject().value(QLatin1String("rect"));
            if (!putText(window.decodeid, sizeof window.decodeid, id, true)
                || (!own.isUndefined() && !readRect(own, at))) {
                error = where + QStringLiteral(" screen %1 output %2: needs an id and at most "
                                               "a \"rect\" of four wall units")
                                    .arg(i + 1).arg(w + 1);
                return false;
            }
            window.left = at[0];
            window.top = at[1];
            window.right = at[2];
            window.bottom = at[3];
        }
    }
    block = std::move(bytes);
    return true;
}

} // namespace devsim
