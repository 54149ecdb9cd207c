/*
 * Runs the plan page: a tab bar over a stack of pages, of which one is shown at a time. Signals of
 * the bar, the pages and the CCommon facade end in slots here that pick the page. The event-plan
 * wizard is made on demand; whether it is open is kept in m_wizard and in a CCommon flag, and the
 * plan being edited in EventPlanManage, so these have to change together, through
 * addNewPlanSlot(), dropWizard() and leaveEventPlans(). While the page floats as a window it also
 * paints a title bar and places the buttons on it.
 */
#include "PlanConfigWidget.h"

#include "AlarmSubscribeUI.h"
#include "PlanConfigCtrlBar.h"
#include "PlanConfigTable.h"
#include "PlanEventWidget.h"
#include "PlanViews/PlanConfigLog.h"
#include "PlanViews/PlanViewCardWidget.h"
#include "PlanViews/PlanViewSetWidget.h"
#include "TaskPlans/TvWallTaskPlanWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/EventPlanManage.h"
#include "Records/EventPlanInfo.h"
#include "Theme.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kDeviceModified = 402;
// Top margins of the content: docked, it clears the 5-pixel frame; floating, it also clears the
// 40-pixel title strip that paintEvent() draws, 40 + 5 = 45.
constexpr int kDockedTop = 5;
constexpr int kFloatingTop = 45;

// The title bar's pictures of the default skin and of the others.
QString maxPicture(bool defaultSkin)
{
    return defaultSkin ? QStringLiteral(":/sysButton/max") : QStringLiteral(":/skin_sysButton/max");
}

QString restorePicture(bool defaultSkin)
{
    return defaultSkin ? QStringLiteral(":/sysButton/restore")
                       : QStringLiteral(":/skin_sysButton/restore");
}

QString returnPicture(bool defaultSkin)
{
    return defaultSkin ? QStringLiteral(":/sysButton/returntowidget")
                       : QStringLiteral(":/skin_sysButton/dragreturn");
}

PushButton *titleButton(QWidget *parent, const QString &picture, const QString &tip)
{
    auto *button = new PushButton(parent);
    button->setPicName(picture);
    button->setToolTip(tip);
    button->hide();
    return button;
}

} // namespace

PlanConfigWidget::PlanConfigWidget(QWidget *parent)
    : ModulePage(tr("Plan Config"), parent)
{
    useOwnTitleBar();
    setMinimumSize(352, 288);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);

    m_icon = new QLabel(this);
    m_icon->setGeometry(5, 5, 30, 30);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/toolWidget/yuan-doc"))
                          .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_icon->hide();
    m_title = new QLabel(tr("Plan Config"), this);
    m_title->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    m_title->setGeometry(50, 5, 110, 35);
    m_title->hide();
    m_close = titleButton(this, QStringLiteral(":/sysButton/close"), tr("Close"));
    // Until the first skin signal the default skin's pictures stand.
    m_max = titleButton(this, maxPicture(true), tr("Max"));
    m_return = titleButton(this, returnPicture(true), tr("Return"));

    auto *body = new QWidget(this);
    m_ctrlBar = new PlanConfigCtrlBar(body);
    m_stack = new QStackedWidget(body);
    m_editor = new PlanViewSetWidget(m_stack);
    m_editor->setMonitorIndex(6);
    m_cards = new PlanViewCardWidget(m_stack);
    m_planList = new PlanConfigTable(m_stack);
    m_tvwallTask = new TvWallTaskPlanWidget(m_stack);
    m_alarmSub = new AlarmSubscribeUI(m_stack);
    m_stack->addWidget(m_editor);
    m_stack->addWidget(m_planList);
    m_stack->addWidget(m_cards);
    m_stack->addWidget(m_alarmSub);
    m_stack->addWidget(m_tvwallTask);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 5, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_ctrlBar);
    m_column->addWidget(m_stack, 1);
    // The bar starts with "View Plan" active and sends no signal for it, so the matching page is
    // chosen here.
    m_stack->setCurrentWidget(m_cards);
    setContent(body);
    layoutTitleBar();

    connect(m_ctrlBar, &PlanConfigCtrlBar::planViewClicked, this, &PlanConfigWidget::showPlanView);
    connect(m_ctrlBar, &PlanConfigCtrlBar::planEventClicked, this, &PlanConfigWidget::showPlanEvent);
    connect(m_ctrlBar, &PlanConfigCtrlBar::tvwallTaskClicked, this,
            &PlanConfigWidget::showTvwallTask);
    connect(m_ctrlBar, &PlanConfigCtrlBar::alarmSubClicked, this, &PlanConfigWidget::showAlarmSub);
    connect(m_ctrlBar, &PlanConfigCtrlBar::delAllPlan, this, &PlanConfigWidget::delAllPlanSlot);
    connect(m_ctrlBar, &PlanConfigCtrlBar::addNewPlan, this, &PlanConfigWidget::addNewPlanSlot);
    // Modifying an event plan opens the wizard the same way as "New Plan".
    connect(m_planList, &PlanConfigTable::signalModify, m_ctrlBar,
            &PlanConfigCtrlBar::addNewPlanSlot);
    connect(this, &PlanConfigWidget::signalDoneNavigation, m_ctrlBar,
            &PlanConfigCtrlBar::planEventSlot);
    connect(m_cards, &PlanViewCardWidget::addNewPlanView, this,
            &PlanConfigWidget::addNewPlanViewSlot);
    connect(m_cards, &PlanViewCardWidget::modifyPlanViewSignal, this,
            &PlanConfigWidget::showModifyPlanViewSlot);
    CCommon *facade = CCommon::instance();
    connect(facade, &CCommon::addNewViewSuccessSignal, this,
            &PlanConfigWidget::addNewViewSuccessSlot);
    connect(facade, &CCommon::modifyPlanviewSuccessSignal, this,
            &PlanConfigWidget::modifyPlanviewSuccessSlot);
    connect(m_editor, &PlanViewSetWidget::cancel, this, &PlanConfigWidget::cancelPlanViewSlot);
    connect(m_max, &PushButton::clicked, this, &PlanConfigWidget::minAndMaxClicked);
    connect(m_close, &PushButton::clicked, this, &PlanConfigWidget::closeClicked);
    connect(m_return, &PushButton::clicked, this, &PlanConfigWidget::returnToParentSlot);
    connect(facade, &CCommon::signalDeviceNotice, this, &PlanConfigWidget::ReceiveNoticeSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &PlanConfigWidget::onSlotChangedSkin);
}

