/*
 * Checks how CStorageSpaceManage measures a recording root, picks the oldest day folder and
 * deletes day folders once the used size passes the quota. The small cases call one step directly
 * on folders built by hand. The quota cases set a root and quota with InitSpaceSize, raise the
 * used size with AddUsedSize instead of writing real gigabytes, and watch which folders vanish.
 * The manager is a single shared instance, so cleanup() releases it after each run and the next
 * one starts without a quota. Link targets are placed beside the root, where a followed link would
 * show as damage.
 */
#include "CStorageSpaceManage.h"
#include "CStorageWriteRead.h"
#include "EngineFixture.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QtTest>

#include <atomic>
#include <unistd.h>

using engine::CStorageSpaceManage;

namespace {

const int64_t kMiB = 1024 * 1024;
const int64_t kToday = 1772712000;  // 2026-03-05 12:00:00 UTC

// Only the size matters here, so the content is a repeated filler byte.
void writeFile(const QString &path, int bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'v'));
}

// Hidden and System make the list complete, with dot files and broken links included, so a
// leftover cannot go unseen. Sorting by name lets tests compare against fixed lists.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Atomic because a message handler runs on whichever thread logs the message.
std::atomic<int> g_spaceSteps{0};
QtMessageHandler g_previousHandler = nullptr;

