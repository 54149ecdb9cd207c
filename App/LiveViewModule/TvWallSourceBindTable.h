#pragma once

#include <QByteArray>
#include <QWidget>

// The table of the channels bound to the selected TV-wall window, under the live area. For
// now it keeps the bind-details block it is given; the video-wall module shows its rows.
class TvWallSourceBindTable : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallSourceBindTable(QWidget *parent = nullptr);

    // Copies a bind-details block (TvWallViewScreen::kBindBlockSize bytes); null clears it.
    void setBindData(void *block);
    const QByteArray &bindData() const { return m_block; }

private:
    QByteArray m_block;
};
