// The wall wizard's screen editor over the fake engine and a temporary wall store: splits,
// drops with their refusals, loading a stored binding, joining and unjoining, the save at
// Finish, labels, clearing and the window-state replies.

#include "WallConfigTest.h"

#include <QPushButton>
#include <QSignalSpy>

using namespace wallconfigtest;
using wallscreentest::addDevice;
using wallscreentest::decoder;
using wallscreentest::messages;

namespace {

constexpr int kScene = 12;      // "VDU4470"
constexpr int kOtherScene = 13; // "VDU4470"
constexpr int kMasterModel = 15; // "VDU4470-master"
constexpr int kSplit = 7;       // "KV_VDU_5810"
constexpr int kWallId = 8;
const QString kUnbound = QStringLiteral("Unbound Decoder");

// The size is simply rows times columns and is not checked. badStoredWalls() relies on this to
// build records with impossible grids.
TvWallInfo wallRecord(int rows, int cols)
{
    TvWallInfo wall;
    wall.id = kWallId;
    store::setFieldText(wall.name, QStringLiteral("Hall"));
    wall.row = rows;
    wall.col = cols;
    wall.tvsize = rows * cols;
    return wall;
}

// Cells are numbered from 1, row by row, whereas rows, columns and the grid items' indexes count
// from 0.
QRect geometryOf(TvWallRichScreen &editor, int n)
{
    return editor.cell(n)->geometry();
}

QPoint centreOf(TvWallRichScreen &editor, int n)
{
    return geometryOf(editor, n).center();
}

// Gives "row,col rowSpan x colSpan" without the inner spaces, such as "0,0 2x2" for a block of
// four cells in the top left corner, or "-" for a cell that has no place in the grid.
QString placeOf(TvWallRichScreen &editor, int n)
{
    int row = -1, col = -1, rowSpan = 0, colSpan = 0;
    if (!editor.cellPlace(editor.cell(n), row, col, rowSpan, colSpan))
        return QStringLiteral("-");
    return QStringLiteral("%1,%2 %3x%4").arg(row).arg(col).arg(rowSpan).arg(colSpan);
}

QList<VirtualScreenInfo> workingVirtualScreens()
{
    QList<VirtualScreenInfo> out;
    TvWallManage::instance()->getWorkingVirtualScreens(out);
    return out;
}

// When no screen has this id, a default record is returned instead of an error.
// unjoinShowsTheBlockAgain() recognises that case by the empty screenID.
VirtualScreenInfo workingVirtualScreen(const QString &screenId)
{
    for (const VirtualScreenInfo &s : workingVirtualScreens()) {
        if (store::fieldText(s.screenID) == screenId)
            return s;
    }
    return VirtualScreenInfo();
}

QString rectOf(const VirtualScreenInfo &s)
{
    return QStringLiteral("%1,%2,%3,%4").arg(s.left).arg(s.top).arg(s.right).arg(s.bottom);
}

// isVisibleTo() asks whether the cell itself is hidden inside the editor, so the answer does not
// depend on whether the editor's own window is on screen.
QString hiddenCells(TvWallRichScreen &editor)
{
    QStringList out;
    for (int n = 1; n <= editor.cellListSize(); ++n) {
        if (!editor.cell(n)->isVisibleTo(&editor))
            out << QString::number(n);
    }
    return out.join(QLatin1Char(','));
}

// The channel starts at -1, as for a scene output, which is identified by its id. For a split-mode
// decoder the caller passes the output's zero-based channel.
DecodingInfo binding(int device, const QString &output, int screen, int channel = -1)
{
    DecodingInfo d = walltest::decoding(device, output, screen, kWallId);
    d.channel = channel;
    return d;
}

} // namespace

class WallConfigEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void splitOutsideOneToEightChangesNothing();
    void shrinkKeepsTheFirstCellsAndDropsTheRest();
    void refusedDrops_data();
    void refusedDrops();
    void anotherDecoderIsRefusedEverywhere();
    void sceneOutputRepeatsOnlyOnAnotherCell();
    void splitModeOutputKeepsItsNumber();
    void sceneDropNamesTheMaster();
    void subStationDeviceIsLabelledWithItsName();
    void loadedBindingIsCheckedAfterASecond_data();
    void loadedBindingIsCheckedAfterASecond();
    void joinTopLeftBlockAndFinish();
    void joinRefusals_data();
    void joinRefusals();
    void joinInAnEditorWithoutRoomDoesNothing();
    void selectionInJoiningMode();
    void unjoinShowsTheBlockAgain();
    void finishRectangles_data();
    void finishRectangles();
    void splitModeWallStoresNoGrid();
    void labelsAfterRebuild_data();
    void labelsAfterRebuild();
    void badStoredWalls();
    void clearingBindings();
    void windowStateRepliesAreCountedPerCell();

private:
    TvWallRichScreen *newEditor(int rows, int cols);
    void bindAll(TvWallRichScreen *editor);
    TvWallRichScreen *m_editor = nullptr;
};

