// The "Local record" panel: what its search refuses and with which message and focus, the
// condition it hands on, the inert "Down", the calendar picker serving either edit, the kind
// of file it reports and its folding sections.

#include "PlaybackPageTest.h"

#include "ContentTitleWidget.h"
#include "LocalVideoWidget.h"
#include "RecordSearchCond.h"

#include "Widgets/HCalendarWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/ViewWidget.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

using namespace playbacktest;

Q_DECLARE_METATYPE(QMargins)

class PlaybackLocalPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedSearch_data();
    void refusedSearch();
    void condition_data();
    void condition();
    void downIsDisabledAndInert();
    void calendarServesTheEditOfItsButton();
    void kindButtonsSwitchTheMode();
    void resetConditionsShowsVideoMode();
    void folding_data();
    void folding();

private:
    void selectChannel(int deviceId, int channel);
    // The moment the picker is preset to: its calendar's date and its time edit's time.
    QDateTime pickerMoment() const;
    // A node of another kind made current, as the tree would hold it.
    void selectNodeOfKind(int kind);

    // Built anew by init() and destroyed by cleanup(), so each data row starts from a freshly
    // constructed panel. Signal spies are locals of the tests and are gone before the panel is.
    std::unique_ptr<LocalVideoWidget> m_panel;
};

// Runs once for the class. What is set up here outlives the individual panels, so init() has to
// clear the shared message list before each test.
void PlaybackLocalPanelTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
}

void PlaybackLocalPanelTest::init()
{
    // The manual clock lives only until init() returns: the panel is built and first shown at ten
    // hours after kToday, while the test bodies run without this clock. A test that depends on the
    // time sets its own, as resetConditionsShowsVideoMode() does.
    lumora::ScopedManualClock clock(kToday + 10 * 3600);
    // Cleared before the panel is built, so that a message raised by the construction itself would
    // still be noticed by the tests that expect none.
    messages().clear();
    m_panel = std::make_unique<LocalVideoWidget>();
    m_panel->resize(230, 700);
    m_panel->show();
    // hasFocus() is true only for a widget in the active window, so the focus checks of
    // refusedSearch() need the panel to be active. If the wait fails, Qt Test skips the test body.
    QApplication::setActiveWindow(m_panel.get());
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
}

void PlaybackLocalPanelTest::cleanup()
{
    m_panel.reset();
}

void PlaybackLocalPanelTest::selectChannel(int deviceId, int channel)
{
    m_panel->deviceTree()->setCurrentChannel(kGroup, deviceId, channel, 1);
}

QDateTime PlaybackLocalPanelTest::pickerMoment() const
{
    const HCalendarWidget *calendar = m_panel->calendar();
    // Both values are read from the child widgets of the picker, not from the panel, so a test
    // sees what the operator would see. findChild() gives null when there is no such child, so
    // both children must exist by now.
    return QDateTime(calendar->findChild<QCalendarWidget *>()->selectedDate(),
                     calendar->findChild<QTimeEdit *>()->time());
}

// Hangs an extra item under the first top-level item, which must therefore exist. The parent item
// owns it, and it goes when the panel's tree is destroyed.
void PlaybackLocalPanelTest::selectNodeOfKind(int kind)
{
    DeviceTree *tree = m_panel->deviceTree();
    auto *item = new QTreeWidgetItem(tree->topLevelItem(0));
    TreeNodeData node;
    node.nType = kind;
    node.nGroupId = kGroup;
    node.nDevId = kRecorder;
    // Kind 4, used by the "device" row, carries channel number 0. Kind 2, used by the "alarm
    // input" row, carries 1, so that row shows that a non-zero number does not make a node a
    // channel.
    node.nWayNum = kind == 4 ? 0 : 1;
    // The data is attached before the item becomes current, so whatever reacts to the change of
    // the current item already finds the node in it.
    item->setData(0, DeviceTree::kNodeRole, QVariant::fromValue(node));
    tree->setCurrentItem(item);
}

