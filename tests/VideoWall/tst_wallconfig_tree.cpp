// The decoder output tree over the fake engine: which decoders and outputs it lists from the
// registry and the decoder cache, the keys its drags carry, "node position" and rebuilding.

#include "WallConfigTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>

using namespace wallconfigtest;
using wallscreentest::addDevice;
using wallscreentest::decoder;

namespace {

// A tree whose drags are recorded instead of run.
class RecordingTree : public DecodingTree
{
public:
    // Each entry joins the drag's plain text and its "Decode-text" payload with a bar, for example
    // "dec20|000020_dec20_0", in the order the drags began.
    QStringList drags;

protected:
    // The override takes over the mime data, so it has to delete it, and only after both texts
    // have been read. No drag loop runs, which lets a test go on right after the mouse events.
    void runDrag(QMimeData *data) override
    {
        drags << data->text() + QLatin1Char('|')
                     + QString::fromUtf8(data->data(QStringLiteral("Decode-text")));
        delete data;
    }
};

// Reads column 0 of the direct children in tree order. The item must not be null, so a caller
// looks it up first.
QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// With MatchExactly alone the search stays on the top level and column 0, so an output of the same
// name is not found. If two decoders share a name, the first one is returned.
QTreeWidgetItem *topItem(const DecodingTree &tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree.findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Presses on the item and moves the pointer, as a drag begins.
void pressAndMove(RecordingTree &tree, QTreeWidgetItem *item)
{
    // A child of a collapsed item has no visible rectangle, so its centre would not lie on the
    // item and the press would miss it.
    tree.expandAll();
    const QPoint at = tree.visualItemRect(item).center();
    QWidget *view = tree.viewport();
    wallscreentest::press(view, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    // Twelve pixels go past Qt's default start distance of 10, so the move counts as a drag and
    // not as a shaky click.
    wallscreentest::press(view, at + QPoint(12, 0), QEvent::MouseMove, Qt::NoButton,
                          Qt::LeftButton);
    // The release ends this press, so a second call on the same tree starts from a clean state.
    wallscreentest::press(view, at + QPoint(12, 0), QEvent::MouseButtonRelease, Qt::LeftButton,
                          Qt::NoButton);
}

// The name matters here because the numbered children are built from it: "Dock" with two outputs
// gives "Dock_1" and "Dock_2".
DeviceInfo splitDecoder(int id, const QString &name, const QString &model, int outputs)
{
    DeviceInfo d = decoder(id, model);
    d.name = name;
    d.videoOutNum = outputs;
    return d;
}

} // namespace

// QTest calls init and cleanup around each test function and around each data row, so no row sees
// devices or requests left by another.
class WallConfigTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decodersInAscendingIdOnly();
    void sceneDecoderListsItsConfiguredOutputs();
    void splitModeDecoderListsNumberedOutputs_data();
    void splitModeDecoderListsNumberedOutputs();
    void sceneFamilyIncludesLongerModels();
    void badConfigurationsListNoOutputs_data();
    void badConfigurationsListNoOutputs();
    void nodePositionAsksEverySceneOutput();
    void refreshRebuildsAndForgetsThePress();
};

void WallConfigTreeTest::init()
{
    startFakeSite();
}

void WallConfigTreeTest::cleanup()
{
    stopFakeSite();
}

void WallConfigTreeTest::decodersInAscendingIdOnly()
{
    // The decoders go in as 20, then 4, with camera 9 between them. The tree must leave out the
    // camera and sort by number: sorted as text, "20" would come before "4".
    addDevice(decoder(20, QStringLiteral("KV_VDU_5810")));
    addDevice(wallscreentest::camera(9, 1));
    addDevice(decoder(4, QStringLiteral("VDU4470")));
    RecordingTree tree;
    QCOMPARE(tree.topLevelItemCount(), 2);
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("dec4"));
    QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral("dec20"));
    QCOMPARE(tree.topLevelItem(0)->toolTip(0), QStringLiteral("dec4"));
    // A key is the decoder id padded to six digits, then the item's own id, then its kind. Kind 0
    // is the decoder itself, 1 an output from a configuration and 2 a numbered output.
    QCOMPARE(keyOf(tree.topLevelItem(0)), QStringLiteral("000004_dec4_0"));
    // The decoder item itself can be dragged; the editor refuses its kind 0.
    pressAndMove(tree, tree.topLevelItem(1));
    QCOMPARE(tree.drags, QStringList{QStringLiteral("dec20|000020_dec20_0")});
}

