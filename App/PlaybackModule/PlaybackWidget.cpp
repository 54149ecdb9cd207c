/*
 * Runs the playback page: the window grid with its control bar, the time line or local file list
 * below it, and the two search panels beside it. A device search posts a query per channel through
 * CCommon; the answers return as notices to onSlotDeviceNotice(), which stores the records in
 * m_records and refreshes the time line rows. m_progress follows the open queries and decides when
 * the busy ring goes down. The current tab separates device playback from local file playback, and
 * the stop paths branch on it because the two are closed through different engine calls.
 */
#include "PlaybackWidget.h"

#include "DeviceVideoWidget.h"
#include "LocalInfoWidget.h"
#include "LocalVideoWidget.h"
#include "PlaybackRequest.h"
#include "TimeLine/KVTimeLineWidget.h"
#include "TimeLine/LeftWindowWidget.h"

#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "MainWindowPointer.h"
#include "Managers/CDevManager.h"
#include "Widgets/TabWidget.h"
#include "Widgets/TickTimer.h"

#include "EngineRecords.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QRegion>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>

#include <lumora/Clock.h>

namespace {

constexpr int kBottomHeight = 176;
// How often the page looks for a stall. How long a search may stay silent is decided by
// m_progress, not here.
constexpr int kStallCheckMs = 1000;
// Serves both the query texts sent to the engine and the parsing of stored mark times, so a change
// affects both.
const char kRequestTime[] = "yyyy-MM-dd hh:mm:ss";

// The page constructed last, or null. instance() and the window channel source read it.
PlaybackWidget *g_page = nullptr;

// m_progress is fed from the monotonic clock, so that setting the system time neither fakes a
// stall nor hides one.
int64_t nowMs()
{
    return lumora::clock().monotonicMs();
}

// The engine gets a moment between two synchronous stops.
void pauseBetweenStops()
{
    // Blocks the GUI thread: stopping nine playing windows costs about 45 ms here on top of the
    // stops.
    QThread::msleep(5);
}

// Releases the page's reference on every way out of the notice slot.
class NoticeReference
{
public:
    explicit NoticeReference(DEVICENOTICE *notice) : m_notice(notice) { m_notice->AddRef(); }
    ~NoticeReference() { m_notice->Release(); }
    // A copy would call Release() for a reference it never added.
    NoticeReference(const NoticeReference &) = delete;
    NoticeReference &operator=(const NoticeReference &) = delete;

private:
    DEVICENOTICE *m_notice;
};

} // namespace

PlaybackWidget::PlaybackWidget(QWidget *parent)
    : QWidget(parent),
      m_planViews(std::make_unique<PlanViewDatabase>()),
      m_currentDay(playbackrequest::now()),
      m_selectedTime(QDateTime(playbackrequest::now().date(), QTime(0, 0, 0))),
      m_lastPlayChange(playbackrequest::now())
{
    // The search conditions travel as this type inside a QVariant, so it is registered before the
    // panels exist.
    RecordSearchCond::registerMetaType();
    g_page = this;
    // The source captures nothing and goes through g_page, so a call without a page leaves the
    // outputs alone instead of reaching a deleted object.
    LeftWindowWidget::setWindowChannelSource([](int window, int *deviceId, int *channel) {
        if (g_page)
            g_page->getWindowChannel(deviceId, channel, window);
    });
    buildLayout();
    connectParts();
    // Brings the page into its first state through the same path as a tab change. The ring and
    // both timers do not exist yet, so whatever this call reaches must not use them.
    tabCurrentChanged(0);
    m_grid->setSelectedWnd(1);
    m_timeLine->scrollToRow(1);

    // Without a parent the label is a window of its own and can stand over the whole main window;
    // the destructor has to delete it for the same reason.
    m_busy = new QLabel;
    m_busyMovie = new QMovie(QStringLiteral(":/busyWidget/loop"), QByteArray(), m_busy);
    m_busyMovie->setScaledSize(QSize(100, 100));
    m_busy->setMovie(m_busyMovie);
    m_busy->setFixedSize(100, 100);
    m_busy->setAttribute(Qt::WA_TranslucentBackground);
    // While the ring shows, it blocks input to the application's other windows. Every search that
    // shows it therefore needs a way to hideBusy(): the last reply, a failed post or the stall
    // check.
    m_busy->setWindowModality(Qt::ApplicationModal);
    m_busy->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The ring's disc keeps its round shape also where no compositor blends the corners.
    m_busy->setMask(QRegion(0, 0, 100, 100, QRegion::Ellipse));
    m_busy->hide();
    m_stallTimer = new TickTimer(this);
    m_stallTimer->setInterval(kStallCheckMs);
    connect(m_stallTimer, &TickTimer::timeout, this, &PlaybackWidget::onSlotCheckSearchStall);

    m_playTimer = new TickTimer(this);
    connect(m_playTimer, &TickTimer::timeout, this, &PlaybackWidget::onSlotPlayTimeUpdate);
    // Starts with the page, not with a playback, and goes on ticking until closeEvent() or the
    // destructor stops it.
    m_playTimer->start(1000);
    m_lastPlayTime = QDateTime();
    m_lastPlayChange = playbackrequest::now();
}

PlaybackWidget::~PlaybackWidget()
{
    m_playTimer->stop();
    // No parent would free the label. Its movie is its child and goes with it.
    delete m_busy;
    // If a later page has taken over g_page, its pointer and channel source must survive the end
    // of this one.
    if (g_page == this) {
        g_page = nullptr;
        LeftWindowWidget::setWindowChannelSource({});
    }
}

PlaybackWidget *PlaybackWidget::instance()
{
    return g_page;
}

