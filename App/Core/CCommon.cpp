/*
 * Builds and tears down the one CCommon object, which owns the logic engine, and keeps small
 * shared state for the rest of the program. Construction sets up the timers, binds the engine if a
 * factory was set, then reads config.ini for the storage folders and the gate device. Destruction
 * runs in reverse: the engine stops before its callback is unbound and the queues are emptied.
 * Playback times and pending notices each have a mutex, while the user data has none. Requests
 * travel to the engine as zeroed records.
 */
#include "CCommon.h"

#include "ConfigKeys.h"
#include "CustomTimer.h"
#include "DEVICENOTICE.h"
#include "Managers/AlarmSubscribeManage.h"

#include "ICoreEngine.h"
#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <cstring>

namespace {

CCommon *g_instance = nullptr;
CCommon::EngineFactory g_factory;

constexpr int kMaxUserNameChars = 32;
constexpr int kMaxUserNameBytes = 32;
constexpr int kMaxVerifierBytes = 64;
constexpr int kDealDisposed = 1001;
constexpr int kDealIgnored = 1002;
constexpr int64_t kBytesPerGiB = 1073741824LL;

} // namespace

// Call this before the first instance(): the constructor reads the factory once to decide whether
// an engine is made. The destructor uses it again, so it must not change while the facade lives.
void CCommon::setEngineFactory(const EngineFactory &factory)
{
    g_factory = factory;
}

CCommon::CCommon()
{
    // Queued listeners receive the event by value.
    qRegisterMetaType<EventDBInfo>("EventDBInfo");

    m_noticeTimer = new CustomTimer(this);
    // No parent: the facade deletes it itself, under the preview mutex's rules.
    m_planViewTimer = new QTimer;
    m_previewView.id = -1;
    m_previewView.planviewId = -1;
    connect(m_noticeTimer, &CustomTimer::TimeOut, this, &CCommon::onNoticeTimer);
    connect(m_planViewTimer, &QTimer::timeout, this, &CCommon::onPreviewTimer);
    connect(this, &CCommon::signalSynchroTime, this, &CCommon::DevVerifyTime);

    if (g_factory.create) {
        // The gate's connection belongs to the thread that made it: make it here, before the
        // engine's thread can ask it.
        AlarmSubscribeManage::instance();
        bindEngine();
    }
    // Runs after bindEngine() because it passes the folders to m_engine; without an engine it
    // still creates them.
    handOverStoragePaths();
    readGateDevice();
}

CCommon::~CCommon()
{
    // The tick stops first; the timer object goes with this object's children.
    emit m_noticeTimer->stopSignal();
    if (m_engine) {
        // The facade is still bound here, so a callback that arrives while the engine stops finds
        // a live object.
        m_engine->Uninit();
        if (g_factory.destroy)
            g_factory.destroy(m_engine);
        m_engine = nullptr;
    }
    unbindCallbacks();
    // Pairs with init() in bindEngine(), which runs only when create is set. It is called even if
    // create() returned null.
    if (g_factory.uninit && g_factory.create)
        g_factory.uninit();
    releaseQueues();
    delete m_planViewTimer;
    m_planViewTimer = nullptr;
}

CCommon *CCommon::existing()
{
    return g_instance;
}

CCommon *CCommon::instance()
{
    // No lock guards this check, so the first call must not race with another. The pointer is set
    // only after the constructor returns; until then existing() gives null.
    if (!g_instance)
        g_instance = new CCommon;
    return g_instance;
}

void CCommon::destroyInstance()
{
    // The pointer stays until the engine has stopped, so no callback meets a cleared facade.
    delete g_instance;
    g_instance = nullptr;
}

void CCommon::bindEngine()
{
    if (g_factory.init)
        g_factory.init();
    m_engine = g_factory.create();
    if (!m_engine)
        return;
    // Init gets a null user pointer, so the static callback can reach the facade only through this
    // binding, which must come first.
    bindCallbacks(this);
    m_engine->Init(&CCommon::onLogicMessage, nullptr);
}

void CCommon::readGateDevice()
{
    const QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    bool isNumber = false;
    const int id = settings.value(ConfigKeys::gateDevice).toString().trimmed().toInt(&isNumber);
    // " 7 " gives 7, while "abc", "-3" and a missing key give 0.
    m_gateDeviceId = isNumber && id > 0 ? id : 0;
}

