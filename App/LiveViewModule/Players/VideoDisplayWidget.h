#pragma once

#include <QWidget>

class EventRealvideoWidget;
class EventRecordvideoWidget;
class PlayFileVideoWidget;
class QPushButton;
class QStackedWidget;

// The small modal player dialog: live video of one channel (page 0), the recording around an
// event (page 1) or one local ".dav" file (page 2). Callers pick the page, then show it; the
// close button stops the page and hides the dialog, which its owner keeps.
class VideoDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLivePage = 0;
    static constexpr int kRecordPage = 1;
    static constexpr int kFilePage = 2;
    static constexpr int kSettleMs = 100;

    explicit VideoDisplayWidget(QWidget *parent = nullptr);
    ~VideoDisplayWidget() override;

    // 1 and 2 select their pages, every other value the live page.
    void setPlayerPage(int page);
    void playFile(const QString &path);
    // The live video of a 1-based channel.
    void previewChannel(int deviceId, int channel);

    bool isPlaying() const { return m_playing; }
    int currentPage() const;
    QPushButton *closeButton() const { return m_close; }
    EventRealvideoWidget *livePage() const { return m_live; }
    EventRecordvideoWidget *recordPage() const { return m_record; }
    PlayFileVideoWidget *filePage() const { return m_file; }

public slots:
    void onSlotExitDialog();
    void onSlotUpdatePlayingStatus();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_close;
    QStackedWidget *m_pages;
    EventRealvideoWidget *m_live;
    EventRecordvideoWidget *m_record;
    PlayFileVideoWidget *m_file;
    bool m_playing = false;
};