void PlaybackWidget::buildLayout()
{
    auto *mainLayout = new QHBoxLayout(this);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setContentsMargins(0, 0, 0, 0);
    splitter->setHandleWidth(5);
    mainLayout->addWidget(splitter);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *gridLayout = new QVBoxLayout;
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new RealTimeMonitor(this);
    m_grid->setSplitNum(4);
    m_grid->enterPlaybackMode(true);
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout->addWidget(m_grid);
    leftLayout->addLayout(gridLayout);

    auto *bottom = new QWidget(left);
    bottom->setFixedHeight(kBottomHeight);
    m_bottom = new QStackedLayout(bottom);
    m_bottom->setSpacing(0);
    m_bottom->setContentsMargins(0, 0, 0, 0);
    m_timeLine = new KVTimeLineWidget(bottom);
    // The time line and the file list share one height, so that a tab change does not resize the
    // grid above.
    m_timeLine->setFixedHeight(kBottomHeight);
    m_localFiles = new LocalInfoWidget(bottom);
    m_localFiles->setFixedHeight(kBottomHeight);
    // The stack order follows the tab order: 0 is the time line for device records, 1 the file
    // list for local ones. tabCurrentChanged() relies on it.
    m_bottom->addWidget(m_timeLine);
    m_bottom->addWidget(m_localFiles);
    m_bottom->setCurrentIndex(0);
    leftLayout->addWidget(bottom);

    m_tabs = new TabWidget(splitter);
    m_tabs->setFixedWidth(230);
    m_devicePanel = new DeviceVideoWidget(m_tabs);
    m_localPanel = new LocalVideoWidget(m_tabs);
    // The tab positions carry meaning: the page compares currentIndex() with 0 for device records
    // and 1 for local ones throughout, so reordering the tabs means changing those tests too.
    m_tabs->addTab(m_devicePanel, tr("Device record"), QSize(113, 30));
    m_tabs->addTab(m_localPanel, tr("Local record"), QSize(114, 30));
    m_tabs->setCurrentIndex(0);

    splitter->addWidget(left);
    splitter->addWidget(m_tabs);
    // Extra width goes to the grid side; the tabs keep their 230 pixels.
    splitter->setStretchFactor(0, 1);
    // The splitter would lay the tabs out at their size hint, wider than their fixed width, and
    // leave the difference empty right of them.
    splitter->setSizes({left->sizeHint().width(), m_tabs->width()});
    // A disabled handle takes no drag, so the user cannot pull the split away from the fixed width
    // of the tabs.
    for (int i = 0; i < splitter->count(); ++i)
        splitter->handle(i)->setEnabled(false);
}

