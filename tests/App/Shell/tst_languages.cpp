// The offered languages of "language.ini" and the translators of the chosen one, with small
// translation files compiled from the fixtures.
#include "ShellTest.h"

#include "ConfigKeys.h"
#include "GlobalDataCenter.h"
#include "LanguageManage.h"
#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QFile>
#include <QTranslator>

namespace {

// Writes the bytes as they are, without text mode, so line breaks and broken UTF-8 reach the
// reader unchanged. The file is closed on return, before the list is loaded.
void writeList(const QByteArray &bytes)
{
    QFile file(QStringLiteral("language.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Looks a text up through the translators installed at this moment. A text none of them knows
// comes back unchanged, which the tests use as the sign for "not loaded".
QString fixture(const char *text)
{
    return QCoreApplication::translate("Fixture", text);
}

// The translators are direct children of the manager, and children are listed in the order they
// were added, which is the order of the files in the entry.
QList<QTranslator *> installed(LanguageManage *languages)
{
    return languages->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class LanguagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void laterFileWins();
    void emptyFileFieldsSkipped();
    void missingTranslationFileInstallsAnEmptyTranslator();
    void indexOutsideTheList_data();
    void indexOutsideTheList();
    void missingListFile();
    void windowsLineBreakIsNoPartOfTheName();
    void comboFilledWithIndexData();
    void fileFieldsNameFilesOfTheLanguageFolderOnly_data();
    void fileFieldsNameFilesOfTheLanguageFolderOnly();
    void missingIndexSelectsTheFirstEntry();

private:
    // The texts of the message boxes raised during one test, in order.
    QStringList m_messages;
};

void LanguagesTest::initTestCase()
{
    // Translation files lie in "language" beside the program, here the test's folder.
    GlobalDataCenter::setApplicationDirectory(QDir::currentPath());
    QDir().mkpath(QStringLiteral("language"));
    // QFile::copy does not overwrite, so the test needs a folder that does not hold these files
    // yet. Of the two fixtures, "Alpha" is in both, "Beta" only in the second and "Gamma" only in
    // the first.
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_QM_DIR "/lang_first.qm"),
                        QStringLiteral("language/app_fr.qm")));
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_QM_DIR "/lang_second.qm"),
                        QStringLiteral("language/qt_fr.qm")));
    // One outside the folder, which no entry may reach.
    QVERIFY(QFile::copy(QStringLiteral(LUMORA_TEST_QM_DIR "/lang_second.qm"),
                        QStringLiteral("outside.qm")));
}

void LanguagesTest::init()
{
    m_messages.clear();
    // Answers each message box in place of the user, so none opens and blocks the run. It has to
    // be set before the manager exists, as creating that can already raise a message.
    NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
        m_messages << text;
        return mask;
    });
    QFile::remove(QStringLiteral("language.ini"));
    QFile::remove(ConfigKeys::fileName);
}

void LanguagesTest::cleanup()
{
    // The manager reads the list when it is created, so each test needs a new one. Its translators
    // have to go with it; the last check fails if one is still installed.
    LanguageManage::destroyInstanceForTests();
    NMessageBox::setTestHook(nullptr);
    QCOMPARE(fixture("Alpha"), QStringLiteral("Alpha"));
}

void LanguagesTest::entries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    // The literal is split after \xa7 because the "a" of "ais" would be read as another hex digit.
    // The empty line keeps its place as a nameless entry, but the final line break adds none.
    QTest::newRow("comment skipped, empty line counted")
        << QByteArray("# comment\nEnglish\n\nFran\xc3\xa7" "ais-app_fr.qm-qt_fr.qm\n")
        << QStringList{"English", "", QString::fromUtf8("Français")};
    // A comment takes no index: Deutsch is entry 1. The last line counts without a line break too.
    QTest::newRow("comment in the middle")
        << QByteArray("English\n#Deutsch-app_de.qm\nDeutsch-app_de.qm-qt_de.qm")
        << QStringList{"English", "Deutsch"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // The length is given because the data starts with a zero byte, where a plain literal would
    // end. The name still stops at the first "-", and the invalid bytes are decoded just as in the
    // expected text.
    QTest::newRow("binary file") << QByteArray("\x00\xff\xfe-\x01\n\x80\x81", 8)
                                 << QStringList{QString::fromUtf8(QByteArray("\x00\xff\xfe", 3)),
                                                QString::fromUtf8("\x80\x81")};
}

