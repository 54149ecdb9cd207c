/*
 * Chooses the title band's look: a strip in the theme colour or a skin picture, and button
 * pictures from the set that matches the skin flag the caller passes.
 */
#include "Widgets/TitleBand.h"

#include "Theme.h"

#include <QPainter>

namespace TitleBand {

void paint(QPainter &painter, const QRect &window, int height)
{
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin()) {
        painter.fillRect(QRect(window.left(), window.top(), window.width(), height),
                         theme->color());
        return;
    }
    // The picture is scaled to the whole window, so `height` plays no part here. A null picture
    // paints nothing and leaves what the caller has already drawn.
    const QPixmap skin = theme->skinPixmap(false);
    if (!skin.isNull())
        painter.drawPixmap(window, skin);
}

QString maxPicture(bool maximised, bool defaultSkin)
{
    if (maximised)
        return defaultSkin ? QStringLiteral(":/sysButton/restore")
                           : QStringLiteral(":/skin_sysButton/restore");
    return defaultSkin ? QStringLiteral(":/sysButton/max") : QStringLiteral(":/skin_sysButton/max");
}

QString returnPicture(bool defaultSkin)
{
    return defaultSkin ? QStringLiteral(":/sysButton/returntowidget")
                                              : QStringLiteral(":/skin_sysButton/dragreturn");
}

bool isDefaultSkin()
{
    return Theme::instance()->isDefaultSkin();
}

} // namespace TitleBand
