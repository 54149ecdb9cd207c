/*
 * Shows the blacklist table under an Add button and keeps it current. A single-shot timer starts
 * the first read, and each form opened here causes another read when it is destroyed, whether or
 * not a person was saved.
 */
#include "BlackGuestWindow.h"

#include "GuestEditWindow.h"
#include "GuestTable.h"
#include "OrgKey.h"
#include "ProfileStyle.h"

#include "Widgets/TickTimer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

BlackGuestWindow::BlackGuestWindow(QWidget *parent)
    : QWidget(parent)
    , m_table(new GuestTable(OrgKey::kBlacklist, this))
    , m_add(new QPushButton(tr("Add"), this))
    , m_firstRead(new TickTimer(this))
{
    setStyleSheet(ProfileStyle::fieldStyleSheet());
    m_add->setFixedWidth(50);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_add);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_table);
    connect(m_add, &QPushButton::clicked, this, &BlackGuestWindow::openBlackForm);
    m_firstRead->setSingleShot(true);
    connect(m_firstRead, &TickTimer::timeout, this, &BlackGuestWindow::initblack);
    m_firstRead->start(kFirstReadMs);
}

void BlackGuestWindow::initblack()
{
    m_table->reloadBlacklist();
}

GuestEditWindow *BlackGuestWindow::openBlackForm()
{
    auto *form = new GuestEditWindow;
    form->setBlack(true);
    form->show();
    // The form deletes itself on close, so its destruction marks the end of the entry. With the
    // table as receiver, the connection ends if the table goes first.
    connect(form, &QObject::destroyed, m_table, &GuestTable::reloadBlacklist);
    return form;
}
