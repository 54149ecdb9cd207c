#include "LocalVideoWidget.h"

LocalVideoWidget::LocalVideoWidget(QWidget *parent) : QWidget(parent)
{
}

void LocalVideoWidget::hideCalendar()
{
}

void LocalVideoWidget::resetConditions()
{
    m_fileKind = 0;
}
