// The settings object's answers about "config.ini" and the sound defaults it writes.

#include "ConfigKeys.h"
#include "GlobalDataCenter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <functional>

namespace {

// Serves only as the front part of expected paths, which are compared as text; no test here opens
// a sound file.
const QString kAppDir = QStringLiteral("/opt/lumora");

// Leaves a file with exactly these keys. The old file is removed first because QSettings would
// merge into it, and the new one is complete on return because QSettings writes its changes when
// it is destroyed.
void writeConfig(const QVariantMap &values)
{
    QFile::remove(ConfigKeys::fileName);
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Forces a new construction, the step that writes missing sound defaults. Pointers from an earlier
// call are invalid afterwards.
GlobalDataCenter *freshSettings()
{
    GlobalDataCenter::destroyInstance();
    return GlobalDataCenter::instance();
}

using Getter = std::function<QVariant(GlobalDataCenter *)>;

// Wraps a getter with an out parameter so that one test table can hold getters of different
// shapes.
Getter intGetter(void (GlobalDataCenter::*getter)(int &) const)
{
    return [getter](GlobalDataCenter *settings) {
        // A getter that never writes its parameter shows up as -77; starting from 0 would look
        // like the right answer for an absent key.
        int value = -77;
        (settings->*getter)(value);
        return QVariant(value);
    };
}

Getter textGetter(void (GlobalDataCenter::*getter)(QString &) const)
{
    return [getter](GlobalDataCenter *settings) {
        // Not empty, because an empty text is itself the expected answer for an absent store path.
        QString value = QStringLiteral("untouched");
        (settings->*getter)(value);
        return QVariant(value);
    };
}

} // namespace

// Makes the type known to Qt's meta type system, through which the test table stores its cells.
Q_DECLARE_METATYPE(Getter)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Set before the first instance exists, since construction already builds the sound defaults
    // from this folder.
    void initTestCase() { GlobalDataCenter::setApplicationDirectory(kAppDir); }
    // Runs after every table row too, so no instance lives on into the next one.
    void cleanup() { GlobalDataCenter::destroyInstance(); }

    void freshFileGetsExactlyTheEightSoundDefaults();
    void existingEmptySoundKeyIsLeftAndFallsBack();
    void getters_data();
    void getters();
    void fileThatIsNoIniIsNotRewritten();
    void landedGettersUnchanged();
};

void TestSettings::freshFileGetsExactlyTheEightSoundDefaults()
{
    // With no file at all, whatever is found below was written by the constructor.
    QFile::remove(ConfigKeys::fileName);
    freshSettings();
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    const QStringList expected = {"SoundFile/diskerror", "SoundFile/facedetect",
        "SoundFile/linebreak", "SoundFile/motiondetect", "SoundFile/outalarm",
        "SoundFile/videoblock", "SoundFile/videolost", "SoundFile/zonebreak"};
    QStringList keys = settings.allKeys();
    // Sorted so that the order of allKeys() does not matter. Comparing whole lists makes an extra
    // key fail as well as a missing one.
    keys.sort();
    QCOMPARE(keys, expected);
    // The written file names do not follow the keys throughout: "videoblock" gets videoshelter.wav
    // and "linebreak" gets lineinvade.wav, so they cannot be derived from the key.
    QCOMPARE(settings.value("SoundFile/videoblock").toString(),
             kAppDir + "/wave/videoshelter.wav");
    QCOMPARE(settings.value("SoundFile/linebreak").toString(), kAppDir + "/wave/lineinvade.wav");
    QCOMPARE(settings.value("SoundFile/zonebreak").toString(), kAppDir + "/wave/earainvade.wav");
    QCOMPARE(settings.value("SoundFile/diskerror").toString(), kAppDir + "/wave/diskerror.wav");
    QCOMPARE(settings.value("SoundFile/outalarm").toString(),
             kAppDir + "/wave/externalalarm.wav");

    // A second start changes nothing.
    const QByteArray before = fileBytes(ConfigKeys::fileName);
    freshSettings();
    // The comparison is byte for byte, so even rewriting the same values in another form would
    // fail.
    QCOMPARE(fileBytes(ConfigKeys::fileName), before);
}

