/*
 * Builds a settings form whose widgets mirror keys of an ini file. The constructor creates the
 * widgets, sets defaults and texts, then reads the file; every later show reads it again, which
 * drops edits that were not saved. Most choices are kept as combo box indices, so the items must
 * exist before a stored index can be selected, and their order is part of the file format. Saving
 * checks the alarm picture days, writes the widgets' values and then requests a restart. A
 * one-second timer refreshes the clock field and touches no setting.
 */
#include "Setup/BasicDeviceWidget.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "InstanceSegment.h"
#include "LanguageManage.h"
#include "Setup/SetupStyle.h"
#include "Widgets/NMessageBox.h"

#include <lumora/Clock.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The largest number of days onClickedSave accepts: 300 passes, 301 and -1 are refused.
constexpr int kMaxAlarmPicDays = 300;
// An index into the items of m_net, where 3 is the fourth entry, "1000M". It has to follow any
// change in the order of those items.
constexpr int kNetDefault = 3;

// Gives paths one spelling, so that driveRoots can spot duplicates and loadSettings can find a
// stored root by its text. "/media/disk" becomes "/media/disk/", while "/" stays as it is.
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

// The widgets and the timer get this page as parent, so Qt deletes them with it. m_grid starts
// without a parent and is taken over once it is added to the column layout.
BasicDeviceWidget::BasicDeviceWidget(QWidget *parent)
    : QWidget(parent)
    , m_logKeepLabel(new QLabel(this))
    , m_aspectLabel(new QLabel(this))
    , m_netLabel(new QLabel(this))
    , m_playLabel(new QLabel(this))
    , m_captureLabel(new QLabel(this))
    , m_timeFormatLabel(new QLabel(this))
    , m_timeLabel(new QLabel(this))
    , m_languageLabel(new QLabel(this))
    , m_driveLabel(new QLabel(this))
    , m_keepSizeLabel(new QLabel(this))
    , m_alarmPicLabel(new QLabel(this))
    , m_logKeep(new QComboBox(this))
    , m_aspect(new QComboBox(this))
    , m_net(new QComboBox(this))
    , m_capture(new QComboBox(this))
    , m_timeFormat(new QComboBox(this))
    , m_language(new QComboBox(this))
    , m_drive(new QComboBox(this))
    , m_quality(new QRadioButton(this))
    , m_fluent(new QRadioButton(this))
    , m_playGroup(new QButtonGroup(this))
    , m_keepSize(new QLineEdit(this))
    , m_alarmPic(new QLineEdit(this))
    , m_time(new QLineEdit(this))
    , m_synchro(new QPushButton(this))
    , m_resetButton(new QPushButton(this))
    , m_saveButton(new QPushButton(this))
    , m_clock(new QTimer(this))
    , m_grid(new QGridLayout)
{
    // The selector in the style sheet needs this object name, and a QWidget subclass paints a
    // style sheet background only with WA_StyledBackground set. Without either one the white
    // background is lost.
    setObjectName(QStringLiteral("BasicDeviceWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BasicDeviceWidget{background:white;}")
                  + QLatin1String(SetupStyle::kFieldStyle)
                  + QLatin1String(SetupStyle::kLabelStyle));

    // The file holds only the index: "30 days" is stored as 2. Inserting or moving an item changes
    // the meaning of files already written; append new ones at the end.
    m_logKeep->addItems({tr("7 days"), tr("15 days"), tr("30 days"), tr("60 days"),
        tr("90 days")});
    m_aspect->addItems({tr("Full window"), tr("Original size"), QStringLiteral("16:9"),
        QStringLiteral("4:3")});
    m_net->addItems({tr("Low"), QStringLiteral("10M"), QStringLiteral("100M"),
        QStringLiteral("1000M")});
    m_capture->addItem(QStringLiteral("BMP"));
    // There is a single format to choose, yet its index is loaded and saved like the others.
    m_capture->setEnabled(false);
    // Two empty items reserve the places that translateLanguage fills with setItemText, which does
    // nothing for an index that does not exist.
    m_timeFormat->addItems({QString(), QString()});
    // The group makes the buttons exclusive, so checking one unchecks the other. The ids equal the
    // values stored under playProfile: 0 for quality, 1 for fluent.
    m_playGroup->addButton(m_quality, 0);
    m_playGroup->addButton(m_fluent, 1);
    for (QComboBox *box : {m_logKeep, m_aspect, m_net, m_capture, m_timeFormat, m_language})
        box->setMinimumWidth(240);
    m_drive->setMinimumWidth(150);
    m_keepSize->setFixedWidth(150);
    m_keepSize->setPlaceholderText(tr("Input Space Limit"));
    m_alarmPic->setPlaceholderText(tr("Day,when it is 0, it is saved permanently"));
    m_alarmPic->setMinimumWidth(300);

    auto *play = new QWidget(this);
    auto *playRow = new QHBoxLayout(play);
    playRow->setContentsMargins(0, 0, 0, 0);
    playRow->addWidget(m_quality);
    playRow->addWidget(m_fluent);
    playRow->addStretch(1);
    auto *timeRow = new QWidget(this);
    auto *timeLayout = new QHBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(m_time, 1);
    timeLayout->addWidget(m_synchro);
    SetupStyle::styleSmallButton(m_synchro);
    auto *driveRow = new QWidget(this);
    auto *driveLayout = new QHBoxLayout(driveRow);
    driveLayout->setContentsMargins(0, 0, 0, 0);
    driveLayout->addWidget(m_drive, 1);
    driveLayout->addWidget(m_keepSizeLabel);
    driveLayout->addWidget(m_keepSize);
    driveLayout->addWidget(new QLabel(QStringLiteral("GB"), this));

    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(12);
    m_grid->addWidget(m_logKeepLabel, 0, 0);
    m_grid->addWidget(m_logKeep, 0, 1);
    m_grid->addWidget(m_aspectLabel, 1, 0);
    m_grid->addWidget(m_aspect, 1, 1);
    m_grid->addWidget(m_netLabel, 2, 0);
    m_grid->addWidget(m_net, 2, 1);
    m_grid->addWidget(m_playLabel, 3, 0);
    m_grid->addWidget(play, 3, 1);
    m_grid->addWidget(m_captureLabel, 4, 0);
    m_grid->addWidget(m_capture, 4, 1);
    m_grid->addWidget(m_timeFormatLabel, 5, 0);
    m_grid->addWidget(m_timeFormat, 5, 1);
    m_grid->addWidget(m_timeLabel, 6, 0);
    m_grid->addWidget(timeRow, 6, 1);
    m_grid->addWidget(m_languageLabel, 7, 0);
    m_grid->addWidget(m_language, 7, 1);
    m_grid->addWidget(m_driveLabel, 8, 0);
    m_grid->addWidget(driveRow, 8, 1);
    m_grid->addWidget(m_alarmPicLabel, 9, 0);
    m_grid->addWidget(m_alarmPic, 9, 1);
    for (QLabel *label : {m_logKeepLabel, m_aspectLabel, m_netLabel, m_playLabel,
             m_captureLabel, m_timeFormatLabel, m_timeLabel, m_languageLabel, m_driveLabel,
             m_alarmPicLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_resetButton, m_saveButton}) {
        SetupStyle::styleActionButton(button);
        buttons->addWidget(button);
    }
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    auto *column = new QVBoxLayout;
    column->setSpacing(20);
    column->addLayout(m_grid);
    column->addLayout(buttons);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(column);
    centre->addStretch(1);
    // Passing the page as parent installs this as its layout. The stretches around the form keep
    // it centred across and at the top.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 50, 10, 10);
    outer->addLayout(centre);
    outer->addStretch(1);

    // Defaults come before loadSettings, so that a stored play profile other than 0 or 1 still
    // leaves one button checked.
    setDefaults();
    translateLanguage();
    m_keepSizeLabel->setText(tr("Space Limit:"));
    m_captureLabel->setText(tr("Capture Format:"));
    m_driveLabel->setText(tr("Event Store Disk:"));
    m_alarmPicLabel->setText(tr("AlarmPiCover:"));
    // The page does not set the time itself; the click is only passed on to the CCommon instance.
    connect(m_synchro, &QPushButton::clicked, CCommon::instance(), &CCommon::signalSynchroTime);
    connect(m_resetButton, &QPushButton::clicked, this, &BasicDeviceWidget::onClickedReback);
    // The overload without arguments has to be named: clicked carries the checked state, which is
    // false for a plain push button, and the bool overload would take that as reboot and return at
    // once.
    connect(m_saveButton, &QPushButton::clicked, this,
            QOverload<>::of(&BasicDeviceWidget::onClickedSave));
    connect(m_clock, &QTimer::timeout, this, &BasicDeviceWidget::updateTimeNow);
    // Until the first tick, one second from here, the field shows the 00:00:00 from setDefaults.
    m_clock->start(1000);
    loadSettings();
}

