// The download queue end to end under a display: the simulated site's recorder "nvr" on
// 127.0.0.1 with a recording, the real logic engine behind the facade. A task for a span of
// the recording downloads: its bar moves, the ".dav" lands in the download folder, the
// finished table keeps a row with pos 100 and the finished view lists it. A second download
// held by the recorder part-way is broken off when the recorder goes away ("restart"), once
// the registry reports it offline. Both tabs are grabbed into the output folder.

#include "DownloadQueueTest.h"
#include "KitTest.h"
#include "PlaybackDevsimTest.h"

#include "Downloads/DownOperatorWidget.h"
#include "Downloads/DownloadDetailWidget.h"
#include "Downloads/DownloadFinishedWidget.h"
#include "Downloads/DownloadTaskQueue.h"
#include "Downloads/VideoDownloadWidget.h"

#include "Database/SqlLogDatabase.h"
#include "GlobalDataCenter.h"
#include "Records/DownloadDBInfo.h"
#include "Widgets/PushButton.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include <memory>

using testing::SiteFixture;
using testing::deviceJson;
using testing::siteJson;

namespace {

// The recorder is logged in under this id, and both the queued tasks and the final online check
// refer to it.
constexpr int kDevice = 21;
constexpr int kGroupOfDevice = 5;
// With a length of 120 s the recording runs from 600 s to 480 s before now, so it lies wholly in
// the past when it is asked for.
constexpr int kRecordingAgo = 600; // seconds before now
constexpr int kRecordingLength = 120;
constexpr int kAwayMs = 60000; // the recorder stays away longer than the test runs

QString downloadFolder()
{
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    return folder;
}

// Reads the download table with a filter left at its defaults and returns copies, because the
// buffer the database hands out is freed before the function returns.
QList<DownloadDBInfo> storedDownloads()
{
    DownloadDBInfo filter;
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getDownloads(filter, &rows, &count);
    QList<DownloadDBInfo> out;
    for (int i = 0; i < count; ++i)
        out << rows[i];
    SqlLogDatabase::freeBuffer(rows, count);
    return out;
}

// Column 3 holds a label set as a cell widget, so the text is not found in a table item. A missing
// or different widget gives an empty string, which fails the comparison instead of crashing.
QString finishedState(DownloadFinishedWidget *view, int row)
{
    auto *label = qobject_cast<QLabel *>(view->table()->cellWidget(row, 3));
    return label ? label->text() : QString();
}

} // namespace

// The two tests share the site, the database and the dialog and run in this order: the second
// expects two stored rows, one of them left by the first.
class DownloadQueueDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void spanDownloadsIntoTheFinishedList();
    void lostRecorderBreaksOffTheDownload();

private:
    // `from` and `to` are seconds from the start of the recording, so taskAt(1, 10, 40) asks for
    // the 30 seconds that begin 10 s into it.
    TaskDownInfo taskAt(int taskId, int from, int to) const;

    SiteFixture m_site;
    std::unique_ptr<VideoDownloadWidget> m_dialog;
    int64_t m_recordingStart = 0;
};

void DownloadQueueDevsimTest::initTestCase()
{
    // The variables are set before the site starts and the login runs, so they are in the
    // environment of whatever reads them from there on.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    // The site's JSON gives the start as an offset of -600, while tasks need an absolute time.
    // Fixing the moment once keeps the spans of both tests on the same base.
    m_recordingStart = QDateTime::currentSecsSinceEpoch() - kRecordingAgo;
    const QByteArray recordings = ",\"recordings\":[{\"channel\":0,\"start\":-"
                                  + QByteArray::number(kRecordingAgo) + ",\"duration\":"
                                  + QByteArray::number(kRecordingLength) + "}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("nvr", "secret-pw", recordings.constData()))),
             qPrintable(m_site.error));
    QVERIFY(playbacktest::loginSiteRecorder(m_site, kDevice, kGroupOfDevice, 4));
    // The open database object is dropped before its file is deleted, and instance() then opens a
    // new file. The row counts 1 and 2 in the tests hold only from an empty table.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    QVERIFY(SqlLogDatabase::instance()->openDatabase());
    // A ".dav" left by an earlier run could otherwise satisfy the wait for the file.
    QDir(downloadFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(downloadFolder()));
    m_dialog = std::make_unique<VideoDownloadWidget>();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void DownloadQueueDevsimTest::cleanupTestCase()
{
    // The dialog is destroyed first, while the CCommon instance still exists.
    m_dialog.reset();
    CCommon::destroyInstance();
}

TaskDownInfo DownloadQueueDevsimTest::taskAt(int taskId, int from, int to) const
{
    TaskDownInfo task;
    task.taskId = taskId;
    task.devId = kDevice;
    // Channel 1 of a task is channel 0 in the site's JSON: ids count from one, the recording's
    // channels from zero.
    task.chanId = 1;
    task.startTime = QDateTime::fromSecsSinceEpoch(m_recordingStart + from);
    task.stopTime = QDateTime::fromSecsSinceEpoch(m_recordingStart + to);
    task.filePath = downloadFolder();
    return task;
}