void PlaybackWidget::connectParts()
{
    connect(m_grid, &RealTimeMonitor::signalScreenNumChanged, this,
            &PlaybackWidget::slotWndNumChanged);
    connect(m_grid, &RealTimeMonitor::wasSelected, this, &PlaybackWidget::onSlotWindowSelect);
    // Slots run in the order of their connection: the grid selects the row's window first, and
    // setSelectedRow() then reads the state of that window through handle 0. Swapped, it would
    // show the state of the window selected before.
    connect(m_timeLine, &KVTimeLineWidget::rowSelected, m_grid, &RealTimeMonitor::setSelectedWnd);
    connect(m_timeLine, &KVTimeLineWidget::rowSelected, this, &PlaybackWidget::setSelectedRow);
    connect(m_tabs, &TabWidget::currentChanged, this, &PlaybackWidget::tabCurrentChanged);
    connect(m_devicePanel, &DeviceVideoWidget::signalResetTimelineHistory, this,
            &PlaybackWidget::onSlotResetTimelineHistory);
    connect(m_devicePanel, &DeviceVideoWidget::onSignalSearchRecord, this,
            &PlaybackWidget::onSlotSearchRecord);
    connect(m_devicePanel, &DeviceVideoWidget::onSignalCutRecord, this,
            &PlaybackWidget::onSlotCutRecord);
    connect(m_devicePanel, &DeviceVideoWidget::onSignalDownRecord, this,
            &PlaybackWidget::onSlotDownRecord);
    connect(m_localPanel, &LocalVideoWidget::onSignalSearchRecord, this,
            &PlaybackWidget::onSlotSearchRecord);
    connect(m_localPanel, &LocalVideoWidget::onSignalSaveRecord, m_localFiles,
            &LocalInfoWidget::onSlotSaveRecord);
    connect(m_localPanel, &LocalVideoWidget::onSignalDownRecord, m_localFiles,
            &LocalInfoWidget::onSlotDownloadRecord);
    connect(m_devicePanel, &DeviceVideoWidget::currentSelectPlanviewId, this,
            &PlaybackWidget::onSlotCurrentSelectPlanviewId);
    connect(m_devicePanel, &DeviceVideoWidget::planviewDoubleClicked, this,
            &PlaybackWidget::onSlotPlanviewDoubleClicked);
    connect(m_localPanel, &LocalVideoWidget::signalShowVideoModel, this,
            &PlaybackWidget::onSlotShowPlayWidgetControlBar);
    connect(m_localPanel, &LocalVideoWidget::signalShowPhotoModel, this,
            &PlaybackWidget::onSlotHidePlayWidgetControlBar);
    CCommon *facade = CCommon::instance();
    connect(facade, &CCommon::signalDeviceNotice, this, &PlaybackWidget::onSlotDeviceNotice);
    connect(facade, &CCommon::closeVolume, this, &PlaybackWidget::onSlotCloseSoundStatus);
    connect(this, &PlaybackWidget::refreshPlaybackRecord, m_timeLine,
            &KVTimeLineWidget::refreshTimeLineRecord);
    connect(m_grid, &RealTimeMonitor::startPlayback, this, &PlaybackWidget::onSlotStartPlayback);
    connect(m_grid, &RealTimeMonitor::stopPlayback, this, &PlaybackWidget::onSlotStopPlayback);
    connect(m_grid, &RealTimeMonitor::pausePlayback, this, &PlaybackWidget::onSlotPausePlayback);
    connect(m_grid, &RealTimeMonitor::playbackNormal, this,
            &PlaybackWidget::onSlotPlaybackNormal);
    // Both step buttons of the control bar step one frame.
    connect(m_grid, &RealTimeMonitor::prevPlayback, this, &PlaybackWidget::onSlotNextPlayback);
    connect(m_grid, &RealTimeMonitor::backPlayback, this, &PlaybackWidget::onSlotBackPlayback);
    connect(m_grid, &RealTimeMonitor::speedAdd, this, &PlaybackWidget::onSlotSpeedAddPlayback);
    connect(m_grid, &RealTimeMonitor::speedSub, this, &PlaybackWidget::onSlotSpeedSubPlayback);
    connect(m_grid, &RealTimeMonitor::synchroPlayback, this, &PlaybackWidget::onSlotSynchPlayback);
    connect(m_grid, &RealTimeMonitor::stopAllPlayback, this,
            &PlaybackWidget::onSlotStopAllPlayback);
    connect(m_grid, &RealTimeMonitor::progressSliderMoved, this,
            &PlaybackWidget::onSlotPlaySeekingFunc);
    connect(m_grid, &RealTimeMonitor::volumeChanged, this, &PlaybackWidget::onSlotVolumnChanged);
    connect(this, &PlaybackWidget::signalRateChanged, m_grid, &RealTimeMonitor::signalRateChanged);
    connect(m_grid, &RealTimeMonitor::closeWndVideo, this, &PlaybackWidget::closeWndVideoPlaying);
    connect(m_timeLine, &KVTimeLineWidget::timeSelected, this, &PlaybackWidget::onSlotSelectedTime);
    // The rows must be reset by the time the emit returns, because the paging slots fill them
    // again right afterwards; a queued reset would wipe the new rows.
    connect(this, &PlaybackWidget::resetTimeLineSearchLogInfo, m_timeLine,
            &KVTimeLineWidget::resetSearchLogInfo, Qt::DirectConnection);
    connect(m_timeLine, &KVTimeLineWidget::signalCutTimeLine, this,
            &PlaybackWidget::onSlotCutTimeLine);
    connect(this, &PlaybackWidget::signalEnableCutTimeLine, m_timeLine,
            &KVTimeLineWidget::signalEnableCutTimeLine);
    connect(m_timeLine, &KVTimeLineWidget::signalSelectNextDay, this,
            &PlaybackWidget::onSlotPageNextDay);
    connect(m_timeLine, &KVTimeLineWidget::signalSelectPrevDay, this,
            &PlaybackWidget::onSlotPagePrevDay);
    connect(m_timeLine, &KVTimeLineWidget::signalMarkTimeMake, this,
            &PlaybackWidget::onSlotNewMarkTime);
    connect(this, &PlaybackWidget::signalRefreshMarkInfo, m_timeLine,
            &KVTimeLineWidget::signalRefreshMarkInfo);
    connect(m_localFiles, &LocalInfoWidget::signalShowSelectFileInfo, this,
            &PlaybackWidget::onSlotShowSelectedFileInfo);
    // The core knows the main window only as a widget; its resize signal is found by name.
    if (QWidget *main = mainWindow()) {
        // Connecting by name to a signal that does not exist fails at run time with a warning,
        // hence the test. Only the main window known at this moment gets connected.
        if (main->metaObject()->indexOfSignal("signalWindowResized()") >= 0)
            connect(main, SIGNAL(signalWindowResized()), this, SLOT(onSlotUpdatePlayWidget()));
    }
    connect(this, &PlaybackWidget::freshPlaybackButtonStatus, this,
            &PlaybackWidget::onSlotFreshPlaybackButtonStatus);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &PlaybackWidget::onSlotHandleDeviceOffline);
}

// ---- small services

int PlaybackWidget::selectedWindow() const
{
    return m_grid->getSelectedIndex();
}

// Callers pass kind 1 for a device playback and 2 for a local file. A window that plays nothing
// returns the defaults of PlayState.
PlaybackWidget::PlayState PlaybackWidget::playState(int kind, int hwnd)
{
    // The engine leaves the outputs as they were when the window plays nothing.
    PlayState state;
    CCommon::instance()->GetPlayState(kind, hwnd, state.playing, state.paused, state.stepping,
                                      state.frameRate, state.soundOn, state.stream);
    return state;
}

void PlaybackWidget::getWindowChannel(int *deviceId, int *channel, int wndIndex)
{
    // A window without a binding leaves both outputs as they were, so the caller has to set them
    // beforehand.
    const WndBindInfo *binding = m_records.binding(wndIndex);
    if (!binding)
        return;
    *deviceId = binding->deviceId;
    *channel = binding->channel;
}

bool PlaybackWidget::parseWindowKey(const QString &key, int *deviceId, int *channel,
                                    int *wndIndex)
{
    return PlaybackRecordModel::parseWindowKey(key, deviceId, channel, wndIndex);
}

void PlaybackWidget::resetControlBarProgress()
{
    // On the local tab the slider is left where it is.
    if (m_tabs->currentIndex() == 0)
        m_grid->setProgressValue(0);
}

void PlaybackWidget::showBusy()
{
    m_busyMovie->start();
    const QWidget *main = mainWindow();
    // Read at each search, so the ring follows a main window that was moved. Without a main window
    // it is centred on the primary screen.
    const QRect area = main ? main->geometry() : QGuiApplication::primaryScreen()->geometry();
    // For a main window of 1920 by 1080 at the origin the ring's corner lands at 910, 490.
    m_busy->move(area.x() + (area.width() - m_busy->width()) / 2,
                 area.y() + (area.height() - m_busy->height()) / 2);
    m_busy->show();
    m_stallTimer->start();
}

