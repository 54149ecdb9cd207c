#pragma once

#include "PlaybackRecordModel.h"
#include "RecordSearchCond.h"
#include "RecordSearchProgress.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

class DEVICENOTICE;
class DeviceVideoWidget;
class KVTimeLineWidget;
class LocalInfoWidget;
class LocalVideoWidget;
class PlanViewDatabase;
class QLabel;
class QMovie;
class QStackedLayout;
class RealTimeMonitor;
class TabWidget;
class TickTimer;
struct RecordAttribute;

// The body of the "Playback" page: the shared video grid in playback mode with the time line
// under it, and the tabs "Device record" and "Local record" beside it. It ties grid windows to
// searched channels (the record model) and is the page's one receiver of the engine's replies.
// GUI thread; exactly one exists.
class PlaybackWidget : public QWidget
{
    Q_OBJECT

public:
    // The play state the engine reports for a window; all 0 when it plays nothing.
    struct PlayState
    {
        int playing = 0;
        int paused = 0;
        int stepping = 0;
        int frameRate = 0;
        int soundOn = 0;
        int stream = 0;
        bool running() const { return playing || paused || stepping; }
    };

    explicit PlaybackWidget(QWidget *parent = nullptr);
    ~PlaybackWidget() override;

    // The one page, for the time line's window column; null before it is built.
    static PlaybackWidget *instance();

    // Device id and channel of a window's binding; both untouched when it has none.
    void getWindowChannel(int *deviceId, int *channel, int wndIndex);
    void setFloating(bool floating) { m_floating = floating; }
    bool isFloating() const { return m_floating; }
    void resetControlBarProgress();
    static bool parseWindowKey(const QString &key, int *deviceId, int *channel, int *wndIndex);
    void queryWindow(QVariant cond, bool subStream);
    void loadMarks(int wndIndex, int deviceId, int channel, const QDateTime &day);
    // The engine's play state of a window handle; kind 1 device playback, 2 local file.
    static PlayState playState(int kind, int hwnd);

    // The cut's download tasks are numbered from 1 in each run; tests start a run again.
    static void resetCutTaskCounter();

    // The frame's reset steps on the page's own state.
    void forgetPendingQueries();
    void resetForClose(bool stopAll);

    PlaybackRecordModel &records() { return m_records; }
    const RecordSearchCond &searchCondition() const { return m_searchCond; }
    const RecordSearchProgress &searchProgress() const { return m_progress; }
    int pendingQueries() const { return m_progress.pending(); }
    QDateTime currentDay() const { return m_currentDay; }
    bool cutMode() const { return m_cutMode; }
    void setCutMode(bool on) { m_cutMode = on; }
    bool synchMode() const { return m_synchMode; }

