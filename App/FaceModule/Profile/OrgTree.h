#pragma once

#include "Records/OrgInfo.h"

#include <QList>
#include <QTreeWidget>

class Popwindow;
class QMenu;

// The organisation tree of the guest page, read from the visitor store in store order, each
// item keyed (column 0, user role) by its organisation key. A right press offers adding a
// group or a child group and deleting one.
class OrgTree : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kKeyRole = Qt::UserRole;

    explicit OrgTree(QWidget *parent = nullptr);

    static QString keyOf(const QTreeWidgetItem *item);
    QList<OrgInfo> orgs() const { return m_orgs; }

    void reload();
    // Both store the organisation under the next id and append its item; nothing once the
    // ids are used up.
    void addGroup(const QString &name);
    void addChildGroup(QTreeWidgetItem *parent, const QString &name);
    // Asks first; on Yes removes the organisation and everything below it and reloads.
    void deleteGroup(QTreeWidgetItem *item);

    // The name pop-ups, opened at the cursor; each hands its name to the add operation.
    Popwindow *askGroupName();
    Popwindow *askChildGroupName(QTreeWidgetItem *parent);
    // The right-button menu for an item (null: empty space); the caller runs and deletes it.
    QMenu *contextMenuFor(QTreeWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTreeWidgetItem *buildTopLevel(const OrgInfo &org);
    void addChildItems(QTreeWidgetItem *item, QList<int> &path);
    QTreeWidgetItem *itemOfOrg(int orgId) const;
    // The id the next organisation gets, or 0 with the message when none is left.
    int takeNextOrgId();

    QList<OrgInfo> m_orgs;
};
