/*
 * Lets the user pick an alarm type and the points that raise it, then has the table save them to
 * the plan manager. Choosing a category refills the type combo, and choosing a type swaps the hint
 * for the tree and table. From then on, ticks in the tree go to the table as a whole set, while
 * the table's signalAddDelete sets single ticks in the tree. A category's combo index is also its
 * row in the static table, so both must keep one order. In modify mode the constructor replays the
 * stored type through these slots.
 */
#include "PlanEventSelectWidget.h"

#include "PlanPagesKit.h"

#include "Editors/HaveChosenPointTable.h"
#include "GlobalDataCenter.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"
#include "Widgets/CSearchTree.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int kOutAlarm = 5;
constexpr int kVideoChannelMode = 3;
constexpr int kAlarmInputMode = 4;

struct Category
{
    int code;
    QList<int> types;
};

// By category index; index 0 is "Please select".
const QList<Category> &categories()
{
    // Built once, on the first call. Row 1 must stay the category offered without smart support,
    // since categoryCodes takes rows from the front.
    static const QList<Category> table{
        {-1, {}},
        {1, {2, 4, 3, 5, 20, 21, 22}},
        {150, {151, 152, 153}},
        {50, {51, 52, 60, 53, 54, 55, 56, 57, 58, 59}},
        {75, {76, 77, 78, 79, 80, 81, 82, 83}},
        {100, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
        {180, {181, 182, 183, 184, 185, 186, 187, 188, 189}},
        {200, {201, 202, 203, 204}}};
    return table;
}

void showHighlighted(QComboBox *combo, const QString &text)
{
    // Shows the entry in full at the cursor, as the combos are only 100 and 130 pixels wide and
    // can cut off a long name.
    QToolTip::showText(QCursor::pos(), text, combo);
}

} // namespace

QList<int> PlanEventSelectWidget::categoryCodes(bool smartEnabled)
{
    QList<int> codes;
    // Without smart support only the first two rows are offered, codes -1 and 1; with it all eight
    // are. Cutting from the end keeps combo index and row equal.
    const int offered = smartEnabled ? categories().size() : 2;
    for (int i = 0; i < offered; ++i)
        codes << categories().at(i).code;
    return codes;
}

QList<int> PlanEventSelectWidget::typeCodes(int categoryIndex)
{
    if (categoryIndex < 0 || categoryIndex >= categories().size())
        return {};
    return categories().at(categoryIndex).types;
}

PlanEventSelectWidget::PlanEventSelectWidget(QWidget *parent)
    : QWidget(parent)
    , m_category(new QComboBox(this))
    , m_type(new QComboBox(this))
    , m_hint(new QLabel(tr("Plaese select event type!"), this))
    , m_tree(new CSearchTree(this))
    , m_table(new HaveChosenPointTable(this))
    , m_cancel(planpages::wizardButton(tr("Cancel"), this))
    , m_next(planpages::wizardButton(tr("Next"), this))
    , m_middle(new QHBoxLayout)
{
    auto *typeLabel = new QLabel(tr("Event Type:"), this);
    typeLabel->setFixedSize(70, 20);
    m_category->setFixedWidth(100);
    m_type->setFixedWidth(130);
    m_category->setStyleSheet(planpages::comboStyle());
    m_type->setStyleSheet(planpages::comboStyle());
    m_hint->setAlignment(Qt::AlignCenter);
    m_tree->setCheckOptions(true, true);
    m_tree->setFixedWidth(200);
    m_tree->hide();
    m_table->hide();

    auto *top = new QHBoxLayout;
    top->setSpacing(5);
    top->addWidget(typeLabel);
    top->addWidget(m_category);
    top->addWidget(m_type);
    top->addStretch();
    m_middle->setSpacing(10);
    m_middle->setContentsMargins(0, 0, 0, 0);
    m_middle->addWidget(m_hint, 0, Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_next);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(20, 10, 20, 15);
    column->addLayout(top);
    column->addLayout(m_middle, 1);
    column->addLayout(buttons);

    EventPlanManage *plans = EventPlanManage::instance();
    for (int code : categoryCodes(GlobalDataCenter::instance()->isSmartEnabled()))
        m_category->addItem(code < 0 ? tr("Please select") : plans->alarmTypeName(code), code);
    m_type->addItem(tr("Please select"), -1);

    connect(m_cancel, &QPushButton::clicked, this, &PlanEventSelectWidget::cancelSlot);
    connect(m_next, &QPushButton::clicked, this, &PlanEventSelectWidget::nextStepSlot);
    connect(m_category, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlanEventSelectWidget::switchSubAlarmSlot);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlanEventSelectWidget::alarmTypeChosen);
    connect(m_category, &QComboBox::textHighlighted, this,
            [this](const QString &text) { showHighlighted(m_category, text); });
    connect(m_type, &QComboBox::textHighlighted, this,
            [this](const QString &text) { showHighlighted(m_type, text); });
    connect(m_tree, &CSearchTree::signalItemChecked, this,
            &PlanEventSelectWidget::treeItemCheckedSlot);
    connect(m_table, &HaveChosenPointTable::signalAddDelete, this,
            &PlanEventSelectWidget::tableItemAddDelSlot);

    // Runs last, because the stored type is restored by changing the combos and relies on the
    // connections above.
    if (plans->editMode() == 2)
        loadModifiedPlan();
}

