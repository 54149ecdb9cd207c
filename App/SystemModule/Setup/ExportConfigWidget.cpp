/*
 * Runs the dialog that packs chosen stores into a ".cfg" archive or puts the stores of one back.
 * One index from 0 to 7 ties the parts together: it is the position in ConfigArchive::kKinds and
 * in m_boxes and the bit in the content word, so the result of checkedFlags() goes straight to the
 * archive calls. For an import, chooseArchive() must first get the archive accepted and remember
 * its path; onSlotImportConfigFunc() then stages copies, releases the owners of the stores,
 * commits and requests a restart. An export needs no such first step and takes the path from the
 * edit field.
 */
#include "Setup/ExportConfigWidget.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "InstanceSegment.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/TvWallManage.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/NMessageBox.h"

#include <lumora/Clock.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Bit positions in the content word, which is stored inside archives, so renumbering would change
// the meaning of existing ones. They must also keep the order of ConfigArchive::kKinds, since the
// loops below use one index for both.
enum Bit { Devices = 0, Groups = 1, AlarmSub = 2, EventPlan = 3, TvWall = 4, ViewPlan = 5,
    AlarmEvent = 6, User = 7 };

// Width in pixels of the shadow strip left and right of the white panel; the layout margins and
// paintEvent() both use it and must agree.
constexpr int kShadow = 5;
constexpr int kDragBand = 30;
constexpr int kReleaseWaitMs = 50;
const char kSuffix[] = ".cfg";

const char kCloseStyle[] =
    "QPushButton{border:none;border-image:url(:/sysButton/exit);}"
    "QPushButton:hover{border-image:url(:/sysButton/exit-hover);}"
    "QPushButton:pressed{border-image:url(:/sysButton/exit-pressed);}";
const char kBoxStyle[] =
    "QCheckBox{color:#333333;spacing:6px;}"
    "QCheckBox::indicator{width:16px;height:16px;}"
    "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
    "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}"
    "QCheckBox::indicator:indeterminate{image:url(:/common/checkbox_indeterm);}"
    "QCheckBox:disabled{color:#a0a0a0;}";
const char kButtonStyle[] =
    "QPushButton{background:#0582ec;color:white;border:none;border-radius:2px;"
    "min-width:70px;min-height:26px;}QPushButton:hover{background:#2a97f3;}"
    "QPushButton:pressed{background:#0468c0;}";

// Static, so a hook serves every dialog of the process; setting an empty function brings the real
// file dialog or wait back.
ExportConfigWidget::FileHook g_fileHook;
ExportConfigWidget::WaitHook g_waitHook;

// The import's pause after the releases, on the shared clock.
void waitMs(int ms)
{
    if (g_waitHook) {
        g_waitHook(ms);
        return;
    }
    // The deadline lies on the shared clock, so that clock is read again after each 1 ms sleep
    // instead of trusting one long sleep. The calling thread is blocked meanwhile and handles no
    // events.
    const int64_t due = lumora::clock().monotonicMs() + ms;
    while (lumora::clock().monotonicMs() < due)
        QThread::msleep(1);
}

} // namespace

void ExportConfigWidget::setFileHook(FileHook hook)
{
    g_fileHook = std::move(hook);
}

void ExportConfigWidget::setWaitHook(WaitHook hook)
{
    g_waitHook = std::move(hook);
}

