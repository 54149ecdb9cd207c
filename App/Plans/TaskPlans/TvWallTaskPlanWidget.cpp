/*
 * Runs the task page: a wall box, a screen box and a tile chooser pick one virtual screen, whose
 * stored tasks go through a plan file into the table. The screen box holds the choice; a tile
 * click just moves its index, and the box's change handler does the loading. A save is a chain of
 * asynchronous steps: read the current scene, store the table, send a plan that ends with that
 * scene, and report the reply. Replies are recognised by m_requestValue, and the save button stays
 * disabled until the chain ends or m_saveGuard runs out.
 */
#include "TvWallTaskPlanWidget.h"

#include "TaskPlanBuilder.h"
#include "TaskPlanLooks.h"
#include "TvWallDrawVirtScreenWidget.h"
#include "TvWallTaskCopyWidget.h"
#include "TvWallTaskTable.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Database/PlanViewDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/TaskPlanFile.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kValueRole = Qt::UserRole;
constexpr int kReadScene = 2;
// Sent as the command of ControlDecodePlanPlay() and compared with the code of its reply.
constexpr int kWritePlan = 1;
// The pause before a follow-up step, which lets that step run from the event loop and not inside
// the notice handler.
constexpr int kFollowUpMs = 100;
// The longest a save keeps "save" disabled when a reply never comes.
constexpr int kSaveGuardMs = 30000;

const char *const kTitleStyle =
    "QLabel{ padding-left:5px;background-color:#c0e7ff;border:none;"
    "border-left:3px solid #0782ed; }";
const char *const kButtonStyle =
    "QPushButton{ border:1px solid #dce4eb; }QPushButton:hover{ border:1px solid lightgreen; }"
    "QPushButton:pressed{ border:1px solid lightblue; }";

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(100, 20);
    label->setStyleSheet(QLatin1String(kTitleStyle));
    return label;
}

QPushButton *pageButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(76, 22);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    return button;
}

QComboBox *pageBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setFixedSize(110, 22);
    box->setStyleSheet(taskplanlooks::comboStyle());
    return box;
}

TickTimer *singleShot(QObject *parent, int ms)
{
    auto *timer = new TickTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

// Frees the block a reply brought back to the page, unless someone took it already.
void freeNoticeBlock(DEVICENOTICE &notice)
{
    if (notice.data && !notice.dataTaken())
        releaseNoticeData(notice.takeData());
    // Cleared in both cases, so code that looks at the notice later does not find a block that has
    // been freed or taken.
    notice.data = nullptr;
}

TvWallTaskPlanInfo screenFilter(int tvSN, const QString &screenId)
{
    // Sets the wall id and the screen id; the other fields keep their defaults.
    TvWallTaskPlanInfo filter;
    filter.tvSN = tvSN;
    store::setFieldText(filter.screenID, screenId);
    return filter;
}

QList<PlanViewScreenDBInfo> screenRowsOf(PlanViewDatabase &planViews,
                                         const PlanViewDBInfo &view, int planViewId)
{
    PlanViewScreenDBInfo filter;
    filter.planViewId = planViewId;
    filter.tvSN = view.tvSN;
    PlanViewScreenDBInfo *rows = nullptr;
    int count = 0;
    // The call hands back an array that this function owns. The rows are copied into the list and
    // the array is deleted below; a null array gives an empty list, and delete[] accepts null.
    planViews.getPlanViewTvScreen(filter, &rows, &count);
    QList<PlanViewScreenDBInfo> list;
    for (int i = 0; rows && i < count; ++i)
        list.append(rows[i]);
    delete[] rows;
    return list;
}

} // namespace