void PlaybackWidget::hideBusy()
{
    m_busyMovie->stop();
    m_busy->hide();
    m_stallTimer->stop();
}

void PlaybackWidget::onSlotCheckSearchStall()
{
    // The way out when replies stop coming, since the ring blocks the application. The bindings
    // stay as they are, so a late reply still finds its window and its records are stored.
    if (m_progress.stalled(nowMs()))
        hideBusy();
}

void PlaybackWidget::hideAllNotices()
{
    // Reaches just the windows the grid shows now. A caller that also shrinks the grid has to call
    // this first.
    for (int window = 1; window <= m_grid->getScreenNum(); ++window)
        m_grid->showNoRecordNotice(window, 2, false);
}

void PlaybackWidget::showDayOnTimeLine(const QDateTime &day)
{
    // Changes the text alone; the rows are filled separately by showRowRecords().
    m_timeLine->setDateText(day.date().toString(QStringLiteral("yyyy-MM-dd")));
}

void PlaybackWidget::loadMarks(int wndIndex, int deviceId, int channel, const QDateTime &day)
{
    MarkDBInfo filter;
    filter.devid = deviceId;
    filter.chanid = channel;
    const QByteArray date = day.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    // Cuts to the size of the field and always ends it with a zero.
    qstrncpy(filter.time, date.constData(), sizeof filter.time);
    MarkDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getMarks(filter, &rows, &count);
    QList<QDateTime> marks;
    for (int i = 0; rows && i < count; ++i) {
        // The length is bounded by the field, because a time that fills it completely has no
        // closing zero to stop at.
        marks.append(QDateTime::fromString(
            QString::fromUtf8(rows[i].time, int(qstrnlen(rows[i].time, sizeof rows[i].time))),
            QLatin1String(kRequestTime)));
    }
    // The rows were allocated by the database class and go back to it; the marks above are copies,
    // so nothing refers to the buffer any more.
    SqlLogDatabase::freeBuffer(rows, count);
    // Sent with an empty list too, so the time line also hears of a day without marks.
    emit signalRefreshMarkInfo(wndIndex, marks);
}

// ---- notices

void PlaybackWidget::onSlotDeviceNotice(void *p)
{
    if (!p)
        return;
    auto *notice = static_cast<DEVICENOTICE *>(p);
    NoticeReference reference(notice);
    // Index 0 stands for the selected window. The control bar shows the state of that window
    // alone, so the cases below touch its buttons just when the notice carries this handle.
    const int selectedHandle = m_grid->getWndHandle(0);
    switch (notice->type) {
    case LOT_PlayBack_QueryRecord:
        onRecordQueryReply(*notice);
        break;
    case LOT_PlayBack_StartByTime: {
        SingleScreen *window = m_grid->findScreenByHandle(notice->value1);
        // The notice may concern a window outside this grid; it is then left alone.
        if (!window)
            break;
        const bool selected = notice->value1 == selectedHandle;
        // State 1 means the playback has started. With any other value the window goes back to
        // idle and loses its background picture.
        if (notice->state == 1) {
            window->centerVideoSurface();
            window->setRecordPlaying(true);
            if (selected) {
                m_grid->setPlayButtonState(true, false, false);
                m_grid->onSlotSetPlayRate(0);
            }
            m_timeLine->setPlayLineVisible(true);
        } else {
            window->setRecordPlaying(false);
            window->setBackgroundImage(QString());
            if (selected) {
                m_grid->setPlayButtonState(false, false, false);
                m_grid->onSlotSetPlayRate(0);
            }
        }
        break;
    }
    case LOT_PlayBack_Stop:
        if (!m_grid->findScreenByHandle(notice->value1))
            break;
        CCommon::instance()->RemovePlaybackTime(notice->value1);
        m_timeLine->setPlayLineVisible(false);
        if (notice->value1 == selectedHandle) {
            m_grid->setPlayButtonState(false, false, false);
            m_grid->onSlotSetPlayRate(0);
        }
        break;
    case LOT_PlayBack_FileEnd: {
        if (SingleScreen *window = m_grid->findScreenByHandle(notice->value1)) {
            // A file that has played to its end is still open, so it is closed here and the
            // window's sound and zoom are reset for whatever plays there next.
            CCommon::instance()->ClosePlayFile(notice->value1);
            window->setRecordPlaying(false);
            window->setDigitalZoom(false);
            window->setSoundOn(false);
            window->update();
            if (notice->value1 == selectedHandle) {
                m_grid->setPlayButtonState(false, false, false);
                m_grid->onSlotSetPlayRate(0);
                m_grid->setProgressValue(0);
            }
        }
        // Happens even when no window of the grid has the handle.
        CCommon::instance()->ClearPlaybackTimes();
        break;
    }
    default:
        // Download progress (512) belongs to the download queue.
        break;
    }
}

