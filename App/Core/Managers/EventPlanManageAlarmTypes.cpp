/*
 * Turns alarm type codes into what the user sees: a translated name, an icon path, and the name of
 * the device or channel behind an alarm. Names come from a static table of untranslated strings
 * that the first request copies, translated, into m_alarmTypeNames; later requests read that map.
 * Icon paths are joined from two switches, one on the type and one on the level, and need no
 * object state. Source names are not cached here but asked from the device registry on each call.
 * Unknown codes, levels and sources get a fallback instead of an error.
 */
#include "Managers/EventPlanManage.h"

#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"
#include "Records/DeviceInfo.h"

#include <QCoreApplication>

namespace {

// One row of the name table. The text stays the untranslated source string, because the table is
// static data and no translation can be looked up until tr() runs on it.
struct AlarmTypeText
{
    int code;
    const char *text;
};

// Translated in the manager's context when the name table is filled.
const AlarmTypeText kAlarmTypeTexts[] = {
    {0, QT_TRANSLATE_NOOP("EventPlanManage", "N/A")},
    {1, QT_TRANSLATE_NOOP("EventPlanManage", "General")},
    {2, QT_TRANSLATE_NOOP("EventPlanManage", "Video Loss")},
    {3, QT_TRANSLATE_NOOP("EventPlanManage", "Motion Detect")},
    {4, QT_TRANSLATE_NOOP("EventPlanManage", "Video Block")},
    {5, QT_TRANSLATE_NOOP("EventPlanManage", "Out Alarm")},
    {20, QT_TRANSLATE_NOOP("EventPlanManage", "Disk Full")},
    {21, QT_TRANSLATE_NOOP("EventPlanManage", "Disk Error")},
    {22, QT_TRANSLATE_NOOP("EventPlanManage", "Device Offline")},
    {50, QT_TRANSLATE_NOOP("EventPlanManage", "ATM detect")},
    {51, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Paste")},
    {52, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Face")},
    {53, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Except Face")},
    {54, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Enter")},
    {55, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Leave")},
    {56, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Long Time")},
    {57, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Except Keyboard")},
    {58, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Except Card Region")},
    {59, QT_TRANSLATE_NOOP("EventPlanManage", "ATM Except Shield")},
    {60, QT_TRANSLATE_NOOP("EventPlanManage", "Multiple Facial")},
    {75, QT_TRANSLATE_NOOP("EventPlanManage", "Tank detect")},
    {76, QT_TRANSLATE_NOOP("EventPlanManage", "Smash")},
    {77, QT_TRANSLATE_NOOP("EventPlanManage", "Tank Lie Down")},
    {78, QT_TRANSLATE_NOOP("EventPlanManage", "Tank Baggage")},
    {79, QT_TRANSLATE_NOOP("EventPlanManage", "Tank Gathering")},
    {80, QT_TRANSLATE_NOOP("EventPlanManage", "Tank Fighting")},
    {81, QT_TRANSLATE_NOOP("EventPlanManage", "Tank Hijacking")},
    {82, QT_TRANSLATE_NOOP("EventPlanManage", "Forceful Push")},
    {83, QT_TRANSLATE_NOOP("EventPlanManage", "Flame Detection")},
    {100, QT_TRANSLATE_NOOP("EventPlanManage", "SSB detect")},
    {101, QT_TRANSLATE_NOOP("EventPlanManage", "SSB Trail")},
    {102, QT_TRANSLATE_NOOP("EventPlanManage", "SSB Baggage")},
    {103, QT_TRANSLATE_NOOP("EventPlanManage", "SSB Lingering")},
    {104, QT_TRANSLATE_NOOP("EventPlanManage", "SSB LieDown")},
    {105, QT_TRANSLATE_NOOP("EventPlanManage", "SSB Gathering")},
    {106, QT_TRANSLATE_NOOP("EventPlanManage", "SSB Active Invalid")},
    {107, QT_TRANSLATE_NOOP("EventPlanManage", "SSB SUSTRAILING")},
    {108, QT_TRANSLATE_NOOP("EventPlanManage", "SSB HIJACK")},
    {109, QT_TRANSLATE_NOOP("EventPlanManage", "SSB Human Number")},
    {110, QT_TRANSLATE_NOOP("EventPlanManage", "SSB FIGHT")},
    {150, QT_TRANSLATE_NOOP("EventPlanManage", "Face detect")},
    {151, QT_TRANSLATE_NOOP("EventPlanManage", "Face Unknown")},
    {152, QT_TRANSLATE_NOOP("EventPlanManage", "Except Face")},
    {153, QT_TRANSLATE_NOOP("EventPlanManage", "Face Known")},
    {180, QT_TRANSLATE_NOOP("EventPlanManage", "BZS detect")},
    {181, QT_TRANSLATE_NOOP("EventPlanManage", "BZS Cross Line")},
    {182, QT_TRANSLATE_NOOP("EventPlanManage", "BZS Cross Twoline")},
    {183, QT_TRANSLATE_NOOP("EventPlanManage", "BZS Enter Area")},
    {184, QT_TRANSLATE_NOOP("EventPlanManage", "BZS_WANDER")},
    {185, QT_TRANSLATE_NOOP("EventPlanManage", "BZS Object Move")},
    {186, QT_TRANSLATE_NOOP("EventPlanManage", "BZS LEGACY")},
    {187, QT_TRANSLATE_NOOP("EventPlanManage", "BZS DENSITY")},
    {188, QT_TRANSLATE_NOOP("EventPlanManage", "BZS TRAFFIC")},
    {189, QT_TRANSLATE_NOOP("EventPlanManage", "BZS RETROGRADE")},
    {200, QT_TRANSLATE_NOOP("EventPlanManage", "VQD detect")},
    {201, QT_TRANSLATE_NOOP("EventPlanManage", "VQD BLUR")},
    {202, QT_TRANSLATE_NOOP("EventPlanManage", "VQD COLOR")},
    {203, QT_TRANSLATE_NOOP("EventPlanManage", "VQD COVER")},
    {204, QT_TRANSLATE_NOOP("EventPlanManage", "VQD SHIFT")},
};

// Matches exact codes and does not reduce a type to its family first. Type 50 gives "atm", while
// 51 falls through to "event", so a caller that wants the family picture for 51 has to pass the
// base, 50.
QString iconKind(int type)
{
    switch (type) {
    case 2:
    // The VQD base shares the picture of video loss, type 2.
    case 200:
        return QStringLiteral("vlost");
    case 3:
        return QStringLiteral("mdetect");
    case 5:
        return QStringLiteral("outalarm");
    case 20:
        return QStringLiteral("diskfull");
    case 21:
        return QStringLiteral("diskerror");
    case 22:
        return QStringLiteral("disconnect");
    // The ATM, Tank and SSB bases share one picture; their names still differ in the table above.
    case 50:
    case 75:
    case 100:
        return QStringLiteral("atm");
    case 150:
        return QStringLiteral("face");
    case 180:
        return QStringLiteral("bound");
    default:
        return QStringLiteral("event");
    }
}

// Levels 2, 3 and 4 have their own colour. Level 1 and values out of range, such as 0 or 7, come
// out green, so a path is built for whatever level arrives.
QString iconColourSuffix(int level)
{
    switch (level) {
    case 2:
        return QStringLiteral("-yellow-small");
    case 3:
        return QStringLiteral("-orange-small");
    case 4:
        return QStringLiteral("-red-small");
    default:
        return QStringLiteral("-green-small");
    }
}

} // namespace

QString EventPlanManage::alarmTypeName(int code)
{
    // An empty map means "not built yet". The table has rows, so the fill runs once per object,
    // and a translator installed after that does not change the names already stored. The fill
    // takes no lock, so calls must not overlap between threads.
    if (m_alarmTypeNames.isEmpty()) {
        for (const AlarmTypeText &row : kAlarmTypeTexts)
            m_alarmTypeNames.insert(row.code, tr(row.text));
    }
    // The lookup by constFind adds no entry for an unknown code. Code 23, for example, is not in
    // the table and gets the same "N/A" text as code 0.
    const auto found = m_alarmTypeNames.constFind(code);
    return found != m_alarmTypeNames.constEnd() ? found.value() : tr("N/A");
}

QString EventPlanManage::alarmTypeIcon(int type, int level)
{
    // Type 3 at level 4 gives ":/event/mdetect-red-small". There is no file extension, so the
    // resource entries must carry exactly these names.
    return QStringLiteral(":/event/") + iconKind(type) + iconColourSuffix(level);
}

// The alarm type decides which registry lookup is made and whether the channel number counts at
// all. A failed lookup just leaves the name empty, and the last line deals with that.
QString EventPlanManage::alarmSourceName(int deviceId, int channel, int alarmType)
{
    CDevManager *registry = CDevManager::instance();
    QString name;
    // Disk full, disk error and offline concern the device as a whole, so the channel argument is
    // ignored for them.
    if (alarmType == 20 || alarmType == 21 || alarmType == 22) {
        DeviceInfo device;
        if (registry->getDevice(deviceId, &device))
            name = device.name;
    } else {
        ChannelInfo entry;
        // The kind picks the numbering that the channel belongs to: channel 3 with type 5 is
        // looked up as an alarm input, and channel 3 with type 3 as a video channel.
        const int kind = alarmType == 5 ? 2 : 1; // alarm input, else video channel
        if (registry->getChannelName(deviceId, channel, kind, &entry))
            name = entry.name;
    }
    // This covers both a failed lookup and an entry that exists but has an empty name; the caller
    // cannot tell the two apart.
    return name.isEmpty() ? tr("channel not exists!") : name;
}