BasicDeviceWidget::~BasicDeviceWidget()
{
    m_clock->stop();
}

// Changes widgets only and writes nothing to the file. When the constructor calls this the
// language box is still empty, so its index has no effect yet.
void BasicDeviceWidget::setDefaults()
{
    m_logKeep->setCurrentIndex(0);
    m_net->setCurrentIndex(kNetDefault);
    m_timeFormat->setCurrentIndex(0);
    m_capture->setCurrentIndex(0);
    m_language->setCurrentIndex(0);
    m_fluent->setChecked(true);
    // The time field is for display only, as updateTimeNow overwrites it on each tick.
    m_time->setEnabled(false);
    m_time->setText(QStringLiteral("00:00:00"));
    // Limits typing to whole numbers with 5 as the lower bound and the largest 32-bit int as the
    // upper one. It filters what the user types, not text set from code.
    m_keepSize->setValidator(new QIntValidator(5, 2147483647, m_keepSize));
}

// Only texts change here and the selected indices stay, so it can run again after a change of
// language.
void BasicDeviceWidget::translateLanguage()
{
    m_logKeepLabel->setText(tr("Log Keep Time:"));
    m_aspectLabel->setText(tr("Display Aspect:"));
    m_netLabel->setText(tr("Net Capable:"));
    m_playLabel->setText(tr("Play Capable:"));
    m_timeFormatLabel->setText(tr("Time Format:"));
    m_timeLabel->setText(tr("Time Setting:"));
    m_languageLabel->setText(tr("System Language:"));
    m_quality->setText(tr("Quality Priority"));
    m_fluent->setText(tr("Fluent Priority"));
    m_timeFormat->setItemText(0, tr("12-Hour"));
    m_timeFormat->setItemText(1, tr("24-Hour"));
    m_synchro->setText(tr("Synchro Time"));
    m_resetButton->setText(tr("reset"));
    m_saveButton->setText(tr("save"));
    // An explicit hide keeps both out of sight when the page is shown. The hidden box still takes
    // part in loadSettings and onClickedSave.
    m_netLabel->hide();
    m_net->hide();
}