// The decoders cover the cases the tests tell apart: two devices of one model, one of another
// model and one in split mode with 4 outputs. The messages are cleared last, so a test can compare
// the complete list with what it caused itself.
void WallConfigEditorTest::init()
{
    startFakeSite();
    addDevice(decoder(kScene, QStringLiteral("VDU4470")));
    addDevice(decoder(kOtherScene, QStringLiteral("VDU4470")));
    addDevice(decoder(kMasterModel, QStringLiteral("VDU4470-master")));
    DeviceInfo split = decoder(kSplit, QStringLiteral("KV_VDU_5810"));
    split.videoOutNum = 4;
    addDevice(split);
    messages().clear();
}

// The editor is deleted before the fake site stops, because it is still connected to the site's
// singletons until then.
void WallConfigEditorTest::cleanup()
{
    delete m_editor;
    m_editor = nullptr;
    stopFakeSite();
}

TvWallRichScreen *WallConfigEditorTest::newEditor(int rows, int cols)
{
    m_editor = new TvWallRichScreen;
    m_editor->resize(401, 345);
    m_editor->show();
    // QVERIFY leaves its function with a bare `return`, which does not compile in a function that
    // returns a pointer, hence the void lambda. A failure is recorded, but it leaves only the
    // lambda and newEditor() carries on.
    [this] { QVERIFY(QTest::qWaitForWindowExposed(m_editor)); }();
    // The wall is set before the split, so the cells know the wall's id when they are bound. The
    // events are processed afterwards because the tests read cell geometry straight away.
    m_editor->setTvWall(wallRecord(rows, cols));
    m_editor->setSplit(rows, cols);
    QApplication::processEvents();
    return m_editor;
}

// Every cell bound by a drop of the scene decoder's output of its number.
void WallConfigEditorTest::bindAll(TvWallRichScreen *editor)
{
    // gridSize() returns the number of cells and fills in rows and columns. Cell n gets output
    // "OUT-n", so a test can tell from the output which cell a binding started in.
    int rows = 0, cols = 0;
    const int count = editor->gridSize(rows, cols);
    for (int n = 1; n <= count; ++n) {
        auto drag = sceneOutput(kScene, QStringLiteral("OUT-%1").arg(n));
        editor->cell(n)->dropDecodeData(drag.get());
    }
}

// Each pair goes through the split bar's signal and through a direct call, since both ways have to
// reject it. One pair has 9 rows, one has 0 columns and one has neither rows nor columns.
void WallConfigEditorTest::splitOutsideOneToEightChangesNothing()
{
    TvWallRichScreen *editor = newEditor(2, 2);
    for (auto [rows, cols] : {std::pair{9, 2}, std::pair{2, 0}, std::pair{0, 0}}) {
        emit editor->splitBar()->signalSplitWindow(rows, cols);
        editor->setSplit(rows, cols);
    }
    int rows = 0, cols = 0;
    QCOMPARE(editor->gridSize(rows, cols), 4);
    QCOMPARE(rows, 2);
    QCOMPARE(cols, 2);
    QCOMPARE(editor->cellListSize(), 4);
    // Cell 4 of a 2 x 2 grid has index 3, so its row is 3 / 2 = 1 and its column is 3 % 2 = 1.
    QCOMPARE(placeOf(*editor, 4), QStringLiteral("1,1 1x1"));
}

// Cells survive by number, not by position. Cell 3 moves from row 0, column 2 of the 3 x 3 grid to
// row 1, column 0 of the 2 x 2 grid and keeps OUT-3, so the row and column inside its binding have
// to be rewritten as well.
void WallConfigEditorTest::shrinkKeepsTheFirstCellsAndDropsTheRest()
{
    TvWallRichScreen *editor = newEditor(3, 3);
    bindAll(editor);
    QCOMPARE(workingScreens(), QStringLiteral("1,2,3,4,5,6,7,8,9"));
    editor->setSplit(2, 2);
    QCOMPARE(editor->cellListSize(), 4);
    const QStringList places{"0,0 1x1", "0,1 1x1", "1,0 1x1", "1,1 1x1"};
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(placeOf(*editor, n), places.at(n - 1));
        const DecodingInfo d = editor->cell(n)->decoding();
        QCOMPARE(store::fieldText(d.decodeid), QStringLiteral("OUT-%1").arg(n));
        QCOMPARE(QStringLiteral("%1,%2").arg(d.row).arg(d.col), places.at(n - 1).left(3));
    }
    // The wall lost monitors 5 to 9, and with them their bindings.
    QCOMPARE(workingScreens(), QStringLiteral("1,2,3,4"));
}

