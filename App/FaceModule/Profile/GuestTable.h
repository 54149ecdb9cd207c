#pragma once

#include "Records/PersonDBInfo.h"

#include <QList>
#include <QTableWidget>

class Picwindow;
class QMenu;

// The persons of one organisation (-1: the blacklist), a page at a time: as many 40-px rows
// as the table's height holds. A right press offers deleting a person and looking at the
// person's stored face picture.
class GuestTable : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;
    static constexpr int kHeaderHeight = 35;
    static constexpr int kPersonIdRole = Qt::UserRole;
    enum Column { NumberColumn, NameColumn, GenderColumn, IdColumn, AddressColumn, NoteColumn };

    // `org`: the organisation listed until showOrg names another.
    explicit GuestTable(int org = -1, QWidget *parent = nullptr);

    // Whole rows below the header, at least one so that paging never divides by nothing.
    static int rowsPerPage(int tableHeight, int headerHeight);
    // The last page that holds an entry; 0 for none.
    static int lastPage(int count, int rowsPerPage);
    static double columnShare(int column);

    int currentOrg() const { return m_org; }
    int pageIndex() const { return m_page; }
    int personCount() const { return m_persons.size(); }
    int rowsPerPage() const;

    // The right-button menu's operations on the row under a point of the viewport; "No
    // select!" when there is none.
    void deleteAt(const QPoint &pos);
    Picwindow *lookPictureAt(const QPoint &pos);
    // The right-button menu for a point of the viewport; the caller runs and deletes it.
    QMenu *contextMenuAt(const QPoint &pos);

public slots:
    void showOrg(int org);
    void showPage(bool reload);
    void nextPage();
    void prevPage();
    // Reads the blacklist and shows its first rows; organisation and page stay as they are.
    void reloadBlacklist();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void readPersons(int org);
    void fill(int first);
    int personIdAt(const QPoint &pos, bool *found) const;

    int m_org;
    int m_page = 0;
    QList<PersonDBInfo> m_persons;
};
