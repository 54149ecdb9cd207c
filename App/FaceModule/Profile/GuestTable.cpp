/*
 * Shows one organisation's persons a page at a time. The whole list is read from the store and
 * held in memory, and fill() turns the slice that starts at page times rows per page into table
 * rows. The page size is worked out from the current height whenever it is needed. Each name cell
 * carries its person's id, which is how the right-button operations get from a point to a stored
 * person.
 */
#include "GuestTable.h"

#include "OrgKey.h"
#include "Picwindow.h"

#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

namespace {

const double kColumnShares[] = {0.057, 0.131, 0.075, 0.185, 0.396, 0.157};

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

GuestTable::GuestTable(int org, QWidget *parent) : QTableWidget(parent), m_org(org)
{
    setColumnCount(6);
    setHorizontalHeaderLabels({tr("No."), tr("Name"), tr("Gender"), tr("ID"), tr("Address"),
                               tr("Note")});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // The shares decide every width, also below the style's minimum section.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section{background:#edf1f7;color:#4e7392;border:none;"
                       "border-bottom:1px solid #c7d5e0;height:35px;}"));
    setStyleSheet(QStringLiteral("QTableWidget{background:#edf1f7;border:1px solid #c7d5e0;}"));
}

// A height of 460 with a header of 35 leaves 425 pixels, which is 10 whole rows; a height of 60
// would give 0 and is raised to 1.
int GuestTable::rowsPerPage(int tableHeight, int headerHeight)
{
    return std::max(1, (tableHeight - headerHeight) / kRowHeight);
}

// Pages count from 0. With 10 rows a page, 20 persons end on page 1 and 21 on page 2; taking one
// off the count keeps a full last page from being followed by an empty one.
int GuestTable::lastPage(int count, int rowsPerPage)
{
    return count <= 0 ? 0 : (count - 1) / std::max(1, rowsPerPage);
}

double GuestTable::columnShare(int column)
{
    return column >= 0 && column < 6 ? kColumnShares[column] : 0.0;
}

int GuestTable::rowsPerPage() const
{
    return rowsPerPage(height(), horizontalHeader()->height());
}

// The old list is cleared first, so choosing no organisation leaves an empty list and not the
// previous persons.
void GuestTable::readPersons(int org)
{
    m_persons.clear();
    // No organisation chosen yet: nothing to list.
    if (org == OrgKey::kNoneChosen)
        return;
    SqlVisitorDatabase::instance()->getPersonsByOrg(m_persons, org);
}

// `first` is an index into the whole list. With 10 rows a page and 23 persons, first = 20 gives
// three rows numbered 21 to 23; a start past the end gives an empty table.
void GuestTable::fill(int first)
{
    clearContents();
    setRowCount(0);
    const int n = rowsPerPage();
    for (int i = first; i < first + n && i < m_persons.size(); ++i) {
        const PersonDBInfo &person = m_persons.at(i);
        const int row = rowCount();
        setRowCount(row + 1);
        setRowHeight(row, kRowHeight);
        setItem(row, NumberColumn, centred(QString::number(i + 1)));
        QTableWidgetItem *name = centred(store::fieldText(person.name));
        // personIdAt() reads the id back from this cell, so it must stay on the name column.
        name->setData(kPersonIdRole, person.personId);
        setItem(row, NameColumn, name);
        setItem(row, GenderColumn, centred(person.sex != 0 ? tr("Female") : tr("Male")));
        setItem(row, IdColumn, centred(store::fieldText(person.certificate)));
        setItem(row, AddressColumn, centred(store::fieldText(person.company)));
        setItem(row, NoteColumn, centred(QString()));
    }
}

void GuestTable::showOrg(int org)
{
    m_org = org;
    m_page = 0;
    readPersons(org);
    fill(0);
}

void GuestTable::showPage(bool reload)
{
    if (reload)
        readPersons(m_org);
    fill(m_page * rowsPerPage());
}

// The limit comes from the list already held, before showPage() reads it again; with an empty list
// the page stays 0.
void GuestTable::nextPage()
{
    m_page = std::min(m_page + 1, lastPage(m_persons.size(), rowsPerPage()));
    showPage(true);
}

void GuestTable::prevPage()
{
    m_page = std::max(0, m_page - 1);
    showPage(true);
}

void GuestTable::reloadBlacklist()
{
    readPersons(OrgKey::kBlacklist);
    fill(0);
}

// Tells the user itself when no row lies under the point, so callers just return. They must test
// `found`, as the 0 returned then is not a person's id.
int GuestTable::personIdAt(const QPoint &pos, bool *found) const
{
    const int row = rowAt(pos.y());
    const QTableWidgetItem *name = row >= 0 ? item(row, NameColumn) : nullptr;
    *found = name != nullptr;
    if (!name) {
        NMessageBox::showMessage(tr("No select!"), NMessageBox::Ok);
        return 0;
    }
    return name->data(kPersonIdRole).toInt();
}

// Reads the list again after deleting, so the rows and their numbers close up.
void GuestTable::deleteAt(const QPoint &pos)
{
    bool found = false;
    const int personId = personIdAt(pos, &found);
    if (!found)
        return;
    SqlVisitorDatabase::instance()->deletePerson(personId);
    showPage(true);
}

Picwindow *GuestTable::lookPictureAt(const QPoint &pos)
{
    bool found = false;
    const int personId = personIdAt(pos, &found);
    if (!found)
        return nullptr;
    auto person = std::make_unique<PersonDBInfo>();
    SqlVisitorDatabase::instance()->getPersonById(*person, personId);
    auto *window = new Picwindow;
    window->setPicture(store::fieldText(person->picturePath));
    window->show();
    return window;
}

// The actions keep a copy of the point, not a row or an id; the person is looked up when an action
// is triggered.
QMenu *GuestTable::contextMenuAt(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    const QIcon deleteIcon = lumora::pictureIcon(QStringLiteral(":/resourceManage/delete_hover"));
    connect(menu->addAction(deleteIcon, tr("Del")), &QAction::triggered, this,
            [this, pos] { deleteAt(pos); });
    const QIcon lookIcon = lumora::pictureIcon(QStringLiteral(":/deviceTree/play"));
    connect(menu->addAction(lookIcon, tr("Look Pic")), &QAction::triggered, this,
            [this, pos] { lookPictureAt(pos); });
    return menu;
}

void GuestTable::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so that it has handled the press, selection included, before the
    // menu opens.
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    QMenu *menu = contextMenuAt(event->pos());
    // Blocks until the menu closes, and a chosen action has run by then, so the menu can be
    // deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}

void GuestTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // Widths are cut to whole pixels: at a table width of 800 the name column gets 800 * 0.131 =
    // 104.8, so 104.
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, int(width() * kColumnShares[column]));
}
