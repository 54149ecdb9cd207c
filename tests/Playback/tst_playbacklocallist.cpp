// The local file list: the scan of the recordings, downloads and captures folders by the
// channel's name prefix, the suffix and the time of the last write; the six columns; the double
// click; Save through the save-as dialog with the name the copy keeps; the column shares.

#include "PlaybackPageTest.h"

#include "LocalFilesTest.h"
#include "LocalInfoWidget.h"
#include "LocalTableWidget.h"
#include "RecordSearchCond.h"

#include "Players/DownloadProgressDialog.h"

#include "Widgets/SaveFileAsker.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace playbacktest;
using namespace localtest;

namespace {

// The three times are one search window, 08:00 to 18:00, and a moment inside it. Files are placed
// with kInside as their last write, so the time filter lets them through and a file missing from
// the list was turned away by its name, suffix or folder. Only timeRule() writes at the edges.
const QDateTime kBegin(QDate(2024, 3, 5), QTime(8, 0));
const QDateTime kEnd(QDate(2024, 3, 5), QTime(18, 0));
const QDateTime kInside(QDate(2024, 3, 5), QTime(10, 15));

// One call of the save-as dialog as the hook from initTestCase() saw it, kept so that a test can
// check both what was asked and how often.
struct Question
{
    QString caption;
    QString proposed;
    QString filter;
};

// Channels count from 1 here but from 0 in file names: localSearch(5, 2, 1) looks for names that
// begin with "5_1_". File type 1 covers recordings and downloads, type 2 captures; nothingFound()
// uses 3 as a type that matches nothing.
RecordSearchCond localSearch(int deviceId, int channel, int fileType,
                             const QDateTime &begin = kBegin, const QDateTime &end = kEnd)
{
    RecordSearchCond cond;
    cond.deviceId = deviceId;
    cond.channel = channel;
    cond.fileType = fileType;
    RecordSearchCond::toConditionTime(begin, &cond.startTime);
    RecordSearchCond::toConditionTime(end, &cond.stopTime);
    return cond;
}

// The site's devices kept in the registry (the page tests' site only logs them in), their
// channels named in the site's group.
void registerNamedSite()
{
    CDevManager *registry = CDevManager::instance();
    // The loop variable is a copy, so the group can be changed before the device is handed to the
    // registry. The names given here come back in the Channel column, "nvr-main-2" for the
    // recorder's second channel.
    for (DeviceInfo device : {siteDevice(kRecorder, QStringLiteral("nvr-main"), kRecorderChannels),
                              siteDevice(kCamera, QStringLiteral("cam-gate"), 1)}) {
        device.myGroup = 0;
        registry->addDevice(device, true);
    }
    registerSite();
}

} // namespace

// Each test, and each data row of it, gets a fresh folder tree, list widget and manual clock from
// init(), while the engine, the registered site and the two dialog hooks are set up once for the
// whole run. What the hooks collect outlives a test, so init() empties it.
class PlaybackLocalListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scanTakesTheChannelsFilesInOrder();
    void timeRule_data();
    void timeRule();
    void nothingFound_data();
    void nothingFound();
    void columns_data();
    void columns();
    void doubleClickOnAnyCellEmitsTheRowsPath_data();
    void doubleClickOnAnyCellEmitsTheRowsPath();
    void save_data();
    void save();
    void saveRefused_data();
    void saveRefused();
    void columnShares();
    void typeButtonSignals_data();
    void typeButtonSignals();

private:
    // The paths of the rows, from the "time" cells.
    QStringList listedPaths() const;
    QStringList column(int index) const;
    void search(const RecordSearchCond &cond)
    {
        // The list takes its condition wrapped in a QVariant. The call is direct, so rows and
        // messages can be checked as soon as it returns.
        m_list->searchLocalFiles(QVariant::fromValue(cond));
    }

    std::unique_ptr<QTemporaryDir> m_root;
    Folders m_folders;
    std::unique_ptr<LocalInfoWidget> m_list;
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    QList<Question> m_questions;
    // What the save-as hook returns as the chosen path. A test sets it before calling the slot;
    // left empty, it stands for a dialog closed without a choice.
    QString m_answer;
};

void PlaybackLocalListTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerNamedSite();
    // The hook reads m_answer when the dialog would open, not when it is installed, so one
    // installation serves every test.
    SaveFileAsker::setTestHook(
        [this](const QString &caption, const QString &proposed, const QString &filter) {
            m_questions.append({caption, proposed, filter});
            return m_answer;
        });
}

void PlaybackLocalListTest::init()
{
    // Ten hours after kToday. Save proposes a name made from this clock, which is why save_data()
    // can expect the fixed "20260101100000" whatever the date in the source's name.
    m_clock = std::make_unique<lumora::ScopedManualClock>(kToday + 10 * 3600);
    // The message list is shared by all tests of the program and is compared as a whole, so a
    // leftover entry would fail the next test.
    messages().clear();
    m_questions.clear();
    m_answer.clear();
    // A new folder for each data row keeps the files of one row out of the scan of the next. The
    // X's are replaced to make the name unique.
    m_root = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/list-XXXXXX"));
    QVERIFY(m_root->isValid());
    m_folders = configureFolders(m_root->path());
    m_list = std::make_unique<LocalInfoWidget>();
    m_list->resize(1000, 176);
    // The list has to be shown for its layout to run: the double click test needs real cell
    // rectangles and columnShares() real widths.
    m_list->show();
}

void PlaybackLocalListTest::cleanup()
{
    // The widget goes before the folder it lists, because the QTemporaryDir deletes the folder and
    // its contents when it is destroyed. The clock goes last, so the widget never outlives the
    // manual time it was created under.
    m_list.reset();
    m_root.reset();
    m_clock.reset();
}

QStringList PlaybackLocalListTest::column(int index) const
{
    QStringList out;
    for (int row = 0; row < m_list->table()->rowCount(); ++row) {
        const QTableWidgetItem *item = m_list->table()->item(row, index);
        out << (item ? item->text() : QStringLiteral("<none>"));
    }
    return out;
}

// The full path is stored under Qt::UserRole in column 1 and is read without a check, so every row
// must have an item there.
QStringList PlaybackLocalListTest::listedPaths() const
{
    QStringList out;
    for (int row = 0; row < m_list->table()->rowCount(); ++row)
        out << m_list->table()->item(row, 1)->data(Qt::UserRole).toString();
    return out;
}

void PlaybackLocalListTest::scanTakesTheChannelsFilesInOrder()
{
    const QByteArray bytes("x");
    const QString video = m_folders.video;
    const QString down = m_folders.download;
    // The later recording is placed first, and all files share one write time, so neither the
    // order of creation nor the time of writing can produce the expected order by chance.
    const QString v2 = placeFile(video, QStringLiteral("5_1_20240305101500.dav"), bytes, kInside);
    const QString v1 = placeFile(video, QStringLiteral("5_1_20240305090000.dav"), bytes, kInside);
    // The suffix in capitals is a recording all the same.
    const QString v3 = placeFile(video, QStringLiteral("5_1_20240305110000.DAV"), bytes, kInside);
    // Near misses for the prefix "5_1_": "5_10_" and "5_11_" would match if the closing underscore
    // were dropped, and "15_1_" would match if the prefix were sought anywhere in the name. The
    // next three fail by suffix or by folder.
    placeFile(video, QStringLiteral("5_10_20240305101500.dav"), bytes, kInside);
    placeFile(video, QStringLiteral("5_11_20240305101500.dav"), bytes, kInside);
    placeFile(video, QStringLiteral("15_1_20240305101500.dav"), bytes, kInside);
    placeFile(video, QStringLiteral("5_1_20240305101500.jpg"), bytes, kInside);
    placeFile(video, QStringLiteral("5_1_20240305101500.dav.part"), bytes, kInside);
    placeFile(m_folders.capture, QStringLiteral("5_1_20240305101500.dav"), bytes, kInside);
    // Neither a link nor a folder is a file of the list.
    QVERIFY(QFile::link(v1, video + QStringLiteral("/5_1_20240305120000.dav")));
    QVERIFY(QDir().mkpath(video + QStringLiteral("/5_1_20240305130000.dav")));
    const QString d2 = placeFile(down, QStringLiteral("5_1_20240305090000_20240305091000.dav"),
                                 bytes, kInside);
    const QString d1 = placeFile(down, QStringLiteral("5_1_20240305080000_20240305081000.dav"),
                                 bytes, kInside);

    search(localSearch(5, 2, 1));

    // Each folder is sorted by name and the downloads follow the recordings. One sort over
    // everything would put d1, which starts at 08:00, ahead of v1, which starts at 09:00.
    QCOMPARE(listedPaths(), (QStringList{v1, v2, v3, d1, d2}));
    // The index runs on across the two folders instead of starting again at the downloads.
    QCOMPARE(column(0), (QStringList{"1", "2", "3", "4", "5"}));
    QVERIFY(messages().isEmpty());
    for (const QString &path : listedPaths())
        QVERIFY(!path.contains(QLatin1Char('\\')));

    // Pictures come from the captures folder alone.
    const QString p1 = placeFile(m_folders.capture, QStringLiteral("5_1_20240305101500.png"),
                                 bytes, kInside);
    const QString p2 = placeFile(m_folders.capture, QStringLiteral("5_1_20240305101501.bmp"),
                                 bytes, kInside);
    placeFile(m_folders.capture, QStringLiteral("5_10_20240305101500.png"), bytes, kInside);
    // The same widget is searched again, so this also shows that the five rows of the first search
    // are replaced. The .dav placed in the captures folder earlier must stay out of this list too.
    search(localSearch(5, 2, 2));
    QCOMPARE(listedPaths(), (QStringList{p1, p2}));
    QCOMPARE(column(2), (QStringList{"Picture", "Picture"}));
}