// An accepted payload is a six-digit device id, the output and a kind digit joined by underscores,
// such as "000012_OUT-1_1". Kind 1 names a scene output and kind 2 a split-mode output, which must
// be a number. Each row breaks one part of this or uses another mime format.
void WallConfigEditorTest::refusedDrops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("decoder item") << "Decode-text" << QByteArray("000012_dec12_0");
    QTest::newRow("camera") << "Drag-text" << QByteArray("0000000000210000011");
    QTest::newRow("plan view") << "PlanView-text" << QByteArray("planview-3");
    QTest::newRow("no separator") << "Decode-text" << QByteArray("00001201");
    QTest::newRow("id not a number") << "Decode-text" << QByteArray("00x012_OUT-1_1");
    QTest::newRow("kind not a digit") << "Decode-text" << QByteArray("000012_OUT-1_x");
    QTest::newRow("empty") << "Decode-text" << QByteArray();
    // The payload is 7 + 300 + 2 = 309 bytes long and otherwise well formed, so its length alone
    // has to cause the refusal.
    QTest::newRow("longer than a key") << "Decode-text"
                                       << QByteArray("000012_") + QByteArray(300, 'a') + "_1";
    QTest::newRow("device the registry does not know") << "Decode-text"
                                                       << QByteArray("000099_OUT-1_1");
    QTest::newRow("split output not a number") << "Decode-text" << QByteArray("000007_abc_2");
}

void WallConfigEditorTest::refusedDrops()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    TvWallRichScreen *editor = newEditor(2, 2);
    QMimeData data;
    data.setData(format, bytes);
    // Plain text is present in each drag as well, so a refusal also shows that the cell does not
    // fall back on it.
    data.setText(QStringLiteral("text"));
    QVERIFY(!editor->cell(2)->dropDecodeData(&data));
    QCOMPARE(messages(), QStringList{QStringLiteral("invalid operator!")});
    QCOMPARE(editor->cell(2)->text(), kUnbound);
    QVERIFY(!editor->cell(2)->isBound());
    QCOMPARE(workingScreens(), QString());
}

void WallConfigEditorTest::anotherDecoderIsRefusedEverywhere()
{
    TvWallRichScreen *editor = newEditor(2, 2);
    QVERIFY(editor->cell(1)->dropDecodeData(sceneOutput(kScene, QStringLiteral("OUT-1")).get()));
    // Cell 2 is free and cell 1 already holds the only binding. Even replacing that single binding
    // with another decoder is refused. Both decoders have the same model, so the check must
    // compare device ids.
    for (int n : {2, 1}) {
        messages().clear();
        auto other = sceneOutput(kOtherScene, QStringLiteral("N-1"));
        QVERIFY(!editor->cell(n)->dropDecodeData(other.get()));
        QCOMPARE(messages(), QStringList{QStringLiteral("Diffrent nvd master!")});
    }
    QCOMPARE(editor->cell(1)->decoding().deviceid, kScene);
    QVERIFY(!editor->cell(2)->isBound());
    QCOMPARE(workingScreens(), QStringLiteral("1"));
}

// Dropping an output again on the cell that already holds it succeeds without a message. The
// repeat check must therefore skip the target cell and look at the others.
void WallConfigEditorTest::sceneOutputRepeatsOnlyOnAnotherCell()
{
    TvWallRichScreen *editor = newEditor(2, 2);
    auto drag = sceneOutput(kScene, QStringLiteral("OUT-1"));
    QVERIFY(editor->cell(3)->dropDecodeData(drag.get()));
    QVERIFY(editor->cell(3)->dropDecodeData(drag.get()));
    QVERIFY(messages().isEmpty());
    QVERIFY(!editor->cell(4)->dropDecodeData(drag.get()));
    QCOMPARE(messages(), QStringList{QStringLiteral("Repeat bind!")});
    QVERIFY(!editor->cell(4)->isBound());
    QCOMPARE(workingScreens(), QStringLiteral("3"));
}

// Outputs are shown from 1 and stored from 0: output 4 becomes channel 3, and the label adds 1
// again to give "dec7/4". The output id stays empty because the channel identifies the output, and
// the wall is marked as a free window wall.
void WallConfigEditorTest::splitModeOutputKeepsItsNumber()
{
    TvWallRichScreen *editor = newEditor(2, 2);
    QVERIFY(editor->cell(2)->dropDecodeData(splitOutput(kSplit, 4).get()));
    const DecodingInfo d = editor->cell(2)->decoding();
    QCOMPARE(d.channel, 3);
    QCOMPARE(d.screen, 2);
    QCOMPARE(store::fieldText(d.decodeid), QString());
    QCOMPARE(editor->cell(2)->text(), QStringLiteral("dec7/4"));
    QCOMPARE(TvWallManage::instance()->isFreeWindowWall(), 1);
    QList<DecodingInfo> working;
    TvWallManage::instance()->getWorkingDecodings(working);
    QCOMPARE(working.size(), 1);
    QCOMPARE(working.first().channel, 3);
}

