// The alarm-type texts, families and icons, and the names of alarm sources from the registry.

#include "RegistryTestSupport.h"

#include "Managers/EventPlanManage.h"
#include "Widgets/KitResources.h"

#include <QFile>
#include <QTranslator>
#include <QtTest>

using namespace registrytest;

namespace {

// Puts a mark on every text of the manager's context.
class MarkingTranslator : public QTranslator
{
public:
    // No catalogue is loaded, so the base class would call this translator empty although it does
    // supply texts.
    bool isEmpty() const override { return false; }
    // A null string tells Qt to go on looking, so texts of other contexts stay as they are. In the
    // manager's context "Video Loss" becomes "T:Video Loss".
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "EventPlanManage") != 0)
            return QString();
        return QStringLiteral("T:") + QString::fromUtf8(source);
    }
};

// Gives a manager without stored plans and with a newly translated name table. The old instance is
// destroyed, so a pointer obtained earlier must not be used after this call.
EventPlanManage *freshManager()
{
    EventPlanManage::destroyInstance();
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    return EventPlanManage::instance();
}

} // namespace

// The families and icons come from static functions and need no manager. The texts come from an
// instance, because it holds its translated table, so those tests build a fresh one. Only
// sourceNames goes to the device registry, which runs on a fake engine installed once for the
// whole class.
class AlarmVocabularyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void families_data();
    void families();
    void names_data();
    void names();
    void everyTableCodeHasItsOwnText();
    void iconPaths_data();
    void iconPaths();
    void everyIconExists();
    void sourceNames();
    void namesKeepTheirFirstTranslation();
};

void AlarmVocabularyTest::initTestCase()
{
    lumora::initLumoraResources();
    // The fake engine is in place before the first CCommon::instance() call.
    installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
}

void AlarmVocabularyTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

void AlarmVocabularyTest::families_data()
{
    QTest::addColumn<int>("code");
    // A family is named by its base code, so the members 76 to 99 give 75. The rows sit mostly at
    // the edges, where a wrong comparison would move a code into the neighbouring family.
    QTest::addColumn<int>("family");
    // Base codes have texts of their own but belong to no family.
    for (int base : {0, 1, 50, 75, 100, 150, 180, 200})
        QTest::newRow(qPrintable(QStringLiteral("base %1").arg(base))) << base << 0;
    QTest::newRow("first general") << 2 << 1;
    QTest::newRow("last general") << 49 << 1;
    QTest::newRow("ATM member") << 60 << 50;
    QTest::newRow("first Tank") << 76 << 75;
    QTest::newRow("last Tank") << 99 << 75;
    QTest::newRow("SSB member") << 110 << 100;
    QTest::newRow("last SSB") << 149 << 100;
    QTest::newRow("first face") << 151 << 150;
    QTest::newRow("last face") << 179 << 150;
    QTest::newRow("BZS member") << 189 << 180;
    QTest::newRow("last BZS") << 199 << 180;
    QTest::newRow("last VQD") << 204 << 200;
    QTest::newRow("past the table") << 205 << 0;
    // Read as unsigned, -1 is 4294967295, far past the last code 204, so it must end up in no
    // family.
    QTest::newRow("negative, unsigned test") << -1 << 0;
    QTest::newRow("most negative") << INT_MIN << 0;
}

void AlarmVocabularyTest::families()
{
    QFETCH(int, code);
    QFETCH(int, family);
    QCOMPARE(EventPlanManage::alarmCategory(code), family);
}

void AlarmVocabularyTest::names_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Apart from -1, each is the first code after a run of known ones, such as 61 after 60 or 6
    // after 5. Having a family is not enough for a text: 99 belongs to Tank and is still "N/A".
    for (int code : {61, 84, 111, 154, 190, 205, -1, 6})
        QTest::newRow(qPrintable(QStringLiteral("unknown %1").arg(code))) << code << "N/A";
    // The text of code 0 is the same as the answer for an unknown code, so a caller cannot tell
    // the two apart.
    QTest::newRow("code 0") << 0 << "N/A";
    QTest::newRow("general") << 1 << "General";
    QTest::newRow("offline") << 22 << "Device Offline";
    QTest::newRow("underscore kept") << 184 << "BZS_WANDER";
    QTest::newRow("Tank member without family word") << 76 << "Smash";
    QTest::newRow("ATM last") << 60 << "Multiple Facial";
    QTest::newRow("face known") << 153 << "Face Known";
    QTest::newRow("VQD last") << 204 << "VQD SHIFT";
}

void AlarmVocabularyTest::names()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(freshManager()->alarmTypeName(code), text);
}

void AlarmVocabularyTest::everyTableCodeHasItsOwnText()
{
    // The codes of the table, in ranges: the general types, then each family's base and members.
    QList<int> expected = {1, 2, 3, 4, 5, 20, 21, 22};
    for (const auto &range : {std::pair<int, int>{50, 60}, {75, 83}, {100, 110}, {150, 153},
                              {180, 189}, {200, 204}}) {
        // Both ends count: 50 to 60 gives 11 codes. The six ranges add 50 to the 8 general codes,
        // so 58 are expected.
        for (int code = range.first; code <= range.second; ++code)
            expected << code;
    }
    EventPlanManage *manager = freshManager();
    QList<int> named;
    QSet<QString> texts;
    // Scans past both ends of the table, so a text on an unexpected code would show. Codes are
    // found in rising order, the order in which the expected list is built.
    for (int code = -1; code <= 300; ++code) {
        const QString text = manager->alarmTypeName(code);
        if (text == QLatin1String("N/A"))
            continue;
        named << code;
        texts.insert(text);
    }
    // With code 0, whose own text is "N/A", the table's 59 rows.
    QCOMPARE(named, expected);
    // The set drops repeats, so equal sizes mean that no two codes share a text.
    QCOMPARE(texts.size(), expected.size());
}

