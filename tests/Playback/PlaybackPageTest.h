/*
 * Drives the playback page of the tests in three steps: put the program into a known state, act on
 * the device panel, then read the page back. Registration and user rights go into the CDevManager
 * and CCommon singletons and the message texts into one static list, so all of them outlive a
 * single test function. The site has to be registered before its channels can be ticked, and the
 * hook set before an action that may open a message box. The macro at the end performs the
 * start-up that has to precede the test object.
 */
#pragma once

// Shared by the playback page's tests: the program's start-up rules, the playback model behind
// the facade, a registry with a recorder of many channels in one group, the message boxes
// recorded through the kit's hook, and small readers of what the page shows.

#include "PlaybackTestEngine.h"

#include "DeviceVideoWidget.h"
#include "PlaybackWidget.h"
#include "QueryRecordWidget.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"
#include "TimeLine/ChannelWindowWidget.h"
#include "TimeLine/KVTimeLineWidget.h"
#include "TimeLine/WindowLogInfoWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Records/GroupInfo.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <lumora/Clock.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QStringList>
#include <QtTest>

namespace playbacktest {

constexpr int kRecorder = 7;
constexpr int kCamera = 8;
constexpr int kGroup = 3;
constexpr int kRecorderChannels = 40;
// 2026-01-01 00:00 UTC; CTest runs with TZ=UTC.
constexpr int64_t kToday = 1767225600;

// Gives local time, so at(0, 0) is the same moment as kToday only while the zone is UTC. Days
// count from 2026-01-01: at(-1, 10) is 2025-12-31 10:00.
inline QDateTime at(int dayOffset, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 1, 1).addDays(dayOffset), QTime(hour, minute, second));
}

// Being inline, the function has one list for the whole program. Nothing here empties it, so a
// test that counts messages should clear it first.
inline QStringList &messages()
{
    static QStringList shown;
    return shown;
}

inline void hookMessageBox()
{
    // The lambda captures nothing, so the hook stays valid after this function returns. Its return
    // value stands for the user's answer.
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        messages().append(text);
        return int(NMessageBox::Ok);
    });
}

// The port follows from the id, which keeps the two devices apart: 7 gives 37007 and 8 gives
// 37008.
inline DeviceInfo siteDevice(int id, const QString &name, int channels)
{
    DeviceInfo d;
    d.deviceId = id;
    d.name = name;
    d.ip = QStringLiteral("127.0.0.1");
    d.port = 37000 + id;
    d.user = QStringLiteral("admin");
    d.passwd = QStringLiteral("secret-%1").arg(id);
    d.myGroup = kGroup;
    d.manufactory = 1;
    d.addingMode = 1;
    d.devclass = 1;
    d.videoInNum = channels;
    return d;
}

// The recorder (40 channels) and a camera (1 channel), every channel in one group.
inline void registerSite()
{
    CDevManager *registry = CDevManager::instance();
    GroupInfo group;
    group.groupId = kGroup;
    group.name = QStringLiteral("Site");
    for (const DeviceInfo &info : {siteDevice(kRecorder, QStringLiteral("nvr-main"),
                                              kRecorderChannels),
                                   siteDevice(kCamera, QStringLiteral("cam-gate"), 1)}) {
        // The elements of the braced list are const, so the registry is handed a modifiable copy.
        DeviceInfo device = info;
        registry->addDevice(device, false);
        // Channels count from 1, giving "nvr-main-1" to "nvr-main-40" and "cam-gate-1".
        for (int way = 1; way <= info.videoInNum; ++way) {
            ChannelInfo channel;
            channel.myGroup = kGroup;
            channel.myDevice = info.deviceId;
            channel.waynum = way;
            channel.name = QStringLiteral("%1-%2").arg(info.name).arg(way);
            group.channels[info.deviceId].append(channel);
        }
    }
    // Added last, once the loop has gathered all 41 channels under their two device ids.
    registry->addGroup(group);
}

inline void tickChannels(DeviceVideoWidget *panel, int deviceId, int first, int count)
{
    for (int way = first; way < first + count; ++way)
        panel->deviceTree()->setChannelChecked(deviceId, way, 1, true);
}

inline void setSpan(DeviceVideoWidget *panel, const QDateTime &start, const QDateTime &stop)
{
    // Between these two calls the panel can hold a start later than the old stop.
    panel->startEdit()->setDateTime(start);
    panel->stopEdit()->setDateTime(stop);
}

// The two masks differ in bit 0x2000 alone; 0x2 is set either way. The current user is replaced by
// "operator" in both cases.
inline void grantDownloads(bool granted)
{
    CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(),
                                        granted ? 0x2002 : 0x2);
}

// A notice as the facade makes it from a reply; the caller releases it.
inline DEVICENOTICE *notice(int type, int state, int value1)
{
    auto *n = new DEVICENOTICE;
    n->AddRef();
    n->type = type;
    n->state = state;
    n->value1 = value1;
    return n;
}

inline ChannelWindowWidget *rows(PlaybackWidget *page)
{
    return page->timeLine()->rows()->channelRows();
}

// Reads the selected date itself, not the text of a widget.
inline QString dateLabel(PlaybackWidget *page)
{
    return page->timeLine()->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
}

inline bool showsNoRecord(PlaybackWidget *page, int window)
{
    SingleScreen *screen = page->grid()->getSingleScreen(window);
    // isHidden() tells whether the label itself was hidden, so this also works while the page is
    // not on screen, where isVisible() would be false. The text is compared too, because the label
    // may carry another notice.
    return screen && !screen->noticeLabel()->isHidden()
           && screen->noticeLabel()->text() == QStringLiteral("No record found!");
}

} // namespace playbacktest

// The attribute must be set before QApplication exists, and the test object comes after it so that
// its widgets are destroyed first.
#define PLAYBACK_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);                       \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        registerMetaTypes();                                                                     \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }
