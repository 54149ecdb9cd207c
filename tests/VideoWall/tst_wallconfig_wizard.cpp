// The wall wizard: a new wall and a modified one, the steps and their refusals, the finish
// sequence with the matrix write, the task drop after a layout change, and the cleared plans
// that follow a written matrix.

#include "WallWizardTest.h"

using namespace wallwizardtest;

// The tests share one wizard pointer and the site that init starts. Most of them open the wizard,
// bind cells in step 1, go on to step 2 and finish, then look at the messages, the posted requests
// and the stored rows.
class WallConfigWizardTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newWallOpensTwoByTwoWithoutBindings();
    void nextWithoutBindingStays();
    void stepsSwitchTheBarsAndButtons();
    void nameEditTakesAtMost64Characters();
    void refusedFinishWritesNothing_data();
    void refusedFinishWritesNothing();
    void newSceneWallIsWrittenThenStored();
    void modifyLoadsTheWallAndKeepsItsOwnName();
    void modifyLayout_data();
    void modifyLayout();
    void splitModeWallIsStoredWithoutMatrix();
    void twentyScreensGetTwentyClearedPlans();
    void matrixReplies_data();
    void matrixReplies();
    void storedWallOutsideTheGridOpensWithDefaults_data();
    void storedWallOutsideTheGridOpensWithDefaults();

private:
    // Mode 1 makes a new wall and mode 2 modifies the current one, so setCurrentData has to come
    // before a call with mode 2.
    TvWallWizard *openWizard(int mode);
    void next() { stepsOf(m_wizard)->nextButton()->click(); }
    void finish() { stepsOf(m_wizard)->finishButton()->click(); }
    // Binds cells 1 to n to the scene decoder's outputs of the same number.
    void bindCells(int n);

    // Owned by the test. Code that deletes the wizard early must reset this to null, because
    // cleanup deletes it again.
    TvWallWizard *m_wizard = nullptr;
};

void WallConfigWizardTest::init()
{
    startSite();
}

void WallConfigWizardTest::cleanup()
{
    // The wizard goes before the site is stopped, so that it is not left running on a site that is
    // gone.
    delete m_wizard;
    m_wizard = nullptr;
    stopSite();
}

TvWallWizard *WallConfigWizardTest::openWizard(int mode)
{
    // The mode is set before the constructor runs, so the wizard finds it in place from the start.
    TvWallManage::instance()->setEditMode(mode);
    m_wizard = new TvWallWizard;
    m_wizard->resize(1280, 760);
    m_wizard->show();
    // QVERIFY leaves its function with a plain return, which does not compile in one that returns
    // a pointer. Inside the lambda it does, but a failure then ends only the lambda.
    [this] { QVERIFY(QTest::qWaitForWindowExposed(m_wizard)); }();
    QApplication::processEvents();
    return m_wizard;
}

void WallConfigWizardTest::bindCells(int n)
{
    // Cell 3 gets OUT-3, and so on. A failed check returns from this helper only: the test is
    // marked as failed, but its next lines still run.
    for (int cell = 1; cell <= n; ++cell)
        QVERIFY2(bindScene(m_wizard, cell, QStringLiteral("OUT-%1").arg(cell)),
                 qPrintable(messages().join(QLatin1Char('|'))));
}

void WallConfigWizardTest::newWallOpensTwoByTwoWithoutBindings()
{
    storeWalls();
    // Left over from an earlier, cancelled run.
    TvWallManage::instance()->putWorkingDecoding(walltest::decoding(kScene, "OUT-9", 3));
    openWizard(1);
    int rows = 0, cols = 0;
    QCOMPARE(editorOf(m_wizard)->gridSize(rows, cols), 4);
    // QSize takes the width first, so the columns come before the rows here, the reverse of
    // gridSize.
    QCOMPARE(QSize(cols, rows), QSize(2, 2));
    // The binding left for screen 3 must be gone, or it would end up in the new wall.
    QCOMPARE(workingScreens(), QString());
    QVERIFY(m_wizard->nameEdit()->text().isEmpty());
    QVERIFY(m_wizard->activeBox()->isChecked());
    // The new wall's id is one above the largest stored one.
    QVERIFY(bindScene(m_wizard, 1, QStringLiteral("OUT-1")));
    QCOMPARE(editorOf(m_wizard)->cell(1)->decoding().tvSN, kLobby + 1);
}