// The rows follow the order of the checks: the channel, an empty edit, a time before 1970, then
// the order of the two times. Where an input breaks two rules, the expected message tells which
// check comes first.
void PlaybackLocalPanelTest::refusedSearch_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("edits"); // "" as set, "empty", "begin 1960", "end 1960", "equal"
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // "", "begin", "end"

    QTest::newRow("no node") << "none" << "" << "Select channel,please!" << "";
    QTest::newRow("group") << "group" << "" << "Select channel,please!" << "";
    QTest::newRow("device") << "device" << "" << "Select channel,please!" << "";
    QTest::newRow("alarm input") << "alarm" << "" << "Select channel,please!" << "";
    // The channel check comes first, even with the edits empty.
    QTest::newRow("group with empty edits") << "group" << "empty" << "Select channel,please!"
                                            << "";
    // The test empties the end edit, yet the focus is expected on the begin edit.
    QTest::newRow("empty edit") << "channel" << "empty" << "Setup time,please!" << "begin";
    // A begin in 1960 still lies before the end, so only the 1970 check can refuse this row.
    QTest::newRow("begin before 1970") << "channel" << "begin 1960"
                                       << "Time is not a valid time!" << "begin";
    // An end in 1960 also lies before the begin. The expected message shows that the 1970 check is
    // made before the two times are compared.
    QTest::newRow("end before 1970") << "channel" << "end 1960" << "Time is not a valid time!"
                                     << "end";
    // Equal times are refused, so the begin has to be strictly earlier than the end.
    QTest::newRow("begin equal to end") << "channel" << "equal"
                                        << "End time must be greater than start time!" << "end";
}

void PlaybackLocalPanelTest::refusedSearch()
{
    QFETCH(QString, node);
    QFETCH(QString, edits);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // "none" matches no branch, which leaves the tree with whatever current node a new panel has.
    if (node == QLatin1String("channel"))
        selectChannel(kRecorder, 2);
    else if (node == QLatin1String("group"))
        m_panel->deviceTree()->setCurrentItem(m_panel->deviceTree()->topLevelItem(0));
    else if (node == QLatin1String("device"))
        selectNodeOfKind(4);
    else if (node == QLatin1String("alarm"))
        selectNodeOfKind(2);
    const QDateTime old(QDate(1960, 5, 1), QTime(10, 0));
    // The focus starts away from both edits, so an edit that holds it after the click got it from
    // the refusal.
    m_panel->searchButton()->setFocus();
    // The edit's own line, emptied as the operator deletes its text.
    if (edits == QLatin1String("empty"))
        m_panel->endEdit()->findChild<QLineEdit *>()->setText(QString());
    else if (edits == QLatin1String("begin 1960"))
        m_panel->beginEdit()->setDateTime(old);
    else if (edits == QLatin1String("end 1960"))
        m_panel->endEdit()->setDateTime(old);
    else if (edits == QLatin1String("equal"))
        m_panel->endEdit()->setDateTime(m_panel->beginEdit()->dateTime());
    // Taken after the edits were changed and before the click, so it holds the row's own input,
    // such as the 1960 date, and not the panel's default.
    const QString beginText = m_panel->beginEdit()->text();
    QSignalSpy searched(m_panel.get(), &LocalVideoWidget::onSignalSearchRecord);

    QTest::mouseClick(m_panel->searchButton(), Qt::LeftButton);

    QCOMPARE(messages(), QStringList{message});
    QCOMPARE(searched.count(), 0);
    // For rows with an empty focus column both comparisons expect false, which means that neither
    // edit may have taken the focus.
    QCOMPARE(m_panel->beginEdit()->hasFocus(), focus == QLatin1String("begin"));
    QCOMPARE(m_panel->endEdit()->hasFocus(), focus == QLatin1String("end"));
    // What the operator entered stays.
    QCOMPARE(m_panel->beginEdit()->text(), beginText);
}

void PlaybackLocalPanelTest::condition_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("fileType");
    QTest::newRow("video") << false << 1;
    QTest::newRow("picture") << true << 2;
}

