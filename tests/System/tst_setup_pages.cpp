// The two settings pages and the system setup and version windows: the keys of "config.ini"
// read and written, the checks before a save, the restart request, the tab titles, the
// configuration dialog's opening, floating and the version line.

#include "KitTest.h"
#include "SetupTest.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "GlobalDataCenter.h"
#include "InstanceSegment.h"
#include "LanguageManage.h"
#include "Setup/BasicDeviceWidget.h"
#include "Setup/ExportConfigWidget.h"
#include "Setup/FileConfigWidget.h"
#include "SystemSetupTabWidget.h"
#include "Theme.h"
#include "VersionWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"

#include <lumora/Clock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QtTest>

using setuptest::WorkFolder;

namespace {

// A folder with a segment of its own, so a restart request is seen.
class Desk : public WorkFolder
{
public:
    // The process id in the key keeps parallel runs apart. The key is set before a page exists, so
    // a restart request reaches this segment.
    Desk() : segment(QStringLiteral("lumora-pages-test-%1").arg(QCoreApplication::applicationPid()))
    {
        setInstanceSegmentKey(segment.key());
        segment.create(16);
        // The caption is noted before the answer is taken, so a cancelled dialog is recorded too.
        // An empty answer list counts as cancelled.
        FileConfigWidget::setFileHook([this](const QString &caption) {
            captions << caption;
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
    }
    // The hook holds this object and is cleared before the members it uses are destroyed.
    ~Desk()
    {
        FileConfigWidget::setFileHook(nullptr);
        CCommon::destroyInstance();
    }
    // The three bytes are copied under the lock and stay valid after it is released. They read
    // "BBB" once a page has asked for a restart.
    QByteArray segmentBytes()
    {
        segment.lock();
        const QByteArray bytes(static_cast<const char *>(segment.constData()), 3);
        segment.unlock();
        return bytes;
    }
    // The relative name resolves against the current folder, as it does for the QSettings objects
    // in the tests. Comparing bytes shows a change to any key, not just to the ones a test names.
    static QByteArray settingsBytes() { return setuptest::readAll(QStringLiteral("config.ini")); }

    QSharedMemory segment;
    QStringList fileAnswers;
    QStringList captions;
};

// The default sounds and folders lie below the program's own folder, not below the test's working
// folder.
QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// An 8-bit mono wave file of `bytes` samples.
QByteArray wave(int bytes)
{
    QByteArray out("RIFF");
    // Writes the low byte first, as the wave format requires. For wave(4000) the first size is
    // 4036, or 0x0FC4, which goes out as C4 0F 00 00.
    auto put = [&out](quint32 v, int size) {
        for (int i = 0; i < size; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    // The size leaves out the first 8 bytes of the file. The 36 is made of 4 for "WAVE", 24 for
    // the format chunk with its header and 8 for the data chunk's header.
    put(quint32(36 + bytes), 4);
    out.append("WAVEfmt ");
    // The 16 bytes of the format chunk: PCM, one channel, 8000 samples a second, 8000 bytes a
    // second, 1 byte per sample frame and 8 bits per sample. The two rates agree because a sample
    // is one byte, so 4000 samples last half a second.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(8000, 4);
    put(1, 2);
    put(8, 2);
    out.append("data");
    put(quint32(bytes), 4);
    // Samples of 8 bits are unsigned with 0x80 as the middle, so this is a constant level slightly
    // above it.
    out.append(QByteArray(bytes, char(0x90)));
    return out;
}

// Finds a tab by its visible text and gives null when there is none. Callers hand the result
// straight to mouseClick, so the text has to match the tab title exactly.
QPushButton *tabButton(TabWidget *tabs, const QString &text)
{
    for (QPushButton *button : tabs->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Each test makes its Desk before the page or window, because the pages read their settings while
// they are being built.
class SetupPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void basicLoadsEmptySettings();
    void basicRoundTrip();
    void basicChecksAlarmDaysFirst_data();
    void basicChecksAlarmDaysFirst();
    void basicAnsweredNoWritesNothing();
    void basicResetChangesOnlyTheForm();
    void fileDefaultsAndReset();
    void fileBrowserKeepsTextWhenCancelled();
    void fileSaveWritesEveryKeyAndRestarts();
    void fileAuditionPlaysOnceInThreeSeconds();
    void setupTabsSwitchTitleAndButtons();
    void setupOpensDialogReset();
    void setupMaxTwiceAndDocking();
    void setupFloatingPaintsBand();
    void versionLine_data();
    void versionLine();
};

void SetupPagesTest::basicLoadsEmptySettings()
{
    Desk desk;
    QVERIFY(setuptest::writeAll("language.ini", "English-en\nChinese-zh\n"));
    // An instance left from earlier would keep its own languages. Destroying it makes the next one
    // start in this folder, with the file just written.
    LanguageManage::destroyInstanceForTests();
    LanguageManage::instance();
    BasicDeviceWidget page;
    QCOMPARE(page.languageBox()->count(), 2);
    // The line "English-en" shows up as "English": the part before the dash is the label.
    QCOMPARE(page.languageBox()->itemText(0), QStringLiteral("English"));
    QCOMPARE(page.languageBox()->currentIndex(), 0);
    // Removed again once checked, so the two test languages do not carry over into later tests.
    LanguageManage::destroyInstanceForTests();
    for (QComboBox *box : {page.logKeepBox(), page.aspectBox(), page.captureBox(),
             page.timeFormatBox()})
        QCOMPARE(box->currentIndex(), 0);
    // With no profile stored the page falls back to quality.
    QVERIFY(page.qualityButton()->isChecked());
    QVERIFY(page.netBox()->isHidden());
    // A missing number leaves its field empty rather than showing 0.
    QCOMPARE(page.keepSizeEdit()->text(), QString());
    QCOMPARE(page.alarmPicEdit()->text(), QString());
    const QString first = QDir::currentPath() + QLatin1Char('/');
    QCOMPARE(page.driveBox()->itemText(0), first);
    QCOMPARE(page.driveBox()->currentText(), first);
    // Building the page has already written the storage path to the file. Tests that check for an
    // untouched file therefore take their snapshot after the page is built.
    QCOMPARE(QSettings("config.ini", QSettings::IniFormat).value(ConfigKeys::storePath)
                 .toString(), first);
    QVERIFY(!page.timeEdit()->isEnabled());
}

void SetupPagesTest::basicRoundTrip()
{
    Desk desk;
    {
        // The inner scope ends the QSettings object, which writes its values out before the page
        // reads them.
        QSettings settings("config.ini", QSettings::IniFormat);
        settings.setValue(ConfigKeys::logKeep, 3);
        settings.setValue(ConfigKeys::aspect, 2);
        settings.setValue(ConfigKeys::netProfile, 1);
        // Play profile 1 selects the fluent button; the save further down stores 0 for quality.
        settings.setValue(ConfigKeys::playProfile, 1);
        settings.setValue(ConfigKeys::timeFmt, 1);
        settings.setValue(ConfigKeys::storePath, QString(QDir::currentPath() + "/"));
        settings.setValue(ConfigKeys::keepSize, 20);
        settings.setValue(ConfigKeys::alarmPicOver, 30);
    }
    BasicDeviceWidget page;
    QCOMPARE(page.logKeepBox()->currentIndex(), 3);
    QCOMPARE(page.aspectBox()->currentIndex(), 2);
    QVERIFY(page.fluentButton()->isChecked());
    QCOMPARE(page.timeFormatBox()->currentIndex(), 1);
    QCOMPARE(page.keepSizeEdit()->text(), QStringLiteral("20"));
    // Loading has a side effect: the "alarmpic" folder is created below the storage path.
    QVERIFY(QFileInfo(QDir::currentPath() + "/alarmpic").isDir());
    page.logKeepBox()->setCurrentIndex(4);
    page.qualityButton()->setChecked(true);
    // Below the field's minimum, yet an intermediate input it lets stand: saved as typed.
    page.keepSizeEdit()->setText("3");
    page.alarmPicEdit()->setText("300");
    // The spy has to exist before the save, as it counts only signals sent after it was made.
    QSignalSpy reboot(CCommon::instance(), &CCommon::signalAppReboot);
    desk.answers << NMessageBox::Yes;
    page.onClickedSave();
    // A fresh object reads the values back, independent of the page.
    QSettings settings("config.ini", QSettings::IniFormat);
    QCOMPARE(settings.value(ConfigKeys::logKeep).toInt(), 4);
    QCOMPARE(settings.value(ConfigKeys::playProfile).toInt(), 0);
    // The hidden network choice keeps what was read.
    QCOMPARE(settings.value(ConfigKeys::netProfile).toInt(), 1);
    QCOMPARE(settings.value(ConfigKeys::keepSize).toInt(), 3);
    QCOMPARE(settings.value(ConfigKeys::alarmPicOver).toInt(), 300);
    QCOMPARE(settings.value(ConfigKeys::storePath).toString(), QDir::currentPath() + "/");
    QCOMPARE(reboot.count(), 1);
    // A save that is answered with Yes leaves the same mark in the segment as a configuration
    // import does.
    QCOMPARE(desk.segmentBytes(), QByteArray("BBB"));
}

void SetupPagesTest::basicChecksAlarmDaysFirst_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");
    const QString range = QStringLiteral("Number of alarm storage days:\n"
                                         "Greater than or equal to 0, less than 300");
    // A whole number outside the range gets the text about the range, while input that is not a
    // number, the empty field included, gets the other message.
    QTest::newRow("301") << "301" << range;
    QTest::newRow("-1") << "-1" << range;
    QTest::newRow("letters") << "abc" << "Alarm storage days input is illegal!";
    QTest::newRow("empty") << "" << "Alarm storage days input is illegal!";
}

void SetupPagesTest::basicChecksAlarmDaysFirst()
{
    QFETCH(QString, days);
    QFETCH(QString, message);
    Desk desk;
    BasicDeviceWidget page;
    // Taken once the page exists, since building it may store the storage path.
    const QByteArray before = Desk::settingsBytes();
    // A valid change in another field. If the page wrote its fields before checking the days, this
    // value would reach the file and the comparison would fail.
    page.logKeepBox()->setCurrentIndex(2);
    // setText ignores a validator, so input that could not be typed still reaches the check made
    // on saving.
    page.alarmPicEdit()->setText(days);
    QSignalSpy reboot(CCommon::instance(), &CCommon::signalAppReboot);
    // Yes is queued although the check should stop the save first. If the page did ask, it would
    // be told to go on, and the write and the restart would be seen.
    desk.answers << NMessageBox::Yes;
    page.onClickedSave();
    QCOMPARE(desk.messages.last(), message);
    QCOMPARE(Desk::settingsBytes(), before);
    QCOMPARE(reboot.count(), 0);
}

void SetupPagesTest::basicAnsweredNoWritesNothing()
{
    Desk desk;
    BasicDeviceWidget page;
    const QByteArray before = Desk::settingsBytes();
    // A valid number of days, so the save gets past the check and reaches the question.
    page.alarmPicEdit()->setText("10");
    page.aspectBox()->setCurrentIndex(3);
    desk.answers << NMessageBox::No;
    page.onClickedSave();
    // The question is the one message shown; answering No adds no notice.
    QCOMPARE(desk.messages,
             QStringList{"Click \"Yes\" to restart the program and apply the configuration."});
    QCOMPARE(Desk::settingsBytes(), before);
}

void SetupPagesTest::basicResetChangesOnlyTheForm()
{
    Desk desk;
    {
        QSettings settings("config.ini", QSettings::IniFormat);
        settings.setValue(ConfigKeys::aspect, 2);
        settings.setValue(ConfigKeys::playProfile, 1);
    }
    BasicDeviceWidget page;
    const QByteArray before = Desk::settingsBytes();
    // Reset puts the built-in defaults on the form and asks nothing. The file still holds aspect 2
    // and profile 1.
    page.onClickedReback();
    QCOMPARE(page.aspectBox()->currentIndex(), 0);
    // The network choice goes to index 3 although its box is hidden on this page.
    QCOMPARE(page.netBox()->currentIndex(), 3);
    QVERIFY(page.qualityButton()->isChecked());
    QCOMPARE(page.timeEdit()->text(), QStringLiteral("00:00:00"));
    QCOMPARE(Desk::settingsBytes(), before);
    QVERIFY(desk.messages.isEmpty());
    // Loading again brings back the stored values, which shows that the reset stayed on the form.
    page.loadSettings();
    QCOMPARE(page.aspectBox()->currentIndex(), 2);
    QVERIFY(page.fluentButton()->isChecked());
}

void SetupPagesTest::fileDefaultsAndReset()
{
    Desk desk;
    FileConfigWidget page;
    // Without stored keys a sound row is empty, while a folder row shows a default path. Loading
    // therefore does not fill in the default sounds; the reset below does.
    for (int row = 0; row < FileConfigWidget::kSoundRows; ++row)
        QCOMPARE(page.field(row)->text(), QString());
    const QStringList folders{"/capture", "/video", "/download", "/config"};
    // The folder rows follow the sound rows directly. The sounds end at row 7, so i = 0 is row 8,
    // the capture folder, and i = 3 is row 11.
    for (int i = 0; i < folders.size(); ++i)
        QCOMPARE(page.field(FileConfigWidget::kSoundRows + i)->text(),
                 programFolder() + folders.at(i));
    const QByteArray before = Desk::settingsBytes();
    page.onClickedReback();
    QCOMPARE(page.field(0)->text(), programFolder() + "/wave/videoshelter.wav");
    QCOMPARE(page.field(4)->text(), programFolder() + "/wave/earainvade.wav");
    QCOMPARE(page.field(7)->text(), programFolder() + "/wave/externalalarm.wav");
    QCOMPARE(page.field(11)->text(), programFolder() + "/config");
    QCOMPARE(Desk::settingsBytes(), before);
    // Row 0 turns empty again, as the default sound was never saved.
    page.loadSettings();
    QCOMPARE(page.field(0)->text(), QString());
}

void SetupPagesTest::fileBrowserKeepsTextWhenCancelled()
{
    Desk desk;
    FileConfigWidget page;
    page.field(2)->setText("kept.wav");
    // One answer per click, in order: a cancelled dialog, a sound file, a folder.
    desk.fileAnswers << QString() << "/sounds/new.wav" << "/media/shots";
    page.browserButton(2)->click();
    // Lets whatever the click queued run before the field is read.
    QCoreApplication::processEvents();
    QCOMPARE(page.field(2)->text(), QStringLiteral("kept.wav"));
    page.browserButton(2)->click();
    QCoreApplication::processEvents();
    QCOMPARE(page.field(2)->text(), QStringLiteral("/sounds/new.wav"));
    // Row 8 is a folder row, so the same kind of button asks for a directory here and not for a
    // wav file.
    page.browserButton(8)->click();
    QCoreApplication::processEvents();
    QCOMPARE(page.field(8)->text(), QStringLiteral("/media/shots"));
    // Three captions for three clicks: the cancelled dialog was opened as well.
    QCOMPARE(desk.captions, (QStringList{"Select a wav file!", "Select a wav file!",
                                "Select a directory"}));
    page.resize(1014, 700);
    page.grab().save(kittest::outputDir() + "/file_page.png");
}

void SetupPagesTest::fileSaveWritesEveryKeyAndRestarts()
{
    Desk desk;
    FileConfigWidget page;
    page.field(1)->setText("motion.wav");
    // An emptied field has to be saved as an empty value, not skipped.
    page.field(10)->setText("");
    QSignalSpy reboot(CCommon::instance(), &CCommon::signalAppReboot);
    desk.answers << NMessageBox::Yes;
    page.onClickedSave();
    QSettings settings("config.ini", QSettings::IniFormat);
    // Listed in row order, eight sounds and then four folders, because the loop pairs key n with
    // field n.
    const QStringList keys{ConfigKeys::videoBlockSound, ConfigKeys::motionDetectSound,
        ConfigKeys::videoLostSound, ConfigKeys::lineBreakSound, ConfigKeys::zoneBreakSound,
        ConfigKeys::faceDetectSound, ConfigKeys::diskErrorSound, ConfigKeys::outAlarmSound,
        ConfigKeys::captureFile, ConfigKeys::videoFile, ConfigKeys::downFile,
        ConfigKeys::configFile};
    for (int row = 0; row < FileConfigWidget::kRowCount; ++row) {
        // Checked apart from the value, since a missing key also reads as an empty string and
        // would pass for row 10.
        QVERIFY2(settings.contains(keys.at(row)), qPrintable(keys.at(row)));
        QCOMPARE(settings.value(keys.at(row)).toString(), page.field(row)->text());
    }
    QCOMPARE(settings.value(ConfigKeys::motionDetectSound).toString(), QStringLiteral("motion.wav"));
    QCOMPARE(reboot.count(), 1);
    QCOMPARE(desk.segmentBytes(), QByteArray("BBB"));
}

void SetupPagesTest::fileAuditionPlaysOnceInThreeSeconds()
{
    Desk desk;
    // The manual clock is in place before the data center is created, so the three-second gap is
    // measured on it and the test never has to wait.
    lumora::ScopedManualClock clock;
    GlobalDataCenter::destroyInstance();
    GlobalDataCenter::instance(); // its first three seconds start now
    QVERIFY(setuptest::writeAll("sound.wav", wave(4000)));
    FileConfigWidget page;
    page.field(0)->setText(QDir::current().absoluteFilePath("sound.wav"));
    page.field(1)->setText(QString());
    // Moves past the first three seconds, in which a click would start no sound.
    clock->advanceMs(3000);
    // The later checks count from here, so sounds started earlier do not matter.
    const int started = GlobalDataCenter::startedSoundCount();
    page.auditionButton(0)->click();
    QCoreApplication::processEvents();
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    // One second after the first sound the second click falls inside the gap and starts nothing.
    clock->advanceMs(1000);
    page.auditionButton(0)->click();
    QCoreApplication::processEvents();
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    // Four seconds have now passed since the sound started, so the gap is over. It is the empty
    // path in row 1 that keeps the count where it is.
    clock->advanceMs(3000);
    page.auditionButton(1)->click();
    QCoreApplication::processEvents();
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    // Destroyed while the manual clock is still in place, and so that later tests do not meet an
    // instance timed by it.
    GlobalDataCenter::destroyInstance();
}

void SetupPagesTest::setupTabsSwitchTitleAndButtons()
{
    Desk desk;
    SystemSetupTabWidget window;
    window.resize(1024, 768);
    // isVisible() is false for a child of a hidden window, so the window is shown before the
    // buttons are checked.
    window.show();
    QPushButton *import = window.tabWidget()->findChild<QPushButton *>("import");
    QPushButton *exportButton = window.tabWidget()->findChild<QPushButton *>("export");
    QVERIFY(import && exportButton);
    QVERIFY(import->isVisible() && exportButton->isVisible());
    // Kept as an image so that it can be compared with the icon of the other tab by its pixels.
    const QImage setupIcon = window.iconLabel()->pixmap(Qt::ReturnByValue).toImage();
    QTest::mouseClick(tabButton(window.tabWidget(), "File Config"), Qt::LeftButton);
    QCOMPARE(window.tabWidget()->currentIndex(), 1);
    QVERIFY(!import->isVisible() && !exportButton->isVisible());
    QCOMPARE(window.captionLabel()->text(), QStringLiteral("File Config"));
    QVERIFY(window.iconLabel()->pixmap(Qt::ReturnByValue).toImage() != setupIcon);
    QTest::mouseClick(tabButton(window.tabWidget(), "Basic Config"), Qt::LeftButton);
    QVERIFY(import->isVisible() && exportButton->isVisible());
    QCOMPARE(window.captionLabel()->text(), QStringLiteral("Basic Config"));
    // Moves to the other tab first; otherwise showBasicConfigTab would have nothing to change and
    // the checks would pass without it.
    QTest::mouseClick(tabButton(window.tabWidget(), "File Config"), Qt::LeftButton);
    window.showBasicConfigTab();
    QCOMPARE(window.tabWidget()->currentIndex(), 0);
    QCOMPARE(window.title(), QStringLiteral("Basic Config"));
    QVERIFY(import->isVisible());
    QCOMPARE(window.calls().last(), QStringLiteral("showBasicConfigTab"));
}

void SetupPagesTest::setupOpensDialogReset()
{
    Desk desk;
    SystemSetupTabWidget window;
    window.show();
    // The window keeps one dialog and reopens it for both import and export, so what is left on
    // the form could carry over from one use to the next.
    ExportConfigWidget *dialog = window.configDialog();
    QVERIFY(dialog->isHidden());
    window.tabWidget()->findChild<QPushButton *>("import")->click();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->size(), QSize(500, 400));
    QCOMPARE(dialog->mode(), int(ExportConfigWidget::ImportMode));
    QVERIFY(dialog->findChild<QPushButton *>("importButton")->isVisible());
    QVERIFY(!dialog->findChild<QPushButton *>("exportButton")->isVisible());
    // Leaves the form in disorder: a checked box, a disabled box as after selecting an archive,
    // and a path. The next opening has to clear all three.
    dialog->box(7)->setChecked(true);
    dialog->box(3)->setEnabled(false);
    dialog->findChild<QLineEdit *>("pathEdit")->setText("left.cfg");
    dialog->close();
    window.onSlotOpenImportDialog();
    QCOMPARE(dialog->checkedFlags(), 0);
    QVERIFY(dialog->box(3)->isEnabled());
    QCOMPARE(dialog->findChild<QLineEdit *>("pathEdit")->text(), QString());
    dialog->close();
    window.tabWidget()->findChild<QPushButton *>("export")->click();
    dialog->box(4)->click();
    dialog->grab().save(kittest::outputDir() + "/export_dialog.png");
    // One click on tvwall gives 0x01 + 0x02 + 0x10. Box 7, checked before the import dialog was
    // closed, would have added 0x80.
    QCOMPARE(dialog->checkedFlags(), 0x13);
    QCOMPARE(dialog->mode(), int(ExportConfigWidget::ExportMode));
    QVERIFY(dialog->findChild<QPushButton *>("exportButton")->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>("title")->text(), QStringLiteral("export config"));
    dialog->close();
}

void SetupPagesTest::setupMaxTwiceAndDocking()
{
    Desk desk;
    SystemSetupTabWidget window;
    window.resize(800, 600);
    window.show();
    // Docked: dragging moves nothing.
    const QPoint start = window.pos();
    // Pressed near the top edge and moved by 100 and 78 pixels with the button held, which would
    // shift a window that follows the drag.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 2));
    // Built by hand so that the move carries the pressed left button, which is what makes it a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(120, 80), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(120, 80));
    QCOMPARE(window.pos(), start);
    window.floatAsWindow();
    QVERIFY(window.isFloating());
    QVERIFY(window.closeButton()->isVisible());
    // Floating raises the top margin from 5 to 45, which leaves 40 pixels for the title band; the
    // other sides stay at 5.
    QCOMPARE(window.layout()->contentsMargins(), QMargins(5, 45, 5, 5));
    window.maxButton()->click();
    QVERIFY(window.isMaximized());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Restore"));
    // The same button restores, so its tooltip and picture have to return to the first state as
    // well.
    window.maxButton()->click();
    QVERIFY(!window.isMaximized());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Max"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    window.dockToMainWindow();
    QVERIFY(!window.closeButton()->isVisible());
    QCOMPARE(window.layout()->contentsMargins(), QMargins(5, 5, 5, 5));
}

void SetupPagesTest::setupFloatingPaintsBand()
{
    Desk desk;
    SystemSetupTabWidget window;
    // The calls go through the base class, as from a caller that knows the window only as a
    // ModulePage.
    ModulePage *page = &window;
    window.resize(1024, 768);
    page->floatAsWindow();
    window.show();
    const QImage grab = window.grab().toImage();
    // Row 20 lies inside the 40-pixel band and takes the theme colour. Row 42 lies between the
    // band and the content at 45, and column 2 in the 5-pixel side margin, so both show the frame
    // colour.
    QCOMPARE(QColor(grab.pixel(300, 20)), Theme::instance()->color());
    QCOMPARE(QColor(grab.pixel(300, 42)), QColor("#dde0e0"));
    QCOMPARE(QColor(grab.pixel(2, 400)), QColor("#dde0e0"));
    grab.save(kittest::outputDir() + "/setup_floating.png");
    page->dockToMainWindow();
    QVERIFY(!window.isFloating());
}

void SetupPagesTest::versionLine_data()
{
    QTest::addColumn<QByteArray>("themeFile");
    QTest::addColumn<QString>("line");
    QTest::newRow("theme text") << QByteArray("[string]\nversion=V3.2 demo\n")
                                << "Version: V3.2 demo";
    // Without the key the prefix stands alone, its trailing space included.
    QTest::newRow("missing key") << QByteArray("[string]\n") << "Version: ";
}

void SetupPagesTest::versionLine()
{
    QFETCH(QByteArray, themeFile);
    QFETCH(QString, line);
    Desk desk;
    QDir().mkpath("Theme");
    QVERIFY(setuptest::writeAll("Theme/tc.ini", themeFile));
    // A theme created earlier would keep its old text. Destroying it makes the page's theme start
    // with the file just written.
    Theme::destroyInstanceForTests();
    VersionWidget page;
    QCOMPARE(page.versionLabel()->text(), line);
    page.resize(1024, 768);
    page.floatAsWindow();
    // Asks isHidden() because the page has not been shown yet, and isVisible() would be false
    // whatever the button's own state.
    QVERIFY(!page.returnButton()->isHidden());
    QCOMPARE(page.layout()->contentsMargins().top(), 40);
    page.show();
    page.grab().save(kittest::outputDir() + "/version_floating.png");
    page.dockToMainWindow();
    QCOMPARE(page.layout()->contentsMargins().top(), 0);
    // Clears the theme read from this test's folder, so the next data row or test starts with a
    // new one.
    Theme::destroyInstanceForTests();
}

KIT_TEST_MAIN(SetupPagesTest)
#include "tst_setup_pages.moc"
