#include "KitResources.h"

#include <QFont>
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
}

} // namespace lumora
