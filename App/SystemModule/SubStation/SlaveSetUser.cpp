/*
 * Lets the operator add users to the working list of a sub-station. addUser binds m_scratch to a
 * new form, the form writes into it on Save, and onUserSaved then gives it an id and passes it to
 * both the table and SlaveManage. A cancelled form emits no signal, so neither of them changes.
 */
#include "SlaveSetUser.h"

#include "SlaveInput.h"
#include "SlaveSetAddUserWidget.h"
#include "SlaveSetUserTable.h"
#include "SubStationStyle.h"

#include "Database/StoreCommon.h"
#include "Managers/SlaveManage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

SlaveSetUser::SlaveSetUser(QWidget *parent)
    : QWidget(parent)
    , m_table(new SlaveSetUserTable(this))
    , m_add(new QPushButton(tr("Add User"), this))
{
    m_table->setFixedHeight(265);
    SubStationStyle::styleButton(m_add);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(91, 1, 91, 1);
    layout->setSpacing(2);
    layout->addWidget(m_table);
    auto *row = new QHBoxLayout;
    row->addStretch(25);
    row->addWidget(m_add);
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_add, &QPushButton::clicked, this, &SlaveSetUser::addUser);
}

void SlaveSetUser::addUser()
{
    // Starts from a new scratch record, so the form does not open with the values of the user
    // added before.
    m_scratch = SlaveInput::scratchUser();
    m_form = new SlaveSetAddUserWidget;
    m_form->setUser(&m_scratch);
    connect(m_form, &SlaveSetAddUserWidget::signalSave, this, &SlaveSetUser::onUserSaved);
    m_form->showOver(this);
}

void SlaveSetUser::onUserSaved()
{
    SlaveManage *slaves = SlaveManage::instance();
    // The id must be set before the row and the pending record are made, as both carry it. With 4
    // as the highest pending id, the new user gets 5.
    m_scratch.ID = slaves->maxPendingUserId() + 1;
    m_table->addUserRow(store::fieldText(m_scratch.Name), store::fieldText(m_scratch.Remark),
                        m_scratch.ID);
    slaves->addPendingUser(m_scratch);
}

void SlaveSetUser::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(200, 201, 204));
    painter.drawRect(QRect(QPoint(90, 0), QPoint(508, 298)));
}

SlaveSetAddUserWidget *SlaveSetUser::openForm() const
{
    // The QPointer turns null once the closed form has been deleted.
    return m_form;
}
