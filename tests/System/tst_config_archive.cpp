// The configuration archive's reader and writer: the "config" stream, the archive's entries,
// hostile and damaged archives refused with "extractdir" and the working folder untouched,
// and the two-step replacement of live stores.

#include "SetupTest.h"

#include "Setup/ConfigArchive.h"

#include <KZip>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QtTest>

#include <sys/stat.h>

using setuptest::RawZip;
using setuptest::WorkFolder;

namespace {

// Builds the eight bytes of a "config" entry by hand, high byte first, so the tests do not lean on
// the writer they check. Magic 0xE1E2E3E5 with word 0x80 gives E1 E2 E3 E5 00 00 00 80.
QByteArray configBytes(quint32 magic, quint32 word)
{
    QByteArray bytes;
    for (quint32 v : {magic, word}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((v >> shift) & 0xFF));
    }
    return bytes;
}

// Returns the raw bytes of a store holding `marker`. It is built under a random name in the
// system's temporary folder and removed again, so a WorkFolder's listing never sees it.
QByteArray storeBytes(const QString &marker)
{
    const QString path = QDir::temp().filePath(QUuid::createUuid().toString(QUuid::Id128));
    setuptest::makeStore(path, marker);
    const QByteArray bytes = setuptest::readAll(path);
    QFile::remove(path);
    return bytes;
}

// Lists the entries in the order they were written. An archive that cannot be opened gives one odd
// name instead of an empty list, so it cannot pass for an archive without entries.
QStringList zipEntries(const QString &path)
{
    KZip zip(path);
    if (!zip.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    // The directory lists by name; the writer's order is read from the file itself.
    QStringList names = zip.directory()->entries();
    const QByteArray bytes = setuptest::readAll(path);
    // The first place a name occurs is its local header, since the central directory follows the
    // data. Names are compared by that position.
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return bytes.indexOf(a.toUtf8()) < bytes.indexOf(b.toUtf8());
    });
    return names;
}

QByteArray zipEntry(const QString &path, const QString &name)
{
    KZip zip(path);
    if (!zip.open(QIODevice::ReadOnly))
        return QByteArray();
    // The cast gives null for a missing name as well as for a folder, and both come back as an
    // empty array. The data is fetched while `zip` is still open, as the entry belongs to it.
    const auto *file = dynamic_cast<const KArchiveFile *>(zip.directory()->entry(name));
    return file ? file->data() : QByteArray();
}

} // namespace

// Qt Test runs each slot ending in _data first and then its partner once per row. Each test that
// writes, reads, stages or commits an archive makes its own WorkFolder, and since ConfigArchive is
// given no folder, it is the current directory that leads it to the stores and to "extractdir".
class ConfigArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void configStream_data();
    void configStream();
    void writesEntriesInBitOrder_data();
    void writesEntriesInBitOrder();
    void writesConsistentCopyWhileWriterHoldsStore();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void acceptsGoodArchiveAndDropsStaleFiles();
    void stageFailureKeepsLiveStores();
    void commitReplacesStoresAndDropsJournals();
};

void ConfigArchiveTest::configStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("flags");
    QTest::newRow("user") << configBytes(0xE1E2E3E5, 0x80) << int(ConfigArchive::Accepted)
                          << 0x80;
    // Bits 8 to 31 are ignored on reading.
    QTest::newRow("high bits") << configBytes(0xE1E2E3E5, 0xFFFF0B0B)
                               << int(ConfigArchive::Accepted) << 0x0B;
    QTest::newRow("old magic") << configBytes(0xE1E2E3E4, 0x01)
                               << int(ConfigArchive::OldVersion) << -1;
    QTest::newRow("other magic") << configBytes(0x12345678, 0x01)
                                 << int(ConfigArchive::Invalid) << -1;
    QTest::newRow("seven bytes") << configBytes(0xE1E2E3E5, 0x01).left(7)
                                 << int(ConfigArchive::Invalid) << -1;
    QTest::newRow("nine bytes") << configBytes(0xE1E2E3E5, 0x01) + '\0'
                                << int(ConfigArchive::Invalid) << -1;
}

