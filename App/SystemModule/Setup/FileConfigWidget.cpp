/*
 * Shows and saves the alarm sound files and storage folders kept in the settings file. One row
 * index from 0 to 11 links a label, a key, a field and a Browser button; rows below kSoundRows are
 * sounds with an audition button, the rest are folders. loadSettings() fills the fields from the
 * file, and from then on edits, chosen paths and Reset change just the fields. Only a confirmed
 * Save writes them, all twelve at once, and then requests a restart.
 */
#include "Setup/FileConfigWidget.h"

#include "ConfigKeys.h"
#include "GlobalDataCenter.h"
#include "InstanceSegment.h"
#include "Setup/SetupStyle.h"
#include "Widgets/KitResources.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Ties the label of a row to its settings key. The label is merely marked for translation here,
// because the table is built before a translator can be installed; translateLanguage() looks it up
// later.
struct Row {
    const char *label;
    const QString &key;
};

// Rows top to bottom: eight sounds (their reset file in ConfigKeys::soundKeys), four folders.
const Row kRows[FileConfigWidget::kRowCount] = {
    {QT_TRANSLATE_NOOP("FileConfigWidget", "videoBlocked:"), ConfigKeys::videoBlockSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "motionDeteced:"), ConfigKeys::motionDetectSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "videoLost:"), ConfigKeys::videoLostSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "lineBreak:"), ConfigKeys::lineBreakSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "zoneBreak:"), ConfigKeys::zoneBreakSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "faceDetect"), ConfigKeys::faceDetectSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "diskError:"), ConfigKeys::diskErrorSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "outAlarm:"), ConfigKeys::outAlarmSound},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "capturePath:"), ConfigKeys::captureFile},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "recordPath:"), ConfigKeys::videoFile},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "downloadPath:"), ConfigKeys::downFile},
    {QT_TRANSLATE_NOOP("FileConfigWidget", "configPath:"), ConfigKeys::configFile},
};

// Same order as the last four rows of kRows. Holding pointers means that building this table reads
// none of the strings, whose own construction may come later during program start.
const QString *const kFolderDefaults[] = {&ConfigKeys::captureFileDefault,
    &ConfigKeys::videoFileDefault, &ConfigKeys::downFileDefault, &ConfigKeys::configFileDefault};

const char kHeadingStyle[] =
    "QLabel{background:#c6e6fd;border-left:5px solid #0582ec;color:#333333;padding-left:8px;"
    "min-height:28px;}";

FileConfigWidget::FileHook g_fileHook;

// The program file's folder; read without the settings object, whose construction writes
// the sound defaults the page must show as missing.
QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// The folder rows' value when the key is missing, and after Reset.
QString folderDefault(int row)
{
    // Valid for folder rows only: row 8 takes entry 0 and row 11 entry 3, while a sound row would
    // give a negative index. No separator is inserted, so the default has to bring its own.
    return programFolder() + *kFolderDefaults[row - FileConfigWidget::kSoundRows];
}

} // namespace

void FileConfigWidget::setFileHook(FileHook hook)
{
    g_fileHook = std::move(hook);
}

FileConfigWidget::FileConfigWidget(QWidget *parent)
    : QWidget(parent)
    , m_soundHeading(new QLabel(this))
    , m_folderHeading(new QLabel(this))
    , m_resetButton(new QPushButton(this))
    , m_saveButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("FileConfigWidget"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The name selector limits the white background to the page itself, while the field style
    // reaches the line edits inside it.
    setStyleSheet(QStringLiteral("#FileConfigWidget{background:white;}")
                  + QLatin1String(SetupStyle::kFieldStyle));
    for (QLabel *heading : {m_soundHeading, m_folderHeading})
        heading->setStyleSheet(QLatin1String(kHeadingStyle));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Counts layout rows, which run ahead of the table rows because of the headings: table row 0
    // lands in layout row 1, and row 8 in layout row 10, after the second heading in 9.
    int gridRow = 0;
    grid->addWidget(m_soundHeading, gridRow++, 0, 1, 4);
    for (int row = 0; row < kRowCount; ++row) {
        if (row == kSoundRows)
            grid->addWidget(m_folderHeading, gridRow++, 0, 1, 4);
        m_labels[row] = new QLabel(this);
        m_labels[row]->setStyleSheet(QLatin1String(SetupStyle::kLabelStyle));
        m_labels[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_fields[row] = new QLineEdit(this);
        m_fields[row]->setMinimumWidth(485);
        m_browserButtons[row] = new QPushButton(this);
        SetupStyle::styleSmallButton(m_browserButtons[row]);
        grid->addWidget(m_labels[row], gridRow, 0);
        grid->addWidget(m_fields[row], gridRow, 1);
        grid->addWidget(m_browserButtons[row], gridRow, 2);
        // Queued, so the modal file dialog opens after the button has finished handling its click.
        // sender() still names the button in a queued slot of the same thread.
        connect(m_browserButtons[row], &QPushButton::clicked, this,
                &FileConfigWidget::onClickedFileDialog, Qt::QueuedConnection);
        // m_auditionButtons has just kSoundRows entries, so auditionButton() must not be asked for
        // a folder row.
        if (row < kSoundRows) {
            m_auditionButtons[row] = new QPushButton(this);
            m_auditionButtons[row]->setFixedSize(28, 28);
            m_auditionButtons[row]->setIcon(
                lumora::pictureIcon(QStringLiteral(":/common/wav-sound")));
            m_auditionButtons[row]->setIconSize(QSize(16, 16));
            m_auditionButtons[row]->setStyleSheet(QStringLiteral(
                "QPushButton{border:1px solid #c9d3dd;border-radius:2px;background:#f4f8fc;}"
                "QPushButton:hover{background:#e3effa;}"));
            grid->addWidget(m_auditionButtons[row], gridRow, 3);
            connect(m_auditionButtons[row], &QPushButton::clicked, this,
                    &FileConfigWidget::onClickedPlaySound, Qt::QueuedConnection);
        }
        ++gridRow;
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_resetButton, m_saveButton}) {
        SetupStyle::styleActionButton(button);
        buttons->addWidget(button);
    }
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_resetButton, &QPushButton::clicked, this, &FileConfigWidget::onClickedReback);
    // The overload without arguments has to be picked. clicked carries a bool that is false for a
    // plain button, and passing it to onClickedSave(bool) would make Save return without doing
    // anything.
    connect(m_saveButton, &QPushButton::clicked, this,
            QOverload<>::of(&FileConfigWidget::onClickedSave), Qt::QueuedConnection);

    auto *column = new QVBoxLayout;
    column->setSpacing(20);
    column->addLayout(grid);
    column->addLayout(buttons);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(column);
    centre->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 20, 10, 10);
    outer->addLayout(centre);
    outer->addStretch(1);

    // Runs after the loop above because it writes to the labels and buttons of every row.
    translateLanguage();
    loadSettings();
}