// The working folder goes in without any check, so the list is never empty and loadSettings can
// fall back to index 0.
QStringList BasicDeviceWidget::driveRoots()
{
    QStringList roots{withSlash(QDir::currentPath())};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
            continue;
        const QString root = withSlash(volume.rootPath());
        // The working folder may itself be the root of a volume; it is then listed once, at the
        // front.
        if (!roots.contains(root))
            roots << root;
    }
    return roots;
}

// Copies the file into the widgets, but can also write: the store path is replaced in the file
// when it is not among the offered roots.
void BasicDeviceWidget::loadSettings()
{
    QSettings settings(SetupStyle::settingsFile(), QSettings::IniFormat);
    m_logKeep->setCurrentIndex(settings.value(ConfigKeys::logKeep, 0).toInt());
    m_aspect->setCurrentIndex(settings.value(ConfigKeys::aspect, 0).toInt());
    m_net->setCurrentIndex(settings.value(ConfigKeys::netProfile, 0).toInt());
    m_capture->setCurrentIndex(settings.value(ConfigKeys::capFmt, 0).toInt());
    m_timeFormat->setCurrentIndex(settings.value(ConfigKeys::timeFmt, 0).toInt());
    // The process entry reads the language list before any page is built; a page built
    // without it (a test, a tool) leaves the choice empty rather than warn about the file.
    if (m_language->count() == 0 && LanguageManage::existing())
        LanguageManage::existing()->fillLanguageCombo(m_language);
    // Has to follow the filling of the list, since an index cannot be selected in an empty box.
    m_language->setCurrentIndex(settings.value(ConfigKeys::sysLang, 0).toInt());
    const int play = settings.value(ConfigKeys::playProfile, 0).toInt();
    if (play == 0)
        m_quality->setChecked(true);
    else if (play == 1)
        m_fluent->setChecked(true);

    const QString storePath = settings.value(ConfigKeys::storePath).toString();
    // Prepares the picture folder below the stored path. mkpath also succeeds when the folder is
    // already there.
    if (!storePath.isEmpty())
        QDir(storePath).mkpath(QStringLiteral("alarmpic"));
    // Volumes can come and go between two shows, so the list is rebuilt each time; without the
    // clear, the roots would pile up.
    m_drive->clear();
    m_drive->addItems(driveRoots());
    // Compares the whole text, including the final "/", so a path stored as "/media/disk" does not
    // match the item "/media/disk/".
    const int stored = m_drive->findText(storePath, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (stored >= 0) {
        m_drive->setCurrentIndex(stored);
    } else {
        // An empty path, or one whose volume is no longer mounted, falls back to the working
        // folder, and the file is updated at once without a save by the user.
        m_drive->setCurrentIndex(0);
        settings.setValue(ConfigKeys::storePath, m_drive->itemText(0));
    }
    m_keepSize->setText(settings.value(ConfigKeys::keepSize).toString());
    m_alarmPic->setText(settings.value(ConfigKeys::alarmPicOver).toString());
}

// Qt also sends a show event when a minimised window comes back, so the form is reloaded then too.
void BasicDeviceWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadSettings();
}

