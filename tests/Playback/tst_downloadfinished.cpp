// The finished downloads view: its rows from the download table, the row buttons (play in the
// player dialog, show in the file manager, delete with the file), "clean all", the column
// shares, the download folder, and stored names that must not reach outside that folder.

#include "DownloadFilesTest.h"

#include "Downloads/DownloadFinishedWidget.h"
#include "Downloads/FinishedOperatorWidget.h"

#include "Players/GuiWait.h"
#include "Players/PlayFileVideoWidget.h"
#include "Players/VideoDisplayWidget.h"

#include "ConfigKeys.h"
#include "Database/SqlLogDatabase.h"
#include "FileRevealer.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Database/SqlDeviceDatabase.h"
#include "Records/ChannelInfo.h"
#include "Widgets/PushButton.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>

#include <cstring>
#include <memory>

using namespace downloadtest;

namespace {

// The stored names used below begin with this id, as in "7_1_...", and their second number is one
// less than the channel: that row carries channel 2.
constexpr int kRecorder = 7;
constexpr int kGroup = 3;

void registerRecorder()
{
    DeviceInfo device;
    device.deviceId = kRecorder;
    device.name = QStringLiteral("nvr-main");
    device.ip = QStringLiteral("127.0.0.1");
    device.port = 37007;
    device.myGroup = kGroup;
    // The rows of this recorder use channels 1 to 4, so each of them has a name to look up.
    device.videoInNum = 4;
    CDevManager::instance()->addDevice(device, true);
}

// Asks the device manager for the name, so the expected cell text does not depend on how that name
// is put together.
QString channelName(int channel)
{
    ChannelInfo info;
    CDevManager::instance()->getChannelName(kRecorder, channel, 1, &info);
    return info.name;
}

// N is deduced from the field, so this accepts arrays only, not pointers. Text that is too long is
// cut to N - 1 bytes, and the memset leaves a terminating zero behind it.
template <size_t N>
void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min(size_t(text.size()), N - 1));
}

// Builds a record of 60 seconds from start; pos is the progress, and only 100 will be shown as
// downloaded.
DownloadDBInfo download(const QByteArray &name, int channel, int start, int pos,
                        int device = kRecorder)
{
    DownloadDBInfo record;
    setText(record.name, name);
    // Formatted in UTC so that the expected text is the same in any time zone: 1767225600 gives
    // "2026-01-01 00:00:00".
    setText(record.time, QDateTime::fromSecsSinceEpoch(start, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                             .toUtf8());
    record.start = start;
    record.stop = start + 60;
    record.pos = pos;
    record.devid = device;
    record.chanid = channel;
    return record;
}

// The text cells are QLabel widgets set into the table, not items; a missing cell or another kind
// of widget gives an empty string.
QString cellText(QTableWidget *table, int row, int column)
{
    auto *label = qobject_cast<QLabel *>(table->cellWidget(row, column));
    return label ? label->text() : QString();
}

} // namespace

// Runs the view against real files in the working directory: the log database, the download folder
// and config.ini. init() resets all three, so the tests don't depend on each other's rows or on
// their order.
class TestDownloadFinished : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyTableShowsNoRows();
    void showsRowsWithState_data();
    void showsRowsWithState();
    void missingFileIsReported_data();
    void missingFileIsReported();
    void deleteRemovesOnlyRecordWithoutFile();
    void deleteRemovesRecordAndFile();
    void playOnSecondRowWhileShown();
    void cleanAllDeletesEverything();
    void removedDeviceStillPlaysAndDeletes();
    void openRevealsTheFile();
    void columnsTakeTheirShares();
    void folderFollowsTheSetting_data();
    void folderFollowsTheSetting();
    void storedNameStaysInsideTheFolder_data();
    void storedNameStaysInsideTheFolder();
    void reloadsOnFinishedTask();

private:
    // The folder used when no setting names another one, which holds as long as config.ini is
    // absent.
    QString folder() const { return QDir::currentPath() + QStringLiteral("/download"); }
    // Joins the name as it stands, so it matches the view's own path only for names without folder
    // parts.
    QString fileOf(const QByteArray &name) const
    {
        return folder() + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".dav");
    }
    void store(const DownloadDBInfo &record, bool withFile);
    int storedRows();
    // Clicks a row's button and lets the queued click arrive.
    void click(int row, int button);

    std::unique_ptr<DownloadFinishedWidget> m_view;
    // Paths handed to the file manager hook, in order of arrival.
    QStringList m_revealed;
};

void TestDownloadFinished::initTestCase()
{
    CDevManager::setLogoutPauseMs(0);
    QFile::remove(QString::fromLatin1(SqlDeviceDatabase::kFileName));
    // Registered once for all tests; the test of a removed device uses an id that was never added
    // instead of taking this one out.
    registerRecorder();
    QVERIFY(QDir().mkpath(folder()));
}

