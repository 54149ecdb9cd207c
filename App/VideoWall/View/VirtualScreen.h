#pragma once

#include "DecoderBlocks.h"
#include "DecoderFamily.h"

#include "Records/ChannelBindDBInfo.h"
#include "Records/DecodingInfo.h"
#include "Records/DeviceInfo.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class DEVICENOTICE;
class FreeOpenWidget;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QVBoxLayout;
class TickTimer;
class TvwallWndManager;

// One screen tile of the video-wall page: one decoder output, or one virtual screen of a
// wall of scene decoders. It shows the decoder's windows as cells with free windows over
// them, takes dropped cameras and plan views, drives the decoder through the facade and
// turns the decoder's replies into what it shows.
class VirtualScreen : public QWidget
{
    Q_OBJECT

public:
    explicit VirtualScreen(QWidget *parent = nullptr);
    ~VirtualScreen() override;

    void setScreenNumber(int number) { m_screenNumber = number; }
    int screenNumber() const { return m_screenNumber; }

    void setDecodingInfo(const DecodingInfo &decoding);
    DecodingInfo decodingInfo() const { return m_decoding; }
    DeviceInfo decoderInfo() const { return m_decoder; }
    DecoderFamily family() const;
    void setMasterDecoder(int deviceId) { m_masterDecoder = deviceId; }
    int masterDecoder() const { return m_masterDecoder; }
    void setVirtualScreen(int wallId, const QString &screenId, const QRect &wallRect);
    QString screenId() const { return m_screenIdText; }
    int wallId() const { return m_wallId; }
    QRect wallRect() const { return m_wallRect; }
    void resetBinding();
    void resetScreen();
    void loadScene(DecoderScene *scene);
    void copyScene(DecoderScene *out) const;
    int sceneWindowCount() const;
    void setSplit(int n);
    void setGrid(int rows, int cols);
    void appendBindDetails(const TvWallBindDetails *details);
    // Lays out a batch plan's windows and shows each of their first 16 sources in its cell.
    void showBatchPlan(const WindowBatchPlan *plan);
    void selectedBindDetails(TvWallBindDetails *out) const;
    void setSelectionVisible(bool visible);
    void setSplitting(bool splitting) { m_splitting = splitting; }
    bool isSplitting() const { return m_splitting; }
    bool isFetching() const { return m_fetching; }
    void toggleFreeWindowMode();
    bool isDrawing() const { return m_drawing; }
    void fillPlanBuffer(bool keep);
    VirtualScreenPlanBuffer *planBuffer();
    void setPollingData(const DecoderScene *scene);
    void setPollingDataEx(const WindowBatchPlan *plan);
    void stopPolling(bool keepTimer);
    void setPollingState(bool on);
    bool isPolling() const { return m_polling; }

    // What tests and the gallery look at.
    TvwallWndManager *manager() const { return m_manager; }
    QString labelText() const { return m_labelText; }
    bool isLabelShown() const;
    QList<FreeOpenWidget *> freeWindows() const;
    FreeOpenWidget *pendingFreeWindow() const;
    QWidget *currentWindow() const { return m_current; }
    QMenu *menu() const { return m_menu; }
    QAction *alarmWindowAction() const { return m_alarmAction; }
    int planViewWindows() const { return m_planViewWindows; }
    QList<ChannelBindDBInfo> planViewBindings() const { return m_planViewBindings; }
    intptr_t requestValue() const { return m_requestValue; }
    TickTimer *infoTimer() const { return m_infoTimer; }
    TickTimer *resyncTimer() const { return m_resyncTimer; }
    TickTimer *recoverTimer() const { return m_recoverTimer; }
    TickTimer *messageTimer() const { return m_messageTimer; }
    TickTimer *resumeTimer() const { return m_resumeTimer; }
    // The drop of the page's drag data at a point of the screen.
    void dropData(const QMimeData *data, const QPoint &at);

public slots:
    void onSlotReceiveNoticeFunc(void *notice);
    void onSlotMenuStopAllPlayingFunc();
    void onSlotMenuStopCurrPlayingFunc();
    void onSlotMenuSetAsAlarmWindFunc();
    void playVideo(PLAYDATA play);
    void addNewPlanViewSlot(const QString &name);
    void onSlotResumePollingFunc();
    void onSlotSyncPollingBarStatus(bool on);
    void onSlotSyncVirtualSceneFunc();
    void onSlotSyncDecodeSceneFunc();
    void resetFreeWindowSelStatus();
    void onSlotSelectedWindow();
    void onSlotFullScreenWindow();
    void onSlotNormalScreenWindow();
    void onSlotDeleteWindow();
    void onSlotMoveWindow();
    void onSlotSyncSceneDataFunc();
    void onSlotRecoverNotice();
    void onSlotPopMessageBoxFunc();

signals:
    void signalSelectedMe();
    void signalUpdateBindTable();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum FailureKind { NoFailure = -1, OpenFailed = 1, CloseFailed = 3, MoveFailed = 5,
                       PlanFailed = 7 };