// The window is closed at both ends: writes at 08:00:00 and 18:00:00 are listed, those at 07:59:59
// and 18:00:01 are not.
void PlaybackLocalListTest::timeRule_data()
{
    QTest::addColumn<int>("offset"); // seconds from the edge
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<bool>("listed");
    QTest::newRow("at the begin") << 0 << false << true;
    QTest::newRow("a second before the begin") << -1 << false << false;
    QTest::newRow("at the end") << 0 << true << true;
    QTest::newRow("a second after the end") << 1 << true << false;
}

void PlaybackLocalListTest::timeRule()
{
    QFETCH(int, offset);
    QFETCH(bool, atEnd);
    QFETCH(bool, listed);
    const QDateTime written = (atEnd ? kEnd : kBegin).addSecs(offset);
    // The name says 08:00:00 in every row, a time inside the window. The file written at 18:00:01
    // is still left out, so the last write decides and not the name.
    const QString path = placeFile(m_folders.video, QStringLiteral("7_0_20240305080000.dav"),
                                   QByteArray("x"), written);
    search(localSearch(kRecorder, 1, 1));
    QCOMPARE(listedPaths(), listed ? QStringList{path} : QStringList());
    // A search that finds nothing raises exactly one message, and one that finds something raises
    // none.
    QCOMPARE(messages().size(), listed ? 0 : 1);
}

// In the rows with present folders a file of the other kind stays in place: the capture remains
// while recordings are searched, and with type 3 both files are there and neither may be taken.
void PlaybackLocalListTest::nothingFound_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("fileType");
    QTest::newRow("empty folders") << "" << 1;
    QTest::newRow("missing folders") << "missing" << 1;
    QTest::newRow("missing capture folder") << "missing" << 2;
    QTest::newRow("unknown file type") << "" << 3;
}

void PlaybackLocalListTest::nothingFound()
{
    QFETCH(QString, setup);
    QFETCH(int, fileType);
    // Rows of an earlier search go.
    m_list->fillTable({m_folders.video + QStringLiteral("/7_0_20240305080000.dav")});
    placeFile(m_folders.video, QStringLiteral("7_0_20240305080000.dav"), "x", kInside);
    placeFile(m_folders.capture, QStringLiteral("7_0_20240305080000.png"), "x", kInside);
    if (setup == QLatin1String("missing")) {
        // The folders are changed after the list was built, so the test holds only if the search
        // reads the configuration each time it runs. The settings object leaves its scope before
        // the search, which writes the values out.
        QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
        const QString gone = m_root->path() + QStringLiteral("/gone");
        settings.setValue(ConfigKeys::captureFile, gone);
        settings.setValue(ConfigKeys::videoFile, gone);
        settings.setValue(ConfigKeys::downFile, gone);
    } else if (fileType == 1) {
        // Only the recording is removed; the picture in the captures folder must not turn up in a
        // search for type 1.
        QFile::remove(m_folders.video + QStringLiteral("/7_0_20240305080000.dav"));
    }
    search(localSearch(kRecorder, 1, fileType));
    QCOMPARE(m_list->table()->rowCount(), 0);
    QCOMPARE(messages(), QStringList{QStringLiteral("No find any local file!!!")});
}