void WallConfigTreeTest::sceneDecoderListsItsConfiguredOutputs()
{
    addDevice(decoder(12, QStringLiteral("VDU4470")));
    // The first value of each output is its state: the two with 1 become enabled items, the one
    // with 2 is listed but disabled. "OUT_2" contains the key's own separator, so the underscores
    // in its key do not all divide fields.
    giveOutputs(12, {{1, "OUT-1", "Left"}, {1, "OUT_2", "Middle"}, {2, "OUT-3", "Right"}});
    RecordingTree tree;
    QTreeWidgetItem *top = topItem(tree, QStringLiteral("dec12"));
    QVERIFY(top);
    QCOMPARE(childTexts(top), (QStringList{"Left", "Middle", "Right"}));
    // This has to be checked before the first pressAndMove, which expands the whole tree.
    QVERIFY(!top->isExpanded());
    QVERIFY(!top->child(0)->isDisabled());
    QVERIFY(top->child(2)->isDisabled());
    QCOMPARE(keyOf(top->child(1)), QStringLiteral("000012_OUT_2_1"));
    pressAndMove(tree, top->child(2));
    // A disabled output is visible but must not start a drag, so the list is still empty before
    // the enabled one is tried.
    QVERIFY(tree.drags.isEmpty());
    pressAndMove(tree, top->child(1));
    QCOMPARE(tree.drags, QStringList{QStringLiteral("Middle|000012_OUT_2_1")});
}

void WallConfigTreeTest::splitModeDecoderListsNumberedOutputs_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<QStringList>("keyEnds");
    // For decoder 7 the first key is "000007_000001_2": the output number is padded to six digits
    // like the decoder id. The rows hold only the tail, and the loop in the test checks the front.
    QTest::newRow("two outputs") << "KV_VDU_5810" << 2 << QStringList{"Dock_1", "Dock_2"}
                                 << QStringList{"_000001_2", "_000002_2"};
    QTest::newRow("fourth generation") << "KV_VDU_5810_G4" << 1 << QStringList{"Dock_1"}
                                       << QStringList{"_000001_2"};
    QTest::newRow("no outputs") << "KV_VDU_5810" << 0 << QStringList() << QStringList();
    QTest::newRow("other model") << "NVD3000" << 2 << QStringList() << QStringList();
    // The model is compared with regard to case, so the lower-case spelling gets a decoder item
    // without children.
    QTest::newRow("case differs") << "kv_vdu_5810" << 2 << QStringList() << QStringList();
}

void WallConfigTreeTest::splitModeDecoderListsNumberedOutputs()
{
    QFETCH(QString, model);
    QFETCH(int, outputs);
    QFETCH(QStringList, children);
    QFETCH(QStringList, keyEnds);
    addDevice(splitDecoder(7, QStringLiteral("Dock"), model, outputs));
    RecordingTree tree;
    QTreeWidgetItem *top = topItem(tree, QStringLiteral("Dock"));
    QVERIFY(top);
    QCOMPARE(childTexts(top), children);
    for (int i = 0; i < keyEnds.size(); ++i) {
        QVERIFY2(keyOf(top->child(i)).endsWith(keyEnds.at(i)), qPrintable(keyOf(top->child(i))));
        QVERIFY(keyOf(top->child(i)).startsWith(QLatin1String("000007_")));
    }
}

void WallConfigTreeTest::sceneFamilyIncludesLongerModels()
{
    // The model only begins with "VDU4470", yet the outputs must come from the configuration, as
    // for the plain model.
    addDevice(decoder(5, QStringLiteral("VDU4470-master")));
    giveOutputs(5, {{1, "A", "Hall A"}});
    RecordingTree tree;
    QCOMPARE(childTexts(topItem(tree, QStringLiteral("dec5"))), QStringList{"Hall A"});
}

void WallConfigTreeTest::badConfigurationsListNoOutputs_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("count beyond 128") << 129;
    QTest::newRow("negative count") << -1;
    QTest::newRow("huge count") << 0x7fffffff;
}

