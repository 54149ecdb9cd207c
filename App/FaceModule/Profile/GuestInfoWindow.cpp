/*
 * Lays out the guest page and wires its parts together: a press in the tree becomes an
 * organisation id that the table lists, the turner's signals move the table's page, and "Add"
 * opens a separate enrolment window. The page keeps no persons itself; the organisation, page
 * number and list live in the table. Device notices also arrive here, for the sake of the feature
 * array that an enrolment leaves to be freed.
 */
#include "GuestInfoWindow.h"

#include "GuestEditWindow.h"
#include "GuestTable.h"
#include "NTurnPage.h"
#include "OrgKey.h"
#include "OrgTree.h"
#include "ProfileStyle.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Widgets/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The table starts with no organisation chosen, so a page turn before the first press in the tree
// finds nothing to read.
GuestInfoWindow::GuestInfoWindow(QWidget *parent)
    : QWidget(parent)
    , m_tree(new OrgTree(this))
    , m_table(new GuestTable(OrgKey::kNoneChosen, this))
    , m_turnPage(new NTurnPage(this))
    , m_name(new QLineEdit(this))
    , m_gender(new QLineEdit(this))
    , m_id(new QLineEdit(this))
    , m_search(new QPushButton(this))
    , m_add(new QPushButton(tr("Add"), this))
{
    setStyleSheet(ProfileStyle::fieldStyleSheet());
    auto *left = new QVBoxLayout;
    left->addWidget(new Label(tr("Organization"), this));
    left->addWidget(m_tree);

    m_search->setFixedSize(24, 24);
    m_search->setStyleSheet(QStringLiteral("image: url(:/common/search);"));
    m_add->setFixedSize(72, 24);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(50, 0, 100, 0);
    searchRow->addWidget(new QLabel(tr("Name:"), this));
    searchRow->addWidget(m_name);
    searchRow->addWidget(new QLabel(tr("Gender:"), this));
    searchRow->addWidget(m_gender);
    searchRow->addWidget(new QLabel(tr("ID:"), this));
    searchRow->addWidget(m_id);
    searchRow->addWidget(m_search);
    searchRow->addStretch();
    searchRow->addWidget(m_add);

    auto *right = new QVBoxLayout;
    right->addWidget(new Label(tr("Advanced Search"), this));
    right->addLayout(searchRow);
    right->addWidget(m_table);
    right->addWidget(m_turnPage);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->addLayout(left);
    outer->addLayout(right);

    connect(m_turnPage, &NTurnPage::signalNextPage, m_table, &GuestTable::nextPage);
    connect(m_turnPage, &NTurnPage::signalPrePage, m_table, &GuestTable::prevPage);
    connect(m_tree, &QTreeWidget::itemPressed, this, &GuestInfoWindow::onOrgPressed);
    connect(m_add, &QPushButton::clicked, this, &GuestInfoWindow::openForm);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &GuestInfoWindow::onDeviceNotice);
}

void GuestInfoWindow::onOrgPressed(QTreeWidgetItem *item, int)
{
    // Without an item the table keeps what it shows.
    if (item)
        m_table->showOrg(OrgKey::orgIdOf(OrgTree::keyOf(item)));
}

// The form has no parent and deletes itself on closing, so the returned pointer is good only while
// the form is open and must not be kept or deleted by the caller.
GuestEditWindow *GuestInfoWindow::openForm()
{
    // The table is not refreshed when the form closes: pressing the organisation again
    // shows the new person.
    auto *form = new GuestEditWindow;
    form->show();
    return form;
}

void GuestInfoWindow::onDeviceNotice(void *data)
{
    auto *notice = static_cast<DEVICENOTICE *>(data);
    if (!notice)
        return;
    // The reference keeps the notice alive while its fields are read and changed; a return added
    // below must still reach Release().
    notice->AddRef();
    // The enrolment form's feature array comes back with its reply: freed here, once.
    if (notice->type == LOT_FaceLib_AddFeature && !notice->dataTaken()) {
        if (void *array = notice->takeData()) {
            releaseNoticeData(array);
            // No later receiver reads the freed array.
            notice->data = nullptr;
        }
    }
    notice->Release();
}
