/*
 * Lays out one wall card and turns its clicks into calls on TvWallManage, with m_wallId naming the
 * wall they act on. Enabling and deleting change the wall at once and then announce it through
 * signalTvWallEnable. Modifying a wall or pressing the new-wall card only sets the edit mode and
 * emits signalclicked, leaving the opening of an editor to the listener. The owner sets kind and
 * wall id after construction; until then the card behaves as a new-wall card.
 */
#include "SplitViewWidget.h"

#include "CCommon.h"
#include "Managers/TvWallManage.h"
#include "Records/TvWallTaskPlanInfo.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PlanViewIconWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kModifyStyle[] =
    "QPushButton{border:none;border-right:1px solid lightgray;border-top-left-radius:7px;"
    "border-bottom-left-radius:7px;background-image:url(:/planConfig/modify);}"
    "QPushButton:hover{border:1px solid lightgray;"
    "background-image:url(:/planConfig/modify_hover);}";
const char kDeleteStyle[] =
    "QPushButton{border:none;border-left:1px solid lightgray;border-top-right-radius:7px;"
    "border-bottom-right-radius:7px;background-image:url(:/planConfig/del);}"
    "QPushButton:hover{border:1px solid lightgray;background-image:url(:/planConfig/del_hover);}";
const char kEnableStyle[] =
    "QCheckBox::indicator{width:14px;height:14px;}"
    "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
    "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}";

} // namespace

SplitViewWidget::SplitViewWidget(QWidget *parent)
    : QWidget(parent), m_deleteButton(new QPushButton(this)),
      m_modifyButton(new QPushButton(this)), m_enableBox(new QCheckBox(this)),
      m_nameLabel(new QLabel(this)), m_thumbnail(new PlanViewIconWidget(this)),
      m_column(new QVBoxLayout(this)), m_topRow(new QHBoxLayout),
      m_bottomRow(new QHBoxLayout)
{
    setFixedSize(160, 165);
    m_deleteButton->setFixedSize(21, 14);
    m_modifyButton->setFixedSize(21, 14);
    m_enableBox->setFixedSize(80, 25);
    m_nameLabel->setFixedSize(80, 25);
    m_thumbnail->setFixedSize(142, 97);
    m_modifyButton->setStyleSheet(QLatin1String(kModifyStyle));
    m_deleteButton->setStyleSheet(QLatin1String(kDeleteStyle));
    m_enableBox->setStyleSheet(QLatin1String(kEnableStyle));

    for (QHBoxLayout *row : {m_topRow, m_bottomRow}) {
        row->setSpacing(0);
        row->setContentsMargins(0, 0, 0, 0);
    }
    m_topRow->addWidget(m_nameLabel);
    m_topRow->addStretch();
    m_bottomRow->addWidget(m_enableBox);
    m_bottomRow->addStretch();
    m_bottomRow->addWidget(m_modifyButton);
    m_bottomRow->addWidget(m_deleteButton);
    m_column->addLayout(m_topRow);
    m_column->addWidget(m_thumbnail);
    m_column->addLayout(m_bottomRow);

    // clicked comes from the user alone, so a setChecked() from code neither writes to
    // TvWallManage nor changes the box's text.
    connect(m_enableBox, &QCheckBox::clicked, this, &SplitViewWidget::onEnableClicked);
    connect(m_modifyButton, &QPushButton::clicked, this, &SplitViewWidget::onModifyClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &SplitViewWidget::onDeleteClicked);
    // Passes the card's signal on through the shared CCommon object, so listeners there need not
    // know the single cards.
    connect(this, &SplitViewWidget::signalTvWallEnable, CCommon::instance(),
            &CCommon::signalTvWallEnable);
}

void SplitViewWidget::showThumbnailOnly()
{
    m_nameLabel->hide();
    m_enableBox->hide();
    m_modifyButton->hide();
    m_deleteButton->hide();
    // Hidden widgets take no room, but the spacing between the column's rows has to be removed as
    // well.
    m_column->setSpacing(0);
}

void SplitViewWidget::onEnableClicked(bool checked)
{
    m_enableBox->setText(checked ? tr("enable") : tr("disable"));
    // The new state is handed over before the signal goes out, so a listener that asks
    // TvWallManage does not run ahead of the change.
    TvWallManage::instance()->setTvWallActive(checked, m_wallId);
    emit signalTvWallEnable();
}

void SplitViewWidget::onModifyClicked()
{
    // Mode and current wall must both be set before signalclicked: the wizard reads them while it
    // is being built, which can happen inside the emit.
    TvWallManage::instance()->setEditMode(2);
    TvWallManage::instance()->setCurrentData(m_wallId);
    emit signalclicked();
}

void SplitViewWidget::onDeleteClicked()
{
    // Only a Yes deletes: a box closed any other way keeps the wall.
    const int answer = NMessageBox::showMessage(tr("Delete the TvWall?"),
                                                NMessageBox::Yes | NMessageBox::No);
    // The answer can carry the LinkedInfo flag besides the button, so the flag is masked off
    // before the comparison; otherwise a Yes with the flag set would not count as Yes.
    if ((answer & ~NMessageBox::LinkedInfo) != NMessageBox::Yes)
        return;
    TvWallManage::instance()->deleteTvWall(m_wallId);
    // The wall's task plans are selected by its id in tvSN and go with it. The plan views and
    // their binds are loaded again only after both deletions, and the signal comes last so that
    // listeners find the reloaded data.
    TvWallTaskPlanInfo filter;
    filter.tvSN = m_wallId;
    TvWallManage::instance()->deleteTaskPlans(filter);
    CCommon::instance()->LoadPlanViews();
    CCommon::instance()->LoadPlanViewBinds();
    emit signalTvWallEnable();
}

void SplitViewWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Only the new-wall card (kind -1) arms itself here. An existing wall's card ignores clicks on
    // its surface and reacts through its box and buttons.
    if (m_kind == -1 && event->button() == Qt::LeftButton)
        m_pressed = true;
}

void SplitViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (m_pressed && event->button() == Qt::LeftButton) {
        // Disarmed before the emit, so one press gives at most one signalclicked even if a
        // listener runs an event loop of its own.
        m_pressed = false;
        TvWallManage::instance()->setEditMode(1);
        emit signalclicked();
    }
}