void BasicDeviceWidget::updateTimeNow()
{
    m_time->setText(lumora::clock().localNow().toString(QStringLiteral("hh:mm:ss")));
}

// Puts the choices back to fixed values. The store disk, space limit and alarm picture days are
// not among them and keep what they show.
void BasicDeviceWidget::onClickedReback()
{
    m_logKeep->setCurrentIndex(0);
    m_aspect->setCurrentIndex(0);
    m_net->setCurrentIndex(kNetDefault);
    m_capture->setCurrentIndex(0);
    m_timeFormat->setCurrentIndex(0);
    m_language->setCurrentIndex(0);
    m_quality->setChecked(true);
    m_time->setText(QStringLiteral("00:00:00"));
    onClickedSave(false);
}

void BasicDeviceWidget::onClickedSave()
{
    onClickedSave(true);
}

// Goes on only with reboot true and a positive answer to the restart question; otherwise it
// returns before the input is looked at. A refused number of days puts the focus on its field and
// leaves the page open for another try.
void BasicDeviceWidget::onClickedSave(bool reboot)
{
    if (!reboot || !SetupStyle::askRestart())
        return;
    // The days are checked before any key is written, so a refused save changes nothing.
    bool number = false;
    // Empty text or anything that is not a whole number leaves number false, which keeps it apart
    // from a typed 0.
    const int days = m_alarmPic->text().toInt(&number, 10);
    if (!number) {
        NMessageBox::showMessage(tr("Alarm storage days input is illegal!"));
        m_alarmPic->setFocus();
        return;
    }
    if (days < 0 || days > kMaxAlarmPicDays) {
        NMessageBox::showMessage(tr("Number of alarm storage days:") + QLatin1Char('\n')
                                 + tr("Greater than or equal to 0, less than 300"));
        m_alarmPic->setFocus();
        return;
    }
    {
        // The block ends the life of settings, whose destructor writes pending changes to disk,
        // before the restart is requested.
        QSettings settings(SetupStyle::settingsFile(), QSettings::IniFormat);
        settings.setValue(ConfigKeys::logKeep, m_logKeep->currentIndex());
        settings.setValue(ConfigKeys::aspect, m_aspect->currentIndex());
        settings.setValue(ConfigKeys::netProfile, m_net->currentIndex());
        // If neither button were checked, the stored profile would stay as it is.
        if (m_quality->isChecked())
            settings.setValue(ConfigKeys::playProfile, 0);
        else if (m_fluent->isChecked())
            settings.setValue(ConfigKeys::playProfile, 1);
        settings.setValue(ConfigKeys::capFmt, m_capture->currentIndex());
        settings.setValue(ConfigKeys::timeFmt, m_timeFormat->currentIndex());
        settings.setValue(ConfigKeys::sysLang, m_language->currentIndex());
        // Stored as text and not as an index, because the list of roots differs from one load to
        // the next.
        settings.setValue(ConfigKeys::storePath, m_drive->currentText());
        settings.setValue(ConfigKeys::keepSize, m_keepSize->text().toInt());
        settings.setValue(ConfigKeys::alarmPicOver, days);
    }
    requestAppRestart();
}
