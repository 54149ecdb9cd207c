#pragma once

#include <QTableWidget>

// The table of the local file list: six columns with fixed shares of its width, whole rows
// selected one at a time, no editing. Its three query signals and two slots are declared for
// listeners; nothing in the program connects them.
class LocalTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit LocalTableWidget(QWidget *parent = nullptr);

signals:
    void signalQueryRecordVideo();
    void signalQueryDownloadVideo();
    void signalQueryChannelAllVideo();

public slots:
    void onClickedButton();
    void onSelectTypeButton(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