ExportConfigWidget::ExportConfigWidget(QWidget *parent)
    : QDialog(parent)
    , m_title(new QLabel(this))
    , m_closeButton(new QPushButton(this))
    , m_pathLabel(new QLabel(this))
    , m_pathEdit(new QLineEdit(this))
    , m_selectButton(new QPushButton(this))
    , m_importButton(new QPushButton(this))
    , m_exportButton(new QPushButton(this))
    , m_cancelButton(new QPushButton(this))
    , m_shadow(QStringLiteral(":/background/shadow"))
{
    setMinimumSize(270, 140);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    // Lets the strip around the white panel show what lies behind the window, so the shadow can
    // blend into it.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);

    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFixedHeight(33);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("QLabel{background:rgb(235,246,251);color:#333333;"
                                          "font-size:14px;border-bottom:1px solid #dae5ea;}"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->setStyleSheet(QLatin1String(kCloseStyle));
    // Push buttons in a QDialog are auto-default, so Enter in the path field could press this one
    // and close the dialog.
    m_closeButton->setAutoDefault(false);
    m_pathLabel->setFixedSize(45, 30);
    m_pathEdit->setObjectName(QStringLiteral("pathEdit"));
    m_pathEdit->setFixedHeight(30);
    m_selectButton->setObjectName(QStringLiteral("selectButton"));
    m_selectButton->setFixedSize(64, 30);
    m_selectButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#f4f8fc;color:#333333;border:1px solid #c9d3dd;"
        "border-radius:2px;padding:0px;font-size:12px;}QPushButton:hover{background:#e3effa;}"));

    auto *boxColumn = new QVBoxLayout;
    boxColumn->setSpacing(8);
    for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit) {
        m_boxes[bit] = new QCheckBox(this);
        // The name is the untranslated text, so it stays the same in every language while
        // translateLanguage() changes the visible one.
        m_boxes[bit]->setObjectName(QLatin1String(ConfigArchive::kKinds[bit].boxText));
        m_boxes[bit]->setStyleSheet(QLatin1String(kBoxStyle));
        boxColumn->addWidget(m_boxes[bit]);
        // clicked is sent for user actions but not for setChecked(), so the slot can change other
        // boxes, and setMode() can clear them all, without the slot being entered again.
        connect(m_boxes[bit], &QCheckBox::clicked, this,
                &ExportConfigWidget::onSlotCheckBoxSelectedFunc);
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(m_pathLabel, 0, 0);
    grid->addWidget(m_pathEdit, 0, 1);
    grid->addWidget(m_selectButton, 0, 2);
    grid->addLayout(boxColumn, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_importButton, m_exportButton, m_cancelButton}) {
        button->setStyleSheet(QLatin1String(kButtonStyle));
        // Keeps Enter in the path field from starting an import or export.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto *outer = new QVBoxLayout(this);
    // The bottom margin is the 7 pixels of shadow plus 10 of padding inside the panel; the top
    // margin of 3 matches the panel's top edge in paintEvent().
    outer->setContentsMargins(kShadow, 3, kShadow, 7 + 10);
    outer->setSpacing(10);
    outer->addWidget(m_title);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 5, 20, 0);
    body->setSpacing(12);
    body->addLayout(grid);
    body->addStretch(1);
    body->addLayout(buttons);
    outer->addLayout(body, 1);
    // The close button is in no layout and overlaps the title label, so it has to be on top to be
    // seen and clicked.
    m_closeButton->raise();

    connect(m_selectButton, &QPushButton::clicked, this,
            &ExportConfigWidget::onSlotChoosePathToSave);
    connect(m_exportButton, &QPushButton::clicked, this,
            &ExportConfigWidget::onSlotExportConfigFunc);
    connect(m_importButton, &QPushButton::clicked, this,
            &ExportConfigWidget::onSlotImportConfigFunc);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    translateLanguage();
    // Also gives the title its first text, which translateLanguage() leaves out because it depends
    // on the mode.
    setMode(ImportMode);
}

void ExportConfigWidget::translateLanguage()
{
    m_closeButton->setToolTip(tr("Close"));
    m_pathLabel->setText(tr("Path:"));
    m_selectButton->setText(tr("Select..."));
    m_importButton->setText(tr("import"));
    m_exportButton->setText(tr("export"));
    m_cancelButton->setText(tr("Cancel"));
    // These texts come from a table at run time, so lupdate cannot collect them from this call;
    // they have to be marked for translation elsewhere.
    for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit)
        m_boxes[bit]->setText(tr(ConfigArchive::kKinds[bit].boxText));
}

void ExportConfigWidget::setMode(int mode)
{
    m_pathEdit->clear();
    // Forgetting the archive forces a new "Select..." before the next import, even if the same
    // path is typed in again.
    m_readArchive.clear();
    for (QCheckBox *box : m_boxes) {
        box->setChecked(false);
        box->setEnabled(true);
    }
    // An unknown mode ends here with the form reset, while m_mode, the title and the visible
    // button stay as they were.
    if (mode != ImportMode && mode != ExportMode)
        return;
    m_mode = mode;
    m_title->setText(mode == ImportMode ? tr("import config") : tr("export config"));
    m_importButton->setVisible(mode == ImportMode);
    m_exportButton->setVisible(mode == ExportMode);
}

// Sets one bit per checked box: Devices (bit 0) and User (bit 7) give 1 + 128 = 129. With nothing
// checked the result is 0, which both the export and the import refuse.
int ExportConfigWidget::checkedFlags() const
{
    int flags = 0;
    for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit) {
        if (m_boxes[bit]->isChecked())
            flags |= 1 << bit;
    }
    return flags;
}