void TestDownloadFinished::init()
{
    hookMessageBox();
    m_revealed.clear();
    FileRevealer::setTestHook([this](const QString &path) { m_revealed.append(path); });
    guiwait::setHook([](int) {});
    // The store is released before its file is removed and opened again afterwards; otherwise the
    // old instance would go on using the deleted file.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    QVERIFY(SqlLogDatabase::instance()->openDatabase());
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
    // folderFollowsTheSetting() writes this file; if it stayed, later tests would look for their
    // recordings in another folder.
    QFile::remove(QStringLiteral("config.ini"));
    m_view = std::make_unique<DownloadFinishedWidget>();
    m_view->resize(600, 300);
}

void TestDownloadFinished::cleanup()
{
    // The view goes first, while the hooks are still in place, so nothing it does on its way out
    // can open a real box or file manager.
    m_view.reset();
    FileRevealer::setTestHook({});
    NMessageBox::setTestHook({});
    guiwait::setHook({});
}

// Without the file the row stands for a download that left nothing on disk.
void TestDownloadFinished::store(const DownloadDBInfo &record, bool withFile)
{
    SqlLogDatabase::instance()->addDownload(record);
    // The 3 is the play type put into the recording; playOnSecondRowWhileShown() expects the
    // engine to open the file with it.
    if (withFile)
        writeRecording(fileOf(record.name), 3);
}

int TestDownloadFinished::storedRows()
{
    // The filter keeps its default values, so all rows are counted.
    DownloadDBInfo filter;
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getDownloads(filter, &rows, &count);
    // The rows are allocated by the store and have to be handed back with their count.
    SqlLogDatabase::freeBuffer(rows, count);
    return count;
}

// Button 0 is play, 1 is open and any other number is delete.
void TestDownloadFinished::click(int row, int button)
{
    FinishedOperatorWidget *buttons = m_view->operatorOf(row);
    QVERIFY(buttons);
    PushButton *target = button == 0   ? buttons->playButton()
                         : button == 1 ? buttons->openButton()
                                       : buttons->clearButton();
    target->click();
    // Two queued hops: the button's click to its row, the row's signal to the view.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() when called outside an event loop, so the
    // deferred deletions are delivered explicitly; the null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDownloadFinished::emptyTableShowsNoRows()
{
    // Until the first reload the label shows this text without a number, so building the view must
    // not load anything.
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("complete downloaded"));
    m_view->reloadDownloads();
    QCOMPARE(m_view->table()->rowCount(), 0);
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 0"));
    // A store that does not open reads as empty too.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    // A folder under the database's name cannot be opened as a database, which forces the failure.
    QVERIFY(QDir().mkdir(QStringLiteral("db_log.db")));
    m_view->reloadDownloads();
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 0"));
    SqlLogDatabase::release();
    // The folder has to go here, because the QFile::remove() in init() does not delete folders and
    // the next test could not open its store.
    QDir().rmdir(QStringLiteral("db_log.db"));
}

// Only exactly 100 counts as complete; 99 and 101 on either side are both shown as broken off.
void TestDownloadFinished::showsRowsWithState_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("state");
    QTest::newRow("complete") << 100 << "Downloaded";
    QTest::newRow("99") << 99 << "Break off";
    QTest::newRow("0") << 0 << "Break off";
    QTest::newRow("above 100") << 101 << "Break off";
}

void TestDownloadFinished::showsRowsWithState()
{
    QFETCH(int, pos);
    QFETCH(QString, state);
    store(download("7_1_20260101000000_20260101000100", 2, 1767225600, pos), true);
    m_view->reloadDownloads();
    QTableWidget *table = m_view->table();
    QCOMPARE(table->rowCount(), 1);
    // Guards the next comparison, which would also pass if the lookup and the cell were both
    // empty.
    QVERIFY(channelName(2).contains(QStringLiteral("nvr-main")));
    QCOMPARE(cellText(table, 0, 1), channelName(2));
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("2026-01-01 00:00:00"));
    QCOMPARE(cellText(table, 0, 3), state);
    auto *flag = qobject_cast<QLabel *>(table->cellWidget(0, 0));
    QVERIFY(flag && !flag->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(m_view->operatorOf(0));
    QCOMPARE(m_view->operatorOf(0)->playButton()->toolTip(), QStringLiteral("Play"));
    QCOMPARE(m_view->operatorOf(0)->openButton()->toolTip(), QStringLiteral("Open"));
    // The delete button carries the tip "Cancel".
    QCOMPARE(m_view->operatorOf(0)->clearButton()->toolTip(), QStringLiteral("Cancel"));
    QVERIFY(!m_view->operatorOf(0)->playButton()->isChecked());
    QCOMPARE(table->rowHeight(0), 42);
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 1"));
}

