/*
 * Holds the plan's name, the preview switch and a virtual-screen box, and turns changes of the
 * last two into signals. A changed preview state goes to the facade first and is then announced as
 * a start or a stop. setCurrentPlanViewId reads the plan view from the store, loads the screens of
 * its wall and refills the box, which reports the selected screen id along the way, with 0
 * standing for no screen.
 */
#include "PlanViews/PlanViewBar.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/TvWallManage.h"
#include "Widgets/Label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

const char *const kEditStyle =
    "border-style:solid;border-width:1px;border-color:lightgray;border-radius:1px;";
const char *const kScreenBoxStyle =
    "QComboBox{ border:1px solid #dce4eb;border-radius:1px; }"
    "QComboBox::down-arrow{ background:transparent;border:none;margin-right:5px;"
    "image:url(:/realCtrlBar/down_arrow1); }"
    "QComboBox::down-arrow:hover,pressed{ background:transparent;border:none;margin-right:5px;"
    "image:url(:/realCtrlBar/down_arrow_hover1); }"
    "QComboBox::drop-down{ background:transparent;border:none;margin-right:5px;border:0px; }";
const char *const kPreviewStyle =
    "QCheckBox::indicator:unchecked{background-color:transparent;"
    "image:url(:/common/checkbox);}"
    "QCheckBox::indicator:checked{background-color:transparent;"
    "image:url(:/common/checkbox_checked);}";

} // namespace

PlanViewBar::PlanViewBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_title(new Label(tr("New View Plan"), this))
    , m_nameLabel(new QLabel(tr("Plan Name:"), this))
    , m_nameEdit(new QLineEdit(this))
    , m_screenBox(new QComboBox(this))
    , m_previewBox(new QCheckBox(tr("Preview"), this))
{
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(12);
    resize(500, 40);
    m_title->setFixedSize(140, 20);
    m_nameLabel->setFixedSize(85, 20);
    m_nameLabel->setFont(m_font);
    m_nameEdit->setStyleSheet(QLatin1String(kEditStyle));
    m_screenBox->setFixedSize(100, 20);
    m_screenBox->setStyleSheet(QLatin1String(kScreenBoxStyle));
    m_screenBox->addItem(tr("Select"));
    // The box starts hidden; an owner can reach it through screenBox() to show it.
    m_screenBox->hide();
    m_previewBox->setFixedSize(100, 20);
    m_previewBox->setFont(m_font);
    m_previewBox->setStyleSheet(QLatin1String(kPreviewStyle));

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    m_layout->addWidget(m_title);
    m_layout->addStretch();
    m_layout->addWidget(m_nameLabel);
    m_layout->addWidget(m_nameEdit);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_screenBox);
    m_layout->addStretch();
    m_layout->addWidget(m_previewBox);

    // Connected after the box got its "Select" entry, so building the bar emits nothing.
    connect(m_previewBox, &QCheckBox::stateChanged, this, &PlanViewBar::stateChangedSlot);
    connect(m_screenBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlanViewBar::onSlotScreenCurrentChangedFunc);
}

QString PlanViewBar::planName() const
{
    return m_nameEdit->text();
}

void PlanViewBar::setPlanName(const QString &name)
{
    m_nameEdit->setText(name);
}

int PlanViewBar::currentVirtualScreenId() const
{
    // "Select" carries no data and an empty box has no current item; both give an invalid
    // QVariant, which converts to 0.
    return m_screenBox->currentData().toInt();
}

void PlanViewBar::stateChangedSlot(int state)
{
    CCommon::instance()->SetPlanViewPreviewState(state);
    // The facade already holds the new state when the slots of these signals run.
    if (state == Qt::Checked)
        emit startPlanviewPreView();
    else if (state == Qt::Unchecked)
        emit closePlanviewVideo();
}

void PlanViewBar::setCurrentPlanViewId(int planviewId)
{
    PlanViewDBInfo view;
    {
        PlanViewDatabase store;
        if (store.openDatabase())
            store.getPlanViewById(view, planviewId);
    }
    QList<QPair<QString, int>> screens;
    // Screens are loaded only for a row that came back with the requested id and names a wall;
    // otherwise the box ends up with just "Select".
    if (view.planviewId == planviewId && view.tvSN > 0) {
        VirtualScreenInfo *rows = nullptr;
        int count = 0;
        TvWallManage::instance()->loadVirtualScreens(view.tvSN, &rows, &count);
        for (int i = 0; rows && i < count; ++i)
            screens.append({store::fieldText(rows[i].name), rows[i].id});
        TvWallManage::freeRows(rows, count);
    }
    // The box is connected by now, so clearing it reports index -1 and adding "Select" reports
    // index 0, both as screen id 0. Selecting index 1 then reports the first screen, so a listener
    // sees 0 before the real id.
    m_screenBox->clear();
    m_screenBox->addItem(tr("Select"));
    for (const auto &screen : qAsConst(screens))
        m_screenBox->addItem(screen.first, screen.second);
    if (!screens.isEmpty())
        m_screenBox->setCurrentIndex(1);
}

void PlanViewBar::onSlotScreenCurrentChangedFunc(int index)
{
    emit signalCurrentVScreenID(m_screenBox->itemData(index).toInt());
}