void WallConfigEditorTest::sceneDropNamesTheMaster()
{
    giveOutputs(kScene, {{1, "OUT-1", "Left"}, {1, "OUT-2", ""}});
    TvWallRichScreen *editor = newEditor(2, 2);
    // The flag is set to 1 beforehand so that the check for 0 below proves the scene drop resets
    // it. Otherwise the default value could pass the test.
    TvWallManage::instance()->setFreeWindowWall(1);
    QVERIFY(editor->cell(1)->dropDecodeData(sceneOutput(kScene, QStringLiteral("OUT-1")).get()));
    // The output's name from the decoder's configuration.
    QCOMPARE(editor->cell(1)->text(), QStringLiteral("Left"));
    TvWallInfo current;
    TvWallManage::instance()->getCurrentTvWall(current);
    QCOMPARE(current.master, kScene);
    QCOMPARE(TvWallManage::instance()->isFreeWindowWall(), 0);
    // An output without a name keeps the decoder's name and the output id.
    QVERIFY(editor->cell(2)->dropDecodeData(sceneOutput(kScene, QStringLiteral("OUT-2")).get()));
    QCOMPARE(editor->cell(2)->text(), QStringLiteral("dec12/OUT-2"));
    const DecodingInfo d = editor->cell(2)->decoding();
    QCOMPARE(d.tvSN, kWallId);
    QCOMPARE(QStringLiteral("%1,%2").arg(d.row).arg(d.col), QStringLiteral("0,1"));
}

// The id 10004 belongs to a sub-station and not to a decoder in the registry. The drop is accepted
// all the same, and the label is the station's name without the output.
void WallConfigEditorTest::subStationDeviceIsLabelledWithItsName()
{
    SlaveManage *slaves = SlaveManage::instance();
    SlaveStationInfo station;
    station.id = 10004;
    store::setFieldText(station.name, QStringLiteral("North yard"));
    store::setFieldText(station.ip, QStringLiteral("127.0.0.1"));
    // The edit mode and the record have to be set before the push, which takes both from the
    // manager. The requests it posts are discarded afterwards, as they do not belong to the drop.
    slaves->setEditMode(1);
    slaves->setEditSlave(station);
    slaves->pushConfigToSlave();
    wallscreentest::dropPosted();
    TvWallRichScreen *editor = newEditor(2, 2);
    QVERIFY(editor->cell(1)->dropDecodeData(
        decodeDrag(QStringLiteral("010004_OUT-1_1"), QStringLiteral("OUT-1")).get()));
    QCOMPARE(editor->cell(1)->text(), QStringLiteral("North yard"));
    QCOMPARE(editor->cell(1)->decoding().deviceid, 10004);
}

void WallConfigEditorTest::loadedBindingIsCheckedAfterASecond_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("bound");
    QTest::newRow("still reported") << "OUT-1" << "Left" << true;
    QTest::newRow("no longer reported") << "OUT-9" << "Decoder losing" << false;
}

void WallConfigEditorTest::loadedBindingIsCheckedAfterASecond()
{
    QFETCH(QString, output);
    QFETCH(QString, label);
    QFETCH(bool, bound);
    giveOutputs(kScene, {{1, "OUT-1", "Left"}});
    TvWallRichScreen *editor = newEditor(2, 2);
    const DecodingInfo stored = binding(kScene, output, 1);
    // The binding goes into the working list and into the cell separately, so the checks below can
    // tell them apart. With OUT-9 the cell loses its binding while the list keeps the entry.
    TvWallManage::instance()->putWorkingDecoding(stored);
    editor->setCellDecoding(1, stored);
    QCOMPARE(editor->cell(1)->text(), QStringLiteral("Geting information"));
    QVERIFY(editor->cell(1)->statusTimer()->isActive());
    QCOMPARE(editor->cell(1)->statusTimer()->interval(), 1000);
    // The timer is ticked by hand, so the check runs at once and the test does not wait the 1000
    // ms. Until then the cell shows only its waiting text.
    editor->cell(1)->statusTimer()->tick();
    QCOMPARE(editor->cell(1)->text(), label);
    QCOMPARE(editor->cell(1)->isBound(), bound);
    // The wizard's save decides about the stored entry.
    QCOMPARE(workingScreens(), QStringLiteral("1"));
}

