#pragma once

#include <QString>

// Every group and key of the program's "config.ini" and their defaults. A default that starts
// with "/" is appended to the application directory (sounds) or the working folder (the
// FilePath folders). Readers and writers elsewhere name the keys through these constants.
namespace ConfigKeys {

inline const QString fileName = QStringLiteral("config.ini");

inline const QString logging = QStringLiteral("system/logging");
inline const QString verifySystem = QStringLiteral("system/verifysystem");
inline const QString sysLayout = QStringLiteral("system/syslayout");
inline const QString width = QStringLiteral("system/width");
inline const QString height = QStringLiteral("system/height");
inline const QString enableSmart = QStringLiteral("system/enablesmart");
inline const QString passTip = QStringLiteral("system/passtip");
inline const QString playProfile = QStringLiteral("system/playprofile");
inline const QString aspect = QStringLiteral("system/aspect");
inline const QString netProfile = QStringLiteral("system/netprofile");
inline const QString capFmt = QStringLiteral("system/capfmt");
inline const QString timeFmt = QStringLiteral("system/timefmt");
inline const QString sysLang = QStringLiteral("system/syslang");
inline const QString logKeep = QStringLiteral("system/logkeep");
inline const QString storePath = QStringLiteral("system/storepath");
inline const QString keepSize = QStringLiteral("system/keepsize");
inline const QString alarmPicOver = QStringLiteral("system/alarmpicover");
// The device whose alarm output 1 opens the visitor gate; 0 or absent: none.
inline const QString gateDevice = QStringLiteral("system/gatedevice");

inline const QString captureFile = QStringLiteral("FilePath/capturefile");
inline const QString videoFile = QStringLiteral("FilePath/videofile");
inline const QString downFile = QStringLiteral("FilePath/downfile");
inline const QString configFile = QStringLiteral("FilePath/configfile");
inline const QString captureFileDefault = QStringLiteral("/capture");
inline const QString videoFileDefault = QStringLiteral("/video");
inline const QString downFileDefault = QStringLiteral("/download");
inline const QString configFileDefault = QStringLiteral("/config");

inline const QString videoBlockSound = QStringLiteral("SoundFile/videoblock");
inline const QString motionDetectSound = QStringLiteral("SoundFile/motiondetect");
inline const QString videoLostSound = QStringLiteral("SoundFile/videolost");
inline const QString lineBreakSound = QStringLiteral("SoundFile/linebreak");
inline const QString zoneBreakSound = QStringLiteral("SoundFile/zonebreak");
inline const QString faceDetectSound = QStringLiteral("SoundFile/facedetect");
inline const QString diskErrorSound = QStringLiteral("SoundFile/diskerror");
inline const QString outAlarmSound = QStringLiteral("SoundFile/outalarm");

// The credentials a decoder node gets when it is linked to or learnt from its master.
inline const QString nodeUser = QStringLiteral("decoder/nodeUser");
inline const QString nodePassword = QStringLiteral("decoder/nodePassword");
inline const QString nodeUserDefault = QStringLiteral("admin");
inline const QString nodePasswordDefault = QStringLiteral("907318");

// The password of the LAN search's default account "admin".
inline const QString deviceDefaultPassword = QStringLiteral("device/defaultPassword");
inline const QString deviceDefaultPasswordDefault = QStringLiteral("907318");

inline const QString skinPath = QStringLiteral("skin/skinPath");
inline const QString skinPathDefault = QStringLiteral(":/skin/skin_1");

// A sound key, the default written at construction and the fallback of its getter when the
// stored value is empty.
struct SoundKey
{
    QString key;
    QString defaultFile;
    QString fallbackFile;
};

// In the order in which the defaults are written.
inline const SoundKey soundKeys[] = {
    {videoBlockSound, QStringLiteral("/wave/videoshelter.wav"),
     QStringLiteral("/sound/videoblock.wav")},
    {motionDetectSound, QStringLiteral("/wave/motiondetect.wav"),
     QStringLiteral("/sound/motiondetect.wav")},
    {videoLostSound, QStringLiteral("/wave/videolost.wav"),
     QStringLiteral("/sound/videolost.wav")},
    {lineBreakSound, QStringLiteral("/wave/lineinvade.wav"),
     QStringLiteral("/sound/linebreak.wav")},
    {zoneBreakSound, QStringLiteral("/wave/earainvade.wav"),
     QStringLiteral("/sound/zonebreak.wav")},
    {faceDetectSound, QStringLiteral("/wave/facedetect.wav"),
     QStringLiteral("/sound/facedetect.wav")},
    {diskErrorSound, QStringLiteral("/wave/diskerror.wav"), QString()},
    {outAlarmSound, QStringLiteral("/wave/externalalarm.wav"),
     QStringLiteral("/sound/outalarm.wav")},
};

} // namespace ConfigKeys
