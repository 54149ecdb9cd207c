#pragma once

#include "Records/DownloadDBInfo.h"

#include <QWidget>

class PushButton;

// The buttons of one finished download's row: play, show in the file manager, delete. Keeps a
// copy of its row's record; clicks leave as signals, queued, so that the row may be deleted
// by the slot a click reaches.
class FinishedOperatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FinishedOperatorWidget(const DownloadDBInfo &record, QWidget *parent = nullptr);

    const DownloadDBInfo &record() const { return m_record; }
    PushButton *playButton() const { return m_play; }
    PushButton *openButton() const { return m_open; }
    PushButton *clearButton() const { return m_clear; }

signals:
    void onClickedPlayButton();
    void onClickedClearButton();
    void onClickedOpenDirButton();

private:
    PushButton *makeButton(const QString &picture, const QString &tip);

    PushButton *m_play;
    PushButton *m_open;
    PushButton *m_clear;
    DownloadDBInfo m_record;
};
