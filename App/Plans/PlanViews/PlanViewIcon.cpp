/*
 * Builds one card and translates its buttons, switch and mouse events into signals that carry the
 * plan view id. The card changes no plan data itself: modifying and deleting are left to whoever
 * listens, and switch changes go on to the facade. m_kind decides how the mouse is read: a plan
 * card opens on a double click, the new-view card on a single press.
 */
#include "PlanViews/PlanViewIcon.h"

#include "CCommon.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PlanViewIconWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

PlanViewIcon::PlanViewIcon(QWidget *parent, int planviewId, const QString &name)
    : QWidget(parent)
    , m_planViewId(planviewId)
    , m_name(name)
    , m_layout(new QVBoxLayout(this))
    , m_topRow(new QHBoxLayout)
    , m_bottomRow(new QHBoxLayout)
    , m_nameLabel(new QLabel(this))
    , m_thumbnail(new PlanViewIconWidget(this))
    , m_enableBox(new QCheckBox(tr("Enabled"), this))
    , m_modifyButton(new QPushButton(this))
    , m_deleteButton(new QPushButton(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(12);
    setName(name);
    m_nameLabel->setFixedSize(180, 25);
    m_topRow->addWidget(m_nameLabel);
    m_topRow->addStretch();

    m_enableBox->setFixedSize(80, 14);
    m_enableBox->setFont(m_font);
    // Checked before the connection below, so the initial state emits nothing and the caption
    // stays "Enabled".
    m_enableBox->setChecked(true);
    m_modifyButton->setFixedSize(21, 14);
    // The object names "modify" and "delete" are what the card page's style sheet selects to give
    // the buttons their pictures; a renamed button loses its picture.
    m_modifyButton->setObjectName(QStringLiteral("modify"));
    m_modifyButton->setToolTip(tr("Modify"));
    m_deleteButton->setFixedSize(21, 14);
    m_deleteButton->setObjectName(QStringLiteral("delete"));
    m_deleteButton->setToolTip(tr("Delete"));
    m_bottomRow->setSpacing(2);
    m_bottomRow->addWidget(m_enableBox);
    m_bottomRow->addStretch();
    m_bottomRow->addWidget(m_modifyButton);
    m_bottomRow->addWidget(m_deleteButton);

    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->setSpacing(5);
    m_layout->addLayout(m_topRow);
    m_layout->addWidget(m_thumbnail, 1);
    m_layout->addLayout(m_bottomRow);

    connect(m_modifyButton, &QPushButton::clicked, this, &PlanViewIcon::modifySlot);
    connect(m_deleteButton, &QPushButton::clicked, this, &PlanViewIcon::delSlot);
    connect(m_enableBox, &QCheckBox::stateChanged, this, &PlanViewIcon::stateChangedSlot);
    connect(this, &PlanViewIcon::planviewCheckStateSignal, CCommon::instance(),
            &CCommon::planviewCheckStateSignal);
}

void PlanViewIcon::setWindowCount(int count)
{
    m_thumbnail->setWindowCount(count);
    // Other counts just go to the thumbnail. The new-view count also changes the card for good:
    // nothing sets m_kind back or shows the hidden controls again.
    if (count != PlanViewIconWidget::kNewViewCard)
        return;
    m_kind = 1;
    m_nameLabel->hide();
    m_enableBox->hide();
    m_modifyButton->hide();
    m_deleteButton->hide();
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(10, 40, 10, 25);
}

void PlanViewIcon::setCustomSplit(int splitId)
{
    m_thumbnail->setCustomSplit(splitId);
}

void PlanViewIcon::setName(const QString &name)
{
    m_name = name;
    m_nameLabel->setText(name);
    m_nameLabel->setToolTip(name);
}

void PlanViewIcon::setEnableState(bool enabled)
{
    // Only a change of the box writes its caption: an enabled card keeps "Enabled".
    m_enableBox->setChecked(enabled);
}

void PlanViewIcon::modifySlot()
{
    emit modifyPlanView(m_planViewId);
}

void PlanViewIcon::delSlot()
{
    const int answer = NMessageBox::showMessage(tr("Delete the planview?"),
                                                NMessageBox::Yes | NMessageBox::No);
    // Only Yes goes further; the card stays until the listener removes it.
    if (answer == NMessageBox::Yes)
        emit delPlanView(m_planViewId);
}

void PlanViewIcon::stateChangedSlot(int state)
{
    if (state == Qt::Unchecked)
        m_enableBox->setText(tr("Disenable"));
    else if (state == Qt::Checked)
        m_enableBox->setText(tr("Enable"));
    // Sent for changes made by setEnableState as well as by the user.
    emit planviewCheckStateSignal(m_planViewId, state);
}

void PlanViewIcon::mousePressEvent(QMouseEvent *event)
{
    // Reacts to the press, not the release, and does not pass the event to the base class.
    if (m_kind == 1 && event->button() == Qt::LeftButton) {
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PlanViewIcon::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_kind == 0 && event->button() == Qt::LeftButton) {
        emit modifyPlanView(m_planViewId);
        return;
    }
    // The base class calls mousePressEvent, so a double click on the new-view card emits clicked()
    // a second time.
    QWidget::mouseDoubleClickEvent(event);
}