void TestDownloadFinished::missingFileIsReported_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("play") << 0;
    QTest::newRow("open") << 1;
}

void TestDownloadFinished::missingFileIsReported()
{
    QFETCH(int, button);
    // A broken-off download whose engine never wrote a file.
    store(download("7_0_20260101000000_20260101000100", 1, 1767225600, 40), false);
    m_view->reloadDownloads();
    click(0, button);
    QCOMPARE(messages(), QStringList{QStringLiteral("File is not exists!")});
    QVERIFY(m_view->player()->isHidden());
    QVERIFY(m_revealed.isEmpty());
    // The click selects its row even though the action itself is refused.
    QCOMPARE(m_view->table()->currentRow(), 0);
}

void TestDownloadFinished::deleteRemovesOnlyRecordWithoutFile()
{
    store(download("7_0_20260101000000_20260101000100", 1, 1767225600, 40), false);
    store(download("7_1_20260101000000_20260101000100", 2, 1767225600, 100), true);
    m_view->reloadDownloads();
    // Deletes the row without a file; the missing file must neither stop the delete nor raise a
    // message, and the other row's recording must stay.
    click(0, 2);
    QCOMPARE(storedRows(), 1);
    QCOMPARE(m_view->table()->rowCount(), 1);
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 1"));
    QVERIFY(QFile::exists(fileOf("7_1_20260101000000_20260101000100")));
    QVERIFY(messages().isEmpty());
}

void TestDownloadFinished::deleteRemovesRecordAndFile()
{
    const QByteArray name = "7_1_20260101000000_20260101000100";
    store(download(name, 2, 1767225600, 100), true);
    // A read-only recording must go as well; on some platforms, such as Windows, that attribute
    // blocks a plain remove.
    QFile(fileOf(name)).setPermissions(QFileDevice::ReadOwner);
    m_view->reloadDownloads();
    click(0, 2);
    QCOMPARE(storedRows(), 0);
    QVERIFY(!QFile::exists(fileOf(name)));
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 0"));
}

void TestDownloadFinished::playOnSecondRowWhileShown()
{
    store(download("7_0_20260101000000_20260101000100", 1, 1767225600, 100), true);
    store(download("7_1_20260101000000_20260101000100", 2, 1767225600, 100), true);
    m_view->reloadDownloads();
    VideoDisplayWidget *player = m_view->player();
    QCOMPARE(player->size(), QSize(640, 480));
    click(0, 0);
    QVERIFY(player->isVisible());
    QCOMPARE(player->currentPage(), int(VideoDisplayWidget::kFilePage));
    QCOMPARE(player->filePage()->filePath(), fileOf("7_0_20260101000000_20260101000100"));
    // A play click while the player is visible switches it to the new file but hides the dialog;
    // the next click on the same row shows it again and plays.
    click(1, 0);
    QCOMPARE(player->filePage()->filePath(), fileOf("7_1_20260101000000_20260101000100"));
    QVERIFY(player->isHidden());
    QCOMPARE(m_view->table()->currentRow(), 1);
    const std::vector<FileEngine::Open> opens = engine()->opens();
    // The second file was opened with the engine even though the dialog ended up hidden.
    QCOMPARE(opens.back().path, fileOf("7_1_20260101000000_20260101000100"));
    QCOMPARE(opens.back().type, 3);
    // Hidden, the player plays nothing.
    QCOMPARE(engine()->stateOf(player->filePage()->window()).playing, 0);
    click(1, 0);
    QCOMPARE(engine()->stateOf(player->filePage()->window()).playing, 1);
    QVERIFY(player->isVisible());
    player->onSlotExitDialog();
}

void TestDownloadFinished::cleanAllDeletesEverything()
{
    store(download("7_0_20260101000000_20260101000100", 1, 1767225600, 100), true);
    store(download("7_1_20260101000000_20260101000100", 2, 1767225600, 100), true);
    // The third row has no file, so cleaning must get past a missing recording and still empty the
    // table.
    store(download("7_2_20260101000000_20260101000100", 3, 1767225600, 50), false);
    m_view->reloadDownloads();
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 3"));
    // Clicked directly, without click() and its event passes: the results are checked at once, so
    // the work must be finished when the call returns.
    m_view->cleanAllButton()->click();
    QCOMPARE(storedRows(), 0);
    QCOMPARE(m_view->table()->rowCount(), 0);
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 0"));
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
}