void WallConfigEditorTest::joinTopLeftBlockAndFinish()
{
    TvWallRichScreen *editor = newEditor(3, 3);
    bindAll(editor);
    editor->showSplitBar(false);
    editor->setStepMode(1);
    // The cells get their new geometry when the events are processed. Centres read before that
    // could lie in other cells once the split bar has gone.
    QApplication::processEvents();
    dragAcross(editor, centreOf(*editor, 1), centreOf(*editor, 5));
    QCOMPARE(editor->selection(), geometryOf(*editor, 1).united(geometryOf(*editor, 5)));
    editor->onSlotJointScreenFunc();
    QVERIFY(messages().isEmpty());
    // The top left cell grows over the whole block and the other three are hidden, not removed.
    // Cell numbers therefore stay the same after a join.
    QCOMPARE(placeOf(*editor, 1), QStringLiteral("0,0 2x2"));
    QCOMPARE(hiddenCells(*editor), QStringLiteral("2,4,5"));
    QCOMPARE(editor->cell(1)->text(), QStringLiteral("virtualscreen_1"));
    QVERIFY(editor->layoutChanged());
    const QList<GridItemInfo> items = editor->gridItems();
    QCOMPARE(items.size(), 9);
    // Item indexes count from 0, so 1, 3 and 4 are the hidden cells 2, 4 and 5. Hidden items keep
    // their own screen id, as item 4 with "5" shows, which lets an unjoin bring them back.
    for (const GridItemInfo &item : items)
        QCOMPARE(item.show, QList<int>({1, 3, 4}).contains(item.indxx) ? 0 : 1);
    QCOMPARE(store::fieldText(items.at(0).screenID), QStringLiteral("1"));
    QCOMPARE(store::fieldText(items.at(4).screenID), QStringLiteral("5"));
    const VirtualScreenInfo joined = workingVirtualScreen(QStringLiteral("1"));
    QCOMPARE(store::fieldText(joined.name), QStringLiteral("virtualscreen_1"));
    QCOMPARE(joined.tvSN, kWallId);
    // Joining creates a virtual screen for the block alone. The screens of the single cells are
    // added by saveLayout().
    QCOMPARE(workingVirtualScreens().size(), 1);
    // The block's working bindings name its screen; the cells keep their own binding.
    QList<DecodingInfo> working;
    TvWallManage::instance()->getWorkingDecodings(working);
    for (const DecodingInfo &d : working) {
        const QString expected = QList<int>({1, 2, 4, 5}).contains(d.screen)
                                     ? QStringLiteral("1") : QString();
        QCOMPARE(store::fieldText(d.screenID), expected);
    }
    QCOMPARE(store::fieldText(editor->cell(2)->decoding().screenID), QString());

    editor->saveLayout();
    // The block covers two of three columns and rows, so its far edges are 2 * 8192 / 3 = 5461,
    // rounded down. Cell 9 starts at that same value, which leaves no gap between the two.
    QCOMPARE(rectOf(workingVirtualScreen(QStringLiteral("1"))), QStringLiteral("0,0,5461,5461"));
    QCOMPARE(workingVirtualScreen(QStringLiteral("1")).tvSN, 0);
    QCOMPARE(rectOf(workingVirtualScreen(QStringLiteral("9"))),
             QStringLiteral("5461,5461,8192,8192"));
    // Nine cells less the three hidden ones leave 6 screens: the block and five single cells. The
    // stored grid still has all 9 items, and summing their show flags gives the same 6.
    QCOMPARE(workingVirtualScreens().size(), 6);
    GridItemInfo *rows = nullptr;
    int count = 0;
    TvWallManage::instance()->loadGridItems(kWallId, &rows, &count);
    QCOMPARE(count, 9);
    int shown = 0;
    for (int i = 0; i < count; ++i)
        shown += rows[i].show;
    QCOMPARE(shown, 6);
    // loadGridItems() hands its rows to the caller, who has to give them back through freeRows()
    // with the same count.
    TvWallManage::freeRows(rows, count);
}

// The rows also fix the order of the checks by combining two causes: an unbound cell comes before
// split mode, split mode before different models, and different models before an empty output id.
// Changing that order changes which message the user sees.
void WallConfigEditorTest::joinRefusals_data()
{
    // Two cells of the top row, each bound to a decoder and output ("" unbound).
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("firstOutput");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("secondOutput");
    QTest::addColumn<QString>("message");
    QTest::newRow("unbound cell") << kScene << "OUT-1" << 0 << "" << "unbind decoder!";
    QTest::newRow("unbound before split-mode") << kSplit << "" << 0 << "" << "unbind decoder!";
    QTest::newRow("split-mode cell")
        << kScene << "OUT-1" << kSplit << "" << "unsupported operation!";
    QTest::newRow("split-mode before models")
        << kSplit << "" << kMasterModel << "A" << "unsupported operation!";
    QTest::newRow("two models") << kScene << "OUT-1" << kMasterModel << "A"
                                << "unsupported operation between the decoders!";
    QTest::newRow("models before empty output")
        << kScene << "" << kMasterModel << "A" << "unsupported operation between the decoders!";
    QTest::newRow("empty output id") << kScene << "" << kScene << "OUT-2" << "unbind decoder!";
}

void WallConfigEditorTest::joinRefusals()
{
    QFETCH(int, first);
    QFETCH(QString, firstOutput);
    QFETCH(int, second);
    QFETCH(QString, secondOutput);
    QFETCH(QString, message);
    TvWallRichScreen *editor = newEditor(2, 2);
    // Device 0 stands for a cell that is left untouched and so stays unbound.
    if (first)
        editor->setCellDecoding(1, binding(first, firstOutput, 1, 0));
    if (second)
        editor->setCellDecoding(2, binding(second, secondOutput, 2, 0));
    editor->setStepMode(1);
    QApplication::processEvents();
    dragAcross(editor, centreOf(*editor, 1), centreOf(*editor, 2));
    editor->onSlotJointScreenFunc();
    // Exactly one message appears, so the checks stop at the first cause. A refused join leaves no
    // grid items, no screens, no hidden cells and no changed layout, which would otherwise be
    // saved at Finish.
    QCOMPARE(messages(), QStringList{message});
    QVERIFY(editor->gridItems().isEmpty());
    QVERIFY(workingVirtualScreens().isEmpty());
    QCOMPARE(hiddenCells(*editor), QString());
    QVERIFY(!editor->layoutChanged());
}

