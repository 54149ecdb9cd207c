/*
 * Fills a task panel scheme with fixed colours, font and header height, and offers one shared
 * instance of it.
 */
#include "iisTaskPanelScheme.h"

iisVWS700TaskPanelScheme::iisVWS700TaskPanelScheme()
{
    headerColor = QColor(0xD6, 0xE6, 0xF5);
    headerTextColor = QColor(0x2B, 0x4A, 0x66);
    bodyColor = QColor(Qt::white);
    borderColor = QColor(0xC7, 0xCA, 0xCA);
    headerFont = QFont(QStringLiteral("Arial"));
    headerFont.setPixelSize(12);
    headerFont.setBold(true);
    headerHeight = 24;
}

iisTaskPanelScheme *iisVWS700TaskPanelScheme::defaultScheme()
{
    // Built on the first call and kept until exit, so callers must not delete it.
    static iisVWS700TaskPanelScheme scheme;
    return &scheme;
}
