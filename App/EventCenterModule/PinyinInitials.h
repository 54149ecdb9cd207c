#pragma once

#include <QByteArray>
#include <QString>

// The pinyin initials of a name for the history key filter: each GB2312 Chinese character
// becomes the upper-case initial of its reading; other bytes pass as they are.
QString pinyinInitials(const QString &text);
// The same walk over GB18030 bytes.
QByteArray pinyinInitialBytes(const QByteArray &bytes);