void PlanEventSelectWidget::loadModifiedPlan()
{
    EventPlanManage *plans = EventPlanManage::instance();
    const int type = plans->currentPlanAlarmType();
    // The combo is searched by code, so a category that is not offered gives -1 and the hint stays
    // up. For code 50 with all categories offered the index is 3; setting it runs
    // switchSubAlarmSlot at once, and type 60 is then found as entry 3 of the refilled type combo.
    const int category = m_category->findData(EventPlanManage::alarmCategory(type));
    if (category > 0) {
        m_category->setCurrentIndex(category);
        const int entry = m_type->findData(type);
        if (entry > 0)
            m_type->setCurrentIndex(entry);
    }
    // Comes after the combos are set, so a type that was found has already reached the table
    // through setAlarmType.
    m_table->loadCurrentPlan();
}

void PlanEventSelectWidget::switchSubAlarmSlot(int index)
{
    // Clearing and refilling would change the current index and run alarmTypeChosen on a
    // half-filled list. The signal is held back, and the slot is called once by hand at the end.
    const QSignalBlocker quiet(m_type);
    m_type->clear();
    m_type->addItem(tr("Please select"), index >= 0 && index < categories().size()
                                             ? categories().at(index).code
                                             : -1);
    EventPlanManage *plans = EventPlanManage::instance();
    for (int code : typeCodes(index))
        m_type->addItem(plans->alarmTypeName(code), code);
    m_type->setCurrentIndex(0);
    alarmTypeChosen(0);
}

void PlanEventSelectWidget::showHint(bool hint)
{
    if (hint) {
        m_tree->hide();
        m_table->hide();
        m_middle->removeWidget(m_tree);
        m_middle->removeWidget(m_table);
        if (m_middle->indexOf(m_hint) < 0)
            m_middle->addWidget(m_hint, 0, Qt::AlignCenter);
        m_hint->show();
        return;
    }
    m_middle->removeWidget(m_hint);
    m_hint->hide();
    // Tree and table enter and leave the layout together, so testing the tree is enough to avoid
    // adding either twice.
    if (m_middle->indexOf(m_tree) < 0) {
        m_middle->addWidget(m_tree);
        m_middle->addWidget(m_table, 1);
    }
    m_tree->show();
    m_table->show();
}

void PlanEventSelectWidget::alarmTypeChosen(int index)
{
    if (index < 0)
        return;
    if (index == 0) {
        showHint(true);
        return;
    }
    const int type = m_type->itemData(index).toInt();
    // Type 5 alone puts the tree in mode 4; the other types use mode 3.
    m_tree->setTreeMode(type == kOutAlarm ? kAlarmInputMode : kVideoChannelMode);
    showHint(false);
    m_table->setAlarmType(type, m_type->itemText(index));
}

void PlanEventSelectWidget::treeItemCheckedSlot(QList<TreeNodeData>)
{
    QList<ChannelInfo> checked;
    // The argument is ignored: all ticks are read again, so the table gets a complete list instead
    // of one change.
    m_tree->getCheckedChannels(checked, true);
    m_table->setCheckedChannels(planpages::nodesOfChannels(checked));
}

void PlanEventSelectWidget::tableItemAddDelSlot(int channel, int state)
{
    int device = 0;
    int way = 0;
    int kind = 0;
    // The key is split into the three parts by which the tree finds a channel; any nonzero state
    // ticks it and 0 unticks it.
    splitNodeKey(channel, device, way, kind);
    m_tree->setChannelChecked(device, way, kind, state != 0);
}

void PlanEventSelectWidget::nextStepSlot()
{
    // On -1 nextStep is not emitted, so the wizard stays on this page.
    if (m_table->saveDataToManage() == -1)
        return;
    emit nextStep();
}

void PlanEventSelectWidget::cancelSlot()
{
    if (planpages::confirmCancel())
        emit cancel();
}

void PlanEventSelectWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