PlanEventWidget *PlanConfigWidget::wizard() const
{
    return m_wizard.data();
}

void PlanConfigWidget::floatAsWindow()
{
    // The base call comes first because layoutTitleBar() reads isFloating() to choose margins and
    // visibility.
    ModulePage::floatAsWindow();
    layoutTitleBar();
}

void PlanConfigWidget::dockToMainWindow()
{
    ModulePage::dockToMainWindow();
    layoutTitleBar();
}

void PlanConfigWidget::refreshCurrentPage()
{
    note(QStringLiteral("refreshCurrentPage"));
    m_stack->setCurrentIndex(m_stack->currentIndex());
}

void PlanConfigWidget::resetOnClose()
{
    note(QStringLiteral("resetOnClose"));
    m_editor->resetEditor();
}

void PlanConfigWidget::dropWizard()
{
    CCommon::instance()->SetPlanEventConfigOpen(false);
    if (!m_wizard)
        return;
    // removeWidget() only takes the page out of the stack and does not delete it. The pointer is
    // cleared below at once, not when the deletion runs, so an addNewPlanSlot() in between makes a
    // new wizard instead of showing the one about to go.
    m_stack->removeWidget(m_wizard);
    // It may still be inside its own finish or cancel signal.
    m_wizard->deleteLater();
    m_wizard = nullptr;
}

// Called on the way to the plan views or the alarm subscription. It resets the plan in progress
// and sets edit mode 1, so that the next wizard does not start from what this one was editing; an
// open wizard is dropped along with its input.
void PlanConfigWidget::leaveEventPlans()
{
    EventPlanManage *plans = EventPlanManage::instance();
    plans->resetCurrentPlan();
    plans->setEditMode(1);
    if (m_wizard)
        dropWizard();
    m_planList->clearHeaderCheck();
}

void PlanConfigWidget::showPlanView()
{
    leaveEventPlans();
    // An editor that is not idle is shown again instead of the cards, so the user comes back to
    // the plan view being edited.
    m_stack->setCurrentWidget(m_editor->isIdle() ? static_cast<QWidget *>(m_cards) : m_editor);
}

void PlanConfigWidget::showPlanEvent()
{
    // Both are asked, since the flag is shared through CCommon and m_wizard can be null. A wizard
    // that was left for the TvWall tab comes back here, because showTvwallTask() does not drop it.
    if (CCommon::instance()->IsPlanEventConfigOpen() && m_wizard)
        m_stack->setCurrentWidget(m_wizard);
    else
        m_stack->setCurrentWidget(m_planList);
}

