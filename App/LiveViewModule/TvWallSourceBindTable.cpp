/*
 * Keeps its own copy of the block, so the caller's buffer need only live through the setBindData
 * call.
 */
#include "TvWallSourceBindTable.h"

#include "TvWallViewScreen.h"

TvWallSourceBindTable::TvWallSourceBindTable(QWidget *parent)
    : QWidget(parent)
{
}

void TvWallSourceBindTable::setBindData(void *block)
{
    if (!block) {
        m_block.clear();
        return;
    }
    m_block = QByteArray(static_cast<const char *>(block), TvWallViewScreen::kBindBlockSize);
}