    RealTimeMonitor *grid() const { return m_grid; }
    KVTimeLineWidget *timeLine() const { return m_timeLine; }
    TabWidget *tabWidget() const { return m_tabs; }
    DeviceVideoWidget *devicePanel() const { return m_devicePanel; }
    LocalVideoWidget *localPanel() const { return m_localPanel; }
    LocalInfoWidget *localFiles() const { return m_localFiles; }
    QStackedLayout *bottomArea() const { return m_bottom; }
    QLabel *busyIndicator() const { return m_busy; }
    TickTimer *stallTimer() const { return m_stallTimer; }
    TickTimer *playTimer() const { return m_playTimer; }

signals:
    void refreshPlaybackRecord(int, QList<RecordAttribute *> &recordList);
    void resetTimeLineSearchLogInfo(int row = 0);
    void signalEnableCutTimeLine(bool bEnable);
    void signalRefreshMarkInfo(int row, QList<QDateTime> markList);
    void signalRateChanged(int rate);
    void freshPlaybackButtonStatus(long hwnd);

public slots:
    void tabCurrentChanged(int index);
    void onSlotWindowSelect(int index);
    void setSelectedRow(int index);
    void onSlotPageNextDay();
    void onSlotPagePrevDay();
    void onSlotSearchRecord(QVariant cond);
    void onSlotCutRecord(bool status);
    void onSlotDownRecord();
    void onSlotRefreshPlaybackRecord();
    // Play control, synchronous play, cut and local files: connected here, their behaviour
    // is the play controls' own.
    void onSlotStartPlayback();
    void onSlotStartPlaybackByPos(int pos = 0);
    void onSlotStopPlayback();
    void onSlotPausePlayback();
    void onSlotPlaybackNormal();
    void onSlotNextPlayback();
    void onSlotBackPlayback();
    void onSlotSpeedAddPlayback();
    void onSlotSpeedSubPlayback();
    void onSlotSynchPlayback();
    void onSlotVolumnChanged(int value);
    void onSlotStopAllPlayback();
    void synchStartAllPlayback(QDateTime time = QDateTime());
    void closeWndVideoPlaying(long hwnd);
    void stopTabAllWndVideoPlaying();
    void onSlotStopAllWndVideoPlaying();
    void onSlotCloseSoundStatus();
    void onSlotSelectedTime(QDateTime tm);
    void onSlotCutTimeLine(QDateTime tmStart, QDateTime tmStop);
    void onSlotNewMarkTime(int row, QDateTime time, bool bAdd);
    void resetWindowBindInfomation(int winId = 0);
    void resetWindowNoticeInfomation();
    void resetLocalSearchInfomation();
    void onSlotResetTimelineHistory();
    void onSlotHandleNoticeMessage(int index, int type, int num);
    void onSlotShowPlayWidgetControlBar();
    void onSlotHidePlayWidgetControlBar();
    void onSlotFreshPlaybackButtonStatus(long hwnd);
    void slotWndNumChanged(int count);

protected slots:
    void onSlotDeviceNotice(void *p);
    void onResetQueryObject(int devId, int chanId, int bitstream = 0);
    void onSlotHandleDeviceOffline(int devId, int state);

private slots:
    void onSlotShowSelectedFileInfo(QString filePath);
    void onSlotCurrentSelectPlanviewId(int viewId);
    void onSlotPlanviewDoubleClicked(QString viewIdType);
    void onSlotUpdatePlayWidget();
    void onSlotTimeoutHideNoticeMessage();
    void onSlotPlaySeekingFunc(int pos);
    void onSlotPlayTimeUpdate();
    void onSlotCheckSearchStall();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void connectParts();
    void showBusy();
    void hideBusy();
    void onRecordQueryReply(const DEVICENOTICE &notice);
    // Posts the query of a binding's channel; a query the engine refuses counts as answered.
    void postQuery(WndBindInfo &binding, const RecordSearchCond &cond);
    void showDayOnTimeLine(const QDateTime &day);
    void pageToCurrentDay();
    // The timeline's rows through these two: a row is given again only when its records
    // differ from the ones it shows, so that each reply of a search redraws the rows it changed.
    void showRowRecords(int window, QList<RecordAttribute *> &list);
    void resetTimeLineRows(int window);
    void hideAllNotices();
    int selectedWindow() const;
    // The selected window and its handle; false when either is 0 or less.
    bool selectedHandle(int *window, int *hwnd) const;
    // As selectedHandle, and the window's play runs; when it does not, the buttons go off.
    bool selectedRunning(int *window, int *hwnd);
    // Device and channel of a window's binding key; false without a binding or a key.
    bool bindingChannel(int window, int *deviceId, int *channel, int *stream = nullptr) const;
    // The play kind of the current tab: 1 device playback, 2 local file.
    int playKind() const;
    bool localTab() const;
    void setButtons(bool playing, bool paused, bool stepping);
    // The step of both step buttons; direction 0 forward, 1 back.
    void stepPlayback(int direction);
    // A speed change of the running play; `faster` moves the level up.
    void changeSpeed(bool faster);
    void stopDevicePlayback(int window, int hwnd);
    void stopLocalPlayback(int window, int hwnd);
    // Opens the list's current file in the selected window.
    void startLocalPlayback(int window, int hwnd);
    void startRequest(int window, int hwnd, int deviceId, int channel, int stream,
                      const QDateTime &start, const QDateTime &stop);
    void updateDevicePlayTime(int window, int hwnd);
    void updateLocalPlayTime(int hwnd);
    // The time a synchronisation starts from: the shown day at the picked time of day.
    QDateTime referenceTime() const;

    DeviceVideoWidget *m_devicePanel = nullptr;
    LocalVideoWidget *m_localPanel = nullptr;
    LocalInfoWidget *m_localFiles = nullptr;
    RealTimeMonitor *m_grid = nullptr;
    KVTimeLineWidget *m_timeLine = nullptr;
    TabWidget *m_tabs = nullptr;
    QStackedLayout *m_bottom = nullptr;
    QLabel *m_busy = nullptr;
    QMovie *m_busyMovie = nullptr;
    TickTimer *m_playTimer = nullptr;
    TickTimer *m_stallTimer = nullptr;
    // Opened before each read; the store's connection is shared with the other pages.
    std::unique_ptr<PlanViewDatabase> m_planViews;

    PlaybackRecordModel m_records;
    RecordSearchProgress m_progress;
    RecordSearchCond m_searchCond;
    QDateTime m_currentDay;
    QMap<int, QVector<qint64>> m_shownRows; // window -> start and stop of each record shown
    QDateTime m_selectedTime;
    bool m_cutMode = false;
    QDateTime m_cutStart;
    QDateTime m_cutStop;
    bool m_synchMode = false;
    bool m_timeSelected = false;
    bool m_floating = false;
    QDateTime m_lastPlayTime;
    QDateTime m_lastPlayChange;
};