// The selection is made while the editor still has room, so the join really has something to work
// on. At a width of 5 pixels, 8 columns get 5 / 8 = 0 whole pixels each, and the join has to give
// up before it computes with that.
void WallConfigEditorTest::joinInAnEditorWithoutRoomDoesNothing()
{
    TvWallRichScreen *editor = newEditor(8, 8);
    bindAll(editor);
    editor->setStepMode(1);
    QApplication::processEvents();
    dragAcross(editor, centreOf(*editor, 1), centreOf(*editor, 2));
    QVERIFY(!editor->selection().isNull());
    // Narrower than a pixel per column.
    editor->setMinimumSize(1, 1);
    editor->resize(5, 50);
    QVERIFY2(editor->width() < 8, qPrintable(QString::number(editor->width())));
    editor->onSlotJointScreenFunc();
    QVERIFY(editor->gridItems().isEmpty());
    QVERIFY(workingVirtualScreens().isEmpty());
}

void WallConfigEditorTest::selectionInJoiningMode()
{
    TvWallRichScreen *editor = newEditor(3, 3);
    // Binding mode: a press makes the cell current, its frame widened to the left and top.
    click(editor, centreOf(*editor, 4));
    QCOMPARE(int(editor->currentCell()), 4);
    const QRect fourth = geometryOf(*editor, 4);
    // QRect takes both corners here, so moving the top left one by a pixel widens the frame to the
    // left and top while the right and bottom edges stay on the cell.
    QCOMPARE(editor->selection(), QRect(fourth.topLeft() - QPoint(1, 1), fourth.bottomRight()));

    editor->setStepMode(1);
    QApplication::processEvents();
    // Changing the step drops the selection, so a cell picked for binding is not taken as a block
    // to join.
    QVERIFY(editor->selection().isNull());
    click(editor, centreOf(*editor, 5));
    QCOMPARE(editor->selection(), geometryOf(*editor, 5));
    // A band from inside cell 6 back to the corner of cell 2 touches cells 2, 3, 5 and 6.
    const QRect second = geometryOf(*editor, 2);
    // The drag runs from the lower right to the upper left, so the band has to be normalised
    // before cells are matched. Ending 2 pixels inside cell 2 is enough to take in that whole
    // cell.
    dragAcross(editor, centreOf(*editor, 6), second.bottomRight() - QPoint(2, 2));
    QCOMPARE(editor->selection(), second.united(geometryOf(*editor, 6)));
    // A press on the grid's gap selects nothing.
    click(editor, QPoint(geometryOf(*editor, 1).right() + 1, geometryOf(*editor, 1).center().y()));
    // QRect::right() is the last pixel column inside a cell, so a press one pixel further hits the
    // gap. It also clears the selection left by the drag.
    QVERIFY(editor->selection().isNull());
}

void WallConfigEditorTest::unjoinShowsTheBlockAgain()
{
    TvWallRichScreen *editor = newEditor(3, 3);
    bindAll(editor);
    editor->setStepMode(1);
    QApplication::processEvents();
    dragAcross(editor, centreOf(*editor, 1), centreOf(*editor, 5));
    editor->onSlotJointScreenFunc();
    QCOMPARE(hiddenCells(*editor), QStringLiteral("2,4,5"));
    // The joined cell takes its new size during this call. Without it, the geometry read below
    // would still be that of a single cell.
    QApplication::processEvents();
    // A selection that only touches the block's lower right corner.
    const QRect block = geometryOf(*editor, 1);
    // The drag starts 3 pixels inside the block and ends in cell 9. A block does not have to lie
    // completely inside the selection to be taken apart.
    dragAcross(editor, block.bottomRight() - QPoint(3, 3), centreOf(*editor, 9));
    editor->onSlotUnjointScreenFunc();
    QCOMPARE(hiddenCells(*editor), QString());
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(placeOf(*editor, n).right(3), QStringLiteral("1x1"));
    // The lookup finds no screen "1" any more and returns its default record, whose id is empty.
    QCOMPARE(workingVirtualScreen(QStringLiteral("1")).screenID[0], '\0');
    // Unjoining keeps the grid items and shows them all again. Their screen ids are still those of
    // the single cells, so the first one is "1".
    for (const GridItemInfo &item : editor->gridItems())
        QCOMPARE(item.show, 1);
    QCOMPARE(store::fieldText(editor->gridItems().at(0).screenID), QStringLiteral("1"));
}