void WallConfigWizardTest::nextWithoutBindingStays()
{
    openWizard(1);
    next();
    // The exact list also proves that the refusal is reported once.
    QCOMPARE(messages(), QStringList{QStringLiteral("no decode!")});
    QCOMPARE(stepsOf(m_wizard)->step(), 1);
    QVERIFY(stepsOf(m_wizard)->nextButton()->isVisible());
    QVERIFY(!stepsOf(m_wizard)->finishButton()->isVisible());
}

void WallConfigWizardTest::stepsSwitchTheBarsAndButtons()
{
    openWizard(1);
    // One bound cell out of the four is enough to leave step 1.
    bindCells(1);
    TvWallSteps *steps = stepsOf(m_wizard);
    next();
    QVERIFY(messages().isEmpty());
    QCOMPARE(steps->step(), 2);
    // The editor counts its modes from 0 and the steps count from 1, so step 2 goes with mode 1.
    QCOMPARE(editorOf(m_wizard)->stepMode(), 1);
    QVERIFY(!steps->tree()->isVisible());
    QVERIFY(steps->previousButton()->isVisible() && steps->finishButton()->isVisible());
    QVERIFY(!steps->nextButton()->isVisible());
    steps->previousButton()->click();
    QCOMPARE(steps->step(), 1);
    QCOMPARE(editorOf(m_wizard)->stepMode(), 0);
    QVERIFY(steps->tree()->isVisible() && steps->nextButton()->isVisible());
    QVERIFY(!steps->finishButton()->isVisible());
}

void WallConfigWizardTest::nameEditTakesAtMost64Characters()
{
    openWizard(1);
    // The keys are typed because setText would not act like an operator's input; the 65th
    // character must be dropped.
    QTest::keyClicks(m_wizard->nameEdit(), QString(65, QLatin1Char('n')));
    QCOMPARE(m_wizard->nameEdit()->text(), QString(64, QLatin1Char('n')));
}

void WallConfigWizardTest::refusedFinishWritesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << QString() << QString() << 1 << "Name is empty!";
    QTest::newRow("another wall's name") << "Lobby" << QString() << 1 << "name exist already!";
    // The record holds 254 bytes and a NUL; refused instead of keeping the old texts.
    QTest::newRow("255-byte note") << "North" << QString(255, QLatin1Char('x')) << 1
                                   << "The name or the note is too long!";
    // 33 is one above the limit. The cells column is also the number of outputs bound before the
    // finish.
    QTest::newRow("33 screens") << "North" << QString() << 33
                                << "A video wall holds at most 32 virtual screens!";
}

void WallConfigWizardTest::refusedFinishWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(int, cells);
    QFETCH(QString, message);
    storeWalls();
    openWizard(1);
    // The wizard opens with four cells, and a 6 by 6 split makes 36, enough room for 33 bindings.
    if (cells > 4)
        editorOf(m_wizard)->setSplit(6, 6);
    bindCells(cells);
    next();
    m_wizard->nameEdit()->setText(name);
    m_wizard->noteEdit()->setText(note);
    finish();
    QCOMPARE(messages(), QStringList{message});
    QVERIFY(postedOf(LOT_Decode_SetVirtualMatrix).empty());
    // storeWalls put in two walls, so a third would mean the refused one was stored.
    QCOMPARE(storedWalls().size(), 2);
    QCOMPARE(stepsOf(m_wizard)->step(), 2);
    QCOMPARE(TvWallManage::instance()->editMode(), 1);
    QCOMPARE(m_wizard->nameEdit()->text(), name);
    // Picks the rows for the long note and the 33 screens. The id asked for below is the one the
    // new wall would have had, one above the largest stored id.
    if (message.contains(QLatin1String("too long")) || message.contains(QLatin1String("32"))) {
        // Refused before the editor writes the new wall's grid.
        GridItemInfo *rows = nullptr;
        int count = 0;
        TvWallManage::instance()->loadGridItems(kLobby + 1, &rows, &count);
        TvWallManage::freeRows(rows, count);
        QCOMPARE(count, 0);
    }
}