// Counts the space manager's deletion attempts by their debug line.
void countSteps(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Depends on the exact start of the manager's debug line: if that text changes, the count
    // stays at 0 and fruitlessStepIsRateLimited fails.
    if (message.startsWith("----CStorageSpaceManage::running---- quota"))
        ++g_spaceSteps;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// Every test that touches files calls freshRoot() first, and those that depend on today's date
// also hold the clock at kToday.
class TestAlarmStoreSpace : public QObject
{
    Q_OBJECT

private:
    int m_folders = 0;
    QString m_root;
    // The root in file-system encoding with a closing slash. It is a member so that the pointers
    // from constData() stay valid until the next freshRoot().
    QByteArray m_rootName;

    QString freshRoot()
    {
        m_root = QDir::current().absoluteFilePath(QString("space-%1").arg(++m_folders));
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        m_rootName = QFile::encodeName(m_root + "/");
        return m_root;
    }
    // Creates the instance when there is none, so it also works after cleanup() or the engine has
    // released the old one.
    CStorageSpaceManage *space() { return CStorageSpaceManage::Instance(); }

private slots:
    // QtTest calls this after every test function and every data row, so used size and quota do
    // not leak into the next one.
    void cleanup() { CStorageSpaceManage::ReleaseInstance(); }

    void quotaRule_data()
    {
        QTest::addColumn<int64_t>("quota");
        QTest::addColumn<int64_t>("used");
        QTest::addColumn<bool>("over");
        const int64_t gib = 1073741824;
        // A reserve of 300 MiB is kept free from larger quotas: 1024 - 300 = 724 MiB, which is
        // 759169024 bytes. Using exactly that much is still within.
        QTest::newRow("1 GiB: 724 MiB used is within") << gib << int64_t(759169024) << false;
        QTest::newRow("1 GiB: one byte more is over") << gib << int64_t(759169025) << true;
        QTest::newRow("quota 0 is none") << int64_t(0) << int64_t(1) << false;
        QTest::newRow("negative quota is none") << int64_t(-5) << int64_t(gib) << false;
        // At or below the reserve, the quota itself is the limit.
        QTest::newRow("300 MiB: used equal to it is within")
            << int64_t(300 * kMiB) << int64_t(300 * kMiB) << false;
        QTest::newRow("300 MiB: one byte more is over")
            << int64_t(300 * kMiB) << int64_t(300 * kMiB + 1) << true;
        QTest::newRow("100 bytes: 101 used is over") << int64_t(100) << int64_t(101) << true;
        // One byte above the reserve the subtraction starts, which leaves a limit of 1 byte, so 2
        // used bytes are over.
        QTest::newRow("300 MiB + 1: the reserve applies")
            << int64_t(300 * kMiB + 1) << int64_t(2) << true;
    }
    void quotaRule()
    {
        QFETCH(int64_t, quota);
        QFETCH(int64_t, used);
        QFETCH(bool, over);
        // The used size comes first in the call, while the table lists the quota first. Both are
        // int64_t, so the compiler would not notice a swap.
        QCOMPARE(CStorageSpaceManage::OverQuota(used, quota), over);
    }

    void dirSizeCountsFilesButNotLinksOrHiddenFiles()
    {
        freshRoot();
        writeFile(m_root + "/20260301/10.0.0.7_8000/000/10.dav", 1000);
        writeFile(m_root + "/20260301/10.0.0.7_8000/001/11.dav", 200);
        writeFile(m_root + "/20260301/.hidden", 30);
        writeFile(m_root + "/.hiddenfolder/00.dav", 4);  // hidden folders are walked
        writeFile(m_root + "/../outside-size/big.dav", 5000);
        QVERIFY(QFile::link(m_root + "/../outside-size", m_root + "/20260302"));
        QVERIFY(QFile::link(m_root + "/../outside-size/big.dav", m_root + "/link.dav"));
        // This link leads back to the root, so a walk that followed links would not come to an end
        // by itself.
        QVERIFY(QFile::link(m_root, m_root + "/20260301/loop"));
        // 1000 + 200 + 4 = 1204: the hidden file's 30 bytes and the 5000 behind the links are left
        // out.
        QCOMPARE(space()->GetDirSize(m_rootName.constData()), int64_t(1204));
        QCOMPARE(space()->GetDirSize(QFile::encodeName(m_root + "/missing").constData()),
                 int64_t(0));
    }

    void oldestDayFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("oldest");
        QTest::newRow("oldest of three") << QStringList{"20260304", "20260210", "20260301"}
                                         << "20260210";
        // With entries but no past day folder the answer is today's path, even though that folder
        // does not exist here. Only an empty root gives an empty result.
        QTest::newRow("only non-day entries give today")
            << QStringList{"notes", "2026021", "202602100"} << "20260305";
        // Eight characters are not enough: 30 February, month 13 and a letter O among the digits
        // all rule a name out.
        QTest::newRow("impossible dates are no day folders")
            << QStringList{"20260230", "20261301", "2026O210", "20260304"} << "20260304";
        QTest::newRow("future folders are ignored") << QStringList{"20270101"} << "20260305";
        QTest::newRow("only today's folder") << QStringList{"20260305"} << "20260305";
        QTest::newRow("empty root") << QStringList{} << "";
    }
    void oldestDayFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, oldest);
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        for (const QString &name : folders)
            QDir().mkpath(m_root + "/" + name);
        const QByteArray found = space()->FindOldestDayDir(m_rootName.constData());
        const QString expected = oldest.isEmpty() ? QString() : m_root + "/" + oldest + "/";
        QCOMPARE(QFile::decodeName(found), expected);
    }

    void oldestDayFolderIsNeverALink()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        QDir().mkpath(m_root + "/../linked-day");
        QDir().mkpath(m_root + "/20260301");
        // As a real folder 20250101 would be the oldest, so choosing 20260301 shows that the link
        // was passed over.
        QVERIFY(QFile::link(m_root + "/../linked-day", m_root + "/20250101"));
        QCOMPARE(QFile::decodeName(space()->FindOldestDayDir(m_rootName.constData())),
                 m_root + "/20260301/");
        QCOMPARE(space()->FindOldestDayDir(
                     QFile::encodeName(m_root + "/missing").constData()),
                 QByteArray());
    }

    void deleteDirRemovesLinksNotTheirTargets()
    {
        freshRoot();
        const QString day = m_root + "/20260301";
        writeFile(day + "/10.0.0.7_8000/000/10.dav", 1000);
        writeFile(day + "/10.0.0.7_8000/000/11.dav", 24);
        writeFile(day + "/.hidden", 7);
        QDir().mkpath(day + "/a/b/c/d");
        writeFile(m_root + "/../kept/precious.dav", 300);
        QVERIFY(QFile::link(m_root + "/../kept", day + "/link-to-folder"));
        QVERIFY(QFile::link(m_root + "/../kept/precious.dav", day + "/a/link-to-file"));
        // 1000 + 24 + 7 = 1031. Unlike GetDirSize, the hidden file counts here, while the removed
        // links add nothing for their targets.
        QCOMPARE(space()->DeleteDir(QFile::encodeName(day).constData()), int64_t(1031));
        QVERIFY(!QFileInfo::exists(day));
        QCOMPARE(entries(m_root + "/../kept"), QStringList{"precious.dav"});
        QCOMPARE(QFileInfo(m_root + "/../kept/precious.dav").size(), 300);
        // Deleting a folder that is already gone is no error and frees 0 bytes.
        QCOMPARE(space()->DeleteDir(QFile::encodeName(day).constData()), int64_t(0));
    }

    void deleteDirEndsAtEntriesThatWillNotGo()
    {
        if (::geteuid() == 0)
            QSKIP("root removes read-only entries all the same");
        freshRoot();
        const QString day = m_root + "/20260301";
        writeFile(day + "/locked/inside.dav", 10);
        writeFile(day + "/free.dav", 5);
        // Without write permission on the folder its file cannot be unlinked, so the folder and
        // its parent have to stay. Only the 5 bytes of free.dav are reported.
        QFile::setPermissions(day + "/locked", QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(space()->DeleteDir(QFile::encodeName(day).constData()), int64_t(5));
        // Gives the permission back so that the next run's freshRoot() can clear this folder.
        QFile::setPermissions(day + "/locked",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(entries(day), QStringList{"locked"});
    }

    // Over the quota, day folders go oldest first, one until the used size is within;
    // links, non-day folders and what they point to stay.
    void quotaDeletesOldestDayFoldersFirst()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        writeFile(m_root + "/20260301/10.0.0.7_8000/000/10.dav", 4000);
        writeFile(m_root + "/20260302/10.0.0.7_8000/000/10.dav", 3000);
        writeFile(m_root + "/notes/readme.txt", 100);
        writeFile(m_root + "/2026030/x.dav", 10);
        writeFile(m_root + "/../elsewhere/keep.dav", 50);
        QVERIFY(QFile::link(m_root + "/../elsewhere", m_root + "/20250101"));

        // 1 GiB allows 724 MiB.
        const int64_t allowed = 759169024;
        QCOMPARE(space()->InitSpaceSize(m_rootName.constData(), 1073741824), 0);
        // 4000 + 3000 + 100 + 10 = 7110. Files outside day folders count as used, although they
        // are not deleted; the 50 bytes behind the link do not count.
        QCOMPARE(space()->UsedSize(), int64_t(7110));
        QCOMPARE(space()->AddUsedSize(int(allowed - 7110)), 0);
        // Runs one step directly, so the test can tell at once that nothing was deleted, without
        // waiting for something not to happen.
        space()->running();
        QCOMPARE(entries(m_root).size(), 5);  // exactly at the limit: nothing goes

        // One byte over: the oldest day folder goes, and that brings it back within.
        QCOMPARE(space()->AddUsedSize(1), 0);
        // No step is called here: the manager acts on its own, so the test polls. Deleting 4000
        // bytes leaves allowed - 3999, well within the limit.
        QTRY_VERIFY(!QFileInfo::exists(m_root + "/20260301"));
        QTRY_COMPARE(space()->UsedSize(), allowed + 1 - 4000);
        space()->running();
        QVERIFY(QFileInfo::exists(m_root + "/20260302"));

        // Brings the total back to one byte over the limit, so the next oldest folder has to go.
        QCOMPARE(space()->AddUsedSize(4000), 0);
        QTRY_VERIFY(!QFileInfo::exists(m_root + "/20260302"));
        QCOMPARE(entries(m_root), (QStringList{"20250101", "2026030", "notes"}));
        QCOMPARE(entries(m_root + "/../elsewhere"), QStringList{"keep.dav"});
    }

    void onlyTodaysFolderGoesWhenOverTheQuota()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        writeFile(m_root + "/20260305/10.0.0.7_8000/000/11.dav", 500);
        // A small quota is itself the limit.
        QCOMPARE(space()->InitSpaceSize(m_rootName.constData(), 500), 0);
        space()->running();
        QVERIFY(QFileInfo::exists(m_root + "/20260305"));
        // The negative amount is accepted with 0 but changes nothing. Subtracting it would hide
        // real usage and delay the deletion.
        QCOMPARE(space()->AddUsedSize(-1000), 0);  // only written bytes count
        QCOMPARE(space()->UsedSize(), int64_t(500));
        // 501 used bytes are over the limit of 500. Today's folder is the oldest one left, so it
        // goes in spite of its date, and 501 - 500 = 1 remains.
        QCOMPARE(space()->AddUsedSize(1), 0);
        QTRY_VERIFY(!QFileInfo::exists(m_root + "/20260305"));
        QCOMPARE(space()->UsedSize(), int64_t(1));
    }

    void quotaZeroNeverDeletes()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        writeFile(m_root + "/20260301/10.0.0.7_8000/000/10.dav", 500);
        QCOMPARE(space()->InitSpaceSize(m_rootName.constData(), 0), 0);
        // 1 GiB of use would be over any small quota, but a quota of 0 switches deletion off.
        QCOMPARE(space()->AddUsedSize(1 << 30), 0);
        space()->running();
        QVERIFY(QFileInfo::exists(m_root + "/20260301/10.0.0.7_8000/000/10.dav"));
    }

    // A step that finds nothing to delete is not repeated every millisecond.
    void fruitlessStepIsRateLimited()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        writeFile(m_root + "/notes/readme.txt", 1000);
        g_spaceSteps = 0;
        // Installed before the quota is set, as the first step may come as soon as the manager
        // knows it is over.
        g_previousHandler = qInstallMessageHandler(countSteps);
        QCOMPARE(space()->InitSpaceSize(m_rootName.constData(), 10), 0);
        QTRY_COMPARE(g_spaceSteps.load(), 1);
        // Real time passes but the manual clock does not move, so the retry delay has not run out
        // and the count must stay at 1.
        QTest::qWait(30);
        QCOMPARE(g_spaceSteps.load(), 1);
        clock->advanceMs(CStorageSpaceManage::kRetryAfterNothingMs);
        QTRY_COMPARE(g_spaceSteps.load(), 2);
        qInstallMessageHandler(g_previousHandler);
        QVERIFY(QFileInfo::exists(m_root + "/notes/readme.txt"));
    }

    // What a store appends is counted against the quota.
    void writtenBytesCount()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        QCOMPARE(space()->InitSpaceSize(m_rootName.constData(), 1 << 30), 0);
        QCOMPARE(space()->UsedSize(), int64_t(0));
        auto *store = new engine::CStorageWriteRead;
        store->AddRef();
        store->SetDeviceInfo("10.0.0.7", 8000, 0);
        store->SetRootDir(m_rootName.constData());
        // Minute 59 puts the frame into the files for hours 11 and 12. Each holds 16 header bytes
        // and 4 payload bytes, so both the counter and the disk show 2 * 20 = 40.
        QCOMPARE(store->WriteVideoData(0, kToday - 60, "abcd", 4), 0);  // 11:59: two files
        QCOMPARE(store->WriteVideoData(1, 0, nullptr, 0), 0);
        QCOMPARE(space()->UsedSize(), int64_t(2 * 20));
        QCOMPARE(space()->GetDirSize(m_rootName.constData()), int64_t(2 * 20));
        store->Release();
    }

    void engineHandsTheFolderAndQuotaOver()
    {
        lumora::ScopedManualClock clock(kToday);
        freshRoot();
        writeFile(m_root + "/20260301/10.0.0.7_8000/000/10.dav", 123);
        EngineFixture fixture;
        QCOMPARE(fixture.init(), 0);
        QCOMPARE(fixture.engine->SetStoragePaths("pics/", m_rootName.constData(), nullptr), 0);
        // The cast comes before the shift because 2 << 30 does not fit in an int.
        QCOMPARE(fixture.engine->InitStorageSpace(int64_t(2) << 30), 0);
        QCOMPARE(space()->Quota(), int64_t(2) << 30);
        QCOMPARE(space()->UsedSize(), int64_t(123));
        QCOMPARE(fixture.engine->Uninit(), 0);
        // Released with the engine: a new one knows no quota.
        QCOMPARE(space()->Quota(), int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestAlarmStoreSpace)
#include "tst_alarmstorespace.moc"
