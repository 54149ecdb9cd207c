/*
 * Builds one editable row that maps a stored alarm type code onto two dependent combos and keeps a
 * weekly schedule beside them. The table kFamilies drives it: a category item carries a family's
 * base code, and fillAlarmTypes() looks that code up to refill the type combo. Setters go through
 * selectFamily() before they pick a type, since the wanted item exists only after that refill. The
 * schedule in m_schedule seeds the time picker and takes its answer, while add and delete requests
 * leave as signals.
 */
#include "SingleParameter.h"

#include "SelectTimeWidget.h"

#include "GlobalDataCenter.h"
#include "Managers/EventPlanManage.h"

#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QToolTip>

#include <vector>

namespace {

constexpr int kAlarmInputMode = 2;
// Lies in the general family's range of 1 to 49 but not among its items, so it is offered only
// once alarm input mode is on.
constexpr int kOutAlarm = 5;
// Frame, padding and drop-down arrow of a combo beside its text.
constexpr int kComboChrome = 26;

struct Family
{
    int base;
    int firstType; // range of stored types shown in this category
    int lastType;
    std::vector<int> items; // after "All" (the base), in display order
};

// In category combo order: general, face, ATM, tank, SSB, BZS, VQD.
const Family kFamilies[] = {
    {1, 1, 49, {2, 4, 3}},
    {150, 150, 179, {151, 152, 153}},
    {50, 50, 74, {51, 52, 60, 53, 54, 55, 56, 57, 58, 59}},
    {75, 75, 99, {76, 77, 78, 79, 80, 81, 82, 83}},
    {100, 100, 149, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
    {180, 180, 199, {181, 182, 183, 184, 185, 186, 187, 188, 189}},
    {200, 200, 299, {201, 202, 203, 204}},
};
constexpr int kFamilyCount = int(sizeof kFamilies / sizeof kFamilies[0]);

// Matches base codes only: 150 finds the face family, while 151 or kPleaseSelect gives null. The
// result points into the static table and must not be deleted.
const Family *familyOfBase(int base)
{
    for (const Family &family : kFamilies) {
        if (family.base == base)
            return &family;
    }
    return nullptr;
}

QPushButton *pictureButton(QWidget *parent, const char *normal, const char *hover)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(24, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;image:url(%1);}"
                                         "QPushButton:hover{image:url(%2);}")
                              .arg(QLatin1String(normal), QLatin1String(hover)));
    return button;
}

void showHighlightTip(QComboBox *combo, int index)
{
    QToolTip::showText(QCursor::pos(), combo->itemText(index));
}

} // namespace

// Both ends of a range belong to it, so 49 gives 1, 50 gives 3 and 160 gives 2; 0, negatives and
// codes from 300 up give 0. Subtract 1 from a non-zero result to index kFamilies.
int SingleParameter::categoryIndexOf(int type)
{
    for (int i = 0; i < kFamilyCount; ++i) {
        if (type >= kFamilies[i].firstType && type <= kFamilies[i].lastType)
            return i + 1;
    }
    return 0;
}

SingleParameter::SingleParameter(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(40);
    // The combos must be filled before the signals are connected: the first addItem() changes the
    // current index and would run fillAlarmTypes() too early, leaving "Please select" twice in the
    // type combo.
    initUi();
    initCategories();
    initConnections();
}

void SingleParameter::initUi()
{
    m_numberLabel = new QLabel(this);
    m_numberLabel->setFixedWidth(18);
    m_numberLabel->setAlignment(Qt::AlignCenter);
    auto *typeLabel = new QLabel(tr("AlarmType:"), this);
    m_categoryCombo = new QComboBox(this);
    m_typeCombo = new QComboBox(this);
    // At least 100 and 120 pixels, wider where the font needs it for the longest name.
    EventPlanManage *names = EventPlanManage::instance();
    // Widths come from the whole table, switched-off families included, because selectFamily() may
    // add one of those later. A longest type name of 110 pixels gives 110 + 26 = 136, while one of
    // 80 gives 106 and stays at 120.
    const QFontMetrics metrics(m_typeCombo->font());
    int longestCategory = metrics.horizontalAdvance(tr("Please select"));
    int longestType = longestCategory;
    for (const Family &family : kFamilies) {
        longestCategory =
            qMax(longestCategory, metrics.horizontalAdvance(names->alarmTypeName(family.base)));
        for (int type : family.items)
            longestType = qMax(longestType, metrics.horizontalAdvance(names->alarmTypeName(type)));
    }
    longestType = qMax(longestType, metrics.horizontalAdvance(names->alarmTypeName(kOutAlarm)));
    m_categoryCombo->setFixedSize(qMax(100, longestCategory + kComboChrome), 24);
    m_typeCombo->setFixedSize(qMax(120, longestType + kComboChrome), 24);
    auto *timeLabel = new QLabel(tr("Time"), this);
    m_setButton = new QPushButton(tr("Set"), this);
    m_setButton->setFixedSize(66, 24);
    m_deleteButton = pictureButton(this, ":/sysButton/exit", ":/sysButton/exit-hover");
    m_addButton = pictureButton(this, ":/common/ass_add", ":/common/ass_add_hover");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->addWidget(m_numberLabel);
    layout->addWidget(typeLabel);
    layout->addWidget(m_categoryCombo);
    layout->addWidget(m_typeCombo);
    layout->addWidget(timeLabel);
    layout->addWidget(m_setButton);
    layout->addWidget(m_deleteButton);
    layout->addWidget(m_addButton);
    layout->addStretch();
}