void PlaybackLocalPanelTest::condition()
{
    QFETCH(bool, picture);
    QFETCH(int, fileType);
    selectChannel(kRecorder, 3);
    m_panel->beginEdit()->setDateTime(at(0, 8));
    m_panel->endEdit()->setDateTime(at(0, 9, 30));
    // A new panel is in video mode, as kindButtonsSwitchTheMode() checks, so only the picture row
    // needs a click.
    if (picture)
        QTest::mouseClick(m_panel->pictureButton(), Qt::LeftButton);
    QSignalSpy searched(m_panel.get(), &LocalVideoWidget::onSignalSearchRecord);

    QTest::mouseClick(m_panel->searchButton(), Qt::LeftButton);

    QVERIFY(messages().isEmpty());
    QCOMPARE(searched.count(), 1);
    const RecordSearchCond cond = searched.at(0).at(0).value<RecordSearchCond>();
    QCOMPARE(cond.deviceId, kRecorder);
    // The tree's channel is 1-based and carried as it is.
    QCOMPARE(cond.channel, 3);
    // QCOMPARE needs the same type on both sides, and toSecsSinceEpoch() returns qint64, hence the
    // cast.
    QCOMPARE(qint64(cond.startTime), at(0, 8).toSecsSinceEpoch());
    QCOMPARE(qint64(cond.stopTime), at(0, 9, 30).toSecsSinceEpoch());
    QCOMPARE(cond.fileType, fileType);
    QCOMPARE(cond.searchType, 0);
    // A search from this panel names its one channel in the channel field and leaves the list
    // empty.
    QVERIFY(cond.channelList.isEmpty());
    // The condition and the panel number the kinds differently: video is fileType 1 in the
    // condition but 0 in currentFileKind().
    QCOMPARE(m_panel->currentFileKind(), picture ? LocalVideoWidget::kPictureKind : 0);
}

void PlaybackLocalPanelTest::downIsDisabledAndInert()
{
    QVERIFY(!m_panel->downButton()->isEnabled());
    QSignalSpy down(m_panel.get(), &LocalVideoWidget::onSignalDownRecord);
    QSignalSpy searched(m_panel.get(), &LocalVideoWidget::onSignalSearchRecord);
    QSignalSpy saved(m_panel.get(), &LocalVideoWidget::onSignalSaveRecord);
    // The slots are called directly because the disabled button would never reach them; they have
    // to do nothing by themselves, even with an invalid index.
    m_panel->onClickDownRecord();
    m_panel->onSlotTreeDoubleClicked(QModelIndex());
    QTest::mouseClick(m_panel->downButton(), Qt::LeftButton);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was emitted.
    QCOMPARE(down.count() + searched.count() + saved.count(), 0);
    QVERIFY(messages().isEmpty());

    // The save button is the contrast: it works in the same state, and its spy shows that the
    // signal can be caught.
    QTest::mouseClick(m_panel->saveButton(), Qt::LeftButton);
    QCOMPARE(saved.count(), 1);
}