void PlaybackWidget::onRecordQueryReply(const DEVICENOTICE &notice)
{
    // A query is answered by notices with records and closed by one whose count is not positive.
    // The notice does not name a window: replyWindow() picks the first one still waiting for the
    // channel, so two windows bound to the same channel are served one after the other.
    bool numeric = false;
    int deviceId = notice.deviceId.toInt(&numeric);
    if (!numeric)
        deviceId = 0;
    // Notices count channels from 0, the bindings from 1: channel 0 here is channel 1 in the
    // model.
    const int channel = notice.channel + 1;
    // Must come before completeReply(), which would make the lookup pass over this very window.
    // With nobody waiting the result is 0, and rows for window 0 are never drawn.
    const int window = m_records.replyWindow(deviceId, channel);
    const QString key = PlaybackRecordModel::windowKey(deviceId, channel, window);
    if (notice.count > 0) {
        // Counts as a sign of life even when the notice has no data and nothing gets stored.
        m_progress.page(nowMs());
        m_records.addRecords(key, static_cast<const RecordAttribute *>(notice.data),
                             notice.data ? notice.count : 0, int64_t(m_searchCond.startTime));
        onSlotRefreshPlaybackRecord();
        return;
    }
    // The stream is copied out before completeReply() changes the bindings, as the engine's query
    // object is closed with it further down.
    const WndBindInfo *binding = m_records.binding(window);
    const int stream = binding ? binding->streamType : 0;
    m_records.completeReply(deviceId, channel);
    if (m_progress.finish(nowMs()))
        hideBusy();
    // The engine keeps its query objects per channel and stream.
    onResetQueryObject(deviceId, channel, stream);
    onSlotRefreshPlaybackRecord();
    if (window > 0) {
        // Counts every record stored for the window over the whole span. This comes after the
        // refresh, which judges by a single day and may just have put up the notice for a window
        // whose records lie on another day.
        const int found = m_records.recordCount(key);
        m_grid->showNoRecordNotice(window, 1, found <= 0);
    }
}

void PlaybackWidget::onResetQueryObject(int devId, int chanId, int bitstream)
{
    CCommon::instance()->ClosePlayback(devId, chanId, bitstream);
}

// ---- search

void PlaybackWidget::postQuery(WndBindInfo &binding, const RecordSearchCond &cond)
{
    const QString start = QDateTime::fromSecsSinceEpoch(cond.startTime)
                              .toString(QLatin1String(kRequestTime));
    const QString stop = QDateTime::fromSecsSinceEpoch(cond.stopTime)
                             .toString(QLatin1String(kRequestTime));
    const int posted = CCommon::instance()->QueryRecordFile(
        0, 1, binding.channel, start, stop, binding.deviceId, QString(), binding.streamType);
    // Loads the marks of the first searched day; paging loads those of the other days.
    loadMarks(binding.wndIndex, binding.deviceId, binding.channel, binding.startTime);
    // A refused query is entered as already answered. Left waiting, it could catch a reply meant
    // for another window with the same channel.
    if (posted < 0)
        binding.answered = 1;
    m_records.bind(binding);
    // The page has one shown day but queries many windows, so just the selected window's query
    // moves it.
    if (binding.wndIndex == selectedWindow()) {
        m_currentDay = binding.startTime;
        showDayOnTimeLine(m_currentDay);
    }
    if (posted < 0) {
        // No reply will come for a query that was never posted.
        m_grid->showNoRecordNotice(binding.wndIndex, 1, true);
        // The refused query is counted off as well; otherwise the ring would wait for it until the
        // stall check.
        if (m_progress.finish(nowMs()))
            hideBusy();
    }
}

void PlaybackWidget::onSlotSearchRecord(QVariant cond)
{
    // The current tab decides where the search goes. On the local tab nothing is asked of the
    // engine: playing files are stopped and the file list searches by itself.
    if (m_tabs->currentIndex() == 1) {
        onSlotStopAllWndVideoPlaying();
        m_grid->clearBackgroundImages();
        m_localFiles->searchLocalFiles(cond);
        return;
    }
    if (!cond.canConvert<RecordSearchCond>())
        return;
    // Kept beyond this call: replies raise their starts to its start time, and paging stays within
    // its span.
    m_searchCond = cond.value<RecordSearchCond>();
    m_timeLine->setMarkMode(false);
    const int channels = m_searchCond.channelList.size();
    // Nothing would answer a search that posts nothing: the indicator stays down.
    if (m_searchCond.searchType != 0 || channels == 0)
        return;
    showBusy();
    // Comes before the first postQuery(), because a refused post calls finish() at once and must
    // find the full count.
    m_progress.begin(channels, nowMs());
    // The grid grows when there are more channels than windows and is never shrunk here: two
    // channels in a grid of nine leave it at nine.
    if (m_grid->getScreenNum() < channels)
        m_grid->setSplitNum(channels);
    // Read after the split, so the stream fits the grid the records will play in: four windows
    // take stream 0, nine take stream 1, the same rule as setStreamForWindowCount().
    const int subStream = m_grid->getScreenNum() > 4 ? 1 : 0;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(m_searchCond.startTime);
    const QDateTime stop = QDateTime::fromSecsSinceEpoch(m_searchCond.stopTime);
    CCommon *facade = CCommon::instance();
    for (int k = 1; k <= channels; ++k) {
        const ChannelInfo &info = m_searchCond.channelList.at(k - 1);
        int live = 0, playback = 0, recording = 0, alarmVideo = 0;
        facade->GetChannelStatus(info.myDevice, info.waynum, subStream, live, playback,
                                 recording, alarmVideo);
        // A playback of this channel still running on the same stream is ended before its new
        // query goes out.
        if (playback > 0) {
            facade->StopPlayback(info.myDevice, info.waynum, 0, 1, subStream);
            pauseBetweenStops();
        }
        WndBindInfo binding;
        // Windows count from 1 and the channel list from 0, so window 1 takes channelList[0].
        binding.hwnd = m_grid->getWndHandle(k);
        binding.wndIndex = k;
        binding.deviceId = info.myDevice;
        binding.channel = info.waynum;
        binding.streamType = subStream;
        binding.day = start.date();
        binding.startTime = start;
        binding.stopTime = stop;
        binding.key = PlaybackRecordModel::windowKey(info.myDevice, info.waynum, k);
        postQuery(binding, m_searchCond);
    }
}