void CCommon::handOverStoragePaths()
{
    QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
    QString root = settings.value(QStringLiteral("system/storepath")).toString();
    const QFileInfo rootInfo(root);
    if (root.isEmpty() || !rootInfo.isDir() || !rootInfo.isReadable()) {
        // No drives here: the working folder is the storage root.
        root = QDir::currentPath();
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        // The fallback is written back, so later starts read the same root from the file.
        settings.setValue(QStringLiteral("system/storepath"), root);
        settings.sync();
    }
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');

    // The root ends in a slash by now: "/data" became "/data/", giving "/data/alarmpic".
    const QString folders[3] = {root + QStringLiteral("alarmpic"),
                                root + QStringLiteral("alarmvideo"),
                                root + QStringLiteral("intelcompare")};
    QByteArray encoded[3];
    for (int i = 0; i < 3; ++i) {
        if (!QFileInfo::exists(folders[i])) {
            const bool made = QDir().mkdir(folders[i]);
            qDebug().noquote() << folders[i] + (made ? QStringLiteral(" created ok!")
                                                     : QStringLiteral(" created failed!"));
        }
        // A folder that could not be made is only logged; its path is still passed on.
        encoded[i] = QFile::encodeName(folders[i]);
    }
    const int64_t keepGiB = settings.value(QStringLiteral("system/keepsize"), 0).toLongLong();
    if (!m_engine)
        return;
    m_engine->SetStoragePaths(encoded[0].constData(), encoded[1].constData(),
                              encoded[2].constData());
    // The setting counts GiB and the engine takes bytes: 5 becomes 5368709120. The constant is
    // 64-bit, so the product does not wrap at 32 bits.
    m_engine->InitStorageSpace(keepGiB * kBytesPerGiB);
}

void CCommon::NotifyEventChanged(const EventDBInfo *event, bool levelRaised)
{
    if (!event)
        return;
    const int level = event->alarmLevel;
    // A dealt-with event takes this branch even when levelRaised is set, so it is only subtracted.
    if (event->dealResult == kDealDisposed || event->dealResult == kDealIgnored) {
        emit signalUpdateLevelStatistic(level, -1);
    } else if (levelRaised) {
        // alarmLevel already holds the new level: an event raised to 3 takes one from level 2 and
        // adds one to level 3.
        emit signalUpdateLevelStatistic(level - 1, -1);
        emit signalUpdateLevelStatistic(level, 1);
    }
    emit signalEventChanged(*event);
}

bool CCommon::SetCurrentUser(const QString &name, const QByteArray &storedHash, int rights)
{
    // Both limits are needed: 11 characters of three UTF-8 bytes each make 33 bytes and are
    // refused. A refusal keeps the previous user.
    if (name.isEmpty() || name.size() > kMaxUserNameChars
        || name.toUtf8().size() > kMaxUserNameBytes || storedHash.size() > kMaxVerifierBytes)
        return false;
    m_userName = name;
    m_userVerifier = storedHash;
    m_userRights = rights;
    return true;
}

QString CCommon::GetCurrentUserName() const
{
    return m_userName;
}

bool CCommon::GetCurrentUser(QString &name, QByteArray &verifier) const
{
    name = m_userName;
    verifier = m_userVerifier;
    return true;
}

void CCommon::UpdateUserRight(const QString &name, int rights)
{
    // With nobody logged in the stored name is empty, and an empty argument would otherwise match
    // it.
    if (!m_userName.isEmpty() && name == m_userName)
        m_userRights = rights;
}

void CCommon::StartNoticeTimer()
{
    emit m_noticeTimer->startSignal(100);
}

void CCommon::SetPlaybackTime(int handle, int64_t time)
{
    // Zero and negative times are never stored, so a 0 from GetPlaybackTime() means the handle has
    // no entry.
    if (handle <= 0 || time <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_playbackMutex);
    m_playbackTimes[handle] = time;
}

int64_t CCommon::GetPlaybackTime(int handle) const
{
    std::lock_guard<std::mutex> lock(m_playbackMutex);
    return m_playbackTimes.value(handle, 0);
}

void CCommon::RemovePlaybackTime(int handle)
{
    std::lock_guard<std::mutex> lock(m_playbackMutex);
    m_playbackTimes.remove(handle);
}

void CCommon::ClearPlaybackTimes()
{
    std::lock_guard<std::mutex> lock(m_playbackMutex);
    m_playbackTimes.clear();
}

void CCommon::TakePendingNotices(QList<DEVICENOTICE *> &out)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    // Whatever `out` held moves into the pending list, so pass an empty list to simply take the
    // notices.
    out.swap(m_pendingNotices);
}

void CCommon::AppendPendingNotice(DEVICENOTICE *notice)
{
    if (!notice)
        return;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingNotices.append(notice);
}

int CCommon::RecentNoticeCount() const
{
    std::lock_guard<std::mutex> lock(m_recentMutex);
    return m_recentNotices.size();
}

int CCommon::ControlDecodePlanPlay(int action, int fourth, int &third, void *value,
                                   const QString &text, const QString &secondText,
                                   intptr_t tag, int sync)
{
    // Actions up to 2 need a block; higher ones may go without.
    if (!value && action <= 2)
        return -1;
    if (!m_engine) {
        releaseNoticeData(value);
        return 0;
    }
    Korv_Proto_t record;
    std::memset(&record, 0, sizeof record);
    record.id = LOT_Decode_ControlDecodePlanPlay;
    record.value = tag;
    record.result = action;
    record.rects = value;
    record.param1 = third;
    record.param2 = fourth;
    // The texts cross over: secondText fills text1 and text fills text2.
    lumora::copyText(record.text1, secondText.toUtf8().constData());
    lumora::copyText(record.text2, text.toUtf8().constData());
    const int result = m_engine->PostRequest(&record, sync);
    // A queued request that was refused never reaches the engine: its block is still ours.
    if (result < 0 && sync == 0)
        releaseNoticeData(value);
    return result;
}