TvWallTaskPlanWidget::TvWallTaskPlanWidget(QWidget *parent)
    : QWidget(parent)
    , m_scene(std::make_unique<DecoderScene>())
    , m_requestValue(WallRequesters::instance()->take(this))
{
    // The closing record copies this scene as a whole, so its bytes are defined even before a
    // reply has filled it.
    std::memset(m_scene.get(), 0, sizeof(DecoderScene));
    m_sendTimer = singleShot(this, kFollowUpMs);
    m_messageTimer = singleShot(this, kFollowUpMs);
    m_saveGuard = singleShot(this, kSaveGuardMs);
    // Creates the boxes, buttons and table that the connects below need, so it has to run before
    // them.
    buildLayout();

    connect(CCommon::instance(), &CCommon::signalTvWallEnable, this,
            &TvWallTaskPlanWidget::refreshTvWallInfo);
    connect(m_wallBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TvWallTaskPlanWidget::onSlotChangedTvWallFunc);
    connect(m_screenBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TvWallTaskPlanWidget::onSlotChangedVirtualScreenFunc);
    connect(m_chooser, &TvWallDrawVirtScreenWidget::signalCurrentScreen, this,
            &TvWallTaskPlanWidget::onSlotHotCurrentScreenFunc);
    connect(m_copyButton, &QPushButton::clicked, this, &TvWallTaskPlanWidget::onSlotCopyFunc);
    connect(m_clearButton, &QPushButton::clicked, this, &TvWallTaskPlanWidget::onSlotClearFunc);
    connect(m_saveButton, &QPushButton::clicked, this, &TvWallTaskPlanWidget::onSlotSaveFunc);
    connect(m_table, &TvWallTaskTable::signalUpdateCount, this,
            &TvWallTaskPlanWidget::onSlotUpdateScreenTaskCountFunc);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &TvWallTaskPlanWidget::onSlotReceiveNoticeFunc);
    connect(m_messageTimer, &TickTimer::timeout, this,
            &TvWallTaskPlanWidget::onSlotPopNoticeMessageBoxFunc);
    connect(CCommon::instance(), &CCommon::delPlanViewSignal, this,
            &TvWallTaskPlanWidget::onSlotDeletePlanViewFunc);
    connect(m_sendTimer, &TickTimer::timeout, this,
            &TvWallTaskPlanWidget::onSlotSendTvwallPlanTaskFunc);
    // When no reply ends the save in time, the button comes back without a message.
    connect(m_saveGuard, &TickTimer::timeout, this, &TvWallTaskPlanWidget::endSave);
}

TvWallTaskPlanWidget::~TvWallTaskPlanWidget()
{
    // Late replies go to the registry, which frees their blocks. Without the facade (the
    // program shuts down) no reply comes any more, and asking the registry would make it again.
    if (CCommon::existing())
        WallRequesters::instance()->release(m_requestValue);
    // Created without a parent, so Qt does not delete it together with the page.
    delete m_copy;
}

void TvWallTaskPlanWidget::buildLayout()
{
    setStyleSheet(QStringLiteral("QWidget{ background-color:#ffffff; }"));
    m_screenTitle = titleLabel(tr("select screen"), this);
    m_taskTitle = titleLabel(tr("task table"), this);
    m_wallBox = pageBox(this);
    m_screenBox = pageBox(this);
    m_chooser = new TvWallDrawVirtScreenWidget(this);
    m_chooser->setFixedSize(340, 200);
    m_copyButton = pageButton(tr("copy"), this);
    m_clearButton = pageButton(tr("clear all"), this);
    m_saveButton = pageButton(tr("save"), this);
    m_table = new TvWallTaskTable(this);
    m_table->setMinimumSize(1146, 316);
    // Stays disabled until a screen is chosen; onSlotChangedVirtualScreenFunc() switches it on and
    // off.
    m_table->setEnabled(false);
    // Without a parent the dialog is a window of its own and does not inherit the style sheet set
    // on this page.
    m_copy = new TvWallTaskCopyWidget;
    m_copy->hide();

    auto *wallLabel = new QLabel(tr("select tvwall:"), this);
    wallLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *screenLabel = new QLabel(tr("select screen:"), this);
    screenLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *wallLine = new QHBoxLayout;
    wallLine->addWidget(wallLabel);
    wallLine->addSpacing(10);
    wallLine->addWidget(m_wallBox, 0, Qt::AlignLeft);
    auto *screenLine = new QHBoxLayout;
    screenLine->addWidget(screenLabel);
    screenLine->addSpacing(10);
    screenLine->addWidget(m_screenBox, 0, Qt::AlignLeft);
    auto *boxes = new QVBoxLayout;
    boxes->addLayout(wallLine);
    boxes->addSpacing(40);
    boxes->addLayout(screenLine);

    auto *selection = new QHBoxLayout;
    selection->setContentsMargins(30, 0, 30, 0);
    selection->addStretch();
    selection->addLayout(boxes);
    selection->addSpacing(200);
    selection->addWidget(m_chooser);
    selection->addStretch();

    auto *taskRow = new QHBoxLayout;
    taskRow->addWidget(m_taskTitle);
    taskRow->addStretch();
    taskRow->addWidget(m_copyButton);
    taskRow->addWidget(m_clearButton);
    taskRow->addWidget(m_saveButton);
    taskRow->addSpacing(10);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(5, 5, 5, 5);
    column->addSpacing(10);
    column->addWidget(m_screenTitle);
    column->addLayout(selection);
    column->addSpacing(5);
    column->addLayout(taskRow);
    column->addSpacing(5);
    column->addWidget(m_table, 1);
    column->addSpacing(10);

    // The stretches on both sides keep the column centred when the page is wider than its content.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch();
    outer->addLayout(column);
    outer->addStretch();
}

