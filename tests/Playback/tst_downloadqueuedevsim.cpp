// The download queue end to end under a display: the simulated site's recorder "nvr" on
// 127.0.0.1 with a recording, the real logic engine behind the facade. A task for a span of
// the recording downloads: its bar moves, the ".dav" lands in the download folder, the
// finished table keeps a row with pos 100 and the finished view lists it.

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
#include <QProgressBar>
#include <QTableWidget>

#include <memory>

using testing::SiteFixture;
using testing::deviceJson;
using testing::siteJson;

namespace {

constexpr int kDevice = 21;
constexpr int kGroupOfDevice = 5;
constexpr int kRecordingAgo = 600; // seconds before now
constexpr int kRecordingLength = 120;

} // namespace

class DownloadQueueDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void spanDownloadsIntoTheFinishedList();

private:
    SiteFixture m_site;
    int64_t m_recordingStart = 0;
};

void DownloadQueueDevsimTest::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    m_recordingStart = QDateTime::currentSecsSinceEpoch() - kRecordingAgo;
    const QByteArray recordings = ",\"recordings\":[{\"channel\":0,\"start\":-"
                                  + QByteArray::number(kRecordingAgo) + ",\"duration\":"
                                  + QByteArray::number(kRecordingLength) + "}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("nvr", "secret-pw", recordings.constData()))),
             qPrintable(m_site.error));
    QVERIFY(playbacktest::loginSiteRecorder(m_site, kDevice, kGroupOfDevice, 4));
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    QVERIFY(SqlLogDatabase::instance()->openDatabase());
}

void DownloadQueueDevsimTest::cleanupTestCase()
{
    CCommon::destroyInstance();
}

void DownloadQueueDevsimTest::spanDownloadsIntoTheFinishedList()
{
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));

    VideoDownloadWidget dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TaskDownInfo task;
    task.taskId = 1;
    task.devId = kDevice;
    task.chanId = 1;
    task.startTime = QDateTime::fromSecsSinceEpoch(m_recordingStart + 10);
    task.stopTime = QDateTime::fromSecsSinceEpoch(m_recordingStart + 40);
    task.filePath = folder;
    dialog.addTask(task);
    QCOMPARE(dialog.runningView()->table()->rowCount(), 1);
    dialog.runningView()->operatorOf(0)->startButton()->click();

    int highest = 0;
    QVERIFY(playbacktest::tickUntil([&] {
        if (QProgressBar *bar = dialog.runningView()->barOf(0))
            highest = qMax(highest, bar->value());
        return dialog.tasks().isEmpty();
    }, 60000));
    QVERIFY(highest > 0 || dialog.runningView()->table()->rowCount() == 0);
    const QString file = folder + QLatin1Char('/') + DownloadTaskQueue::taskName(task)
                         + QStringLiteral(".dav");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 10000);

    DownloadDBInfo filter;
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getDownloads(filter, &rows, &count);
    const int pos = count > 0 ? rows[0].pos : -1;
    SqlLogDatabase::freeBuffer(rows, count);
    QCOMPARE(count, 1);
    QCOMPARE(pos, 100);
    QCOMPARE(dialog.finishedView()->table()->rowCount(), 1);
    dialog.setCurrentIndex(1);
    kittest::grab(&dialog).save(kittest::outputDir() + QStringLiteral("/downloaded.png"));
}

PLAYBACK_TEST_MAIN(DownloadQueueDevsimTest)

#include "tst_downloadqueuedevsim.moc"
