#include "TvWallViewScreen.h"

TvWallViewScreen::TvWallViewScreen(QWidget *parent)
    : QWidget(parent)
{
}

void TvWallViewScreen::onSlotRefreshTvWallStatusFunc()
{
    ++m_refreshes;
}

void TvWallViewScreen::setActive(int active)
{
    m_active = active;
}

void TvWallViewScreen::setPlanViewId(int id)
{
    m_planViewId = id;
}

void TvWallViewScreen::startPlanPolling(PlanViewDBInfo view, bool on)
{
    m_polledView = view;
    m_polling = on;
}

void TvWallViewScreen::getSelectedBindData(void *block)
{
    // No wall window is selected on an empty page: the block stays as given.
    Q_UNUSED(block);
}

void TvWallViewScreen::playOnSelectedScreen(PLAYDATA play)
{
    m_lastPlayed = play;
}