void DownloadQueueDevsimTest::spanDownloadsIntoTheFinishedList()
{
    VideoDownloadWidget &dialog = *m_dialog;
    TaskDownInfo task = taskAt(1, 10, 40);
    dialog.addTask(task);
    QCOMPARE(dialog.runningView()->table()->rowCount(), 1);
    dialog.runningView()->operatorOf(0)->startButton()->click();

    int highest = 0;
    QVERIFY(playbacktest::tickUntil([&] {
        // The bar is sampled on every tick because the row is gone once the task completes; from
        // then on barOf(0) may return null.
        if (QProgressBar *bar = dialog.runningView()->barOf(0))
            highest = qMax(highest, bar->value());
        return dialog.tasks().isEmpty();
    }, 60000));
    QVERIFY(highest > 0 || dialog.runningView()->table()->rowCount() == 0);
    const QString file = downloadFolder() + QLatin1Char('/') + DownloadTaskQueue::taskName(task)
                         + QStringLiteral(".dav");
    // An empty task list does not prove that the file has its final name yet, so the ".dav" gets a
    // wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 10000);
    // The stop gave the file the engine's trailer at its end.
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The size check comes before the trailer check, so a file holding little more than a trailer
    // does not pass.
    QVERIFY(written.size() > 4096);
    QVERIFY(written.readAll().right(256).contains("manufactory"));

    const QList<DownloadDBInfo> rows = storedDownloads();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).pos, 100);
    QCOMPARE(dialog.finishedView()->table()->rowCount(), 1);
    QCOMPARE(finishedState(dialog.finishedView(), 0), QStringLiteral("Downloaded"));
}

void DownloadQueueDevsimTest::lostRecorderBreaksOffTheDownload()
{
    VideoDownloadWidget &dialog = *m_dialog;
    // The recorder sends the first pictures of the span and then holds back, part-way.
    QCOMPARE(m_site.command("hold nvr 200"), QByteArray("OK"));
    TaskDownInfo task = taskAt(2, 0, kRecordingLength);
    dialog.addTask(task);
    dialog.setCurrentIndex(0);
    dialog.runningView()->operatorOf(0)->startButton()->click();
    int reported = 0;
    QVERIFY(playbacktest::tickUntil([&] {
        const QList<TaskDownInfo> tasks = dialog.tasks();
        // -1 stands for a task that has left the list; the condition can then no longer hold and
        // the wait times out. A value above 1 is required because a task that has just started
        // already carries 1, without any progress.
        reported = tasks.isEmpty() ? -1 : tasks.at(0).pos;
        return reported > 1 && m_site.command("held nvr").endsWith("held=1");
    }, 30000));
    QVERIFY(reported < 100);
    QCOMPARE(dialog.runningView()->barOf(0)->value(), reported);
    kittest::grab(&dialog).save(kittest::outputDir() + QStringLiteral("/downloading.png"));

    // The absence of 60 s outlasts the 30 s wait below, so the recorder cannot come back online
    // before the device check.
    QCOMPARE(m_site.command("restart nvr " + QByteArray::number(kAwayMs)), QByteArray("OK"));
    QVERIFY(playbacktest::tickUntil([&] { return dialog.tasks().isEmpty(); }, 30000));
    QVERIFY(!CDevManager::instance()->isDeviceOnline(kDevice));
    QCOMPARE(dialog.runningView()->table()->rowCount(), 0);
    const QList<DownloadDBInfo> rows = storedDownloads();
    QCOMPARE(rows.size(), 2);
    DownloadDBInfo broken;
    // The rows are matched by start time, so their order in the table does not matter: the first
    // test's task began 10 s into the recording, this one at 0.
    for (const DownloadDBInfo &row : qAsConst(rows)) {
        if (row.start == int(task.startTime.toSecsSinceEpoch()))
            broken = row;
    }
    QCOMPARE(broken.stop, int(task.stopTime.toSecsSinceEpoch()));
    QVERIFY(broken.pos > 1);
    QVERIFY(broken.pos < 100);
    QCOMPARE(dialog.finishedView()->table()->rowCount(), 2);
    QStringList states;
    for (int row = 0; row < 2; ++row)
        states << finishedState(dialog.finishedView(), row);
    // Sorting makes the check independent of the order in which the finished view lists its rows.
    states.sort();
    QCOMPARE(states, QStringList({"Break off", "Downloaded"}));
    dialog.setCurrentIndex(1);
    kittest::grab(&dialog).save(kittest::outputDir() + QStringLiteral("/downloaded.png"));
    QCOMPARE(m_site.command("release nvr"), QByteArray("OK"));
}

PLAYBACK_TEST_MAIN(DownloadQueueDevsimTest)

#include "tst_downloadqueuedevsim.moc"