void ExportConfigWidget::onSlotChoosePathToSave()
{
    if (m_mode == ImportMode) {
        chooseArchive();
        return;
    }
    QString path = g_fileHook ? g_fileHook(ExportMode)
                              : QFileDialog::getSaveFileName(this, tr("Select the config file!"),
                                    QStringLiteral("."), QStringLiteral("Config Files(*.cfg)"));
    // An empty path means the dialog was cancelled; the path already in the field stays.
    if (path.isEmpty())
        return;
    // A chosen name "backup" becomes "backup.cfg", which checkPath() later insists on. The
    // comparison is case-sensitive in both places.
    if (!path.endsWith(QLatin1String(kSuffix)))
        path += QLatin1String(kSuffix);
    m_pathEdit->setText(path);
}

void ExportConfigWidget::chooseArchive()
{
    const QString path = g_fileHook ? g_fileHook(ImportMode)
                                    : QFileDialog::getOpenFileName(this,
                                          tr("Select the config file!"), QStringLiteral("."),
                                          QStringLiteral("Config Files(*.cfg)"));
    if (path.isEmpty())
        return;
    // read() both checks the archive and unpacks it into "extractdir", from where stage() later
    // takes the stores. The refusals below return before the form is touched, so an archive
    // accepted earlier remains selected.
    int flags = 0;
    const ConfigArchive::Result result = m_archive.read(path, &flags);
    if (result == ConfigArchive::OldVersion) {
        NMessageBox::showMessage(tr("This version don't support old version config file!"));
        return;
    }
    if (result != ConfigArchive::Accepted) {
        NMessageBox::showMessage(tr("invalid config file!"));
        return;
    }
    for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit) {
        // Kinds the archive lacks are unchecked and greyed out. With flags 129, boxes 0 and 7 end
        // up checked and enabled, the other six cleared and disabled until setMode() enables them
        // again.
        const bool held = flags & (1 << bit);
        m_boxes[bit]->setChecked(held);
        m_boxes[bit]->setEnabled(held);
    }
    m_pathEdit->setText(path);
    // Set only after acceptance; the import compares the path field with it.
    m_readArchive = path;
}

// Keeps the boxes consistent after a click, because the kinds between Groups and User depend on
// Devices and Groups. Example: checking AlarmEvent on an empty form also checks Devices, Groups
// and AlarmSub, so checkedFlags() gives 1 + 2 + 4 + 64 = 71.
void ExportConfigWidget::onSlotCheckBoxSelectedFunc()
{
    int sender = -1;
    for (int bit = 0; bit < ConfigArchive::kKindCount; ++bit) {
        if (QObject::sender() == m_boxes[bit])
            sender = bit;
    }
    // sender() is null when the slot is called directly and not through a signal; no box matches
    // then and nothing changes.
    if (sender < 0)
        return;
    const bool checked = m_boxes[sender]->isChecked();
    const auto set = [this](std::initializer_list<int> bits, bool on) {
        for (int bit : bits)
            m_boxes[bit]->setChecked(on);
    };
    // Without devices nothing else may stay chosen, not even User.
    if (sender == Devices && !checked)
        set({Groups, AlarmSub, EventPlan, TvWall, ViewPlan, AlarmEvent, User}, false);
    // User is left out because it can be chosen without devices or groups.
    if (sender != Devices && sender != User && checked)
        set({Devices, Groups}, true);
    // Devices and User survive the loss of Groups; the kinds that need groups do not.
    if (sender == Groups && !checked)
        set({AlarmSub, EventPlan, TvWall, ViewPlan, AlarmEvent, User}, false);
    if (sender == AlarmSub && checked)
        set({Groups}, true);
    if (sender == AlarmEvent && checked)
        set({Groups, AlarmSub}, true);
}

// Gate for both actions; it reports a refusal itself, so callers just return. A typed path without
// the suffix is refused, not completed as a chosen one is.
bool ExportConfigWidget::checkPath(const QString &path)
{
    if (!path.isEmpty() && path.endsWith(QLatin1String(kSuffix)))
        return true;
    NMessageBox::showMessage(tr("the path of config file is invalid!"));
    return false;
}

void ExportConfigWidget::onSlotExportConfigFunc()
{
    const QString path = m_pathEdit->text();
    if (!checkPath(path))
        return;
    const int flags = checkedFlags();
    if (flags == 0) {
        NMessageBox::showMessage(tr("select the type of export data!"));
        return;
    }
    // The device and alarm subscription databases are closed before the archive copies their
    // stores.
    if (flags & (1 << Devices))
        CDevManager::instance()->setDatabaseOpen(false);
    if (flags & (1 << AlarmSub))
        AlarmSubscribeManage::instance()->closeDatabase();
    const bool written = m_archive.write(path, flags);
    if (written) {
        hide();
        NMessageBox::showMessage(tr("export successfully!"));
    } else {
        NMessageBox::showMessage(tr("Fail to export!"));
    }
    // Reached after success and failure alike, so a failed export does not leave the device
    // database closed by the call above.
    CDevManager::instance()->setDatabaseOpen(true);
    AlarmSubscribeManage::instance()->createTables();
}