void AlarmVocabularyTest::iconPaths_data()
{
    QTest::addColumn<int>("type");
    // Level 2 is yellow, 3 orange and 4 red; anything else is green, including negative levels and
    // those above 4.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("path");
    QTest::newRow("VQD base is video loss") << 200 << 3 << ":/event/vlost-orange-small";
    QTest::newRow("video loss") << 2 << 2 << ":/event/vlost-yellow-small";
    QTest::newRow("video block is other") << 4 << 4 << ":/event/event-red-small";
    // Only a family's base code has the family picture. A member such as 151 gets the general
    // event picture, whatever its family.
    QTest::newRow("face member is other") << 151 << 2 << ":/event/event-yellow-small";
    QTest::newRow("face base") << 150 << 2 << ":/event/face-yellow-small";
    QTest::newRow("level 1 green") << 3 << 1 << ":/event/mdetect-green-small";
    QTest::newRow("level 0 green") << 5 << 0 << ":/event/outalarm-green-small";
    QTest::newRow("negative level green") << 20 << -1 << ":/event/diskfull-green-small";
    QTest::newRow("level above 4 green") << 21 << 5 << ":/event/diskerror-green-small";
    QTest::newRow("offline") << 22 << 4 << ":/event/disconnect-red-small";
    QTest::newRow("ATM base") << 50 << 3 << ":/event/atm-orange-small";
    QTest::newRow("Tank base") << 75 << 3 << ":/event/atm-orange-small";
    QTest::newRow("SSB base") << 100 << 3 << ":/event/atm-orange-small";
    QTest::newRow("BZS base") << 180 << 2 << ":/event/bound-yellow-small";
    QTest::newRow("unknown code") << 999 << 4 << ":/event/event-red-small";
}

void AlarmVocabularyTest::iconPaths()
{
    QFETCH(int, type);
    QFETCH(int, level);
    QFETCH(QString, path);
    QCOMPARE(EventPlanManage::alarmTypeIcon(type, level), path);
}

void AlarmVocabularyTest::everyIconExists()
{
    QSet<QString> seen;
    for (int type = -1; type <= 300; ++type) {
        // The seven levels come down to four colours. With ten different pictures that makes the
        // 40 paths expected below.
        for (int level = -1; level <= 5; ++level)
            seen.insert(EventPlanManage::alarmTypeIcon(type, level));
    }
    QCOMPARE(seen.size(), 40);
    for (const QString &path : qAsConst(seen)) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QString larger = path;
        // Each small icon needs a larger one under the same name: ":/event/face-yellow-small" goes
        // with ":/event/face-yellow".
        larger.chop(int(qstrlen("-small")));
        QVERIFY2(QFile::exists(larger), qPrintable(larger));
        // A file can exist and still not be readable as a picture, so it is decoded too.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

void AlarmVocabularyTest::sourceNames()
{
    CDevManager *registry = CDevManager::instance();
    DeviceInfo d = device(7, QStringLiteral("Gate camera"), 3, 4, 4);
    registry->addDevice(d, true);
    EventPlanManage *manager = freshManager();

    ChannelInfo input;
    ChannelInfo video;
    QVERIFY(registry->getChannelName(7, 3, 2, &input));
    QVERIFY(registry->getChannelName(7, 3, 1, &video));
    // If both names were equal, the comparisons below could not show which one was chosen.
    QVERIFY(input.name != video.name);

    // Channel number 3 exists as an alarm input and as a video channel. Type 5 takes the input's
    // name, type 2 the video channel's.
    QCOMPARE(manager->alarmSourceName(7, 3, 5), input.name);
    QCOMPARE(manager->alarmSourceName(7, 3, 2), video.name);
    // The whole-device alarms name the device; their channel argument is not used.
    for (int type : {20, 21, 22})
        QCOMPARE(manager->alarmSourceName(7, 99, type), QStringLiteral("Gate camera"));
    const QString missing = QStringLiteral("channel not exists!");
    QCOMPARE(manager->alarmSourceName(7, 9, 2), missing);  // no such channel
    QCOMPARE(manager->alarmSourceName(8, 1, 2), missing);  // no such device
    // A whole-device alarm of an unknown device has no name to give and returns the same text
    // about the channel.
    QCOMPARE(manager->alarmSourceName(8, 1, 21), missing);
}

void AlarmVocabularyTest::namesKeepTheirFirstTranslation()
{
    EventPlanManage *manager = freshManager();
    QCOMPARE(manager->alarmTypeName(2), QStringLiteral("Video Loss"));
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(manager->alarmTypeName(2), QStringLiteral("Video Loss"));
    // Code 184 had not been asked for before the translator came, yet it has no mark. The table is
    // therefore translated as a whole and not code by code on request.
    QCOMPARE(manager->alarmTypeName(184), QStringLiteral("BZS_WANDER"));
    // A manager built again translates its table anew.
    QCOMPARE(freshManager()->alarmTypeName(2), QStringLiteral("T:Video Loss"));
    // The translator is a local, so Qt must let go of it before it is destroyed. The last manager
    // keeps its marked texts, so a test that compares texts has to build its own.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(AlarmVocabularyTest)
#include "tst_alarmvocabulary.moc"