// The column in a row's name counts from 0 while the cell counts from 1. Cell 4 of 4 starts at 3 *
// 8192 / 4 = 6144, and cell 2 of 3 runs from 8192 / 3 = 2730 to 2 * 8192 / 3 = 5461, both rounded
// down.
void WallConfigEditorTest::finishRectangles_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("rect");
    QTest::newRow("column 3 of 4") << 1 << 4 << 4 << "6144,0,8192,8192";
    QTest::newRow("column 1 of 3") << 1 << 3 << 2 << "2730,0,5461,8192";
    QTest::newRow("last of 3 x 3") << 3 << 3 << 9 << "5461,5461,8192,8192";
    QTest::newRow("whole wall") << 1 << 1 << 1 << "0,0,8192,8192";
}

// Only one cell is bound, so the save creates just one screen, named after the cell's number. The
// grid is still stored in full, with an empty screen id for the unbound cells.
void WallConfigEditorTest::finishRectangles()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, cell);
    QFETCH(QString, rect);
    TvWallRichScreen *editor = newEditor(rows, cols);
    QVERIFY(editor->cell(cell)->dropDecodeData(sceneOutput(kScene, QStringLiteral("OUT-1")).get()));
    editor->saveLayout();
    const QList<VirtualScreenInfo> screens = workingVirtualScreens();
    QCOMPARE(screens.size(), 1);
    QCOMPARE(store::fieldText(screens.first().name), QStringLiteral("virtualscreen_%1").arg(cell));
    QCOMPARE(rectOf(screens.first()), rect);
    QList<DecodingInfo> working;
    TvWallManage::instance()->getWorkingDecodings(working);
    QCOMPARE(store::fieldText(working.first().screenID), QString::number(cell));
    GridItemInfo *items = nullptr;
    int count = 0;
    TvWallManage::instance()->loadGridItems(kWallId, &items, &count);
    QCOMPARE(count, rows * cols);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(store::fieldText(items[i].screenID),
                 items[i].indxx == cell - 1 ? QString::number(cell) : QString());
    }
    TvWallManage::freeRows(items, count);
}

// A screen and a grid item are stored for the wall beforehand, so the two zero counts prove that
// saving a split-mode wall removes old rows and does not merely skip writing new ones.
void WallConfigEditorTest::splitModeWallStoresNoGrid()
{
    {
        storetest::RawFile raw(walltest::file());
        walltest::addScreen(raw, 1, kWallId, QStringLiteral("1"));
        raw.exec(QStringLiteral("insert into gridItem values (0, ?, 0, 0, 1, 1, 0, '1', 1)"),
                 {kWallId});
    }
    TvWallManage::instance()->reloadCaches();
    TvWallRichScreen *editor = newEditor(2, 2);
    QVERIFY(editor->cell(1)->dropDecodeData(splitOutput(kSplit, 1).get()));
    editor->saveLayout();
    GridItemInfo *items = nullptr;
    int count = 0;
    TvWallManage::instance()->loadGridItems(kWallId, &items, &count);
    // The rows are released before the comparison because a failing QCOMPARE returns at once and
    // would leak them. The count is a separate variable and stays readable.
    TvWallManage::freeRows(items, count);
    QCOMPARE(count, 0);
    VirtualScreenInfo *screens = nullptr;
    TvWallManage::instance()->loadVirtualScreens(kWallId, &screens, &count);
    TvWallManage::freeRows(screens, count);
    QCOMPARE(count, 0);
}

// OUT-7 is missing from the outputs given to the decoder, so its label falls back to the decoder's
// name and the output id. For split mode, channel 2 is shown as "dec7/3".
void WallConfigEditorTest::labelsAfterRebuild_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("label");
    QTest::newRow("scene: name and output id") << kScene << "OUT-7" << 0 << "dec12/OUT-7";
    QTest::newRow("scene: output name") << kScene << "OUT-1" << 0 << "Left";
    QTest::newRow("split-mode: channel + 1") << kSplit << "" << 2 << "dec7/3";
}

void WallConfigEditorTest::labelsAfterRebuild()
{
    QFETCH(int, device);
    QFETCH(QString, output);
    QFETCH(int, channel);
    QFETCH(QString, label);
    giveOutputs(kScene, {{1, "OUT-1", "Left"}});
    TvWallRichScreen *editor = newEditor(2, 2);
    editor->setCellDecoding(3, binding(device, output, 3, channel));
    // Setting the step rebuilds the labels from the bindings at once. The status timer is not
    // ticked here, so the text cannot come from the delayed check.
    editor->setStepMode(0);
    QCOMPARE(editor->cell(3)->text(), label);
    QCOMPARE(editor->cell(1)->text(), kUnbound);
}