// Makes the owners of the chosen stores let go before commit() renames new files over them; a
// connection left open could keep working on the replaced file or, on Windows, block the rename.
// Groups has no branch because groups are handled through CDevManager, which the Devices bit
// covers.
void ExportConfigWidget::releaseOwners(int flags)
{
    if (flags & (1 << Devices))
        CDevManager::instance()->setDatabaseOpen(false);
    if (flags & (1 << AlarmSub))
        AlarmSubscribeManage::instance()->closeDatabase();
    if (flags & (1 << EventPlan))
        EventPlanManage::destroyInstance();
    if (flags & (1 << TvWall))
        TvWallManage::destroyInstance();
    if (flags & (1 << ViewPlan))
        PlanViewDatabase::closeSharedConnection();
    if (flags & (1 << AlarmEvent))
        SqlEventDatabase::release();
    if (flags & (1 << User))
        SqlLogDatabase::release();
}

void ExportConfigWidget::onSlotImportConfigFunc()
{
    const QString path = m_pathEdit->text();
    if (!checkPath(path))
        return;
    // The stores come from "extractdir", not from this path, so a path edited after the selection
    // must not pass for the archive that was read. checkPath() has already refused an empty field,
    // which would otherwise equal an empty m_readArchive.
    if (path != m_readArchive) {
        NMessageBox::showMessage(tr("invalid config file!"));
        return;
    }
    const int flags = checkedFlags();
    if (flags == 0) {
        NMessageBox::showMessage(tr("select the type of import data!"));
        return;
    }
    // Asked before stage(), so any answer but Yes leaves without a single copy made.
    if (NMessageBox::showMessage(tr("import will cover the old config and restart,continue?"),
                                 NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    // Every copy is made and synced before anything is released or replaced.
    if (!m_archive.stage(ConfigArchive::storeFiles(flags))) {
        NMessageBox::showMessage(tr("Failed to import config, nothing was changed!"));
        return;
    }
    // Comes before the releases, while the owners are still there. This slot does not lift the
    // pause again; it ends by requesting a restart.
    CCommon::instance()->SetAlarmDispatchPaused(true);
    releaseOwners(flags);
    waitMs(kReleaseWaitMs);
    m_archive.commit();

    // The device store brings its groups along, so when Devices is chosen without Groups they are
    // removed after the replacement. Flags 1 enter this branch, flags 3 do not. The database was
    // closed by releaseOwners() and must be opened and loaded first.
    if ((flags & (1 << Devices)) && !(flags & (1 << Groups))) {
        CDevManager *devices = CDevManager::instance();
        devices->setDatabaseOpen(true);
        devices->loadFromDatabase();
        devices->clearGroups();
    }
    // Placed after the commit so that it acts on the imported store and not on the one being
    // replaced.
    if (flags & (1 << User))
        SqlLogDatabase::instance()->clearRecordTables();
    hide();
    requestAppRestart();
}

void ExportConfigWidget::mousePressEvent(QMouseEvent *event)
{
    // The window has no frame, so the top 30 pixels serve as its handle. Presses on the title
    // arrive here because a plain QLabel ignores them and Qt hands them to the parent.
    if (event->button() == Qt::LeftButton && event->pos().y() < kDragBand) {
        m_dragging = true;
        // The offset from the window corner to the cursor stays fixed during a drag. Window at
        // (400,200) and press at (500,210) give (100,10); a cursor at (520,215) then moves the
        // window to (420,205).
        m_dragOffset = event->globalPos() - pos();
    }
    QDialog::mousePressEvent(event);
}

void ExportConfigWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void ExportConfigWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void ExportConfigWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The shadow goes first, as the white panel is painted over its middle. At 270 by 140 the
    // panel is 260 by 130 at (5,3), leaving 5 pixels at the sides, 3 above and 7 below.
    drawShadowSlices(painter, m_shadow, size());
    painter.fillRect(QRect(kShadow, 3, width() - 2 * kShadow, height() - 10), Qt::white);
}

void ExportConfigWidget::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // No layout places this button, so it must follow each resize. At width 270 it spans x 241 to
    // 261, which is 4 pixels short of the panel's right edge at 265.
    m_closeButton->move(width() - 29, 5);
}