void WallConfigWizardTest::newSceneWallIsWrittenThenStored()
{
    storeWalls();
    openWizard(1);
    // Both spies have to exist before the finish, since they record only signals sent after they
    // are made.
    QSignalSpy finished(m_wizard, &TvWallWizard::signalFinish);
    QSignalSpy announced(CCommon::instance(), &CCommon::signalTvWallEnable);
    // 64 characters of three bytes each: 192 bytes pass.
    const QString name(64, QChar(0x5317));
    bindCells(2);
    next();
    m_wizard->nameEdit()->setText(name);
    m_wizard->noteEdit()->setText(QString(254, QLatin1Char('x')));
    m_wizard->activeBox()->setChecked(false);
    finish();
    QVERIFY(messages().isEmpty());
    const std::vector<Korv_Proto_t> matrix = postedOf(LOT_Decode_SetVirtualMatrix);
    QCOMPARE(int(matrix.size()), 1);
    QCOMPARE(QByteArray(matrix.front().text1), QByteArray("12"));
    // The value marks the request as this wizard's, which is how it tells its own reply from
    // another requester's.
    QCOMPARE(matrix.front().value, m_wizard->requestValue());
    const auto *block = static_cast<const NvdVirtualMatrix *>(matrix.front().rects);
    QCOMPARE(block->screenCount, 2);
    // The matrix keeps at most 127 bytes of the name.
    const QByteArray written(block->name);
    // The name's 192 bytes do not fit. Cut at whole characters, 42 of them make 126 bytes; cut at
    // the byte limit, 127 remain. The range accepts either.
    QVERIFY(written.size() <= 127 && written.size() >= 120);
    QVERIFY(name.toUtf8().startsWith(written));
    TvWallInfo wall;
    // The wall is looked up by the full name, so the store must keep all 64 characters even though
    // the matrix shortens them.
    QVERIFY(findWall(name, wall));
    QCOMPARE(wall.id, kLobby + 1);
    QCOMPARE(wall.active, 0);
    QCOMPARE(wall.master, kScene);
    QCOMPARE(QSize(wall.col, wall.row), QSize(2, 2));
    // The size counts the cells of the 2 by 2 grid, not the two bound ones that the matrix reports
    // as its screens.
    QCOMPARE(wall.tvsize, 4);
    QCOMPARE(store::fieldText(wall.note), QString(254, QLatin1Char('x')));
    QCOMPARE(TvWallManage::instance()->editMode(), 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(announced.count(), 1);
}

void WallConfigWizardTest::modifyLoadsTheWallAndKeepsItsOwnName()
{
    storeWalls();
    // The task is there to show that a finish without a layout change leaves it alone.
    addTaskRow(kHall);
    TvWallManage::instance()->setCurrentData(kHall);
    openWizard(2);
    QCOMPARE(m_wizard->nameEdit()->text(), QStringLiteral("Hall"));
    QCOMPARE(m_wizard->noteEdit()->text(), QStringLiteral("note"));
    QVERIFY(m_wizard->activeBox()->isChecked());
    QCOMPARE(store::fieldText(editorOf(m_wizard)->cell(2)->decoding().decodeid),
             QStringLiteral("OUT-92"));
    // The name still belongs to this wall, so the check that refuses another wall's name must let
    // it pass.
    next();
    finish();
    QVERIFY(messages().isEmpty());
    // Still two walls: the modified one replaces its own row and does not become a third.
    QCOMPARE(storedWalls().size(), 2);
    QCOMPARE(taskRows(kHall), 1);
}

void WallConfigWizardTest::modifyLayout_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("nothing changed keeps the tasks") << "none" << false;
    QTest::newRow("a new split drops them") << "split" << true;
    QTest::newRow("a join drops them") << "join" << true;
}