void ConfigArchiveTest::configStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, flags);
    // The refused rows expect -1, so a reader that hands out flags along with a refusal fails the
    // comparison below.
    int read = -1;
    QCOMPARE(int(ConfigArchive::readConfig(bytes, &read)), result);
    QCOMPARE(read, flags);
    // The way back holds for accepted rows only, and with the masked flags: 0xFFFF0B0B reads as
    // 0x0B and is written as 0x0000000B.
    if (result == ConfigArchive::Accepted)
        QCOMPARE(ConfigArchive::configStream(flags), configBytes(0xE1E2E3E5, quint32(flags)));
}

void ConfigArchiveTest::writesEntriesInBitOrder_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("User") << 0x80 << QStringList{"config", "db_log.db"};
    // 0x13 sets bits 0, 1 and 4 but brings in two stores, and 0xFF brings in seven: the number of
    // bits set is not the number of stores.
    QTest::newRow("tvwall") << 0x13 << QStringList{"config", "db_device.db", "db_tvwall.db"};
    QTest::newRow("all") << 0xFF
                         << QStringList{"config", "db_device.db", "db_subscribe.db",
                                "db_eventplan.db", "db_tvwall.db", "db_viewplan.db",
                                "db_alarm.db", "db_log.db"};
}

void ConfigArchiveTest::writesEntriesInBitOrder()
{
    QFETCH(int, flags);
    QFETCH(QStringList, entries);
    WorkFolder folder;
    // All stores are made whatever the row asks for, so one that was not asked for would show up
    // in the archive. Each holds its own file name as marker, which makes swapped contents visible
    // below.
    for (const QString &store : ConfigArchive::storeFiles(0xFF))
        QVERIFY(setuptest::makeStore(folder.file(store), store));
    ConfigArchive archive;
    const QString path = folder.file("out.cfg");
    QVERIFY(archive.write(path, flags));
    QCOMPARE(zipEntries(path), entries);
    QCOMPARE(zipEntry(path, "config"), configBytes(0xE1E2E3E5, quint32(flags)));
    // Mode 0600: Qt reports the owner's rights a second time as those of the current user, and any
    // group or other right would break the equality.
    QCOMPARE(QFileInfo(path).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    for (const QString &store : entries.mid(1)) {
        const QString copy = folder.file("copy.db");
        QFile::remove(copy);
        QVERIFY(setuptest::writeAll(copy, zipEntry(path, store)));
        QCOMPARE(setuptest::tableValues(copy, "select v from t"), QStringList{store});
    }
    // Nothing of the export stays behind in "extractdir".
    QCOMPARE(QDir(archive.extractFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                     | QDir::Hidden),
             QStringList());
}

void ConfigArchiveTest::writesConsistentCopyWhileWriterHoldsStore()
{
    WorkFolder folder;
    const QString store = folder.file("db_alarm.db");
    QVERIFY(setuptest::makeStore(store, "committed"));
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase("QSQLITE", "writer");
        writer.setDatabaseName(store);
        QVERIFY(writer.open());
        QSqlQuery query(writer);
        // The open transaction with its insert holds SQLite's write lock during the export.
        // Readers are still let in, so the export has to succeed and must see the committed row
        // alone.
        QVERIFY(query.exec("BEGIN"));
        QVERIFY(query.exec("INSERT INTO t VALUES ('pending')"));
        ConfigArchive archive;
        // 0x47 & 0x40 is 0x40, the bit for db_alarm.db, the one store this folder has.
        QVERIFY(archive.write(folder.file("a.cfg"), 0x47 & 0x40));
        // Succeeds only if the export has left no lock on the store.
        QVERIFY(query.exec("COMMIT"));
        writer.close();
    }
    QSqlDatabase::removeDatabase("writer");
    QVERIFY(setuptest::writeAll(folder.file("copy.db"), zipEntry(folder.file("a.cfg"),
                                                                 "db_alarm.db")));
    QCOMPARE(setuptest::tableValues(folder.file("copy.db"), "select v from t"),
             QStringList{"committed"});
    // quick_check answers with the single row "ok" when the file's structure is sound, so a torn
    // copy is caught even where the select above still works.
    QCOMPARE(setuptest::tableValues(folder.file("copy.db"), "PRAGMA quick_check"),
             QStringList{"ok"});
}