void LanguagesTest::entries()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    writeList(file);
    LanguageManage *languages = LanguageManage::instance();
    QStringList shown;
    for (const QString &entry : languages->entries())
        shown << LanguageManage::displayName(entry);
    QCOMPARE(shown, names);
    QVERIFY(m_messages.isEmpty());
}

void LanguagesTest::laterFileWins()
{
    writeList("# comment\nEnglish\n\nFran\xc3\xa7" "ais-app_fr.qm-qt_fr.qm\n");
    // Index 2 is Français: the comment is not counted, but the empty line is entry 1.
    shelltest::setConfig(ConfigKeys::sysLang, 2);
    LanguageManage *languages = LanguageManage::instance();
    languages->loadLanguage();
    QVERIFY(m_messages.isEmpty());
    const QList<QTranslator *> translators = installed(languages);
    QCOMPARE(translators.size(), 2);
    QCOMPARE(QFileInfo(translators.at(0)->filePath()).fileName(), QStringLiteral("app_fr.qm"));
    QCOMPARE(QFileInfo(translators.at(1)->filePath()).fileName(), QStringLiteral("qt_fr.qm"));
    // Qt asks the translator installed last first, so the second file wins for "Alpha". "Gamma",
    // which it does not have, falls through to the first.
    QCOMPARE(fixture("Alpha"), QStringLiteral("second alpha"));
    QCOMPARE(fixture("Beta"), QStringLiteral("second beta"));
    QCOMPARE(fixture("Gamma"), QStringLiteral("first gamma"));
}

void LanguagesTest::emptyFileFieldsSkipped()
{
    writeList("English\nEspa\xc3\xb1ol--app_fr.qm-\n");
    shelltest::setConfig(ConfigKeys::sysLang, 1);
    // The fields after the name are "", "app_fr.qm" and "". The empty ones are dropped and do not
    // become translators.
    QCOMPARE(LanguageManage::translationFiles(LanguageManage::instance()->entries().at(1)),
             QStringList{"app_fr.qm"});
    QCOMPARE(LanguageManage::displayName(LanguageManage::instance()->entries().at(1)),
             QString::fromUtf8("Español"));
    LanguageManage::instance()->loadLanguage();
    QCOMPARE(installed(LanguageManage::instance()).size(), 1);
    QCOMPARE(fixture("Alpha"), QStringLiteral("first alpha"));
}

// A file that cannot be loaded is no error for the user: no message is raised, its translator
// stays installed but empty, and the next file is loaded all the same.
void LanguagesTest::missingTranslationFileInstallsAnEmptyTranslator()
{
    writeList("English\nNowhere-not_there.qm-qt_fr.qm\n");
    shelltest::setConfig(ConfigKeys::sysLang, 1);
    LanguageManage::instance()->loadLanguage();
    QVERIFY(m_messages.isEmpty());
    const QList<QTranslator *> translators = installed(LanguageManage::instance());
    QCOMPARE(translators.size(), 2);
    QVERIFY(translators.at(0)->isEmpty());
    QCOMPARE(fixture("Gamma"), QStringLiteral("Gamma"));
    QCOMPARE(fixture("Beta"), QStringLiteral("second beta"));
}

void LanguagesTest::indexOutsideTheList_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("index");
    // Two entries allow the indexes 0 and 1, so 2 is the first one too large.
    QTest::newRow("too large") << QByteArray("English\nFrancais-app_fr.qm\n") << 2;
    QTest::newRow("negative") << QByteArray("English\nFrancais-app_fr.qm\n") << -1;
    // With an empty list even index 0 is outside.
    QTest::newRow("no entries") << QByteArray("# only a comment\n") << 0;
}

void LanguagesTest::indexOutsideTheList()
{
    QFETCH(QByteArray, file);
    QFETCH(int, index);
    writeList(file);
    shelltest::setConfig(ConfigKeys::sysLang, index);
    LanguageManage::instance()->loadLanguage();
    // One message, and no translator is installed, not even that of a neighbouring entry.
    QCOMPARE(m_messages, QStringList{QStringLiteral("Language failed to load!")});
    QVERIFY(installed(LanguageManage::instance()).isEmpty());
}

