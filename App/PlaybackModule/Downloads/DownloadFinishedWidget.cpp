#include "DownloadFinishedWidget.h"

DownloadFinishedWidget::DownloadFinishedWidget(QWidget *parent) : QWidget(parent)
{
}

void DownloadFinishedWidget::reloadDownloads()
{
    ++m_reloads;
}