// Sizes are whole kilobytes rounded down: 3000 bytes give 2, 1023 give 0 and 5000 give 4. The
// channel shown is the number in the name plus one, so "7_1_" reads "nvr-main-2".
void PlaybackLocalListTest::columns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("cells"); // time, type, channel, name, size

    QTest::newRow("recording of a known channel")
        << "7_1_20240305101500.dav" << 3000
        << QStringList{"2024-03-05 10:15:00", "Video", "nvr-main-2", "7_1_20240305101500", "2"};
    // With two stamps in the name the first one, the start, is shown.
    QTest::newRow("download with its stop time")
        << "7_0_20240305101500_20240305102000.dav" << 2048
        << QStringList{"2024-03-05 10:15:00", "Video", "nvr-main-1",
                       "7_0_20240305101500_20240305102000", "2"};
    // columns() places every file in the recordings folder, so "Picture" here can only come from
    // the suffix.
    QTest::newRow("capture of the camera")
        << "8_0_20240305101500.bmp" << 1023
        << QStringList{"2024-03-05 10:15:00", "Picture", "cam-gate-1", "8_0_20240305101500",
                       "0"};
    // A channel number the registry doesn't know leaves the cell empty; the other cells are filled
    // as usual.
    QTest::newRow("channel the registry lacks")
        << "7_40_20240305101500.png" << 5000
        << QStringList{"2024-03-05 10:15:00", "Picture", "", "7_40_20240305101500", "4"};
    // The file has a write time like the others, yet its time cell stays empty: the column is read
    // from the name and does not fall back on the file's date.
    QTest::newRow("no time") << "7_1_.jpg" << 10
                             << QStringList{"", "Picture", "nvr-main-2", "7_1_", "0"};
    // A channel that is not a number costs only the channel cell; the time after it is still read.
    QTest::newRow("channel x") << "7_x_20240305101500.dav" << 10
                               << QStringList{"2024-03-05 10:15:00", "Video", "",
                                              "7_x_20240305101500", "0"};
    QTest::newRow("no underscore") << "recording.dav" << 10
                                   << QStringList{"", "Video", "", "recording", "0"};
}

void PlaybackLocalListTest::columns()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QStringList, cells);
    const QString path = placeFile(m_folders.video, name, QByteArray(size, 'v'), kInside);
    // The same path twice gives two rows, as fillTable() doesn't merge duplicates. The cells are
    // then checked on the second row, so filling only the first would not pass.
    m_list->fillTable({path, path});
    QCOMPARE(m_list->table()->rowCount(), 2);
    QCOMPARE(column(0), (QStringList{"1", "2"}));
    QStringList shown;
    // Starts at 1 because column 0 is the running index, checked above; the expected cells hold
    // the other five columns.
    for (int index = 1; index < 6; ++index)
        shown << column(index).at(1);
    QCOMPARE(shown, cells);
    for (int index = 0; index < 6; ++index)
        QCOMPARE(m_list->table()->item(0, index)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(m_list->table()->item(1, 1)->data(Qt::UserRole).toString(), path);
    QStringList headers;
    for (int index = 0; index < 6; ++index)
        headers << m_list->table()->horizontalHeaderItem(index)->text();
    QCOMPARE(headers, (QStringList{"Index", "time", "Type", "Channel", "Name", "Size(KB)"}));
}

