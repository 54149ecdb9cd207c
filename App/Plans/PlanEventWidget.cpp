/*
 * Runs one pass of adding or modifying an event plan, with the plan itself kept in the shared
 * EventPlanManage. The constructor fills the name and description from it and builds the navigator
 * with its pages; the finish slot writes both texts back and saves. Edit mode and current plan
 * must therefore be set before this widget is created. Cancelling and a completed finish both put
 * the mode back to add and then tell the owner by signal.
 */
#include "PlanEventWidget.h"

#include "PlanNavigationWidget.h"
#include "PlanPagesKit.h"

#include "Database/StoreCommon.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/Label.h"
#include "Widgets/NMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kModifyMode = 2;
constexpr int kAddMode = 1;

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(80, 20);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

PlanEventWidget::PlanEventWidget(QWidget *parent)
    : QWidget(parent)
    , m_caption(new Label(tr("New Event Plan"), this))
    , m_name(new QLineEdit(this))
    , m_description(new QLineEdit(this))
    , m_navigator(new PlanNavigationWidget(this))
{
    QFont face = font();
    face.setPixelSize(12);
    face.setFamily(QString::fromUtf8("微软雅黑"));
    setFont(face);
    m_caption->setFixedSize(100, 20);
    m_caption->setStyleSheet(QStringLiteral(
        "color:#373738;background-color:#c0e7ff;border-style:solid;border-left-width:2px;"
        "border-left-color:#0682ec;"));
    m_name->setFixedSize(151, 25);
    m_description->setFixedSize(316, 25);
    planpages::limitToPlanText(m_name);
    planpages::limitToPlanText(m_description);

    auto *captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 10, 0, 25);
    captionRow->addWidget(m_caption);
    captionRow->addStretch();
    auto *fields = new QHBoxLayout;
    fields->setContentsMargins(0, 0, 0, 15);
    fields->addWidget(fieldLabel(tr("*Plan Name:"), this));
    fields->addWidget(m_name);
    fields->addWidget(fieldLabel(tr("Description:"), this));
    fields->addWidget(m_description);
    fields->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(20, 10, 20, 10);
    column->addLayout(captionRow);
    column->addLayout(fields);
    column->addWidget(m_navigator, 1);

    connect(m_navigator, &PlanNavigationWidget::cancelNavigation, this,
            &PlanEventWidget::cancelNavigationSlot);
    connect(m_navigator, &PlanNavigationWidget::finishNavigation, this,
            &PlanEventWidget::finishNavigationSlot);

    EventPlanManage *plans = EventPlanManage::instance();
    if (plans->editMode() == kModifyMode) {
        EventPlanInfo plan;
        plans->getCurrentPlan(plan);
        m_name->setText(store::fieldText(plan.name));
        m_description->setText(store::fieldText(plan.description));
    } else {
        // A new plan starts with a name made from its id, so id 7 gives "Null Name-7" in the
        // untranslated text.
        m_name->setText(tr("Null Name-") + QString::number(plans->currentPlanId()));
    }
}

void PlanEventWidget::cancelNavigationSlot()
{
    EventPlanManage *plans = EventPlanManage::instance();
    // The current plan is reset and modify mode is left before the signal, so a wizard created
    // afterwards does not start by loading a plan to modify.
    plans->resetCurrentPlan();
    plans->setEditMode(kAddMode);
    emit cancelNavigation();
}

void PlanEventWidget::finishNavigationSlot()
{
    const QString name = m_name->text();
    // Both refusals return before the plan is changed and without a signal, so the wizard stays
    // open. The navigator has already turned back to its first page by then.
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("The Event Plan name is empty,\n please input again !"),
                                 NMessageBox::Ok);
        return;
    }
    EventPlanManage *plans = EventPlanManage::instance();
    if (plans->isPlanNameUsed(name, plans->currentPlanIdRaw())) {
        NMessageBox::showMessage(tr("Event Plan name already exists!"), NMessageBox::Ok);
        return;
    }
    // The current plan is fetched again and only its name and description are replaced, so what
    // the pages have stored in it survives.
    EventPlanInfo plan;
    plans->getCurrentPlan(plan);
    store::setFieldText(plan.name, name);
    store::setFieldText(plan.description, m_description->text());
    plans->setCurrentPlan(plan);

    // Read once here, because the log text and the choice of save both depend on it and the mode
    // is reset below.
    const bool modify = plans->editMode() == kModifyMode;
    // Logged before the save, so the entry stays when the save fails.
    planpages::writePlanLog(modify ? tr("User %1 modify the eventplan config(%2)!")
                                   : tr("User %1 add new eventplanconfig(%2)!"),
                            store::fieldText(plan.name));
    if (modify)
        plans->saveModifiedPlan();
    else
        plans->saveNewPlan();
    plans->setEditMode(kAddMode);
    emit finishNavigation();
}