void WallConfigWizardTest::modifyLayout()
{
    QFETCH(QString, change);
    QFETCH(bool, dropped);
    storeWalls();
    addTaskRow(kHall);
    // Lobby's task is the control: it must survive in every row, as a drop may touch only the
    // modified wall.
    addTaskRow(kLobby);
    addPushedWindow();
    TvWallManage::instance()->setCurrentData(kHall);
    openWizard(2);
    TvWallRichScreen *editor = editorOf(m_wizard);
    if (change == QLatin1String("split")) {
        // As the operator picks it: the pick tells the editor the split changed.
        QComboBox *cols = editor->splitBar()->colSelector();
        cols->setCurrentIndex(cols->findText(QStringLiteral("3")));
        // Setting the index from code does not send "activated", which Qt keeps for a choice by
        // the user, so the test sends it itself.
        emit cols->activated(cols->currentIndex());
    }
    next();
    // Joining is done in step 2, after next(), while the split is picked in step 1. The drag
    // selects cells 1 and 2, and the slot then joins them.
    if (change == QLatin1String("join")) {
        // Lets the layout settle after the step change, so that the cell centres read next are the
        // current ones.
        QApplication::processEvents();
        dragAcross(editor, editor->cell(1)->geometry().center(),
                   editor->cell(2)->geometry().center());
        editor->onSlotJointScreenFunc();
    }
    // The plan view is put in without the cache knowing, and only just before the finish. If it is
    // cached afterwards, the finish has reloaded the cache, which is expected only when tasks are
    // dropped.
    addPlanViewBehindTheCache(77);
    finish();
    QVERIFY(messages().isEmpty());
    QCOMPARE(taskRows(kHall), dropped ? 0 : 1);
    QCOMPARE(taskRows(kLobby), 1);
    QCOMPARE(planViewCached(77), dropped);
    QCOMPARE(pushedWindows(), dropped ? 0 : 1);
    // The matrix is written once in all three rows, even when nothing changed.
    QCOMPARE(int(postedOf(LOT_Decode_SetVirtualMatrix).size()), 1);
}

void WallConfigWizardTest::splitModeWallIsStoredWithoutMatrix()
{
    openWizard(1);
    // Binding an output of the split-mode decoder is what turns the working wall into a
    // free-window one.
    QVERIFY(editorOf(m_wizard)->cell(1)->dropDecodeData(splitOutput(kSplit, 1).get()));
    QCOMPARE(TvWallManage::instance()->isFreeWindowWall(), 1);
    next();
    m_wizard->nameEdit()->setText(QStringLiteral("Split"));
    finish();
    QVERIFY(messages().isEmpty());
    QVERIFY(postedOf(LOT_Decode_SetVirtualMatrix).empty());
    TvWallInfo wall;
    QVERIFY(findWall(QStringLiteral("Split"), wall));
    // The finish must reset the mark, or the next wall would start out as a free-window wall.
    QCOMPARE(TvWallManage::instance()->isFreeWindowWall(), 0);
}

void WallConfigWizardTest::twentyScreensGetTwentyClearedPlans()
{
    QList<Output> outputs;
    for (int n = 1; n <= 20; ++n)
        outputs << Output{1, QByteArray("OUT-") + QByteArray::number(n), QByteArray()};
    giveOutputs(kScene, outputs);
    openWizard(1);
    // Four times five gives exactly the 20 cells that bindCells fills.
    editorOf(m_wizard)->setSplit(4, 5);
    bindCells(20);
    next();
    m_wizard->nameEdit()->setText(QStringLiteral("Twenty"));
    finish();
    QVERIFY(messages().isEmpty());
    const std::vector<Korv_Proto_t> matrix = postedOf(LOT_Decode_SetVirtualMatrix);
    QCOMPARE(int(matrix.size()), 1);
    QCOMPARE(static_cast<const NvdVirtualMatrix *>(matrix.front().rects)->screenCount, 20);
    engine()->clearPosted();

    // The reply hands back the request's own value and block, so the wizard accepts it as its own.
    // Result 0 means the write succeeded, and this starts the clearing of the plans.
    Korv_Proto_t written = registrytest::reply(LOT_Decode_SetVirtualMatrix, "12", 0);
    written.value = matrix.front().value;
    written.rects = matrix.front().rects;
    registrytest::deliver(written);
    QStringList cleared;
    // The limit of 25 is above the 20 expected rounds: a surplus request would still be collected
    // and fail the comparison, and a sequence that never ends cannot hang the test.
    for (int i = 0; i < 25; ++i) {
        std::vector<Korv_Proto_t> sent;
        for (const Korv_Proto_t &r : engine()->takePosted()) {
            if (r.id == LOT_Decode_ControlDecodePlanPlay)
                sent.push_back(r);
        }
        if (sent.empty())
            break;
        // Only one clearing request may be open at a time. The next one comes after the answer
        // delivered at the end of this round, so without that answer the loop would stop after
        // screen 1.
        QCOMPARE(int(sent.size()), 1);
        const Korv_Proto_t &plan = sent.front();
        QCOMPARE(plan.id, int(LOT_Decode_ControlDecodePlanPlay));
        QCOMPARE(plan.result, 1);
        QCOMPARE(QByteArray(static_cast<const char *>(plan.rects), 256), QByteArray(256, '\0'));
        // The second text holds the screen number, and the final comparison checks the order as
        // well as the count.
        cleared << QString::fromUtf8(plan.text2);
        Korv_Proto_t answer = registrytest::reply(LOT_Decode_ControlDecodePlanPlay, "12", 0);
        answer.value = plan.value;
        answer.count = 1;
        answer.rects = plan.rects;
        registrytest::deliver(answer);
    }
    QStringList expected;
    for (int n = 1; n <= 20; ++n)
        expected << QString::number(n);
    QCOMPARE(cleared, expected);
}

