#pragma once

#include <QWidget>

// The running downloads of the download manager, tab "downloading".
class DownloadDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadDetailWidget(QWidget *parent = nullptr);
};