QString TvWallTaskPlanWidget::chosenScreenId() const
{
    // The "Select" row carries an invalid QVariant, which converts to an empty string, so an empty
    // id means that no screen is chosen.
    return m_screenBox->currentData(kValueRole).toString();
}

QString TvWallTaskPlanWidget::masterText() const
{
    return QString::number(m_wall.master);
}

void TvWallTaskPlanWidget::showMessage(const QString &text)
{
    NMessageBox::showMessage(text, 0x400, QString(), 0);
}

bool TvWallTaskPlanWidget::writePlanFile(const QList<TvWallTaskPlanInfo> &rows)
{
    // A false result leaves emptying the table to the caller; this function only logs the failure.
    if (TaskPlanFile::write(rows))
        return true;
    qWarning() << "TvWallTaskPlanWidget::writePlanFile:" << TaskPlanFile::kFileName
               << "cannot be written; the table is emptied";
    return false;
}

void TvWallTaskPlanWidget::refreshTvWallInfo()
{
    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    m_wallBox->clear();
    // The first item added to an empty combo box becomes its current one, so
    // onSlotChangedTvWallFunc() runs with index 0 right here and clears the chooser.
    m_wallBox->addItem(tr("Select"), QVariant());
    for (const TvWallInfo &wall : qAsConst(walls)) {
        // A wall whose master is 0 or less is not offered; masterText() sends that number along
        // with the scene and plan requests.
        if (wall.master > 0)
            m_wallBox->addItem(store::fieldText(wall.name), wall.id);
    }
    m_screenBox->clear();
    m_screenBox->addItem(tr("Select"), QVariant());
    m_table->clearTableContent();
}

void TvWallTaskPlanWidget::onSlotChangedTvWallFunc(int index)
{
    // Row 0 is "Select": the tiles go away and the screen box is left with its own "Select" row.
    if (index == 0) {
        m_chooser->clearScreens();
        m_screenBox->clear();
        m_screenBox->addItem(tr("Select"), QVariant());
        return;
    }
    const int wallId = m_wallBox->currentData(kValueRole).toInt();
    TvWallInfo wall;
    TvWallManage::instance()->getTvWall(wallId, wall);
    m_chooser->setWall(wall);
    // Kept for the later steps: its id selects the task rows to load and save, and its master goes
    // out with the requests.
    m_wall = wall;
    m_screenBox->clear();
    m_screenBox->addItem(tr("Select"), QVariant());
    // The manager allocates these rows, so they go back through freeRows(). The name is what the
    // user sees, while the screen id is the item data that chosenScreenId() returns.
    VirtualScreenInfo *rows = nullptr;
    int count = 0;
    TvWallManage::instance()->loadVirtualScreens(wallId, &rows, &count);
    for (int i = 0; rows && i < count; ++i)
        m_screenBox->addItem(store::fieldText(rows[i].name), store::fieldText(rows[i].screenID));
    TvWallManage::freeRows(rows, count);
}

