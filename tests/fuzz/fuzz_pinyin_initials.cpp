// Arbitrary bytes as a GB18030 name for the history key filter: the byte walk never reads past
// the input and never grows it, and the text form survives broken sequences.

#include "PinyinInitials.h"

#include <QTextCodec>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QByteArray initials = pinyinInitialBytes(bytes);
    if (initials.size() > bytes.size())
        abort();
    if (QTextCodec *codec = QTextCodec::codecForName("GB18030"))
        pinyinInitials(codec->toUnicode(bytes));
    return 0;
}
