#include "KitResources.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>
#include <QtGlobal>

#include <algorithm>

static void initPictures()
{
    // Outside any namespace: the resource's init function is a global symbol.
    Q_INIT_RESOURCE(lumora_pictures);
}

namespace lumora {

void initLumoraResources()
{
    initPictures();
    // The pictures decode to about 30 MB, the skins 3 MB each: with Qt's 10 MB every main
    // window made decoded most of them again.
    constexpr int picturesKb = 40 * 1024;
    QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), picturesKb));
}

QIcon pictureIcon(const QString &path)
{
    if (!path.startsWith(QLatin1String(":/")))
        return QIcon(path);
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(path);
    if (it == icons.constEnd())
        it = icons.insert(path, QIcon(QPixmap(path)));
    return *it;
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