void ConfigArchiveTest::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("storeMissing");
    // Each row breaks one thing: here the store exists but the target's folder does not, in the
    // next the target is fine but db_log.db, which 0x80 asks for, is absent.
    QTest::newRow("folder missing") << "nofolder/out.cfg" << false;
    QTest::newRow("store missing") << "out.cfg" << true;
}

void ConfigArchiveTest::failedWriteLeavesNoFile()
{
    QFETCH(QString, archive);
    QFETCH(bool, storeMissing);
    WorkFolder folder;
    if (!storeMissing)
        QVERIFY(setuptest::makeStore(folder.file("db_log.db"), "users"));
    ConfigArchive writer;
    QVERIFY(!writer.write(folder.file(archive), 0x80));
    QVERIFY(!QFileInfo::exists(folder.file(archive)));
    // A leftover under a temporary name counts as well, not just the target itself.
    const QStringList left = QDir(folder.path()).entryList({"*.part-*"}, QDir::Files);
    QCOMPARE(left, QStringList());
}

void ConfigArchiveTest::refusesHostileArchives_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<int>("result");
    // Word 0x01 asks for db_device.db alone, so "config" and that store together make a complete
    // archive, which the rows below then spoil.
    const QByteArray good = configBytes(0xE1E2E3E5, 0x01);
    const QByteArray device = storeBytes("device");
    // Returns the RawZip and not its bytes, so a row can still set `link`, `deflate` or `crcXor`
    // on an entry. Index 1 is the store, after "config".
    auto zip = [](const QList<QPair<QByteArray, QByteArray>> &entries) {
        RawZip raw;
        for (const auto &entry : entries)
            raw.add(entry.first, entry.second);
        return raw;
    };
    QTest::newRow("old magic") << zip({{"config", configBytes(0xE1E2E3E4, 0x01)},
                                       {"db_device.db", device}}).bytes()
                               << int(ConfigArchive::OldVersion);
    QTest::newRow("other magic") << zip({{"config", configBytes(0xE1E2E3E6, 0x01)},
                                         {"db_device.db", device}}).bytes()
                                 << int(ConfigArchive::Invalid);
    QTest::newRow("config of 7") << zip({{"config", good.left(7)}, {"db_device.db", device}})
                                        .bytes() << int(ConfigArchive::Invalid);
    QTest::newRow("config of 9") << zip({{"config", good + 'x'}, {"db_device.db", device}})
                                        .bytes() << int(ConfigArchive::Invalid);
    QTest::newRow("no config") << zip({{"db_device.db", device}}).bytes()
                               << int(ConfigArchive::Invalid);
    // From "extractdir" this name leads into the working folder, and from the working folder it
    // leads one level above. The test looks in both places.
    QTest::newRow("parent name") << zip({{"config", good}, {"db_device.db", device},
                                         {"../outside.db", device}}).bytes()
                                 << int(ConfigArchive::Invalid);
    QTest::newRow("climbing name") << zip({{"config", good}, {"sub/../../x", device}}).bytes()
                                   << int(ConfigArchive::Invalid);
    QTest::newRow("absolute name") << zip({{"config", good}, {"/lumora-config-archive-test/db_device.db", device}})
                                          .bytes() << int(ConfigArchive::Invalid);
    QTest::newRow("folder entry") << zip({{"config", good}, {"db_device.db", device},
                                          {"extra/", QByteArray()}}).bytes()
                                  << int(ConfigArchive::Invalid);
    {
        // The name is one the word asks for, so it gives no ground for refusal. The data is the
        // link's target, kept undeflated, and the entry's mode marks it as a link.
        RawZip raw = zip({{"config", good}, {"db_device.db", "/etc/passwd"}});
        raw.entries[1].link = true;
        raw.entries[1].deflate = false;
        QTest::newRow("link as store") << raw.bytes() << int(ConfigArchive::Invalid);
    }
    // 0x13 asks for both stores, so each name is expected and only the repetition is wrong.
    QTest::newRow("duplicate") << zip({{"config", configBytes(0xE1E2E3E5, 0x13)},
                                       {"db_device.db", device}, {"db_tvwall.db", device},
                                       {"db_tvwall.db", device}}).bytes()
                               << int(ConfigArchive::Invalid);
    QTest::newRow("unknown file") << zip({{"config", good}, {"db_device.db", device},
                                          {"notes.txt", "hello"}}).bytes()
                                  << int(ConfigArchive::Invalid);
    QTest::newRow("text store") << zip({{"config", good}, {"db_device.db", "not a store"}})
                                       .bytes() << int(ConfigArchive::Invalid);
    {
        // Keeps the first 100 bytes, which are SQLite's file header, and overwrites the pages
        // after it. A check of the header alone would take this file for a store.
        QByteArray damaged = device;
        for (int i = 100; i < damaged.size(); ++i)
            damaged[i] = char(0xA5);
        QTest::newRow("damaged pages") << zip({{"config", good}, {"db_device.db", damaged}})
                                              .bytes() << int(ConfigArchive::Invalid);
    }
    {
        const QByteArray whole = zip({{"config", good}, {"db_device.db", device}}).bytes();
        // The central directory and the end record stand at the end of a zip, so the first half
        // has lost its end record.
        QTest::newRow("cut in half") << whole.left(whole.size() / 2)
                                     << int(ConfigArchive::Invalid);
    }
    {
        RawZip raw = zip({{"config", good}, {"db_device.db", device}});
        // Flips the lowest bit of the checksum in both headers while sizes and data stay right.
        raw.entries[1].crcXor = 1;
        QTest::newRow("checksum") << raw.bytes() << int(ConfigArchive::Invalid);
    }
    // 1 MiB of zeros deflates to about a kilobyte; the test's bound is 64 KiB.
    QTest::newRow("past the bound") << zip({{"config", good},
                                            {"db_device.db", QByteArray(1 << 20, '\0')}})
                                           .bytes() << int(ConfigArchive::Invalid);
    // 0x09 sets bits 0 and 3. Bit 3 stands for db_eventplan.db, which is not in the archive.
    QTest::newRow("word names a missing store")
        << zip({{"config", configBytes(0xE1E2E3E5, 0x09)}, {"db_device.db", device}}).bytes()
        << int(ConfigArchive::Invalid);
    QTest::newRow("store the word does not name")
        << zip({{"config", good}, {"db_device.db", device}, {"db_log.db", device}}).bytes()
        << int(ConfigArchive::Invalid);
    // Starts with the signature of an end record, but has 12 bytes where the record needs 22.
    QTest::newRow("not a zip") << QByteArray("PK\x05\x06 garbage") << int(ConfigArchive::Invalid);
}