void FileConfigWidget::translateLanguage()
{
    m_soundHeading->setText(tr("Alarm Sound"));
    m_folderHeading->setText(tr("File KeepPath"));
    for (int row = 0; row < kRowCount; ++row) {
        m_labels[row]->setText(tr(kRows[row].label));
        m_browserButtons[row]->setText(tr("Browser"));
        if (row < kSoundRows)
            m_auditionButtons[row]->setToolTip(tr("Audition"));
    }
    m_resetButton->setText(tr("Reset"));
    m_saveButton->setText(tr("Save"));
}

void FileConfigWidget::loadSettings()
{
    QSettings settings(SetupStyle::settingsFile(), QSettings::IniFormat);
    for (int row = 0; row < kRowCount; ++row) {
        // The fallback applies when the key is absent; a key stored with an empty value shows as
        // empty. A missing sound stays visibly blank, while a missing folder shows its default.
        const QString missing = row < kSoundRows ? QString() : folderDefault(row);
        m_fields[row]->setText(settings.value(kRows[row].key, missing).toString());
    }
}

// Reads the file again on showing, so the page reflects what is stored and edits that were not
// saved are dropped.
void FileConfigWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadSettings();
}

// Finds the row by comparing pointers; "buttons" must hold at least "count" entries. Returns -1
// for a stranger or for null, which sender() gives when a slot is called directly, and the callers
// then do nothing.
int FileConfigWidget::rowOf(QObject *button, QPushButton *const *buttons, int count) const
{
    for (int row = 0; row < count; ++row) {
        if (buttons[row] == button)
            return row;
    }
    return -1;
}

void FileConfigWidget::onClickedFileDialog()
{
    const int row = rowOf(sender(), m_browserButtons, kRowCount);
    if (row < 0)
        return;
    QString path;
    // Folder rows ask for a directory and sound rows for a file. The hook receives the caption and
    // can tell the two cases apart by it.
    if (row >= kSoundRows) {
        const QString caption = tr("Select a directory");
        path = g_fileHook ? g_fileHook(caption)
                          : QFileDialog::getExistingDirectory(this, caption, QStringLiteral("."));
    } else {
        const QString caption = tr("Select a wav file!");
        path = g_fileHook ? g_fileHook(caption)
                          : QFileDialog::getOpenFileName(this, caption, QStringLiteral("."),
                                QStringLiteral("Image Files(*.wav)"));
    }
    // An empty path means the dialog was cancelled, and the field keeps its text.
    if (!path.isEmpty())
        m_fields[row]->setText(path);
}

void FileConfigWidget::onClickedPlaySound()
{
    const int row = rowOf(sender(), m_auditionButtons, kSoundRows);
    // Plays what the field holds now, so a sound can be tried before it is saved.
    if (row >= 0)
        GlobalDataCenter::instance()->playSound(m_fields[row]->text());
}

// Puts the defaults into the fields; the settings file keeps its old values until Save is
// confirmed. Sound rows index ConfigKeys::soundKeys directly, so that table must keep the order of
// the first eight entries of kRows.
void FileConfigWidget::onClickedReback()
{
    for (int row = 0; row < kRowCount; ++row) {
        m_fields[row]->setText(row < kSoundRows
                ? programFolder() + ConfigKeys::soundKeys[row].defaultFile
                : folderDefault(row));
    }
    onClickedSave(false);
}

void FileConfigWidget::onClickedSave()
{
    onClickedSave(true);
}

// Does the writing for both overloads. With "reboot" false it returns before the question is even
// asked; with true it goes on only after a Yes, so settings are not written without a restart
// being requested.
void FileConfigWidget::onClickedSave(bool reboot)
{
    if (!reboot || !SetupStyle::askRestart())
        return;
    {
        // The inner block ends the life of the settings object before the restart is requested,
        // since its destructor writes pending changes to the file.
        QSettings settings(SetupStyle::settingsFile(), QSettings::IniFormat);
        for (int row = 0; row < kRowCount; ++row)
            settings.setValue(kRows[row].key, m_fields[row]->text());
    }
    requestAppRestart();
}