void PlaybackLocalPanelTest::calendarServesTheEditOfItsButton()
{
    // The two moments differ in the day and in each part of the time, so pickerMoment() tells
    // without doubt which edit was loaded.
    m_panel->beginEdit()->setDateTime(at(0, 1, 2, 3));
    m_panel->endEdit()->setDateTime(at(2, 4, 5, 6));
    HCalendarWidget *calendar = m_panel->calendar();
    QVERIFY(calendar->isHidden());

    QTest::mouseClick(m_panel->beginPickerButton(), Qt::LeftButton);
    QVERIFY(calendar->isVisible());
    QVERIFY(m_panel->pickerServesBegin());
    QCOMPARE(pickerMoment(), at(0, 1, 2, 3));

    // A second button while the picker is open loads the other edit into it.
    QTest::mouseClick(m_panel->endPickerButton(), Qt::LeftButton);
    QVERIFY(calendar->isVisible());
    QVERIFY(!m_panel->pickerServesBegin());
    QCOMPARE(pickerMoment(), at(2, 4, 5, 6));

    // Emitted by hand in place of a pick by the operator. The end button was the last one pressed,
    // so the end edit takes the value and the begin edit keeps its 01:02:03.
    emit calendar->clicked(at(5, 7, 8, 9));
    QVERIFY(calendar->isHidden());
    QCOMPARE(m_panel->endEdit()->dateTime(), at(5, 7, 8, 9));
    QCOMPARE(m_panel->beginEdit()->dateTime(), at(0, 1, 2, 3));

    // Without a sender the slot does nothing; a press on the panel hides the picker.
    m_panel->onClickSelectDate();
    QVERIFY(calendar->isHidden());
    QTest::mouseClick(m_panel->beginPickerButton(), Qt::LeftButton);
    QVERIFY(calendar->isVisible());
    QTest::mousePress(m_panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(calendar->isHidden());
}

void PlaybackLocalPanelTest::kindButtonsSwitchTheMode()
{
    QSignalSpy video(m_panel.get(), &LocalVideoWidget::signalShowVideoModel);
    QSignalSpy photo(m_panel.get(), &LocalVideoWidget::signalShowPhotoModel);
    QVERIFY(m_panel->videoButton()->isChecked());
    QTest::mouseClick(m_panel->pictureButton(), Qt::LeftButton);
    QCOMPARE(photo.count(), 1);
    QCOMPARE(m_panel->currentFileKind(), LocalVideoWidget::kPictureKind);
    QTest::mouseClick(m_panel->videoButton(), Qt::LeftButton);
    QCOMPARE(video.count(), 1);
    // Going back to video must not announce picture mode a second time when the picture button
    // loses its check.
    QCOMPARE(photo.count(), 1);
    QCOMPARE(m_panel->currentFileKind(), 0);
}

void PlaybackLocalPanelTest::resetConditionsShowsVideoMode()
{
    // Starts from picture mode and from old dates, so that each value checked below has to be
    // changed by the reset.
    QTest::mouseClick(m_panel->pictureButton(), Qt::LeftButton);
    m_panel->beginEdit()->setDateTime(at(-3, 5));
    m_panel->endEdit()->setDateTime(at(-2, 5));
    QSignalSpy video(m_panel.get(), &LocalVideoWidget::signalShowVideoModel);
    {
        // One hour into the fourth day after kToday. The reset has to read the clock again: it
        // yields that whole day, 00:00:00 to 23:59:59, and neither the day on which the panel was
        // built nor the hour 01:00.
        lumora::ScopedManualClock clock(kToday + 4 * 86400 + 3600);
        m_panel->resetConditions();
    }
    QCOMPARE(video.count(), 1);
    QVERIFY(m_panel->videoButton()->isChecked());
    QCOMPARE(m_panel->beginEdit()->dateTime(), at(4, 0));
    QCOMPARE(m_panel->endEdit()->dateTime(), at(4, 23, 59, 59));
    QCOMPARE(m_panel->deviceTree()->treeMode(), 3);
}

// Two slots lead to each end state: expanding the tree or collapsing the list shows the tree, and
// the other two show the list. The first two rows watch the view title, the last two the org
// title. The margin of 5 goes to the section that is shown, 0 to the hidden one.
void PlaybackLocalPanelTest::folding_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("treeShown");
    QTest::addColumn<QString>("titleSet"); // "view collapsed", "view expanded", ...
    QTest::addColumn<int>("treeMargin");
    QTest::addColumn<int>("listMargin");

    QTest::newRow("ExpandOrgTree") << "ExpandOrgTree" << true << "view collapsed" << 5 << 0;
    QTest::newRow("CollapseOrgTree") << "CollapseOrgTree" << false << "view expanded" << 0 << 5;
    QTest::newRow("ExpandViewList") << "ExpandViewList" << false << "org collapsed" << 0 << 5;
    QTest::newRow("CollapseViewList") << "CollapseViewList" << true << "org expanded" << 5 << 0;
}

void PlaybackLocalPanelTest::folding()
{
    QFETCH(QString, slot);
    QFETCH(bool, treeShown);
    QFETCH(QString, titleSet);
    QFETCH(int, treeMargin);
    QFETCH(int, listMargin);
    // The start state: only the tree shows.
    QVERIFY(m_panel->deviceTree()->isVisible());
    QVERIFY(m_panel->planViewList()->isHidden());
    QVERIFY(m_panel->orgTitle()->isHidden());
    QVERIFY(!m_panel->viewTitle()->isExpanded());
    // The other title is turned the opposite way first, so that the slot's change shows.
    const bool expanded = titleSet.endsWith(QLatin1String("expanded"));
    ContentTitleWidget *title = titleSet.startsWith(QLatin1String("view"))
                                    ? m_panel->viewTitle() : m_panel->orgTitle();
    title->setExpanded(!expanded);

    // Called by name, so each row can carry its slot as text; the result is false if the panel has
    // no such invokable method. The panel lives in this thread, so the call is direct and its
    // effects are complete on return.
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), slot.toLatin1().constData()));

    QCOMPARE(m_panel->deviceTree()->isVisible(), treeShown);
    QCOMPARE(m_panel->planViewList()->isVisible(), !treeShown);
    QCOMPARE(title->isExpanded(), expanded);
    // Adding an int to QMargins adds it to each of the four sides, so 5 stands for margins of 5,
    // 5, 5, 5.
    QCOMPARE(m_panel->treeLayout()->contentsMargins(), QMargins() + treeMargin);
    QCOMPARE(m_panel->viewListLayout()->contentsMargins(), QMargins() + listMargin);
}

PLAYBACK_TEST_MAIN(PlaybackLocalPanelTest)
#include "tst_playbacklocalpanel.moc"
