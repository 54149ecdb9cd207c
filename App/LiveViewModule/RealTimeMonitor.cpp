#include "RealTimeMonitor.h"

#include "RealTimeScreen.h"

#include <QSlider>
#include <QVBoxLayout>

RealTimeMonitor::RealTimeMonitor(QWidget *parent)
    : QWidget(parent), m_grid(new RealTimeScreen(this)), m_progress(new QSlider(Qt::Horizontal, this))
{
    m_progress->setRange(0, 1000);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_progress);
    m_grid->setSplitNum(4);
}

SingleScreen *RealTimeMonitor::getSingleScreen(int index)
{
    return m_grid->getScreen(index);
}

bool RealTimeMonitor::isTvWallShown()
{
    return false;
}

void RealTimeMonitor::setProgressValue(int value)
{
    m_progress->setValue(value);
}