void TestDownloadFinished::removedDeviceStillPlaysAndDeletes()
{
    const QByteArray name = "19_0_20260101000000_20260101000100";
    // Device 19 is not registered, so no channel name can be found, yet the path comes from the
    // stored name alone and the file still plays.
    store(download(name, 1, 1767225600, 100, 19), true);
    m_view->reloadDownloads();
    QCOMPARE(cellText(m_view->table(), 0, 1), QStringLiteral("channel not exists!"));
    click(0, 0);
    QVERIFY(m_view->player()->isVisible());
    QCOMPARE(m_view->player()->filePage()->filePath(), fileOf(name));
    // Closes the player first, so the delete that follows does not meet a recording that is still
    // being played.
    m_view->player()->onSlotExitDialog();
    click(0, 2);
    QCOMPARE(storedRows(), 0);
    QVERIFY(!QFile::exists(fileOf(name)));
}

void TestDownloadFinished::openRevealsTheFile()
{
    const QByteArray name = "7_3_20260101000000_20260101000100";
    store(download(name, 4, 1767225600, 100), true);
    m_view->reloadDownloads();
    click(0, 1);
    // Paths keep their slashes.
    QCOMPARE(m_revealed, QStringList{fileOf(name)});
    QVERIFY(messages().isEmpty());
}

void TestDownloadFinished::columnsTakeTheirShares()
{
    store(download("7_0_20260101000000_20260101000100", 1, 1767225600, 100), true);
    m_view->reloadDownloads();
    m_view->show();
    m_view->resize(700, 300);
    // The new size reaches the table through events. init() made the view 600 wide, so a table
    // wider than that proves the resize has arrived.
    QTRY_VERIFY(m_view->table()->width() > 600);
    const int width = m_view->table()->width();
    const int shares[] = {10, 30, 20, 20};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(m_view->table()->columnWidth(column), width * shares[column] / 100);
}

void TestDownloadFinished::folderFollowsTheSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder");
    QTest::newRow("set") << "/srv/clips" << "/srv/clips";
    // An empty setting falls back to the default folder instead of giving a path that starts at
    // the root.
    QTest::newRow("empty") << "" << QDir::currentPath() + "/download";
}

void TestDownloadFinished::folderFollowsTheSetting()
{
    QFETCH(QString, setting);
    // Inside this function the name means the expected column and hides the folder() method.
    QFETCH(QString, folder);
    {
        // The inner scope matters: QSettings writes its changes out when it is destroyed, before
        // the path is read below.
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(ConfigKeys::downFile, setting);
    }
    QString path;
    GlobalDataCenter::instance()->downFilePath(path);
    QCOMPARE(path, folder);
    QCOMPARE(DownloadFinishedWidget::filePathOf(download("7_0_x", 1, 1, 100)),
             folder + QStringLiteral("/7_0_x.dav"));
}

// Only the last part of a stored name may be used: "../../etc/x" has to end up as "x.dav" directly
// in the download folder.
void TestDownloadFinished::storedNameStaysInsideTheFolder_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("parent") << QByteArray("../x") << "x";
    QTest::newRow("deeper") << QByteArray("../../etc/x") << "x";
    QTest::newRow("absolute") << QByteArray("/tmp/x") << "x";
    QTest::newRow("folder") << QByteArray("sub/7_0_a") << "7_0_a";
}

void TestDownloadFinished::storedNameStaysInsideTheFolder()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, file);
    QCOMPARE(DownloadFinishedWidget::filePathOf(download(name, 1, 1, 100)),
             folder() + QLatin1Char('/') + file + QStringLiteral(".dav"));
    // A file beside the download folder that the tampered name points at survives the delete.
    const QString outside = QDir::currentPath() + QStringLiteral("/x.dav");
    writeRecording(outside, 3);
    // Stored without a file, because store() would write it through fileOf(), which keeps the
    // "../".
    store(download("../x", 1, 1767225600, 100), false);
    m_view->reloadDownloads();
    click(0, 2);
    // The record must go even though no file of that name lies in the download folder.
    QCOMPARE(storedRows(), 0);
    QVERIFY(QFile::exists(outside));
    // init() clears only the download folder, so this file has to be removed here.
    QFile::remove(outside);
}

void TestDownloadFinished::reloadsOnFinishedTask()
{
    m_view->reloadDownloads();
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 0"));
    store(download("7_0_20260101000000_20260101000100", 1, 1767225600, 100), true);
    // Compared as a difference, since the reload at the top of the test has already been counted.
    const int loads = m_view->reloadCount();
    // The reload must run inside the emit, as no events are processed before the checks; one
    // signal may cause exactly one reload.
    emit m_view->onSignalFinishedTask();
    QCOMPARE(m_view->reloadCount(), loads + 1);
    QCOMPARE(m_view->countLabel()->text(), QStringLiteral("downloaded 1"));
}

DOWNLOAD_TEST_MAIN(TestDownloadFinished)

#include "tst_downloadfinished.moc"
