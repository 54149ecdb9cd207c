#pragma once

#include <QByteArray>

namespace engine {

// One folder or file name built from a text a device or the SDK gave: "/", "\", ":", control
// characters and NUL become "_"; "." and ".." are refused and, like an empty result, give
// `fallback` (itself made safe the same way, "_" when it is no name either).
QByteArray SafePathComponent(const QByteArray &text, const QByteArray &fallback);

} // namespace engine