void PlanConfigWidget::showTvwallTask()
{
    m_stack->setCurrentWidget(m_tvwallTask);
    m_tvwallTask->refreshTvWallInfo();
}

void PlanConfigWidget::showAlarmSub()
{
    leaveEventPlans();
    if (m_stack->currentWidget() != m_alarmSub)
        m_stack->setCurrentWidget(m_alarmSub);
}

// Reached from "New Plan" and, through signalModify, from a row's modify button, which has put the
// plan into EventPlanManage beforehand. An existing wizard is shown again as it is, so its signals
// are connected just once.
void PlanConfigWidget::addNewPlanSlot()
{
    CCommon::instance()->SetPlanEventConfigOpen(true);
    if (!m_wizard) {
        // Made without a parent; addWidget() hands it to the stack.
        m_wizard = new PlanEventWidget;
        m_stack->addWidget(m_wizard);
        connect(m_wizard, &PlanEventWidget::cancelNavigation, this,
                &PlanConfigWidget::cancelNavigationSlot);
        connect(m_wizard, &PlanEventWidget::finishNavigation, this,
                &PlanConfigWidget::finishNavigationSlot);
    }
    m_stack->setCurrentWidget(m_wizard);
}

// The signal runs through planEventSlot() and showPlanEvent() while the wizard still exists, so
// that path ends on the wizard again. Only then is it dropped, and the list has to be chosen
// explicitly at the end, or the stack would settle on another page by itself.
void PlanConfigWidget::finishNavigationSlot()
{
    emit signalDoneNavigation();
    dropWizard();
    m_stack->setCurrentWidget(m_planList);
}

// Works as on finish, and also sets edit mode 1, so a cancelled modification does not make the
// next wizard start as one.
void PlanConfigWidget::cancelNavigationSlot()
{
    emit signalDoneNavigation();
    dropWizard();
    EventPlanManage::instance()->setEditMode(1);
    m_stack->setCurrentWidget(m_planList);
}

void PlanConfigWidget::delAllPlanSlot()
{
    // The ids are copied before the dialog and the deletes, and the table is rebuilt once at the
    // end, so the delete loop does not depend on boxes that a reload replaces.
    QList<int> ticked;
    for (CheckBox *box : m_planList->rowCheckBoxes()) {
        if (box->checkState() != Qt::Checked)
            continue;
        bool isNumber = false;
        const int id = box->data(0).toInt(&isNumber);
        if (isNumber)
            ticked << id;
    }
    if (ticked.isEmpty()) {
        NMessageBox::showMessage(PlanConfigTable::tr("Please select an event plan first!"));
        return;
    }
    const int answer = NMessageBox::showMessage(
        PlanConfigTable::tr("Are you sure to delete the selected plan?"),
        NMessageBox::Yes | NMessageBox::No);
    // Only Yes deletes: a box closed any other way keeps the plans.
    if ((answer & ~NMessageBox::LinkedInfo) != NMessageBox::Yes)
        return;
    EventPlanManage *plans = EventPlanManage::instance();
    for (int id : qAsConst(ticked)) {
        EventPlanInfo plan;
        plan.id = id;
        // A plan that does not load is logged without its name and still deleted.
        if (plans->loadPlan(plan) != 0 || plan.id != id)
            plan.name[0] = '\0';
        // qstrnlen() stops at the array's size, so a name that fills the array without a closing
        // zero is not read past its end.
        plans::writePlanConfigLog(PlanConfigTable::tr("User %1 delete the eventplanconfig(%2)!"),
                                  QString::fromUtf8(plan.name, int(qstrnlen(plan.name, sizeof plan.name))));
        plans->deletePlan(id);
    }
    m_planList->reloadRows();
}

void PlanConfigWidget::addNewPlanViewSlot()
{
    m_stack->setCurrentWidget(m_editor);
    // The editor proposes the next id and takes the maximum again when it saves.
    m_editor->startNewPlanView();
}

void PlanConfigWidget::showModifyPlanViewSlot(int planviewId)
{
    // A plan view that fails to load leaves the current page showing.
    if (m_editor->loadPlanViewForModify(planviewId))
        m_stack->setCurrentWidget(m_editor);
}

void PlanConfigWidget::addNewViewSuccessSlot(int planviewId)
{
    m_cards->addPlanViewCard(planviewId);
    m_stack->setCurrentWidget(m_cards);
}