// Searches a single window: no ring, no change of the grid, and the stream comes from the caller
// instead of the window count. On the local tab it searches files, as onSlotSearchRecord() does,
// but stops nothing first.
void PlaybackWidget::queryWindow(QVariant cond, bool subStream)
{
    if (m_tabs->currentIndex() == 1) {
        m_grid->clearBackgroundImages();
        m_localFiles->searchLocalFiles(cond);
        return;
    }
    if (!cond.canConvert<RecordSearchCond>())
        return;
    m_searchCond = cond.value<RecordSearchCond>();
    if (m_searchCond.searchType != 1)
        return;
    WndBindInfo binding;
    binding.wndIndex = m_searchCond.wndIndex;
    binding.deviceId = m_searchCond.deviceId;
    binding.channel = m_searchCond.channel;
    binding.streamType = subStream ? 1 : 0;
    binding.startTime = QDateTime::fromSecsSinceEpoch(m_searchCond.startTime);
    binding.stopTime = QDateTime::fromSecsSinceEpoch(m_searchCond.stopTime);
    binding.day = binding.startTime.date();
    binding.key = PlaybackRecordModel::windowKey(binding.deviceId, binding.channel,
                                                 binding.wndIndex);
    postQuery(binding, m_searchCond);
}

void PlaybackWidget::onSlotRefreshPlaybackRecord()
{
    QVariant fresh;
    // The span is read from the device panel as it stands now; when the panel reports an error,
    // the rows and the shown day stay as they are.
    if (m_devicePanel->getSearchCondition(fresh) != 0)
        return;
    const RecordSearchCond cond = fresh.value<RecordSearchCond>();
    const QDate first = QDateTime::fromSecsSinceEpoch(cond.startTime).date();
    const QDate last = QDateTime::fromSecsSinceEpoch(cond.stopTime).date();
    PlaybackRecordModel::WindowRecords lists;
    // The page opens on the first day that has something: if a search over five days finds its
    // first record on the third, the third is shown. Since this runs for each reply page, the day
    // can still move earlier while replies arrive.
    const QDate day = m_records.firstDayWithRecords(first, last, &lists);
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (it.key() > 0)
            m_grid->showNoRecordNotice(it.key(), it.value().isEmpty() ? 1 : 2,
                                       it.value().isEmpty());
    }
    // Without any record the shown day stays where the query put it.
    if (day.isValid()) {
        m_currentDay.setDate(day);
        showDayOnTimeLine(m_currentDay);
    }
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        if (it.key() > 0)
            showRowRecords(it.key(), it.value());
    }
}

void PlaybackWidget::onSlotPageNextDay()
{
    const QDateTime stop = QDateTime::fromSecsSinceEpoch(m_searchCond.stopTime);
    // Compares dates, not times, so the last day of the span cannot be left even if its end lies
    // hours ahead.
    if (m_currentDay.date() >= stop.date())
        return;
    // Forgets the drawn rows first. showRowRecords() would otherwise compare the new day with the
    // old one, and rows without records on the new day would keep their old bars.
    resetTimeLineRows(0);
    m_timeLine->setMarkMode(false);
    // Holds the time inside the span: from 18:00 on the second day, with the search ending at
    // 12:00 on the third, the result is 12:00 on the third.
    m_currentDay = qMin(m_currentDay.addDays(1), stop);
    showDayOnTimeLine(m_currentDay);
    pageToCurrentDay();
}

void PlaybackWidget::onSlotPagePrevDay()
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(m_searchCond.startTime);
    if (m_currentDay.date() <= start.date())
        return;
    resetTimeLineRows(0);
    m_timeLine->setMarkMode(false);
    // The mirror case: from 08:00 on the second day, with the search starting at 10:00 on the
    // first, the result is 10:00 on the first.
    m_currentDay = qMax(m_currentDay.addDays(-1), start);
    showDayOnTimeLine(m_currentDay);
    pageToCurrentDay();
}

void PlaybackWidget::pageToCurrentDay()
{
    // Paging posts no query. The records of the whole span are already in the model; just the
    // marks are read again, as they are loaded by day.
    for (const QString &key : m_records.recordKeys()) {
        int deviceId = 0, channel = 0, window = 0;
        if (PlaybackRecordModel::parseWindowKey(key, &deviceId, &channel, &window))
            loadMarks(window, deviceId, channel, m_currentDay);
    }
    PlaybackRecordModel::WindowRecords lists = m_records.recordsOnDay(m_currentDay.date());
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // Rows with nothing that day are passed over, since the calling slots have emptied them
        // already.
        if (it.key() > 0 && !it.value().isEmpty())
            showRowRecords(it.key(), it.value());
    }
    onSlotStopAllWndVideoPlaying();
}

void PlaybackWidget::showRowRecords(int window, QList<RecordAttribute *> &list)
{
    // A refresh runs for every reply page and covers all windows, so a row is sent on just when
    // its times changed. The start and stop times in order serve as its fingerprint: records 100
    // to 200 and 300 to 400 give 100, 200, 300, 400.
    QVector<qint64> shown;
    shown.reserve(list.size() * 2);
    for (const RecordAttribute *record : qAsConst(list)) {
        if (record)
            shown << qint64(record->startTime) << qint64(record->stopTime);
    }
    const auto found = m_shownRows.constFind(window);
    // A window not drawn since its last reset has no entry, so it is sent even with an empty list.
    if (found != m_shownRows.constEnd() && found.value() == shown)
        return;
    m_shownRows.insert(window, shown);
    // The list carries pointers that the model owns. Whoever drops the records must reset the row
    // as well, as resetWindowBindInfomation() does.
    emit refreshPlaybackRecord(window, list);
}