void WallConfigEditorTest::badStoredWalls()
{
    {
        storetest::RawFile raw(walltest::file());
        // Two grid items for a wall of four monitors, one far outside the grid.
        raw.exec(QStringLiteral("insert into gridItem values (1, ?, 0, 0, 1, 1, 0, '1', 1)"),
                 {kWallId});
        raw.exec(QStringLiteral("insert into gridItem values (2, ?, 7, 9, 3, 3, 1, '2', 0)"),
                 {kWallId});
    }
    TvWallRichScreen *editor = newEditor(2, 2);
    editor->setStepMode(1);
    // Both items are loaded, but two items cannot describe four monitors. The layout therefore
    // ignores their places and flags, and the cells stay visible in their plain 2 x 2 order.
    QCOMPARE(editor->gridItems().size(), 2);
    QCOMPARE(hiddenCells(*editor), QString());
    QCOMPARE(placeOf(*editor, 4), QStringLiteral("1,1 1x1"));
    // Rows or columns outside 1 to 8 keep the editor's grid.
    for (auto [rows, cols] : {std::pair{0, 2}, std::pair{2, 9}, std::pair{-1, -1}}) {
        // The grid has to be judged by rows and columns, not by the size: -1 by -1 gives a size of
        // 1, which looks like a valid wall.
        editor->setTvWall(wallRecord(rows, cols));
        int r = 0, c = 0;
        QCOMPARE(editor->gridSize(r, c), 4);
        QCOMPARE(QStringLiteral("%1x%2").arg(r).arg(c), QStringLiteral("2x2"));
    }
    editor->setStepMode(1);
    QCOMPARE(hiddenCells(*editor), QString());
}

void WallConfigEditorTest::clearingBindings()
{
    TvWallRichScreen *editor = newEditor(2, 2);
    bindAll(editor);
    // The click makes cell 2 the current one, and the slot below clears whichever cell is current.
    click(editor, centreOf(*editor, 2));
    editor->onSlotClearCurBindFunc();
    QCOMPARE(editor->cell(2)->text(), kUnbound);
    QVERIFY(!editor->cell(2)->isBound());
    QCOMPARE(workingScreens(), QStringLiteral("1,3,4"));
    // A change of the decoder in the registry unbinds its cells but not the working list.
    emit CDevManager::instance()->signalDeviceChange(kScene, 2);
    QVERIFY(!editor->cell(1)->isBound());
    // The list still names monitors 1, 3 and 4 although their cells are unbound, so the cells and
    // the working list can differ after a device change.
    QCOMPARE(workingScreens(), QStringLiteral("1,3,4"));

    bindAll(editor);
    editor->onSlotClearAllBindFunc();
    QCOMPARE(workingScreens(), QString());
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(editor->cell(n)->text(), kUnbound);

    bindAll(editor);
    // The flag is set by hand so that its reset is visible. The split bar's button does more than
    // unbind the cells: it also sets the wall's master back to 0 and ends the free window mode.
    TvWallManage::instance()->setFreeWindowWall(1);
    editor->splitBar()->clearButton()->click();
    QCOMPARE(workingScreens(), QString());
    QVERIFY(!editor->cell(3)->isBound());
    TvWallInfo current;
    TvWallManage::instance()->getCurrentTvWall(current);
    QCOMPARE(current.master, 0);
    QCOMPARE(TvWallManage::instance()->isFreeWindowWall(), 0);
}

void WallConfigEditorTest::windowStateRepliesAreCountedPerCell()
{
    TvWallRichScreen *editor = newEditor(2, 2);
    editor->setCellDecoding(1, binding(kScene, QStringLiteral("OUT-1"), 1));
    editor->setCellDecoding(2, binding(kScene, QStringLiteral("OUT-2"), 2));
    editor->setCellDecoding(3, binding(kSplit, QString(), 3, 0));
    // Requests posted while the cells were being bound are dropped here, or they would be counted
    // below.
    wallscreentest::dropPosted();
    wallscreentest::deliverSplitState(kScene, CCommon::DecoderSplitCode(4, false));
    // Each cell of that decoder asks for the state of the four windows.
    const std::vector<Korv_Proto_t> asked = wallscreentest::postedOf(LOT_Decode_GetDECState);
    // Two cells hold this decoder and each asks for 4 windows, which makes 2 * 4 = 8 requests. The
    // split-mode cell 3 belongs to another device and sends none, as the device id in each request
    // confirms.
    QCOMPARE(int(asked.size()), 8);
    for (const Korv_Proto_t &r : asked)
        QCOMPARE(QString::fromUtf8(r.text1), QString::number(kScene));
    // The replies' copies stay the notices' own; no cell frees them.
    TvWallBindDetails details{};
    details.count = 1;
    // `details` lives on the stack and is delivered again for each window, which works only as
    // long as the receivers leave it to its owner. The replies must not alter the cell's binding
    // either.
    for (int w = 0; w < 4; ++w) {
        details.window = w;
        wallscreentest::deliverWindowState(kScene, details);
    }
    wallscreentest::deliverWindowState(kSplit, details);
    QCOMPARE(editor->cell(1)->decoding().deviceid, kScene);
}

// This macro takes the place of QTEST_MAIN as the program's entry point. The moc file below is
// needed because the Q_OBJECT class is defined in this source file.
WALLSCREEN_TEST_MAIN(WallConfigEditorTest)
#include "tst_wallconfig_editor.moc"
