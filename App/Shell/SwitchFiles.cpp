/*
 * Moves one file between two names; when the source name is absent nothing happens, so a repeated
 * call changes nothing.
 */
#include "SwitchFiles.h"

#include <QFile>

void applyVerifySwitchFile(int verifySystem)
{
    const QString enabled = QStringLiteral("vantor.ini");
    const QString disabled = QStringLiteral("vantor_closed.ini");
    if (verifySystem == 1) {
        if (QFile::exists(disabled))
            QFile::rename(disabled, enabled);
    } else if (QFile::exists(enabled)) {
        QFile::rename(enabled, disabled);
    }
}
