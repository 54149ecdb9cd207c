#pragma once

#include "DecoderBlocks.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>

class BusyWidget;
class QMimeData;
class QPushButton;

// One free (roaming) window over a virtual screen of a scene decoder: dragged inside the
// screen, switched to full screen and back, closed, and given cameras by drops. The screen
// turns its signals into the decoder's open, move, raise and close requests; the window
// itself sends only its source list (message 1014).
class FreeOpenWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FreeOpenWidget(QWidget *parent = nullptr);
    ~FreeOpenWidget() override;

    void setWindowNo(int number) { m_windowNo = number; }
    int windowNo() const { return m_windowNo; }
    void setDecoderWindowNo(int number);
    int decoderWindowNo() const { return m_decoderWindowNo; }
    void setScreenInfo(int masterDecoder, int wallId, const QString &screenId);
    const TvWallBindDetails *getBindData() const { return m_bindDetails.get(); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setNormalGeometry(const QRect &rect) { m_normalGeometry = rect; }
    QRect normalGeometry() const { return m_normalGeometry; }
    bool isFullScreen() const { return m_fullScreen; }
    // Takes the window's sources from a scene.
    void loadFromScene(const DecoderScene *scene);
    void clearSources();
    QString caption() const { return m_caption; }
    intptr_t requestValue() const { return m_requestValue; }
    QPushButton *fullScreenButton() const { return m_fullScreenButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    // A drop of the page's drag data on the window.
    void dropData(const QMimeData *data);

public slots:
    void onSlotFullScreenFunc();
    void onSlotCloseFunc();
    void onSlotReceiveNoticeFunc(void *notice);

signals:
    void signalSelected();
    void signalFullScreen();
    void signalNormalScreen();
    void signalDeleteWind();
    void signalMoveWindow();
    void signalSyncScene();
    void signalUpdateScene();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void appendBind(const TvWallBindDetails &details);
    void updateCaption();
    void dropCameras(const QString &dragText);
    void sendSources(bool zeroStream);

    int m_decoderWindowNo = 0;
    int m_windowNo = 0;
    int m_masterDecoder = 0;
    int m_wallId = 0;
    QString m_screenIdText;
    std::unique_ptr<TvWallBindDetails> m_bindDetails;
    QString m_caption;
    BusyWidget *m_busy;
    QPushButton *m_fullScreenButton;
    QPushButton *m_closeButton;
    QRect m_normalGeometry{0, 0, -1, -1};
    bool m_fullScreen = false;
    bool m_dragging = false;
    QPoint m_grabOffset;
    bool m_selected = false;
    intptr_t m_requestValue = 0;
};