// A key that is present but empty is not filled in by the constructor. The getter then answers
// with its own fallback below "/sound", which is a different folder from the "/wave" defaults
// written to a new file.
void TestSettings::existingEmptySoundKeyIsLeftAndFallsBack()
{
    writeConfig({{"SoundFile/motiondetect", QString()}, {"SoundFile/facedetect", "/x/f.wav"}});
    GlobalDataCenter *settings = freshSettings();
    QSettings file(ConfigKeys::fileName, QSettings::IniFormat);
    QCOMPARE(file.value("SoundFile/motiondetect").toString(), QString());
    QCOMPARE(file.value("SoundFile/facedetect").toString(), QStringLiteral("/x/f.wav"));
    QString path;
    settings->motionDetectSound(path);
    QCOMPARE(path, kAppDir + "/sound/motiondetect.wav");
    settings->faceDetectSound(path);
    QCOMPARE(path, QStringLiteral("/x/f.wav"));
}

void TestSettings::getters_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QVariant>("expected");

    using G = GlobalDataCenter;
    const Getter smart = [](G *s) { return QVariant(s->isSmartEnabled()); };
    QTest::newRow("smart on only for 1") << QVariantMap{{"system/enablesmart", 1}} << smart
                                         << QVariant(true);
    // Only 1 switches it on; testing for any value other than 0 would get this row wrong.
    QTest::newRow("smart 2 is off") << QVariantMap{{"system/enablesmart", 2}} << smart
                                    << QVariant(false);
    QTest::newRow("smart absent is off") << QVariantMap{} << smart << QVariant(false);
    const Getter picOver = [](G *s) { return QVariant(s->alarmPicOver()); };
    QTest::newRow("alarmpicover") << QVariantMap{{"system/alarmpicover", 30}} << picOver
                                  << QVariant(30);
    QTest::newRow("alarmpicover not numeric") << QVariantMap{{"system/alarmpicover", "ten"}}
                                              << picOver << QVariant(0);
    // Larger than 2147483647, the most a 32-bit int holds. The conversion fails and gives 0
    // instead of a cut-off number.
    QTest::newRow("alarmpicover out of range")
        << QVariantMap{{"system/alarmpicover", "99999999999"}} << picOver << QVariant(0);

    // Pairs each key with its getter, so a getter that reads a neighbour's key fails its "set"
    // row.
    const struct
    {
        const char *key;
        void (G::*getter)(int &) const;
    } ints[] = {{"system/aspect", &G::aspectMode}, {"system/syslang", &G::sysLang},
        {"system/syslayout", &G::sysLayout}, {"system/logkeep", &G::logKeep},
        {"system/passtip", &G::passTip}, {"system/playprofile", &G::playProfile},
        {"system/timefmt", &G::timeFormat}};
    // Three rows for each of the seven getters, 21 in all: a number comes through, while an absent
    // key and a text both give 0.
    for (const auto &entry : ints) {
        QTest::newRow(qPrintable(QStringLiteral("%1 set").arg(entry.key)))
            << QVariantMap{{entry.key, 3}} << intGetter(entry.getter) << QVariant(3);
        QTest::newRow(qPrintable(QStringLiteral("%1 absent").arg(entry.key)))
            << QVariantMap{} << intGetter(entry.getter) << QVariant(0);
        QTest::newRow(qPrintable(QStringLiteral("%1 not numeric").arg(entry.key)))
            << QVariantMap{{entry.key, "abc"}} << intGetter(entry.getter) << QVariant(0);
    }
    // A negative number must come through as it is, neither raised to 0 nor taken for a missing
    // value.
    QTest::newRow("logkeep keeps everything") << QVariantMap{{"system/logkeep", -1}}
                                              << intGetter(&G::logKeep) << QVariant(-1);

    // Joins the two out parameters into one value to compare. They start at -1, so a side that is
    // never written differs from the expected 0.
    const Getter size = [](G *s) {
        int width = -1;
        int height = -1;
        s->windowSize(width, height);
        return QVariant(QSize(width, height));
    };
    QTest::newRow("window size") << QVariantMap{{"system/width", 1600}, {"system/height", 900}}
                                 << size << QVariant(QSize(1600, 900));
    QTest::newRow("window size absent") << QVariantMap{} << size << QVariant(QSize(0, 0));

    QTest::newRow("capture folder") << QVariantMap{{"FilePath/capturefile", "/data/cap"}}
                                    << textGetter(&G::captureFilePath)
                                    << QVariant("/data/cap");
    // The folders default below the working folder, beside "config.ini", not the program.
    QTest::newRow("capture folder fallback") << QVariantMap{}
                                             << textGetter(&G::captureFilePath)
                                             << QVariant(QDir::currentPath() + "/capture");
    QTest::newRow("video folder") << QVariantMap{{"FilePath/videofile", "/data/rec"}}
                                  << textGetter(&G::videoFilePath) << QVariant("/data/rec");
    // The key exists but is empty, and that falls back just like an absent key.
    QTest::newRow("video folder fallback") << QVariantMap{{"FilePath/videofile", ""}}
                                           << textGetter(&G::videoFilePath)
                                           << QVariant(QDir::currentPath() + "/video");
    // A slash is added at the end, so callers can append a file name directly.
    QTest::newRow("store path from the working folder")
        << QVariantMap{{"system/storepath", "/srv/alarm"}} << textGetter(&G::storePath)
        << QVariant("/srv/alarm/");
    // No fallback here, and no slash either: a lone "/" would point at the root folder.
    QTest::newRow("store path absent") << QVariantMap{} << textGetter(&G::storePath)
                                       << QVariant(QString());

    // These fallbacks do follow the key names, unlike the defaults written to a new file. The
    // eighth sound key, "SoundFile/diskerror", has no row here.
    const struct
    {
        const char *key;
        void (G::*getter)(QString &) const;
        const char *fallback;
    } sounds[] = {{"SoundFile/facedetect", &G::faceDetectSound, "/sound/facedetect.wav"},
        {"SoundFile/linebreak", &G::lineBreakSound, "/sound/linebreak.wav"},
        {"SoundFile/motiondetect", &G::motionDetectSound, "/sound/motiondetect.wav"},
        {"SoundFile/outalarm", &G::outAlarmSound, "/sound/outalarm.wav"},
        {"SoundFile/videoblock", &G::videoBlockSound, "/sound/videoblock.wav"},
        {"SoundFile/videolost", &G::videoLostSound, "/sound/videolost.wav"},
        {"SoundFile/zonebreak", &G::zoneBreakSound, "/sound/zonebreak.wav"}};
    for (const auto &entry : sounds) {
        QTest::newRow(qPrintable(QStringLiteral("%1 set").arg(entry.key)))
            << QVariantMap{{entry.key, "/snd/a.wav"}} << textGetter(entry.getter)
            << QVariant("/snd/a.wav");
        // Expects the application folder plus the fallback, for example
        // "/opt/lumora/sound/videoblock.wav".
        QTest::newRow(qPrintable(QStringLiteral("%1 empty").arg(entry.key)))
            << QVariantMap{{entry.key, ""}} << textGetter(entry.getter)
            << QVariant(QString(kAppDir + entry.fallback));
    }
}

