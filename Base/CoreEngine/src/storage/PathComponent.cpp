/*
 * Turns a text from outside into one path component: separators, colons and control bytes each
 * become "_", so "a/b:c" gives "a_b_c", while bytes from 0x80 up pass unchanged and keep UTF-8
 * names readable.
 */
#include "PathComponent.h"

namespace engine {

namespace {

QByteArray replaceUnsafe(const QByteArray &text)
{
    QByteArray safe = text;
    for (char &c : safe) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7f)
            c = '_';
    }
    return safe;
}

bool isName(const QByteArray &text)
{
    return !text.isEmpty() && text != "." && text != "..";
}

} // namespace

QByteArray SafePathComponent(const QByteArray &text, const QByteArray &fallback)
{
    const QByteArray safe = replaceUnsafe(text);
    if (isName(safe))
        return safe;
    const QByteArray other = replaceUnsafe(fallback);
    return isName(other) ? other : QByteArray("_");
}

} // namespace engine
