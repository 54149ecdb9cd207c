/*
 * Registers two names of one font family as aliases that Qt resolves to an installed CJK font when
 * the named family is absent.
 */
#include "FontRules.h"

#include <QFont>
#include <QString>

namespace {

const QString kCjkFont = QStringLiteral("WenQuanYi Micro Hei");

} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), kCjkFont);
    QFont::insertSubstitution(QString::fromUtf8("微软雅黑"), kCjkFont);
}