void TvWallTaskPlanWidget::onSlotChangedVirtualScreenFunc(int)
{
    // Runs when the screen box changes, whether through the user, a tile click or a refill.
    // Without a chosen screen the list stays empty and the table is disabled, but the file is
    // still written, so the tasks of the previous screen do not stay in it.
    const QString screenId = chosenScreenId();
    m_chooser->highlightScreen(screenId);
    QList<TvWallTaskPlanInfo> tasks;
    if (screenId.isEmpty()) {
        m_table->clearSelection();
        m_table->setEnabled(false);
    } else {
        // A wall id of 0 or less is no wall filter: it would load every wall's rows.
        if (m_wall.id > 0) {
            TvWallTaskPlanInfo *rows = nullptr;
            int count = 0;
            TvWallManage::instance()->loadTaskPlans(screenFilter(m_wall.id, screenId), &rows,
                                                    &count);
            for (int i = 0; rows && i < count; ++i)
                tasks.append(rows[i]);
            TvWallManage::freeRows(rows, count);
        }
        m_table->setEnabled(true);
    }
    // A file that kept another screen's tasks must not reach this screen's table.
    if (writePlanFile(tasks))
        m_table->onSlotReloadTaskListFunc();
    else
        m_table->emptyTable();
}

void TvWallTaskPlanWidget::onSlotHotCurrentScreenFunc(QString vscreenId)
{
    for (int i = 0; i < m_screenBox->count(); ++i) {
        // Moving the index triggers the box's change handler, which loads the tasks. A click on
        // the screen that is already chosen changes no index, so nothing is loaded again; an id
        // that the box does not hold is ignored.
        if (m_screenBox->itemData(i, kValueRole).toString() == vscreenId) {
            m_screenBox->setCurrentIndex(i);
            return;
        }
    }
}

void TvWallTaskPlanWidget::onSlotUpdateScreenTaskCountFunc(int count)
{
    // Row 0 is "Select", which stands for no screen and so has no tile to show a count on.
    if (m_screenBox->currentIndex() != 0)
        m_chooser->setScreenTaskCount(chosenScreenId(), count);
}

void TvWallTaskPlanWidget::onSlotCopyFunc()
{
    qDebug() << "TvWallTaskPlanWidget::onSlotCopyFunc----";
    if (m_copy->exec() != QDialog::Accepted)
        return;
    // The boxes keep their choice after the dialog has closed, so it can be read here.
    const TvWallTaskCopyWidget::CopyTask copy = m_copy->getCopyTask();
    qDebug() << "TvWallTaskPlanWidget::onSlotCopyFunc" << copy.srcday << copy.srcplan
             << copy.dstdays << copy.dstplan;
    m_table->onSlotCopyPlanTask(copy.srcday, copy.srcplan, copy.dstdays, copy.dstplan);
}

void TvWallTaskPlanWidget::onSlotClearFunc()
{
    qDebug() << "TvWallTaskPlanWidget::onSlotClearFunc----";
    m_table->clearTableContent();
}

void TvWallTaskPlanWidget::onSlotDeletePlanViewFunc(int planViewId)
{
    // The stored rows are changed before the page is reset. The reset puts both boxes back to
    // "Select", so tasks are next loaded when a screen is chosen again, and by then from the
    // changed rows.
    TvWallManage::instance()->clearPlanViewFromTaskPlans(planViewId);
    refreshTvWallInfo();
}

void TvWallTaskPlanWidget::endSave()
{
    // Stopping the guard keeps a finished save from ending a later one early. Calling this while
    // no save is running changes nothing visible.
    m_saveGuard->stop();
    m_saveButton->setEnabled(true);
}

void TvWallTaskPlanWidget::failUpload()
{
    // Takes the same way as a failed reply: the timer fires after kFollowUpMs, and its handler
    // ends the save and shows the failure message.
    m_saveResult = false;
    m_messageTimer->start(kFollowUpMs);
}