void PlaybackWidget::resetTimeLineRows(int window)
{
    // The remembered times go together with the drawn row. If they stayed, showRowRecords() would
    // find the same records unchanged and the row would remain empty.
    if (window <= 0)
        m_shownRows.clear();
    else
        m_shownRows.remove(window);
    emit resetTimeLineSearchLogInfo(window);
}

// ---- bindings and windows

void PlaybackWidget::resetWindowBindInfomation(int winId)
{
    // Zero or less drops everything, bindings included. A single window loses its records but
    // keeps its binding, so the page still knows which channel belongs there.
    if (winId <= 0) {
        m_records.clear();
        hideAllNotices();
        resetTimeLineRows(0);
        return;
    }
    if (!m_records.dropWindowRecords(winId))
        return;
    m_grid->showNoRecordNotice(winId, 2, false);
    resetTimeLineRows(winId);
}

void PlaybackWidget::onSlotResetTimelineHistory()
{
    // Stopping comes first: it takes device and channel from the bindings, which the next call
    // deletes.
    onSlotStopAllWndVideoPlaying();
    resetWindowBindInfomation(0);
}

void PlaybackWidget::resetWindowNoticeInfomation()
{
    hideAllNotices();
}

void PlaybackWidget::onSlotTimeoutHideNoticeMessage()
{
    m_grid->showNoRecordNotice(selectedWindow(), 2, false);
}

void PlaybackWidget::onSlotHandleNoticeMessage(int index, int type, int num)
{
    m_grid->showNoRecordNotice(index, type, num < 1);
}

void PlaybackWidget::resetLocalSearchInfomation()
{
    m_localFiles->clearTable();
}

void PlaybackWidget::slotWndNumChanged(int count)
{
    m_records.setStreamForWindowCount(count);
}

void PlaybackWidget::onSlotWindowSelect(int index)
{
    m_timeLine->scrollToRow(index);
    // The remembered play time belonged to the window selected before.
    m_lastPlayTime = QDateTime();
    m_lastPlayChange = playbackrequest::now();
    // The control bar is shared by all windows, so a selection loads the state of the new one,
    // asking for a file on the local tab and for a device playback otherwise.
    const PlayState state =
        playState(m_tabs->currentIndex() == 1 ? 2 : 1, m_grid->getWndHandle(index));
    m_grid->setPlayButtonState(state.playing, state.paused, state.stepping);
    m_grid->onSlotSetPlayRate(state.frameRate);
}

void PlaybackWidget::setSelectedRow(int index)
{
    // The row number is not needed: the grid has already selected the row's window, and handle 0
    // refers to it.
    Q_UNUSED(index);
    m_lastPlayTime = QDateTime();
    m_lastPlayChange = playbackrequest::now();
    const PlayState state = playState(1, m_grid->getWndHandle(0));
    // Places the play line at once instead of leaving it for the next timer tick.
    if (state.running())
        onSlotPlayTimeUpdate();
    else
        m_timeLine->setPlayLineVisible(false);
    m_grid->setPlayButtonState(state.playing, state.paused, state.stepping);
    m_grid->onSlotSetPlayRate(state.frameRate);
    const QDate shown = m_timeLine->selectedDate();
    if (shown.isValid())
        m_timeLine->setDateText(shown.toString(QStringLiteral("yyyy-MM-dd")));
}

void PlaybackWidget::tabCurrentChanged(int index)
{
    // Pictures have nothing to play, so the controls are hidden and running files are stopped.
    if (index == 1 && m_localPanel->currentFileKind() >= LocalVideoWidget::kPictureKind) {
        onSlotStopAllWndVideoPlaying();
        m_grid->setPlaybackControlsVisible(false, 1);
    } else {
        m_grid->setPlaybackControlsVisible(true, index);
    }
    m_devicePanel->hideCalendar();
    m_localPanel->hideCalendar();
    m_grid->clearBackgroundImages();
    // The tab has already changed here, so this ends what the tab just left was playing.
    stopTabAllWndVideoPlaying();
    hideAllNotices();
    // The grid shrinks after the stops and the notices, because both loops run up to
    // getScreenNum(). With nine windows shown, shrinking first would leave windows 5 to 9 playing.
    m_grid->setSplitNum(4);
    m_grid->setSelectedWnd(1);
    m_timeLine->scrollToRow(1);
    m_grid->setPlaybackBarMode(index);
    m_bottom->setCurrentIndex(index == 1 ? 1 : 0);
}

void PlaybackWidget::onSlotHandleDeviceOffline(int devId, int state)
{
    if (state == 0)
        return;
    const bool deviceTab = m_tabs->currentIndex() == 0;
    for (int window : m_records.windowsOfDevice(devId)) {
        const WndBindInfo *binding = m_records.binding(window);
        // On the local tab the windows may be playing files, which do not depend on the device, so
        // they are left alone and just the search results go.
        if (deviceTab && binding) {
            if (SingleScreen *screen = m_grid->findScreenByHandle(binding->hwnd)) {
                screen->setOpenState(0);
                screen->setDigitalZoom(false);
                screen->setSoundOn(false);
            }
        }
        resetWindowBindInfomation(window);
        resetTimeLineRows(window);
        if (window == selectedWindow())
            m_grid->setPlayButtonState(false, false, false);
    }
}

// ---- stopping

