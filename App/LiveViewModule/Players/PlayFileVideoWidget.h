#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class DownloadProgressDialog;
class EventVideoArea;
class PlayCtrlBar;
struct EventPlayState;

// The file page of the player dialog: plays one local ".dav" recording through the logic
// library, named by its video area's window handle, with the play control bar under it, and
// offers a save-as copy. The logic library is asked for the play state before every action.
class PlayFileVideoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLocalFile = 2;
    static constexpr int kPauseSettleMs = 50;

    explicit PlayFileVideoWidget(QWidget *parent = nullptr);
    ~PlayFileVideoWidget() override;

    // Reads the file's play type from its trailer and its device and channel from its name.
    void setFile(const QString &path);

    QString filePath() const { return m_path; }
    // -1 until a file with a readable trailer is set.
    int playType() const { return m_playType; }
    int deviceId() const { return m_deviceId; }
    // 1-based.
    int channel() const { return m_channel; }
    QPixmap heldPicture() const { return m_held; }
    EventVideoArea *videoArea() const { return m_area; }
    PlayCtrlBar *controlBar() const { return m_bar; }
    DownloadProgressDialog *saveDialog() const { return m_saveDialog; }
    int window() const;

signals:
    void signalClosePlayingOk();

public slots:
    void onClickedPlay();
    void onClickedPause();
    void onClickedStop();
    void onClickedPrev();
    void onClickedBack();
    void onClickedSpeedAdd();
    void onClickedSpeedSub();
    void onClickedSaveAs();
    void onClickedZoom();
    void onSliderValueChanged(int value);

private slots:
    void onSlotReceiveNotify(void *p);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    EventPlayState state() const;
    bool fileReadable() const;
    void fillHeld();
    void grabHeld();
    void step(int direction);

    QString m_path;
    int m_playType = -1;
    int m_deviceId = 0;
    int m_channel = 0;
    QPixmap m_held;
    EventVideoArea *m_area;
    PlayCtrlBar *m_bar;
    DownloadProgressDialog *m_saveDialog;
};