void SingleParameter::initCategories()
{
    EventPlanManage *names = EventPlanManage::instance();
    m_categoryCombo->addItem(tr("Please select"), kPleaseSelect);
    m_categoryCombo->addItem(names->alarmTypeName(1), 1);
    // The bases follow the table's order, so with all of them present a family's combo index
    // equals its categoryIndexOf(). Without them only the general family is offered.
    if (GlobalDataCenter::instance()->isSmartEnabled()) {
        for (int base : {150, 50, 75, 100, 180, 200})
            m_categoryCombo->addItem(names->alarmTypeName(base), base);
    }
    m_typeCombo->addItem(tr("Please select"), kPleaseSelect);
}

void SingleParameter::initConnections()
{
    connect(m_addButton, &QPushButton::clicked, this, &SingleParameter::signalAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &SingleParameter::onDeleteClicked);
    connect(m_categoryCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SingleParameter::fillAlarmTypes);
    connect(m_categoryCombo, QOverload<int>::of(&QComboBox::highlighted), this,
            [this](int index) { showHighlightTip(m_categoryCombo, index); });
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::highlighted), this,
            [this](int index) { showHighlightTip(m_typeCombo, index); });
    connect(m_setButton, &QPushButton::clicked, this, &SingleParameter::onSetClicked);
}

void SingleParameter::setNumber(int number)
{
    m_numberLabel->setText(QString::number(number));
}

QString SingleParameter::numberText() const
{
    return m_numberLabel->text();
}

void SingleParameter::setAddVisible(bool visible)
{
    m_addButton->setVisible(visible);
}

void SingleParameter::fillAlarmTypes(int categoryIndex)
{
    m_typeCombo->clear();
    const Family *family = familyOfBase(m_categoryCombo->itemData(categoryIndex).toInt());
    if (!family) {
        m_typeCombo->addItem(tr("Please select"), kPleaseSelect);
        m_typeCombo->setCurrentIndex(0);
        return;
    }
    EventPlanManage *names = EventPlanManage::instance();
    m_typeCombo->addItem(tr("All"), family->base);
    for (int type : family->items)
        m_typeCombo->addItem(names->alarmTypeName(type), type);
    if (family->base == 1 && m_alarmInputMode == kAlarmInputMode)
        m_typeCombo->addItem(names->alarmTypeName(kOutAlarm), kOutAlarm);
    m_typeCombo->setCurrentIndex(0);
}

void SingleParameter::selectFamily(int family)
{
    int index = m_categoryCombo->findData(family);
    if (index < 0) {
        m_categoryCombo->addItem(EventPlanManage::instance()->alarmTypeName(family), family);
        index = m_categoryCombo->count() - 1;
    }
    m_categoryCombo->setCurrentIndex(index);
    // setCurrentIndex() emits nothing when the index is unchanged, so the type combo is refilled
    // explicitly. Without this, a row already on the general family would not list kOutAlarm after
    // switching to alarm input mode. When the index did change, the second fill just replaces the
    // first.
    fillAlarmTypes(index);
}

void SingleParameter::setAlarmType(int type)
{
    const int category = categoryIndexOf(type);
    selectFamily(category == 0 ? kPleaseSelect : kFamilies[category - 1].base);
    // A code in a family's range without an item of its own, such as 160, is not found; "All"
    // stays selected and alarmType() then returns 150.
    const int item = m_typeCombo->findData(type);
    if (item >= 0)
        m_typeCombo->setCurrentIndex(item);
}

void SingleParameter::setAlarmInputMode()
{
    // Must be set before selectFamily(), whose refill tests it to add kOutAlarm; the lookup below
    // then finds that item. Disabling the combos stops the user only, not the calls here.
    m_alarmInputMode = kAlarmInputMode;
    m_categoryCombo->setEnabled(false);
    m_typeCombo->setEnabled(false);
    selectFamily(1);
    m_typeCombo->setCurrentIndex(m_typeCombo->findData(kOutAlarm));
}

int SingleParameter::alarmType() const
{
    // Gives -1 for "Please select" and the family's base code for "All", so 150 means the whole
    // face family.
    return m_typeCombo->currentData().toInt();
}

void SingleParameter::onSetClicked()
{
    auto *picker = new SelectTimeWidget;
    connect(picker, &SelectTimeWidget::signalSelectWeekTime, this,
            &SingleParameter::setWeekTime, Qt::DirectConnection);
    // The picker starts with one day's times for all running days: if days 2 and 4 have runs, it
    // gets day 2's block and the list 2, 4. With no running day it is shown without either call.
    QList<int> days;
    for (int day = 1; day <= WeekSchedule::kDays; ++day) {
        if (m_schedule.runCount(day) > 0)
            days.append(day);
    }
    if (!days.isEmpty()) {
        picker->setDayTimes(m_schedule.dayBlock(days.first()).constData());
        picker->setWeekDays(days);
    }
    picker->show();
}

void SingleParameter::setWeekTime(const char *week, const char *day)
{
    m_schedule.applyWeekMask(week, day, true);
}

void SingleParameter::onDeleteClicked()
{
    // The list never removes its only row, so the first row starts over instead.
    if (numberText() == QLatin1String("1")) {
        m_schedule = WeekSchedule::allArmed();
        if (m_alarmInputMode == kAlarmInputMode) {
            setAlarmInputMode();
        } else {
            m_categoryCombo->setCurrentIndex(0);
            // Needed when the category was already at 0, since the line above then emits no
            // change.
            fillAlarmTypes(0);
            m_categoryCombo->setEnabled(true);
            m_typeCombo->setEnabled(true);
        }
    }
    // Sent for the first row too, after its reset, so a handler sees the row in its final state.
    emit signalDelete(m_rowId);
}