void LanguagesTest::missingListFile()
{
    LanguageManage *languages = LanguageManage::instance();
    // The first message comes from creating the manager, which fails to read the list. It carries
    // further text after the line break.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.at(0).startsWith(QStringLiteral("Language failed to load!\n")));
    QVERIFY(m_messages.at(0).size() > int(qstrlen("Language failed to load!\n")));
    QVERIFY(languages->entries().isEmpty());
    languages->loadLanguage();
    QCOMPARE(m_messages.size(), 2);
    // Loading then fails as well, since the list is empty, and reports the plain text without an
    // addition.
    QCOMPARE(m_messages.at(1), QStringLiteral("Language failed to load!"));
    QComboBox combo;
    languages->fillLanguageCombo(&combo);
    QCOMPARE(combo.count(), 0);
}

// A "\r" left at the end of the line would belong to the last field, and "app_fr.qm\r" is not the
// name of the file. So both the entry and the loading are checked.
void LanguagesTest::windowsLineBreakIsNoPartOfTheName()
{
    writeList("English\r\nFrancais-app_fr.qm\r\n");
    QCOMPARE(LanguageManage::instance()->entries(),
             (QStringList{"English", "Francais-app_fr.qm"}));
    shelltest::setConfig(ConfigKeys::sysLang, 1);
    LanguageManage::instance()->loadLanguage();
    QCOMPARE(fixture("Alpha"), QStringLiteral("first alpha"));
}

void LanguagesTest::comboFilledWithIndexData()
{
    writeList("# offered\nEnglish\nFran\xc3\xa7" "ais-app_fr.qm\n\nDeutsch-x.qm\n");
    QComboBox combo;
    LanguageManage::instance()->fillLanguageCombo(&combo);
    QCOMPARE(combo.count(), 4);
    const QStringList texts = {"English", QString::fromUtf8("Français"), "", "Deutsch"};
    for (int i = 0; i < combo.count(); ++i) {
        QCOMPARE(combo.itemText(i), texts.at(i));
        // The data is the entry's index in the list, the number that is stored as the chosen
        // language. The comment line takes none, so English is 0, and the nameless entry keeps 2.
        QCOMPARE(combo.itemData(i).toInt(), i);
        QVERIFY(combo.itemIcon(i).isNull());
    }
    // A null combo box has to be accepted without a crash.
    LanguageManage::instance()->fillLanguageCombo(nullptr);
}

// Each line names a file by a path or by dots alone. outside.qm really exists in the parent
// folder, so the first row would load it if the field were followed.
void LanguagesTest::fileFieldsNameFilesOfTheLanguageFolderOnly_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("parent folder") << QByteArray("Evil-../outside.qm");
    QTest::newRow("slash") << QByteArray("Evil-/tmp/outside.qm");
    QTest::newRow("backslash") << QByteArray("Evil-..\\outside.qm");
    QTest::newRow("dots alone") << QByteArray("Evil-..");
}

void LanguagesTest::fileFieldsNameFilesOfTheLanguageFolderOnly()
{
    QFETCH(QByteArray, line);
    // A good file follows the bad field, to show that only the bad one is left out.
    writeList("English\n" + line + "-app_fr.qm\n");
    shelltest::setConfig(ConfigKeys::sysLang, 1);
    // Has to be announced before the call. The test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("LanguageManage::loadLanguage.*")));
    LanguageManage::instance()->loadLanguage();
    QCOMPARE(installed(LanguageManage::instance()).size(), 1);
    // "Beta" is only in the fixture copied to outside.qm, so the untranslated text shows that this
    // file was not loaded.
    QCOMPARE(fixture("Beta"), QStringLiteral("Beta"));
    QCOMPARE(fixture("Alpha"), QStringLiteral("first alpha"));
}

void LanguagesTest::missingIndexSelectsTheFirstEntry()
{
    writeList("Francais-app_fr.qm\nEnglish\n");
    // init has removed the config file, so no language is stored. Index 0 is used without a
    // message, and here that is the French entry.
    LanguageManage::instance()->loadLanguage();
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(fixture("Alpha"), QStringLiteral("first alpha"));
}

SHELL_TEST_MAIN(LanguagesTest)
#include "tst_languages.moc"