void TvWallTaskPlanWidget::onSlotSaveFunc()
{
    const QString screenId = chosenScreenId();
    if (screenId.isEmpty()) {
        showMessage(tr("VirtualScreen are empty!"));
        return;
    }
    // This is just the first step of a save. The plan's closing record needs the scene as it is
    // now, so the table is stored and sent later, in onSlotSendTvwallPlanTaskFunc(), once the
    // scene has arrived. If this allocation fails, nothing has been started yet and the button is
    // still enabled.
    auto *scene = new (std::nothrow) char[sizeof(DecoderScene)];
    if (!scene)
        return;
    std::memset(scene, 0, sizeof(DecoderScene));
    // The button and the guard are set before the request goes out, so that a failure or a quick
    // reply finds them in place and can undo them.
    m_saveButton->setEnabled(false);
    m_saveGuard->start(kSaveGuardMs);
    if (CCommon::instance()->ControlScenePlay(kReadScene, scene, screenId, masterText(),
                                              m_requestValue, 0) < 0) {
        // After a negative result the block still belongs to this function. Otherwise the notice
        // handler frees the block that comes back with the reply.
        releaseNoticeData(scene);
        endSave();
    }
}

void TvWallTaskPlanWidget::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Holds the notice while it is read. Release() at the end must match it, so the branches below
    // must not return early.
    notice->AddRef();
    // The signal also carries notices for other requesters; the request value picks out the
    // replies to this page.
    const bool mine = notice->requestValue == m_requestValue;
    if (mine && notice->type == LOT_Decode_ControlScenePlay) {
        if (notice->data) {
            // Copied before the block is freed, because the closing record is built from it only
            // after the timer has fired.
            std::memcpy(m_scene.get(), notice->data, sizeof(DecoderScene));
            freeNoticeBlock(*notice);
        }
        // State 1 lets the save go on with storing and sending. With another state it ends here:
        // nothing is stored and no message appears.
        if (notice->state == 1)
            m_sendTimer->start(kFollowUpMs);
        else
            endSave();
    } else if (mine && notice->type == LOT_Decode_ControlDecodePlanPlay) {
        if (notice->data) {
            if (notice->code == kWritePlan) {
                // The outcome is kept in a member and the message left to the timer, so the
                // message box does not open while this handler still holds the notice.
                m_saveResult = notice->state == 1;
                m_messageTimer->start(kFollowUpMs);
            }
            freeNoticeBlock(*notice);
        } else {
            endSave();
        }
    }
    notice->Release();
}

void TvWallTaskPlanWidget::onSlotPopNoticeMessageBoxFunc()
{
    // Ending the save first means that the guard cannot fire while the message is on screen.
    endSave();
    showMessage(m_saveResult ? tr("save tvwall task plans successfully!")
                             : tr("save tvwall task plans failed!"));
}

