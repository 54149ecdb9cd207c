#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace devsim {

// The virtual matrix a decoder entry may start with, "matrix" in its config entry:
//   { "name": TEXT, "screens": [ { "id": TEXT, "name": TEXT, "rect": [L, T, R, B],
//     "outputs": [ OUTPUT-ID or { "id": OUTPUT-ID, "rect": [L, T, R, B] }, ... ] }, ... ] }
// Rectangles are wall units (0 to 8192); an output without its own rectangle covers its
// screen. The block is what a 1010 write of that matrix would leave. An entry without
// "matrix" gives an empty block; a malformed one gives false with the reason.
bool parseStartMatrix(const QJsonObject &device, std::vector<uint8_t> &block, QString &error);

} // namespace devsim