    void showLabel(const QString &text);
    void showManager();
    void onInfoTimeout();
    void loadFreeWindows(const DecoderScene *scene);
    void deleteFreeWindows();
    FreeOpenWidget *newFreeWindow();
    void endDrop();
    // Returns false when the drop stopped with a message or silently before its end steps.
    bool dropPlanView(const QMimeData *data);
    bool dropPlanViewOnScene();
    bool dropPlanViewOnSplit();
    bool dropCamera(const QMimeData *data, const QPoint &at);
    bool sendCell(int cell);
    bool masterScreenKnown() const;
    void scheduleResync();
    void scheduleFailure(FailureKind kind, int ms);
    void sendWindowRect(FreeOpenWidget *window);
    // The block of a 1012 open or move: the rectangle in wall units, as new char[].
    void *newWindowRect(const QRect &widgetRect) const;
    void onOpenReply(DEVICENOTICE &notice);
    void onDecoderStateReply(DEVICENOTICE &notice);
    bool sendSourceList(int window, const TvWallBindDetails &details, bool zeroStream);
    FreeOpenWidget *freeWindowOf(QObject *sender) const;
    QString masterText() const { return QString::number(m_masterDecoder); }

    int m_screenNumber = -1;
    int m_planViewWindows = -1;
    bool m_splitting = false;
    QList<ChannelBindDBInfo> m_planViewBindings;
    DecodingInfo m_decoding;
    DeviceInfo m_decoder;
    int m_masterDecoder = 0;
    int m_wallId = 0;
    QString m_screenIdText;
    QRect m_wallRect{0, 0, -1, -1};
    // Allocated on first use: a wall of many screens keeps a plan buffer only where a plan
    // view rolls.
    std::unique_ptr<VirtualScreenPlanBuffer> m_planBuffer;
    std::unique_ptr<DecoderScene> m_pollingScene;
    std::unique_ptr<WindowBatchPlan> m_pollingBatchPlan;
    TickTimer *m_resumeTimer;
    bool m_polling = false;
    QVBoxLayout *m_layout;
    TvwallWndManager *m_manager;
    QLabel *m_label;
    QString m_labelText;
    bool m_fetching = false;
    TickTimer *m_infoTimer;
    TickTimer *m_resyncTimer;
    TickTimer *m_recoverTimer;
    TickTimer *m_messageTimer;
    QMenu *m_menu;
    QAction *m_stopAllAction;
    QAction *m_stopCurrentAction;
    QAction *m_alarmAction;
    QPointer<QWidget> m_current;
    int m_openCounter = 0;
    QPointer<FreeOpenWidget> m_pendingFreeWindow;
    QList<FreeOpenWidget *> m_freeWindows;
    mutable QMutex m_freeWindowLock;
    bool m_drawing = false;
    QPointF m_pressPoint;
    QPointF m_currentPoint;
    FailureKind m_failureKind = NoFailure;
    intptr_t m_requestValue = 0;
};