void ConfigArchiveTest::refusesHostileArchives()
{
    QFETCH(QByteArray, zip);
    QFETCH(int, result);
    WorkFolder folder;
    QVERIFY(setuptest::makeStore(folder.file("db_device.db"), "live"));
    QDir().mkpath(folder.file("extractdir"));
    // An earlier import's store, under the very name most rows use. Clearing or overwriting it
    // before the new archive has been accepted would change the listing.
    QVERIFY(setuptest::writeAll(folder.file("extractdir/db_device.db"), storeBytes("earlier")));
    QVERIFY(setuptest::writeAll(folder.file("hostile.cfg"), zip));
    const auto before = setuptest::tree(folder.path());
    ConfigArchive archive;
    // 65536 bytes. The 1 MiB entry of "past the bound" unpacks to sixteen times that, although its
    // packed size lies well below.
    archive.setStoreBound(64 * 1024);
    int flags = -1;
    QCOMPARE(int(archive.read(folder.file("hostile.cfg"), &flags)), result);
    QCOMPARE(flags, -1);
    QCOMPARE(setuptest::tree(folder.path()), before);
    // The listing covers the working folder only, so the places outside it that the names could
    // reach are looked at separately.
    QVERIFY(!QFileInfo::exists(folder.file("../outside.db")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/lumora-config-archive-test")));
}

void ConfigArchiveTest::acceptsGoodArchiveAndDropsStaleFiles()
{
    WorkFolder folder;
    RawZip raw;
    // The low byte 0x0B sets bits 0, 1 and 3, which stand for the device and event plan stores
    // added below. The set bits above it must neither cause a refusal nor reach `flags`.
    raw.add("config", configBytes(0xE1E2E3E5, 0xFFFFFF0B));
    raw.add("db_device.db", storeBytes("device"));
    raw.add("db_eventplan.db", storeBytes("plans"));
    QVERIFY(setuptest::writeAll(folder.file("good.cfg"), raw.bytes()));
    QDir().mkpath(folder.file("extractdir"));
    // A store name the new archive does not bring has to go, or a later step could take the old
    // file for an imported one. The text file below is no store and has to stay.
    QVERIFY(setuptest::writeAll(folder.file("extractdir/db_tvwall.db"), storeBytes("stale")));
    QVERIFY(setuptest::writeAll(folder.file("extractdir/mine.txt"), "kept"));
    ConfigArchive archive;
    int flags = 0;
    QCOMPARE(int(archive.read(folder.file("good.cfg"), &flags)), int(ConfigArchive::Accepted));
    QCOMPARE(flags, 0x0B);
    QStringList names = QDir(folder.file("extractdir"))
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // entryList() sorts by name, hence the alphabetical order. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(names, (QStringList{"config", "db_device.db", "db_eventplan.db", "mine.txt"}));
    QCOMPARE(setuptest::tableValues(folder.file("extractdir/db_eventplan.db"), "select v from t"),
             QStringList{"plans"});
}

void ConfigArchiveTest::stageFailureKeepsLiveStores()
{
    WorkFolder folder;
    QDir().mkpath(folder.file("extractdir"));
    QStringList stores{"db_device.db", "db_eventplan.db"};
    for (const QString &store : stores) {
        QVERIFY(setuptest::makeStore(folder.file(store), "live " + store));
        QVERIFY(setuptest::writeAll(folder.file("extractdir/" + store), storeBytes("new")));
    }
    // Includes hidden files, so a staged copy left behind under a dot name would be noticed.
    const auto before = setuptest::tree(folder.path());
    int copies = 0;
    // The hook is set on the class, not on one archive, and refers to the local `copies`, so it
    // has to be taken off before this function ends.
    ConfigArchive::setCopyHook([&](const QString &from, const QString &to) {
        // The second copy fails, as on a full disk, after writing part of the file.
        if (++copies == 2) {
            setuptest::writeAll(to, "part");
            return false;
        }
        return QFile::copy(from, to);
    });
    ConfigArchive archive;
    QVERIFY(!archive.stage(stores));
    ConfigArchive::setCopyHook(nullptr);
    // Two calls mean the first store was already copied when the second failed, so stage() has a
    // finished copy as well as a partial one to clean up.
    QCOMPARE(copies, 2);
    QCOMPARE(setuptest::tree(folder.path()), before);
}

void ConfigArchiveTest::commitReplacesStoresAndDropsJournals()
{
    WorkFolder folder;
    QDir().mkpath(folder.file("extractdir"));
    QVERIFY(setuptest::makeStore(folder.file("db_device.db"), "live"));
    QVERIFY(setuptest::makeStore(folder.file("db_log.db"), "untouched"));
    // SQLite looks for a journal of this name when it opens the store and may roll it back into
    // the file, so one from the old store must not survive beside the new.
    QVERIFY(setuptest::writeAll(folder.file("db_device.db-journal"), "old journal"));
    const QByteArray fresh = storeBytes("archived");
    QVERIFY(setuptest::writeAll(folder.file("extractdir/db_device.db"), fresh));
    // Kept as raw bytes to show that a store which was not staged is left exactly as it was.
    const QByteArray log = setuptest::readAll(folder.file("db_log.db"));
    ConfigArchive archive;
    // Takes the new file from "extractdir" and prepares it; the live store is replaced by
    // commit(), which therefore has to come second.
    QVERIFY(archive.stage({"db_device.db"}));
    QVERIFY(archive.commit());
    QCOMPARE(setuptest::readAll(folder.file("db_device.db")), fresh);
    QVERIFY(!QFileInfo::exists(folder.file("db_device.db-journal")));
    QCOMPARE(setuptest::readAll(folder.file("db_log.db")), log);
    // The pattern starts with a dot, so without QDir::Hidden the list would be empty whatever was
    // left behind.
    QCOMPARE(QDir(folder.path()).entryList({".*import*"}, QDir::Files | QDir::Hidden),
             QStringList());
}

// Runs on a QCoreApplication, so the tests need no display. The .moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ConfigArchiveTest)
#include "tst_config_archive.moc"
