#include "DownloadDetailWidget.h"

DownloadDetailWidget::DownloadDetailWidget(QWidget *parent) : QWidget(parent)
{
}
