// The profile page's organisation tree over the real visitor store: the tree built from stores
// of several shapes, its right-button menus, adding groups and child groups under the next
// ids, the name pop-up, deleting with the question, the limits of ids and names, and the
// demo seed's organisations and persons.

#include "KitTest.h"
#include "ProfileTestSupport.h"

#include "OrgKey.h"
#include "OrgTree.h"
#include "Popwindow.h"

#include "DemoSeed.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// One organisation to store before a tree is built. The name is a UTF-8 literal and is decoded
// with fromUtf8() when it is stored.
struct Org
{
    int orgId;
    int parentId;
    const char *name;
};

// Each item as "<depth> <text> <key>", depth first.
QStringList itemsOf(OrgTree &tree)
{
    // The iterator visits a parent before its children and the children before the next sibling,
    // so the order of the lines shows the shape of the tree together with the depths.
    QStringList out;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        // The text and the key go in with one arg() call, so a "%3" inside a name would not be
        // taken for a place marker.
        out << QStringLiteral("%1 %2 %3").arg(depth).arg((*it)->text(0), OrgTree::keyOf(*it));
    }
    return out;
}

// Searches all levels and gives the first match, or null when there is none. The tests look items
// up again after a change and don't keep pointers, since a rebuilt tree has new items.
QTreeWidgetItem *itemNamed(OrgTree &tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found =
        tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Keeps the menu's order, so a comparison checks the order of the actions as well as their texts.
QStringList actionTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << action->text();
    return out;
}

} // namespace

// Lets a QList<Org> travel through the QVariant behind addColumn() and QFETCH(). It specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Org>)

class ProfileOrgTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_session.start(); }
    void cleanup() { m_session.stop(); }

    // A key is the parent's id in four digits, the organisation's own id in four digits, and a
    // closing 0. For 12 under 3 that is 0003, 0012 and 0. Top-level organisations have parent 0.
    void keys_data()
    {
        QTest::addColumn<int>("parent");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("12 under 3") << 3 << 12 << "000300120";
        QTest::newRow("top level") << 0 << 1 << "000000010";
        QTest::newRow("largest id") << 9999 << 9999 << "999999990";
    }
    void keys()
    {
        QFETCH(int, parent);
        QFETCH(int, id);
        QFETCH(QString, key);
        QCOMPARE(OrgKey::make(parent, id), key);
        // Only the middle four digits are read back: "000300120" gives 12, whatever the parent is.
        QCOMPARE(OrgKey::orgIdOf(key), id);
        QVERIFY(OrgKey::isOrgKey(key));
        QVERIFY(!OrgKey::isOrgKey(QString()));
        // This key has the right length and digits but ends in 1, so the last character must be
        // checked as well.
        QVERIFY(!OrgKey::isOrgKey(key.left(8) + QLatin1Char('1')));
    }

    void treeFollowsTheStore_data()
    {
        QTest::addColumn<QList<Org>>("orgs");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << QList<Org>{} << QStringList{};
        QTest::newRow("top level only")
            << QList<Org>{{1, 0, "North"}, {2, 0, "South"}}
            << QStringList{"0 North 000000010", "0 South 000000020"};
        QTest::newRow("three levels")
            << QList<Org>{{1, 0, "Head"}, {3, 1, "Branch"}, {12, 3, "Desk"}, {4, 1, "Lab"},
                          {5, 0, "Other"}}
            << QStringList{"0 Head 000000010", "1 Branch 000100030", "2 Desk 000300120",
                           "1 Lab 000100040", "0 Other 000000050"};
        // Ids and store order run against the hierarchy here: a child is read before the parent it
        // hangs under, and the tree must still come out whole.
        QTest::newRow("children stored before their parents")
            << QList<Org>{{12, 3, "Desk"}, {3, 1, "Branch"}, {1, 0, "Head"}}
            << QStringList{"0 Head 000000010", "1 Branch 000100030", "2 Desk 000300120"};
        // 7 and 8 name each other as parent, so neither can be reached from the top level. The
        // tree stays empty, and building it must come to an end.
        QTest::newRow("parent missing, loop") << QList<Org>{{7, 8, "Lost"}, {8, 7, "Loop"}}
                                              << QStringList{};
    }
    void treeFollowsTheStore()
    {
        QFETCH(QList<Org>, orgs);
        QFETCH(QStringList, items);
        for (const Org &org : orgs)
            profiletest::addOrg(org.orgId, org.parentId, QString::fromUtf8(org.name));
        // The tree reads the store when it is constructed, so the organisations have to be stored
        // before this line.
        OrgTree tree;
        QCOMPARE(itemsOf(tree), items);
        QCOMPARE(tree.width(), 180);
        QVERIFY(tree.isHeaderHidden());
        QCOMPARE(tree.columnCount(), 1);
        QVERIFY(tree.styleSheet().contains(QStringLiteral(":/deviceTree/vline")));
    }

    // The menus are first checked by building them directly, then through real presses, which also
    // show that a press reaches the right one.
    void menusOnItemsAndEmptySpace()
    {
        profiletest::addOrg(1, 0, QStringLiteral("Head"));
        OrgTree tree;
        tree.resize(180, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // The menu is handed over without being opened, and the test owns it. Declared after the
        // tree, it is destroyed before it.
        std::unique_ptr<QMenu> onItem(tree.contextMenuFor(tree.topLevelItem(0)));
        QCOMPARE(actionTexts(onItem.get()), (QStringList{"Add Child Group", "Del Group"}));
        std::unique_ptr<QMenu> onSpace(tree.contextMenuFor(nullptr));
        QCOMPARE(actionTexts(onSpace.get()), QStringList{"Add Group"});

        // A real right press on an item: the menu, then the ordinary press.
        QSignalSpy pressed(&tree, &QTreeWidget::itemPressed);
        QStringList shown;
        // Queued before the press, because the press only returns once the menu has closed. The
        // timer fires while the menu is open, reads it and closes it.
        QTimer::singleShot(0, [&shown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = actionTexts(menu);
                menu->close();
            }
        });
        const QRect first = tree.visualItemRect(tree.topLevelItem(0));
        QTest::mousePress(tree.viewport(), Qt::RightButton, {}, first.center());
        QCOMPARE(shown, (QStringList{"Add Child Group", "Del Group"}));
        // The menu doesn't swallow the press: the tree still reports the item pressed, exactly
        // once.
        QCOMPARE(pressed.count(), 1);
        QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, first.center());

        // Cleared so that a menu that doesn't open in the second half leaves an empty list.
        shown.clear();
        QTimer::singleShot(0, [&shown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = actionTexts(menu);
                menu->close();
            }
        });
        // The tree is 300 px high and holds a single item at the top, so y = 250 is empty space.
        QTest::mousePress(tree.viewport(), Qt::RightButton, {}, QPoint(90, 250));
        QCOMPARE(shown, QStringList{"Add Group"});
    }

    // Ids are counted over the whole store and not per parent: the first child of Head gets 3
    // because 1 and 2 are taken at the top level, which makes its key "000100030".
    void addAndAddChild()
    {
        OrgTree tree;
        // The first organisation of an empty store gets 1.
        tree.addGroup(QStringLiteral("Head"));
        QCOMPARE(itemsOf(tree), QStringList{"0 Head 000000010"});
        tree.addGroup(QStringLiteral("Other"));
        tree.addChildGroup(itemNamed(tree, "Head"), QStringLiteral("Branch"));
        QCOMPARE(itemsOf(tree),
                 (QStringList{"0 Head 000000010", "1 Branch 000100030", "0 Other 000000020"}));
        tree.addChildGroup(itemNamed(tree, "Branch"), QStringLiteral("Desk"));
        QCOMPARE(profiletest::orgRows(),
                 (QStringList{"1 0 Head", "2 0 Other", "3 1 Branch", "4 3 Desk"}));
        // Adding changes the tree shown and the store separately. Rebuilding from the store must
        // give the same items in the same order.
        const QStringList shown = itemsOf(tree);
        tree.reload();
        QCOMPARE(itemsOf(tree), shown);
    }

    // The next id is one more than the largest stored, so a gap isn't filled: with 1 and 3 left,
    // the new organisation gets 4, not 2. Once 4 itself is deleted, the largest is 3 and 4 is
    // given out again.
    void idsAfterDeletions()
    {
        for (int id : {1, 2, 3})
            profiletest::addOrg(id, 0, QStringLiteral("Org %1").arg(id));
        OrgTree tree;
        // Answers every question of this test with Yes; without it the deletions would depend on
        // the recorder's default.
        m_session.messages->answer = NMessageBox::Yes;
        tree.deleteGroup(itemNamed(tree, "Org 2"));
        tree.addGroup(QStringLiteral("Next"));
        QCOMPARE(OrgTree::keyOf(itemNamed(tree, "Next")), QStringLiteral("000000040"));
        // The largest deleted: its id is given again.
        tree.deleteGroup(itemNamed(tree, "Next"));
        tree.addGroup(QStringLiteral("Again"));
        QCOMPARE(OrgTree::keyOf(itemNamed(tree, "Again")), QStringLiteral("000000040"));
    }

    // With No, the tree and the store stay as they were. With Yes, Head goes together with Branch
    // and Desk below it, and only Other, which isn't under it, is left.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("No") << int(NMessageBox::No)
                            << QStringList{"0 Head 000000010", "1 Branch 000100020",
                                           "2 Desk 000200030", "0 Other 000000040"}
                            << QStringList{"1 0 Head", "2 1 Branch", "3 2 Desk", "4 0 Other"};
        QTest::newRow("Yes") << int(NMessageBox::Yes) << QStringList{"0 Other 000000040"}
                             << QStringList{"4 0 Other"};
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, items);
        QFETCH(QStringList, rows);
        profiletest::addOrg(1, 0, QStringLiteral("Head"));
        profiletest::addOrg(2, 1, QStringLiteral("Branch"));
        profiletest::addOrg(3, 2, QStringLiteral("Desk"));
        profiletest::addOrg(4, 0, QStringLiteral("Other"));
        // The person belongs to Desk, two levels below the organisation deleted, so the last check
        // covers the deepest one removed.
        QVERIFY(profiletest::addPerson(1, 3, QStringLiteral("Guest of the desk")));
        OrgTree tree;
        m_session.messages->answer = answer;
        tree.deleteGroup(itemNamed(tree, "Head"));
        QCOMPARE(m_session.messages->texts, QStringList{"Delete?"});
        // The question must offer both buttons, and it is asked once for the whole branch, not
        // once for each organisation.
        QCOMPARE(m_session.messages->masks, QList<int>{NMessageBox::Yes | NMessageBox::No});
        QCOMPARE(itemsOf(tree), items);
        QCOMPARE(profiletest::orgRows(), rows);
        // Persons stay stored.
        QCOMPARE(profiletest::personRows().size(), 1);
    }

    // Only an empty text is refused. Blanks count as a name and are stored untrimmed, and the
    // Cyrillic name shows that text beyond ASCII comes back from the store unchanged.
    void namePopup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("a name") << QString::fromUtf8("Филиал") << true;
    }
    void namePopup()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        OrgTree tree;
        // The pop-up isn't modal, so the call returns while it is open. It deletes itself after
        // closing, hence the QPointer.
        QPointer<Popwindow> pop = tree.askGroupName();
        QVERIFY(pop->isVisible());
        QVERIFY(pop->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!pop->isModal());
        QSignalSpy named(pop.data(), &Popwindow::signalName);
        pop->nameEdit()->setText(text);
        QTest::mouseClick(pop->okButton(), Qt::LeftButton);
        QCOMPARE(named.count(), accepted ? 1 : 0);
        QCOMPARE(m_session.messages->texts,
                 accepted ? QStringList() : QStringList{QStringLiteral("Name is empty!")});
        // An accepted name closes the pop-up, which may be gone already or only hidden until its
        // deletion is delivered. A refused one leaves it open for another try.
        QCOMPARE(pop.isNull() || !pop->isVisible(), accepted);
        // Accepting the name also stores the group, at the top level and with id 1. A refusal
        // stores nothing.
        QCOMPARE(profiletest::orgRows(),
                 accepted ? QStringList{QStringLiteral("1 0 ") + text} : QStringList());
        // After a refusal Cancel must close and delete the pop-up. Its deletion is deferred, so it
        // is delivered by hand before the check.
        if (pop) {
            QTest::mouseClick(pop->cancelButton(), Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(pop.isNull());
        }
    }

    void childPopupAddsUnderItsParent()
    {
        profiletest::addOrg(1, 0, QStringLiteral("Head"));
        OrgTree tree;
        Popwindow *pop = tree.askChildGroupName(tree.topLevelItem(0));
        // The tree is rebuilt while the pop-up is open: the parent is found again.
        tree.reload();
        // The item given to askChildGroupName() belonged to the tree before the reload. Branch can
        // only end up under Head if the pop-up's answer doesn't go through that old item.
        pop->nameEdit()->setText(QStringLiteral("Branch"));
        pop->onOk();
        QCOMPARE(itemsOf(tree), (QStringList{"0 Head 000000010", "1 Branch 000100020"}));
    }

    // An id has four digits in a key, so nothing can follow 9999. Both ways of adding must refuse
    // with a message and leave the store and the tree unchanged.
    void limits()
    {
        profiletest::addOrg(9999, 0, QStringLiteral("Last"));
        OrgTree tree;
        tree.addGroup(QStringLiteral("One too many"));
        tree.addChildGroup(tree.topLevelItem(0), QStringLiteral("Also too many"));
        QCOMPARE(m_session.messages->texts, (QStringList{"Too many organizations!",
                                                 "Too many organizations!"}));
        QCOMPARE(profiletest::orgRows(), QStringList{"9999 0 Last"});
        QCOMPARE(itemsOf(tree), QStringList{"0 Last 000099990"});

        // The second half needs free ids again. The new tree is built after this call because it
        // reads the store on construction.
        profiletest::freshStore();
        OrgTree fresh;
        // 100 two-byte characters: cut at 127 bytes, on a character boundary.
        fresh.addGroup(QString(100, QChar(0x00e9)));
        // Each é takes two bytes in UTF-8, so 100 of them are 200 bytes. 63 take 126 bytes; the
        // 64th would need bytes 127 and 128 and is dropped whole rather than split.
        QCOMPARE(profiletest::orgRows(),
                 QStringList{QStringLiteral("1 0 ") + QString(63, QChar(0x00e9))});
        // The item shows the name as cut, so the tree agrees with what a reload would read.
        QCOMPARE(fresh.topLevelItem(0)->text(0), QString(63, QChar(0x00e9)));
    }

    // The seed writes to the store of the current folder, so the test works in a temporary one and
    // puts the folder back afterwards.
    void demoSeedStoresProfiles()
    {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path());
        // The store is one shared instance. It has to be released after the folder changes, so
        // that the next use opens a store in the new folder and not the one already open.
        SqlVisitorDatabase::release();
        QString error;
        const bool seeded = seedDemoProfiles(&error);
        // Everything is read into local lists first and checked only after the folder is restored.
        // A failed check returns at once and would otherwise leave the following tests in the
        // temporary folder.
        QList<OrgInfo> orgs;
        QList<PersonDBInfo> reception, company, black, none;
        SqlVisitorDatabase *store = SqlVisitorDatabase::instance();
        store->getOrgs(orgs);
        store->getPersonsByOrg(reception, 2);
        store->getPersonsByOrg(company, 1);
        store->getPersonsByOrg(black, -1);
        const int next = store->getNextPersonId();
        // Closes the seeded store before the temporary folder is left and removed.
        SqlVisitorDatabase::release();
        QDir::setCurrent(before);
        QVERIFY2(seeded, qPrintable(error));
        QCOMPARE(orgs.size(), 2);
        QCOMPARE(orgs.at(0).name, QStringLiteral("Demo company"));
        QCOMPARE(orgs.at(0).parentId, 0);
        QCOMPARE(orgs.at(1).name, QStringLiteral("Reception"));
        QCOMPARE(orgs.at(1).parentId, orgs.at(0).orgId);
        // The store:: inside is the namespace, although a local pointer has the same name: before
        // :: only namespaces and types are looked up.
        const auto names = [](const QList<PersonDBInfo> &persons) {
            QStringList out;
            for (const PersonDBInfo &p : persons)
                out << store::fieldText(p.name);
            return out;
        };
        QCOMPARE(names(reception), (QStringList{"Alice Martin", "Bruno Keller"}));
        QCOMPARE(names(company), QStringList{"Chen Wei"});
        // Organisation -1 is the blacklist, which isn't among the two organisations listed.
        QCOMPARE(names(black), (QStringList{"Dana Roth", "Emil Novak"}));
        // The five persons of the three lists take the ids up to 5, so the next one is 6.
        QCOMPARE(next, 6);
    }

private:
    profiletest::Session m_session;
};

KIT_TEST_MAIN(ProfileOrgTreeTest)
#include "tst_profileorgtree.moc"
