/*
 * Builds the editor's right-hand column and turns what the user does there into signals. Save,
 * Cancel and a double click in the tree each end in a slot that only emits, so writing plan views
 * and starting video are left to whoever connects. The modify flag and the plan view id, both set
 * from outside, decide which of the two save signals goes out and what it carries.
 */
#include "PlanViews/PlanViewSetRight.h"

#include "GlobalDataCenter.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kGroupView = 3;
const char *const kMemoStyle =
    "border-style:solid;border-width:1px;border-color:lightgray;border-radius:1px;";
const char *const kButtonStyle =
    "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
    "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
    "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}";

} // namespace

PlanViewSetRight::PlanViewSetRight(QWidget *parent)
    : QWidget(parent)
    , m_treeLabel(new Label(tr("Org Tree"), this))
    , m_tree(new CSearchTree(this))
    , m_memoLabel(new QLabel(tr("Memo"), this))
    , m_memo(new QTextEdit(this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_layout(new QVBoxLayout(this))
    , m_labelRow(new QHBoxLayout)
    , m_buttonRow(new QHBoxLayout)
{
    m_treeLabel->setFixedSize(100, 20);
    m_tree->setDragEnabled(true);
    m_tree->setTreeMode(kGroupView);
    m_memo->setFixedHeight(60);
    m_memo->setStyleSheet(QLatin1String(kMemoStyle));
    for (QPushButton *button : {m_save, m_cancel}) {
        button->setFixedSize(80, 25);
        button->setStyleSheet(QLatin1String(kButtonStyle));
    }
    m_labelRow->addWidget(m_treeLabel);
    m_labelRow->addStretch();
    m_buttonRow->addWidget(m_save);
    // The stretch pushes Save and Cancel to opposite ends of the row.
    m_buttonRow->addStretch();
    m_buttonRow->addWidget(m_cancel);
    m_layout->setContentsMargins(0, 5, 0, 0);
    m_layout->setSpacing(5);
    m_layout->addLayout(m_labelRow);
    m_layout->addWidget(m_tree);
    m_layout->addWidget(m_memoLabel);
    m_layout->addWidget(m_memo);
    m_layout->addLayout(m_buttonRow);

    connect(m_save, &QPushButton::clicked, this, &PlanViewSetRight::saveSlot);
    connect(m_cancel, &QPushButton::clicked, this, &PlanViewSetRight::cancelSlot);
    connect(m_tree, &CSearchTree::signalLeftDoubleClick, this,
            &PlanViewSetRight::treeDBClickSlot);
    // The signal declared here takes mapState by reference, so a receiver's answer reaches the
    // asker only through direct connections, while the emit is still running.
    connect(m_tree, &CSearchTree::signalGetPlayState, this, &PlanViewSetRight::signalGetPlayState);
}

QString PlanViewSetRight::memoText() const
{
    return m_memo->toPlainText();
}

void PlanViewSetRight::setMemoText(const QString &text)
{
    // Set as plain text, so markup in a stored memo shows as typed instead of being rendered.
    m_memo->setPlainText(text);
}

void PlanViewSetRight::clearMemo()
{
    m_memo->clear();
}

void PlanViewSetRight::saveSlot()
{
    // Only a modification carries an id; a new plan view gets its own when it is saved.
    if (m_modify)
        emit ClickSavePlanviewSignalEx(m_planViewId);
    else
        emit ClickSavePlanviewSignal();
}

void PlanViewSetRight::cancelSlot()
{
    emit cancel();
}

void PlanViewSetRight::treeDBClickSlot(TreeNodeData data)
{
    // Only nodes of type 1 lead to a play request; a double click on another node is ignored.
    if (data.nType != 1)
        return;
    PLAYDATA request;
    GlobalDataCenter::instance()->playProfile(request.streamType);
    request.channel = data.nWayNum;
    request.deviceId = data.nDevId;
    request.groupId = data.nGroupId;
    emit play(request);
}
