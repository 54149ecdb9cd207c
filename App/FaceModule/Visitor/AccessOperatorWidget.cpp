/*
 * Offers the operator two buttons and opens a dialog for each. Both dialogs are built once with
 * the bar, kept hidden and shown again on demand, so they live as long as the bar does. A pass
 * confirmed in the register dialog is passed on as the bar's own passSignal.
 */
#include "AccessOperatorWidget.h"

#include "AccessRegisterWidget.h"
#include "RefuseAccessWidget.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

QPushButton *barButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(140, 30);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{border-style:solid;border-width:1px;border-color:#dce4eb;}"
        "QPushButton:hover{background-color:lightgreen;}"
        "QPushButton:pressed{background-color:lightblue;}"));
    return button;
}

} // namespace

// The dialogs get no parent, which makes them separate windows; the destructor therefore has to
// delete them.
AccessOperatorWidget::AccessOperatorWidget(QWidget *parent)
    : QWidget(parent)
    , m_register(new AccessRegisterWidget)
    , m_refuse(new RefuseAccessWidget)
    , m_manual(barButton(tr("Manual release"), this))
    , m_reject(barButton(tr("Refuse to pass"), this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Modality is set while the dialog is still hidden, since changing it on a visible window has
    // no effect.
    m_register->setWindowModality(Qt::ApplicationModal);
    m_register->hide();
    m_refuse->setWindowModality(Qt::ApplicationModal);
    m_refuse->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(m_manual);
    layout->addStretch(1);
    layout->addWidget(m_reject);
    layout->addStretch(1);

    connect(m_manual, &QPushButton::clicked, this, &AccessOperatorWidget::accessManualSlot);
    connect(m_reject, &QPushButton::clicked, this, &AccessOperatorWidget::accessRejectSlot);
    // Signal connected to signal: listeners need to know only the bar, not the dialog behind it.
    connect(m_register, &AccessRegisterWidget::passSignal, this,
            &AccessOperatorWidget::passSignal);
}

AccessOperatorWidget::~AccessOperatorWidget()
{
    delete m_register;
    delete m_refuse;
}

// Centred anew at each opening, because the main window, or the dialog itself, may have been moved
// since.
void AccessOperatorWidget::accessManualSlot()
{
    accessdialog::centreOver(m_register, this);
    m_register->show();
}

void AccessOperatorWidget::accessRejectSlot()
{
    accessdialog::centreOver(m_refuse, this);
    m_refuse->show();
}