void TvWallTaskPlanWidget::onSlotSendTvwallPlanTaskFunc()
{
    // The screen box may have gone back to "Select" while the scene was being read, for example
    // through refreshTvWallInfo(), so the choice is checked again.
    const QString screenId = chosenScreenId();
    if (screenId.isEmpty()) {
        endSave();
        showMessage(tr("VirtualScreen are empty!"));
        return;
    }
    // The store reads a wall id of 0 or less as "every wall": such a save would replace the
    // rows of this screen id on every wall.
    if (m_wall.id <= 0) {
        qWarning() << "TvWallTaskPlanWidget: wall id" << m_wall.id << "cannot hold task plans";
        failUpload();
        return;
    }
    // The table is stored first and the rows are then read back, so the plan is built from what
    // the store holds and not from the table's cells.
    m_table->onSlotSaveTaskPlanToDatabase(m_wall.id, screenId);

    TvWallManage *walls = TvWallManage::instance();
    TvWallTaskPlanInfo *rows = nullptr;
    int count = 0;
    walls->loadTaskPlans(screenFilter(m_wall.id, screenId), &rows, &count);
    // The entries hold their own copies of what the plan needs, so the rows can be freed straight
    // away.
    const QList<taskplan::TaskEntry> tasks = taskplan::taskEntries(rows, count);
    TvWallManage::freeRows(rows, count);
    const int n = tasks.size();
    // None of the tasks has a plan view. The table is already stored, but no plan is sent, and the
    // save ends without a message.
    if (n == 0) {
        endSave();
        return;
    }
    // One record more than there are tasks: 3 tasks need 4 records, the tasks in plan[0] to
    // plan[2] and the closing record in plan[3].
    VirtualScreenPlanBuffer *plan = taskplan::allocatePlan(n + 1);
    if (!plan) {
        qWarning() << "TvWallTaskPlanWidget: no memory for a plan of" << n + 1 << "records";
        failUpload();
        return;
    }

    // Nothing can change the plan views between two records on this thread: read them once.
    CCommon *facade = CCommon::instance();
    facade->LoadPlanViews();
    facade->LoadPlanViewBinds();
    VirtualScreenInfo screen;
    walls->loadVirtualScreen(m_wall.id, screenId, screen);
    PlanViewDatabase planViews;
    planViews.openDatabase();
    QStringList cuts;
    for (int i = 0; i < n; ++i) {
        // A new value for each task, so bindings and screen rows of the previous plan view cannot
        // carry over.
        taskplan::RecordInputs inputs;
        facade->GetPlanView(tasks[i].view, inputs.view);
        facade->GetPlanViewBinds(tasks[i].view, inputs.bindings);
        // Only a plan view that belongs to a wall has screen rows to read; for the others
        // buildTaskRecord() makes a single scene and does not look at the list.
        if (inputs.view.tvSN > 0)
            inputs.screenRows = screenRowsOf(planViews, inputs.view, tasks[i].view);
        inputs.screen = {screen.left, screen.top, screen.right, screen.bottom};
        inputs.devices = wallblocks::registryDevices();
        taskplan::buildTaskRecord(tasks[i], inputs, plan[i], cuts);
    }
    // m_scene holds the scene from the reply that started this step.
    taskplan::buildClosingRecord(*m_scene, plan[n]);
    // Cuts do not stop the save: the shortened plan is sent, and what was left out appears in the
    // debug log.
    for (const QString &cut : qAsConst(cuts))
        qDebug() << "TvWallTaskPlanWidget: plan cut:" << cut;

    int records = n + 1;
    // A negative result is reported as a failure at once. Otherwise the save stays open until the
    // plan reply arrives or the guard runs out.
    if (facade->ControlDecodePlanPlay(kWritePlan, 0, records, plan, screenId, masterText(),
                                      m_requestValue, 0) < 0)
        failUpload();
}

void TvWallTaskPlanWidget::convertRectangleToLayout(QList<QRect> rc, QList<QRect> &spanList)
{
    // first() below needs at least one entry in the lists.
    if (rc.isEmpty())
        return;
    // The smallest width and the smallest height become the grid's unit cell, and a rectangle
    // becomes the range of cells it covers. The two are sorted separately, so they may come from
    // different rectangles.
    QList<int> widths;
    QList<int> heights;
    for (const QRect &r : qAsConst(rc)) {
        widths.append(r.right() - r.left());
        heights.append(r.bottom() - r.top());
    }
    std::sort(widths.begin(), widths.end());
    std::sort(heights.begin(), heights.end());
    qDebug() << "TvWallTaskPlanWidget::convertRectangleToLayout" << widths << heights;
    const int unitW = widths.first();
    const int unitH = heights.first();
    // Zero-sized rectangles are not valid input; they give no span.
    if (unitW <= 0 || unitH <= 0)
        return;
    for (const QRect &r : qAsConst(rc)) {
        const int x1 = r.left();
        const int y1 = r.top();
        const int x2 = r.right();
        const int y2 = r.bottom();
        // QRect's right() is left() plus the width minus 1, so the + 1 restores the full width.
        // With x from 0 to 99 and from 100 to 299 the unit is 99: the first covers column 0, and
        // the second starts at 100 / 99 = 1 and ends at 1 + 200 / 99 - 1 = 2.
        const QRect span(QPoint(x1 / unitW, y1 / unitH),
                         QPoint(x1 / unitW + (x2 - x1 + 1) / unitW - 1,
                                y1 / unitH + (y2 - y1 + 1) / unitH - 1));
        qDebug() << "TvWallTaskPlanWidget::convertRectangleToLayout span" << span;
        // Spans are added in the order of the rectangles, behind whatever the list already holds.
        spanList.append(span);
    }
}