void PlaybackLocalListTest::doubleClickOnAnyCellEmitsTheRowsPath_data()
{
    QTest::addColumn<int>("column");
    for (int index = 0; index < 6; ++index)
        QTest::newRow(qPrintable(QStringLiteral("column %1").arg(index))) << index;
}

void PlaybackLocalListTest::doubleClickOnAnyCellEmitsTheRowsPath()
{
    QFETCH(int, column);
    const QString first = placeFile(m_folders.video, "7_0_20240305080000.dav", "x", kInside);
    const QString second = placeFile(m_folders.video, "7_0_20240305090000.dav", "x", kInside);
    // Two rows are needed so that the click can go to the second one; a list that reported its
    // first row whatever was clicked would fail.
    m_list->fillTable({first, second});
    QSignalSpy chosen(m_list.get(), &LocalInfoWidget::signalShowSelectFileInfo);
    QTableWidget *table = m_list->table();
    const QRect cell = table->visualItemRect(table->item(1, column));
    // An item view accepts a double click only on the cell that was pressed last, so a plain click
    // goes first. Both go to the viewport, whose coordinates visualItemRect() uses.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), second);
    QCOMPARE(m_list->selectedFilePath(), second);
}

// The copy's name is the source's device and channel prefix followed by the typed name:
// "7_12_20240305101500.dav" saved as "clip.dav" becomes "7_12_clip.dav". Keeping the prefix leaves
// the copy recognisable to the scan. Caption, filter and proposed suffix follow the source's
// suffix, since save() places even the recording in the captures folder.
void PlaybackLocalListTest::save_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer"); // below the target folder
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("target");

    QTest::newRow("capture as shot.jpg")
        << "7_0_20240305101500.jpg" << "shot.jpg" << "Save picture"
        << "./20260101100000.jpg" << "Save Capture Files (*.jpg)" << "7_0_shot.jpg";
    QTest::newRow("bitmap") << "8_0_20240305101500.bmp" << "gate.bmp" << "Save picture"
                            << "./20260101100000.bmp" << "Save Capture Files (*.bmp)"
                            << "8_0_gate.bmp";
    QTest::newRow("png") << "7_3_20240305101500.png" << "p.png" << "Save picture"
                         << "./20260101100000.png" << "Save Capture Files (*.png)"
                         << "7_3_p.png";
    QTest::newRow("recording") << "7_12_20240305101500.dav" << "clip.dav" << "Save video"
                               << "./20260101100000.dav" << "Save Video Files (*.dav)"
                               << "7_12_clip.dav";
    // A name typed without a suffix keeps the source's, so the copy stays playable.
    QTest::newRow("answer without suffix")
        << "7_12_20240305101500.dav" << "clip" << "Save video" << "./20260101100000.dav"
        << "Save Video Files (*.dav)" << "7_12_clip.dav";
}

void PlaybackLocalListTest::save()
{
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(QString, caption);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    QFETCH(QString, target);
    const QByteArray bytes = QByteArray("local picture bytes ").repeated(50);
    const QString path = placeFile(m_folders.capture, name, bytes, kInside);
    const QString folder = m_root->path() + QStringLiteral("/x");
    QVERIFY(QDir().mkpath(folder));
    // The answer must be in place before the slot runs, because the hook returns it during that
    // call.
    m_answer = folder + QLatin1Char('/') + answer;
    m_list->fillTable({path});
    // Save works on the current row, so one has to be set; saveRefused() covers the case without
    // it.
    m_list->table()->setCurrentCell(0, 2);

    m_list->onSlotSaveRecord();

    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.at(0).caption, caption);
    QCOMPARE(m_questions.at(0).proposed, proposed);
    QCOMPARE(m_questions.at(0).filter, filter);
    const QString expected = folder + QLatin1Char('/') + target;
    QCOMPARE(m_list->copyDialog()->sourcePath(), path);
    QCOMPARE(m_list->copyDialog()->targetPath(), expected);
    // Checked before the event loop runs again, since the dialog hides itself once the copy is
    // done. The waiting checks below let the copy proceed and then compare its bytes.
    QVERIFY(m_list->copyDialog()->isVisible());
    QTRY_COMPARE(fileBytes(expected), bytes);
    QTRY_VERIFY(m_list->copyDialog()->isHidden());
}