void PlanConfigWidget::modifyPlanviewSuccessSlot(int planviewId)
{
    m_cards->refreshPlanViewCard(planviewId);
    m_stack->setCurrentWidget(m_cards);
}

void PlanConfigWidget::cancelPlanViewSlot()
{
    note(QStringLiteral("cancelPlanViewSlot"));
    m_stack->setCurrentWidget(m_cards);
    // Runs the tab's full path: planViewSlot() marks the tab, and its signal calls showPlanView(),
    // which keeps the cards in front only if the editor reports idle.
    m_ctrlBar->planViewSlot();
}

void PlanConfigWidget::ReceiveNoticeSlot(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Holds a reference while the fields are read. There is no return between here and Release();
    // adding one would leave the count too high.
    notice->AddRef();
    if (notice->type == kDeviceModified && notice->state == 1) {
        bool isNumber = false;
        const int deviceId = notice->deviceId.toInt(&isNumber);
        if (isNumber)
            m_editor->removeDeviceBindings(deviceId);
    }
    notice->Release();
}

void PlanConfigWidget::layoutTitleBar()
{
    const bool floating = isFloating();
    layout()->setContentsMargins(5, floating ? kFloatingTop : kDockedTop, 5, 5);
    // Places the buttons from the right edge inwards: at a width of 800 with buttons 40 wide,
    // close lands at x = 760, max at 720 and return at 680.
    int right = width();
    for (PushButton *button : {m_close, m_max, m_return}) {
        right -= button->width();
        button->move(right, 0);
    }
    for (QWidget *item : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title),
                          static_cast<QWidget *>(m_return), static_cast<QWidget *>(m_max),
                          static_cast<QWidget *>(m_close)}) {
        item->setVisible(floating);
        if (floating)
            item->raise();
    }
}

// Clears the flag before the page is closed or returned, so the next click on the max button, once
// the page floats again, goes to full screen.
void PlanConfigWidget::leaveFullScreen()
{
    m_fullScreen = false;
    m_max->setPicName(maxPicture(true));
    m_max->setToolTip(tr("Max"));
}

void PlanConfigWidget::minAndMaxClicked()
{
    if (!isFloating())
        return;
    const bool defaultSkin = Theme::instance()->isDefaultSkin();
    if (m_fullScreen) {
        m_max->setPicName(maxPicture(defaultSkin));
        m_max->setToolTip(tr("Max"));
        showNormal();
        m_fullScreen = false;
    } else {
        m_max->setPicName(restorePicture(defaultSkin));
        m_max->setToolTip(tr("Restore"));
        showFullScreen();
        m_fullScreen = true;
    }
    layoutTitleBar();
}

void PlanConfigWidget::closeClicked()
{
    leaveFullScreen();
    emit closeWindow();
}

void PlanConfigWidget::returnToParentSlot()
{
    leaveFullScreen();
    emit returnToWidget();
}

void PlanConfigWidget::onSlotChangedSkin(bool isDefault)
{
    m_return->setPicName(returnPicture(isDefault));
    m_max->setPicName(maxPicture(isDefault));
    layoutTitleBar();
    // paintEvent() draws the title strip by skin, so a change needs a repaint.
    update();
}

void PlanConfigWidget::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    // The title buttons sit at positions counted from the right edge, outside the layout, so a new
    // width has to move them.
    layoutTitleBar();
}

void PlanConfigWidget::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event goes on to the parent widget.
    if (draggable())
        ModulePage::mousePressEvent(event);
    else
        event->ignore();
}

void PlanConfigWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (draggable())
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}

void PlanConfigWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QColor frame(QStringLiteral("#dde0e0"));
    painter.fillRect(rect(), frame);
    painter.fillRect(rect().adjusted(5, 5, -5, -5), Qt::white);
    if (!isFloating())
        return;
    Theme *theme = Theme::instance();
    if (theme->isDefaultSkin()) {
        painter.setPen(theme->color());
        painter.setBrush(theme->color());
        // Together with the pen's own pixel the rectangle covers rows 0 to 39; the grey strip
        // below it fills 40 to 44, so the content starts at 45, which is kFloatingTop.
        painter.drawRect(0, 0, width() - 1, 39);
        painter.fillRect(0, 40, width(), 5, frame);
    } else {
        // The picture is stretched over the whole page, not just the strip; a null one leaves the
        // frame and the white area as painted above.
        const QPixmap skin = theme->skinPixmap(true);
        if (!skin.isNull())
            painter.drawPixmap(rect(), skin);
    }
}