void WallConfigTreeTest::badConfigurationsListNoOutputs()
{
    QFETCH(int, count);
    addDevice(decoder(12, QStringLiteral("VDU4470")));
    // The last argument replaces the count in the configuration while just one output is really
    // there. A count of 129 is one past the limit and must drop the whole list, not cut it to 128.
    giveOutputs(12, {{1, "OUT-1", "Left"}}, count);
    RecordingTree tree;
    QCOMPARE(topItem(tree, QStringLiteral("dec12"))->childCount(), 0);
    // Requests sent while the tree was set up would otherwise be counted below.
    wallscreentest::engine()->clearPosted();
    tree.onSlotPositionNodeFunc(true);
    QVERIFY(wallscreentest::postedOf(LOT_Decode_VideoOutShowName).empty());
}

void WallConfigTreeTest::nodePositionAsksEverySceneOutput()
{
    addDevice(decoder(12, QStringLiteral("VDU4470")));
    addDevice(decoder(13, QStringLiteral("VDU4470")));
    addDevice(decoder(14, QStringLiteral("VDU4470")));
    addDevice(decoder(7, QStringLiteral("KV_VDU_5810")));
    // OUT-2 has state 2 and is disabled in the tree, but "node position" must still ask for it.
    giveOutputs(12, {{1, "OUT-1", "Left"}, {2, "OUT-2", "Right"}});
    giveOutputs(13, {{1, "N-1", "Node"}});
    // Decoder 14's configuration has not come yet.
    RecordingTree tree;
    wallscreentest::engine()->clearPosted();
    // Turns each posted request into "decoder:output:param1". The value 1 goes out when the box is
    // checked and 2 when it is unchecked, so "12:OUT-1:2" ends what "12:OUT-1:1" began. Decoder 7
    // lists numbered outputs and must not appear.
    auto asked = [] {
        QStringList out;
        for (const Korv_Proto_t &r : wallscreentest::postedOf(LOT_Decode_VideoOutShowName))
            out << QStringLiteral("%1:%2:%3").arg(QString::fromUtf8(r.text1),
                                                  QString::fromUtf8(r.text2))
                       .arg(r.param1);
        return out.join(QLatin1Char(' '));
    };
    tree.positionBox()->click();
    QVERIFY(tree.positionBox()->isChecked());
    QCOMPARE(asked(), QStringLiteral("12:OUT-1:1 12:OUT-2:1 13:N-1:1"));
    // The request carries the tree's address as its value, which ties it to the tree that asked.
    for (const Korv_Proto_t &r : wallscreentest::postedOf(LOT_Decode_VideoOutShowName))
        QCOMPARE(r.value, reinterpret_cast<intptr_t>(&tree));
    wallscreentest::engine()->clearPosted();
    tree.positionBox()->click();
    QCOMPARE(asked(), QStringLiteral("12:OUT-1:2 12:OUT-2:2 13:N-1:2"));
}

void WallConfigTreeTest::refreshRebuildsAndForgetsThePress()
{
    addDevice(decoder(12, QStringLiteral("VDU4470")));
    RecordingTree tree;
    tree.resize(200, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QCOMPARE(topItem(tree, QStringLiteral("dec12"))->childCount(), 0);
    QTreeWidgetItem *top = tree.topLevelItem(0);
    const QPoint at = tree.visualItemRect(top).center();
    wallscreentest::press(tree.viewport(), at, QEvent::MouseButtonPress, Qt::LeftButton,
                          Qt::LeftButton);
    QCOMPARE(tree.pressedItem(), top);

    // The configuration arrives: the cache signals and the tree is made anew.
    giveOutputs(12, {{1, "OUT-1", "Left"}});
    // Rebuilding replaces the items, so a remembered press would point to a deleted one. For the
    // same reason "top" must not be used from here on; the move below uses the saved point.
    QCOMPARE(tree.pressedItem(), nullptr);
    QCOMPARE(childTexts(topItem(tree, QStringLiteral("dec12"))), QStringList{"Left"});
    // The button is still down and the move is long enough for a drag, so only the forgotten press
    // keeps one from starting.
    wallscreentest::press(tree.viewport(), at + QPoint(15, 0), QEvent::MouseMove, Qt::NoButton,
                          Qt::LeftButton);
    QVERIFY(tree.drags.isEmpty());
    // The separator follows the tree's width.
    tree.resize(260, 300);
    QApplication::processEvents();
    const auto labels = tree.findChildren<QLabel *>();
    // The separator is found by its geometry: one pixel high at y 26, and as wide as the tree's
    // new 260 pixels.
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel *l) { return l->geometry() == QRect(0, 26, 260, 1); }));
}

WALLSCREEN_TEST_MAIN(WallConfigTreeTest)
#include "tst_wallconfig_tree.moc"