void PlaybackWidget::onSlotStopAllWndVideoPlaying()
{
    CCommon *facade = CCommon::instance();
    // Device playbacks are found through the bindings, because stopping one takes its device and
    // channel. Local files are found by walking the grid's windows, as the handle alone is enough
    // to close one.
    if (m_tabs->currentIndex() != 1) {
        for (const WndBindInfo &binding : m_records.bindings()) {
            const int hwnd = m_grid->getWndHandle(binding.wndIndex);
            int deviceId = 0, channel = 0, window = 0;
            if (!PlaybackRecordModel::parseWindowKey(binding.key, &deviceId, &channel, &window))
                continue;
            const PlayState state = playState(1, hwnd);
            if (!state.running())
                continue;
            if (state.soundOn)
                facade->CloseSound();
            // Uses the stream the engine reports for the running playback. The binding's stream
            // may differ by now, since slotWndNumChanged() rewrites it whenever the window count
            // changes.
            facade->StopPlayback(deviceId, channel, hwnd, 1, state.stream);
            facade->ClosePlayback(deviceId, channel, state.stream);
            m_synchMode = false;
            if (SingleScreen *screen = m_grid->getSingleScreen(binding.wndIndex)) {
                screen->setOpenState(0);
                screen->setDigitalZoom(false);
                screen->setSoundOn(false);
            }
            pauseBetweenStops();
        }
    } else {
        for (int index = 1; index <= m_grid->getScreenNum(); ++index) {
            SingleScreen *screen = m_grid->getSingleScreen(index);
            if (!screen)
                continue;
            // Done before the test for a running file, so that a still picture also leaves a
            // window that plays nothing.
            screen->setBackgroundImage(QString());
            const int hwnd = m_grid->getWndHandle(index);
            const PlayState state = playState(2, hwnd);
            if (!state.running())
                continue;
            if (state.soundOn)
                facade->CloseSound();
            facade->ClosePlayFile(hwnd);
            screen->setOpenState(0);
            screen->setDigitalZoom(false);
            screen->setSoundOn(false);
            screen->update();
            pauseBetweenStops();
        }
    }
    // Reached even if nothing was playing, so the bar and the play lines end up idle in either
    // case.
    m_grid->setPlayButtonState(false, false, false);
    m_timeLine->setPlayLineAllRows(false);
}

void PlaybackWidget::stopTabAllWndVideoPlaying()
{
    // Runs after the tab change and therefore looks for the opposite kind: on the device tab it
    // closes files left playing (kind 2), on the local tab it stops device playbacks (kind 1).
    // onSlotStopAllWndVideoPlaying() handles the current tab's own kind.
    const bool deviceTabNow = m_tabs->currentIndex() != 1;
    CCommon *facade = CCommon::instance();
    for (int index = 1; index <= m_grid->getScreenNum(); ++index) {
        const int hwnd = m_grid->getWndHandle(index);
        const PlayState state = playState(deviceTabNow ? 2 : 1, hwnd);
        if (!state.running())
            continue;
        if (state.soundOn)
            facade->CloseSound();
        if (deviceTabNow) {
            facade->ClosePlayFile(hwnd);
        } else {
            const WndBindInfo *binding = m_records.binding(index);
            int deviceId = 0, channel = 0, window = 0;
            // Without a binding there is no device and channel to pass to StopPlayback(), so the
            // window is skipped.
            if (!binding
                || !PlaybackRecordModel::parseWindowKey(binding->key, &deviceId, &channel,
                                                        &window))
                continue;
            facade->StopPlayback(deviceId, channel, hwnd, 1, state.stream);
        }
        m_synchMode = false;
        if (SingleScreen *screen = m_grid->getSingleScreen(index)) {
            screen->setOpenState(0);
            screen->setDigitalZoom(false);
            screen->setSoundOn(false);
        }
    }
    m_grid->setPlayButtonState(false, false, false);
    m_timeLine->setPlayLineAllRows(false);
    m_grid->update();
}

void PlaybackWidget::onSlotStopAllPlayback()
{
    hideAllNotices();
    onSlotStopAllWndVideoPlaying();
    m_grid->setProgressValue(0);
    m_grid->clearBackgroundImages();
    // While m_timeSelected is set, the play line is left as the stop above left it.
    if (!m_timeSelected)
        m_timeLine->setPlayLineVisible(false);
}

// ---- the frame's reset

void PlaybackWidget::forgetPendingQueries()
{
    // Drops just the count behind the ring. The bindings still wait, so replies that arrive later
    // are matched and stored.
    m_progress.forget();
}

void PlaybackWidget::resetForClose(bool stopAll)
{
    forgetPendingQueries();
    // Without stopAll the playbacks, records and file table survive, and just the view and the
    // search conditions go back to their start. The order inside matters: the stop needs the
    // bindings that the next call clears, and all of it must precede the split to four windows,
    // which would put higher windows out of reach.
    if (stopAll) {
        onSlotStopAllWndVideoPlaying();
        resetWindowBindInfomation(0);
        m_localFiles->clearTable();
        hideAllNotices();
    }
    m_grid->clearBackgroundImages();
    m_grid->setSplitNum(4);
    m_grid->setSelectedWnd(1);
    m_timeLine->scrollToRow(1);
    m_timeLine->resetZoom();
    m_grid->onSlotSetPlayRate(0);
    m_grid->setPlayButtonState(false, false, false);
    m_devicePanel->resetConditions();
    m_localPanel->resetConditions();
    // The page and the time line each keep a cut flag; the two are reset together so that they
    // agree.
    m_cutMode = false;
    m_timeLine->setCutMode(false);
}

// ---- slots with no effect on the page

void PlaybackWidget::onSlotDownRecord() {}
// connectParts() ties this to the facade's closeVolume signal; the page keeps its sound state when
// it arrives.
void PlaybackWidget::onSlotCloseSoundStatus() {}

void PlaybackWidget::onSlotUpdatePlayWidget()
{
    // The grid's refresh on a resize has no visible effect; nothing to call.
}

// ---- events

void PlaybackWidget::closeEvent(QCloseEvent *event)
{
    // A closed widget normally lives on hidden, and its timer would go on ticking.
    m_playTimer->stop();
    QWidget::closeEvent(event);
}

void PlaybackWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