void TestSettings::getters()
{
    QFETCH(QVariantMap, config);
    QFETCH(Getter, getter);
    QFETCH(QVariant, expected);
    // Has to come before the row's file is written: the constructor adds sound defaults, and
    // writing afterwards wipes them, so the getter sees just the keys of its row.
    GlobalDataCenter *settings = freshSettings();
    // Written after construction: every getter reads the file anew.
    writeConfig(config);
    QCOMPARE(getter(settings), expected);
}

void TestSettings::fileThatIsNoIniIsNotRewritten()
{
    QByteArray binary;
    // 37 is odd, so the products run through all 256 byte values before repeating, and 512 steps
    // give each value twice. Step 7, for example, gives 259 - 256 = 3.
    for (int i = 0; i < 512; ++i)
        binary.append(char(i * 37 % 256));
    // Keeps the binary part from opening another section.
    binary.replace('[', 'x');
    // The length is spelled out because a NUL follows the first 11 bytes and would end the text
    // there. The 16 bytes take in the literal's closing NUL too.
    writeBytes(ConfigKeys::fileName, QByteArray("[system\x01\x02\n=\x00==\n", 16) + binary);
    const QByteArray before = fileBytes(ConfigKeys::fileName);
    GlobalDataCenter *settings = freshSettings();
    int value = -1;
    // The unreadable file must act like one without the key, so the -1 is replaced by 0.
    settings->logKeep(value);
    QCOMPARE(value, 0);
    QString path;
    settings->videoLostSound(path);
    QVERIFY(!path.isEmpty());
    // Destroyed before the comparison, so a write made on the way out is caught as well.
    GlobalDataCenter::destroyInstance();
    QCOMPARE(fileBytes(ConfigKeys::fileName), before);
}

void TestSettings::landedGettersUnchanged()
{
    GlobalDataCenter *settings = freshSettings();
    // A second call must hand back the same object, not build another.
    QCOMPARE(GlobalDataCenter::instance(), settings);
    // Written after the object was built, so the answers below show that values are not kept from
    // construction.
    writeConfig({{"system/logkeep", 3}, {"system/alarmpicover", 30},
        {"system/storepath", "/data/"}});
    int keep = 0;
    settings->logKeep(keep);
    QCOMPARE(keep, 3);
    QCOMPARE(settings->alarmPicOver(), 30);
    QString root;
    settings->storePath(root);
    // A path that already ends in a slash does not get a second one.
    QCOMPARE(root, QStringLiteral("/data/"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
