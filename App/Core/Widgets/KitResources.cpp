#include "KitResources.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

static void initPictures()
{
    // Outside any namespace: the resource's init function is a global symbol.
    Q_INIT_RESOURCE(lumora_pictures);
}

namespace lumora {

void initLumoraResources()
{
    initPictures();
}

void installFontRules()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    // The style sheets' CJK family, by either of its names.
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), cjk);
    QFont::insertSubstitution(QString::fromUtf8("微软雅黑"), cjk);
}

} // namespace lumora