void WallConfigWizardTest::matrixReplies_data()
{
    QTest::addColumn<bool>("mine");
    QTest::addColumn<bool>("wizardGone");
    QTest::newRow("the wizard's own reply") << true << false;
    QTest::newRow("another requester's reply") << false << false;
    QTest::newRow("a reply after the wizard is gone") << true << true;
}

// Refused writes: the wizard only logs, the facade frees the block, nothing follows.
void WallConfigWizardTest::matrixReplies()
{
    QFETCH(bool, mine);
    QFETCH(bool, wizardGone);
    openWizard(1);
    Korv_Proto_t refused = registrytest::reply(LOT_Decode_SetVirtualMatrix, "12", -1);
    // The value is read while the wizard still exists, as the last row deletes it before the reply
    // arrives. 4242 merely has to differ from the wizard's value.
    refused.value = mine ? m_wizard->requestValue() : intptr_t(4242);
    // The block passes to the receiver with the reply, so the test must not delete it. The empty
    // parentheses fill it with zeros.
    refused.rects = new char[sizeof(NvdVirtualMatrix)]();
    if (wizardGone) {
        delete m_wizard;
        m_wizard = nullptr;
    }
    registrytest::deliver(refused);
    QVERIFY(messages().isEmpty());
    QVERIFY(postedOf(LOT_Decode_ControlDecodePlanPlay).empty());
}

void WallConfigWizardTest::storedWallOutsideTheGridOpensWithDefaults_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    // The rows step outside the range of 1 to 8 on either side: 0 and -1 below it, 9 just above
    // it.
    QTest::newRow("no rows") << 0 << 2;
    QTest::newRow("nine columns") << 1 << 9;
    QTest::newRow("negative") << -1 << -1;
}

void WallConfigWizardTest::storedWallOutsideTheGridOpensWithDefaults()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    {
        // The row is written straight into the file, past the store's own functions. The braces
        // end the raw access before the caches are read again.
        storetest::RawFile raw(walltest::file());
        raw.exec(QStringLiteral("insert into tvwall values (4, 'Odd', 2, ?, ?, 1, '', 12)"),
                 {rows, cols});
        walltest::addDecoding(raw, 1, 4, kScene, QStringLiteral("OUT-1"), 40);
    }
    // Without the reload the caches would not hold wall 4, and there would be nothing to select
    // for the wizard.
    TvWallManage::instance()->reloadCaches();
    TvWallManage::instance()->setCurrentData(4);
    openWizard(2);
    int r = 0, c = 0;
    const int cells = editorOf(m_wizard)->gridSize(r, c);
    // The test does not fix the default grid. It accepts any from 1 by 1 to 8 by 8, which is where
    // the 64 comes from.
    QVERIFY(cells >= 1 && cells <= 64);
    QVERIFY(r >= 1 && r <= 8 && c >= 1 && c <= 8);
}

QTEST_MAIN(WallConfigWizardTest)
#include "tst_wallconfig_wizard.moc"
