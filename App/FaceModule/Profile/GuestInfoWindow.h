#pragma once

#include <QWidget>

class GuestEditWindow;
class GuestTable;
class NTurnPage;
class OrgTree;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

// The guest page of the profile window: the organisation tree on the left; the search row
// with "Add", the pressed organisation's persons and the page turner on the right. It also
// frees the feature arrays that come back with the replies to enrolments (903).
class GuestInfoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit GuestInfoWindow(QWidget *parent = nullptr);

    OrgTree *orgTree() const { return m_tree; }
    GuestTable *guestTable() const { return m_table; }
    NTurnPage *turnPage() const { return m_turnPage; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *searchButton() const { return m_search; }

public slots:
    void onOrgPressed(QTreeWidgetItem *item, int column);
    GuestEditWindow *openForm();
    void onDeviceNotice(void *notice);

private:
    OrgTree *m_tree;
    GuestTable *m_table;
    NTurnPage *m_turnPage;
    QLineEdit *m_name;
    QLineEdit *m_gender;
    QLineEdit *m_id;
    QPushButton *m_search;
    QPushButton *m_add;
};