// The refusals differ in how far they get. Without a row or without the file there is a message
// and no dialog; a suffix in capitals ends silently before the dialog, though the scan does list
// such files; an empty answer ends silently after the dialog was asked once.
void PlaybackLocalListTest::saveRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("questions");

    QTest::newRow("no row") << "no row" << "Select a record,please!" << 0;
    QTest::newRow("deleted after the search") << "deleted" << "File is not exists!" << 0;
    QTest::newRow("suffix in capitals") << "capitals" << "" << 0;
    QTest::newRow("empty answer") << "" << "" << 1;
}

void PlaybackLocalListTest::saveRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(int, questions);
    const QString path = placeFile(m_folders.capture,
                                   setup == QLatin1String("capitals")
                                       ? QStringLiteral("7_0_20240305101500.JPG")
                                       : QStringLiteral("7_0_20240305101500.jpg"),
                                   "x", kInside);
    m_list->fillTable({path});
    if (setup != QLatin1String("no row"))
        m_list->table()->setCurrentCell(0, 0);
    // Removed after the table was filled, so the row is still there and only a look at the disk at
    // the moment of saving can notice the loss.
    if (setup == QLatin1String("deleted"))
        QFile::remove(path);

    // This goes through the download slot while save() uses the save slot, so between them the two
    // tests exercise both entries.
    m_list->onSlotDownloadRecord();

    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_questions.size(), questions);
    // The list is new in each row, so an empty target path means no copy was ever started.
    QVERIFY(m_list->copyDialog()->targetPath().isEmpty());
    QVERIFY(m_list->copyDialog()->isHidden());
}

void PlaybackLocalListTest::columnShares()
{
    LocalTableWidget *table = m_list->table();
    // The second width makes the shares uneven. At 781 the table is 777 wide: the first column
    // gets 77 (77.7 cut off), the next four 155 each (155.4 cut off), and about 80 are left for
    // the last, above its share of 77.
    for (int listWidth : {1004, 781}) {
        m_list->resize(listWidth, 176);
        // Lets pending layout and resize events take effect before the widths are read.
        QCoreApplication::processEvents();
        const int width = table->width();
        // The list keeps 4 pixels of its width for itself, and the shares are taken from the
        // table's width, not the list's.
        QCOMPARE(width, listWidth - 4);
        QCOMPARE(table->columnWidth(0), int(width * 0.1));
        for (int index = 1; index <= 4; ++index)
            QCOMPARE(table->columnWidth(index), int(width * 0.2));
        // The last section stretches over what is left, at least its share.
        QVERIFY(table->columnWidth(5) >= int(width * 0.1) - 1);
    }
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(table->verticalHeader()->isHidden());
    // With whole rows selected, a click on any cell picks the file, and without edit triggers a
    // double click is free to open it instead of editing the text.
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Only 1 and 2 have a meaning of their own; 0 and the out-of-range 7 both fall back to every file.
void PlaybackLocalListTest::typeButtonSignals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("which"); // 0 record, 1 download, 2 all
    QTest::newRow("1 recordings") << 1 << 0;
    QTest::newRow("2 downloads") << 2 << 1;
    QTest::newRow("0 every file") << 0 << 2;
    QTest::newRow("7 every file") << 7 << 2;
}

void PlaybackLocalListTest::typeButtonSignals()
{
    QFETCH(int, index);
    QFETCH(int, which);
    LocalTableWidget *table = m_list->table();
    QSignalSpy record(table, &LocalTableWidget::signalQueryRecordVideo);
    QSignalSpy download(table, &LocalTableWidget::signalQueryDownloadVideo);
    QSignalSpy all(table, &LocalTableWidget::signalQueryChannelAllVideo);
    // All three signals are watched at once, so a button that emitted a second signal besides its
    // own would be caught.
    table->onSelectTypeButton(index);
    QCOMPARE(record.count(), which == 0 ? 1 : 0);
    QCOMPARE(download.count(), which == 1 ? 1 : 0);
    QCOMPARE(all.count(), which == 2 ? 1 : 0);
}

PLAYBACK_TEST_MAIN(PlaybackLocalListTest)
#include "tst_playbacklocallist.moc"
