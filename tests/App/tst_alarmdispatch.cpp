// The once-a-second alarm dispatch: who is served, which sound, and re-entrant subscribers.

#include "CCommon.h"
#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "GlobalDataCenter.h"
#include "Managers/MessageCenter.h"

#include "lumora/Clock.h"

#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Counts its releases and its deletion, so a double or missing release shows.
class CountedNotice : public DEVICENOTICE
{
public:
    // `alive` is not reset between tests; cleanup() requires it to be back at 0, so a leaked
    // notice fails the test that leaked it.
    CountedNotice() { ++alive; }
    ~CountedNotice() override { --alive; }
    // The counters are static, so they can still be read after the last release has deleted the
    // notice.
    int Release() override
    {
        ++releases;
        return DEVICENOTICE::Release();
    }
    static int alive;
    static int releases;
};
int CountedNotice::alive = 0;
int CountedNotice::releases = 0;

// Records the code of each notice it is served. The kind given here is what the pop-up switch
// selects on.
class FakeSubscriber : public MessageDispatcher
{
public:
    explicit FakeSubscriber(int subscriberKind) { kind = subscriberKind; }
    void dispatch(DEVICENOTICE *notice) override
    {
        // Recorded before the callback runs, so a callback that removes subscribers or starts a
        // nested loop still leaves its notice in the list.
        received.append(notice->code);
        if (onDispatch)
            onDispatch(notice);
    }
    QList<int> received;
    std::function<void(DEVICENOTICE *)> onDispatch;
};

// Queues a notice with a single reference and gives that reference away: the tick that takes it
// from the queue, or cleanup(), must release it. Tests therefore expect one release per parked
// notice, however many subscribers saw it.
void park(int code, const QString &device = QStringLiteral("7"))
{
    auto *notice = new CountedNotice;
    notice->AddRef();
    notice->code = code;
    notice->deviceId = device;
    notice->channel = 1;
    notice->state = 1;
    CCommon::instance()->AppendPendingNotice(notice);
}

} // namespace

class TestAlarmDispatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void popupSwitchSelectsKinds_data();
    void popupSwitchSelectsKinds();
    void soundOfEachAlarmType_data();
    void soundOfEachAlarmType();
    void twoMotionAlarmsStartOneSound();
    void excludedDeviceNeitherShownNorSounded();
    void doubleRegistrationAndOneRemove();
    void pausedDispatchReleasesUndelivered();
    void modalBoxWithTicksUnderIt();
    void subscriberRemovesDuringBatch_data();
    void subscriberRemovesDuringBatch();
    void nullNoticesAndSubscribers();
    void destroyedCenterIsNeverRemade();
    void startRunsTheTimerOnce();

private:
    // Not owned. It dangles once destroyInstance() has run, until instance() is fetched again.
    MessageCenter *m_center = nullptr;
    QStringList m_sounds;
};

// Runs before every data row as well, so each row starts with a new center and without the
// subscribers of the row before. Sounds are recorded as paths instead of being played.
void TestAlarmDispatch::init()
{
    CountedNotice::releases = 0;
    m_sounds.clear();
    m_center = MessageCenter::instance();
    m_center->setSoundPlayer([this](const QString &path) { m_sounds.append(path); });
}

// The pause flag and the queue live in CCommon and outlive the center, so both are reset here.
// Notices still queued are released before the count is checked, which leaves only real leaks to
// fail.
void TestAlarmDispatch::cleanup()
{
    MessageCenter::destroyInstance();
    CCommon::instance()->SetAlarmDispatchPaused(false);
    QList<DEVICENOTICE *> left;
    CCommon::instance()->TakePendingNotices(left);
    for (DEVICENOTICE *notice : left)
        notice->Release();
    QCOMPARE(CountedNotice::alive, 0);
}

void TestAlarmDispatch::popupSwitchSelectsKinds_data()
{
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QList<int>>("served");
    // Only kind 0 depends on the switch; kinds 1, 2 and 4 are served either way.
    QTest::newRow("pop-ups on: every kind") << true << QList<int>{0, 1, 2, 4};
    QTest::newRow("pop-ups off: only the non-zero kinds") << false << QList<int>{1, 2, 4};
}

void TestAlarmDispatch::popupSwitchSelectsKinds()
{
    QFETCH(bool, popup);
    QFETCH(QList<int>, served);
    FakeSubscriber emap(0), bar(1), events(2), faces(4);
    for (FakeSubscriber *s : {&emap, &bar, &events, &faces})
        m_center->addDispatcher(s);
    m_center->setPopupAll(popup);
    park(3);
    m_center->dispatchTick();
    QList<int> got;
    for (FakeSubscriber *s : {&emap, &bar, &events, &faces}) {
        // Served means exactly one delivery. A second delivery matches neither branch and fails
        // the check below.
        if (s->received == QList<int>{3})
            got.append(s->kind);
        else
            QVERIFY(s->received.isEmpty());
    }
    QCOMPARE(got, served);
    // Four subscribers share one notice, yet it is released once, after they have been served.
    QCOMPARE(CountedNotice::releases, 1);
    QCOMPARE(CountedNotice::alive, 0);
}

void TestAlarmDispatch::soundOfEachAlarmType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    QTest::newRow("video loss") << 2 << ConfigKeys::videoLostSound;
    QTest::newRow("motion") << 3 << ConfigKeys::motionDetectSound;
    QTest::newRow("video block") << 4 << ConfigKeys::videoBlockSound;
    QTest::newRow("out alarm") << 5 << ConfigKeys::outAlarmSound;
    for (int face : {52, 53, 151, 152})
        QTest::newRow(qPrintable(QStringLiteral("face %1").arg(face)))
            << face << ConfigKeys::faceDetectSound;
    QTest::newRow("line 181") << 181 << ConfigKeys::lineBreakSound;
    QTest::newRow("line 182") << 182 << ConfigKeys::lineBreakSound;
    QTest::newRow("zone") << 183 << ConfigKeys::zoneBreakSound;
    // Mostly direct neighbours of the mapped types, such as 50 and 54 around the faces or 180 and
    // 184 around line and zone, to catch a range that is too wide.
    for (int other : {0, 1, 6, 50, 54, 150, 153, 180, 184, 200})
        QTest::newRow(qPrintable(QStringLiteral("other %1").arg(other))) << other << QString();
}

void TestAlarmDispatch::soundOfEachAlarmType()
{
    QFETCH(int, type);
    QFETCH(QString, key);
    {
        // The inner scope matters: QSettings writes its file when it is destroyed, so the tones
        // are on disk before the tick needs them.
        QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
        // Each path contains its own key, so a type mapped to the wrong key shows up in the
        // recorded path.
        for (const ConfigKeys::SoundKey &sound : ConfigKeys::soundKeys)
            settings.setValue(sound.key, QString(QStringLiteral("/tones/") + sound.key + ".wav"));
    }
    FakeSubscriber bar(1);
    m_center->addDispatcher(&bar);
    m_center->setSound(true);
    park(type);
    park(type);
    m_center->dispatchTick();
    const QString expected = key.isEmpty() ? QString() : QStringLiteral("/tones/") + key + ".wav";
    // The player is called once per notice, even for two equal alarms in one tick and for types
    // without a tone. Holding back repeats is left to the default player.
    QCOMPARE(m_sounds, (QStringList{expected, expected}));
    QCOMPARE(bar.received.size(), 2);

    m_center->setSound(false);
    park(type);
    m_center->dispatchTick();
    QCOMPARE(m_sounds.size(), 2);
}

// Uses the default player in place of the recording one. The manual clock doesn't move between the
// two notices, so the second counts as a repeat and starts nothing.
void TestAlarmDispatch::twoMotionAlarmsStartOneSound()
{
    lumora::ScopedManualClock clock;
    GlobalDataCenter::setApplicationDirectory(qEnvironmentVariable("LUMORA_BUILD_DIR") + "/bin");
    // Tone paths saved by an earlier test must be gone before GlobalDataCenter is built again.
    QFile::remove(ConfigKeys::fileName);
    GlobalDataCenter::destroyInstance();
    GlobalDataCenter::instance();
    clock->advanceMs(5000);
    m_center->setSoundPlayer(nullptr);
    m_center->setSound(true);
    // The counter is static and keeps growing, so only the difference is compared.
    const int started = GlobalDataCenter::startedSoundCount();
    park(3);
    park(3);
    m_center->dispatchTick();
    QCOMPARE(GlobalDataCenter::startedSoundCount(), started + 1);
    GlobalDataCenter::destroyInstance();
}

void TestAlarmDispatch::excludedDeviceNeitherShownNorSounded()
{
    FakeSubscriber events(2);
    m_center->addDispatcher(&events);
    m_center->setSound(true);
    m_center->setExcludedDevice(12);
    park(3, QStringLiteral("12"));
    park(4, QStringLiteral("13"));
    m_center->dispatchTick();
    QCOMPARE(events.received, QList<int>{4});
    QCOMPARE(m_sounds.size(), 1);
    // The excluded notice is released like the delivered one, although nobody saw it.
    QCOMPARE(CountedNotice::releases, 2);
}

// Adding a subscriber twice doubles its deliveries, while one remove takes out both entries: code
// 3 arrives twice and code 4 not at all.
void TestAlarmDispatch::doubleRegistrationAndOneRemove()
{
    FakeSubscriber bar(1);
    m_center->addDispatcher(&bar);
    m_center->addDispatcher(&bar);
    park(3);
    m_center->dispatchTick();
    QCOMPARE(bar.received, (QList<int>{3, 3}));
    m_center->removeDispatcher(&bar);
    park(4);
    m_center->dispatchTick();
    QCOMPARE(bar.received, (QList<int>{3, 3}));
    QCOMPARE(CountedNotice::releases, 2);
}

// A tick during the pause still empties the queue and releases the notices. Those alarms are lost,
// not postponed, so the tick after the pause finds nothing.
void TestAlarmDispatch::pausedDispatchReleasesUndelivered()
{
    FakeSubscriber bar(1);
    m_center->addDispatcher(&bar);
    m_center->setSound(true);
    CCommon::instance()->SetAlarmDispatchPaused(true);
    park(3);
    park(5);
    m_center->dispatchTick();
    QCOMPARE(CountedNotice::alive, 0);
    QCOMPARE(CountedNotice::releases, 2);
    CCommon::instance()->SetAlarmDispatchPaused(false);
    m_center->dispatchTick();
    QVERIFY(bar.received.isEmpty());
    QVERIFY(m_sounds.isEmpty());
}

void TestAlarmDispatch::modalBoxWithTicksUnderIt()
{
    FakeSubscriber modal(2), after(1);
    int nestedTicks = 0;
    modal.onDispatch = [&](DEVICENOTICE *notice) {
        // Code 4 reaches this callback on the later tick; without the guard it would open a second
        // nested loop.
        if (notice->code != 3)
            return;
        // A modal box: a nested event loop during which more alarms arrive and the dispatch
        // timer keeps firing.
        park(4);
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // These ticks run while the outer one is still serving code 3. They must neither
            // deliver it again nor hand out the newly parked code 4.
            m_center->dispatchTick();
            if (++nestedTicks == 3)
                loop.quit();
        });
        tick.start(0);
        loop.exec();
    };
    // The modal subscriber comes first, so `after` gets code 3 only once the nested loop has
    // ended.
    m_center->addDispatcher(&modal);
    m_center->addDispatcher(&after);
    park(3);
    m_center->dispatchTick();
    QCOMPARE(nestedTicks, 3);
    QCOMPARE(modal.received, QList<int>{3});
    QCOMPARE(after.received, QList<int>{3});
    // The alarm that came under the box waits for the next tick, then arrives once.
    m_center->dispatchTick();
    QCOMPARE(modal.received, (QList<int>{3, 4}));
    QCOMPARE(after.received, (QList<int>{3, 4}));
    QCOMPARE(CountedNotice::releases, 2);
}

void TestAlarmDispatch::subscriberRemovesDuringBatch_data()
{
    QTest::addColumn<bool>("removeItself");
    QTest::newRow("removes itself") << true;
    QTest::newRow("removes the next one") << false;
}

// Changes the subscriber list while it is being served. If `first` removes itself during code 3,
// code 4 goes to `second` and `added`. If it deletes `second` instead, `second` must be skipped
// for code 3 although its turn was still to come.
void TestAlarmDispatch::subscriberRemovesDuringBatch()
{
    QFETCH(bool, removeItself);
    FakeSubscriber first(1);
    auto *second = new FakeSubscriber(1);
    FakeSubscriber added(1);
    first.onDispatch = [&](DEVICENOTICE *) {
        if (removeItself) {
            m_center->removeDispatcher(&first);
        } else {
            delete second; // leaves the dispatch from its destructor
            // The callback runs again for code 4; the null makes that delete, and the one at the
            // end, harmless.
            second = nullptr;
        }
        // Runs once if `first` removes itself but twice otherwise, which registers `added` twice.
        // The check below therefore asks only whether code 4 arrived.
        m_center->addDispatcher(&added);
    };
    m_center->addDispatcher(&first);
    m_center->addDispatcher(second);
    park(3);
    park(4);
    m_center->dispatchTick();
    if (removeItself) {
        QCOMPARE(first.received, QList<int>{3});
        QCOMPARE(second->received, (QList<int>{3, 4}));
    } else {
        QCOMPARE(first.received, (QList<int>{3, 4}));
        QVERIFY(!second);
    }
    // Added during the first notice: served from the next notice on.
    QVERIFY(added.received.contains(4));
    QCOMPARE(CountedNotice::releases, 2);
    delete second;
}

// Null goes in through each entry point, then a normal alarm must still arrive exactly once.
void TestAlarmDispatch::nullNoticesAndSubscribers()
{
    FakeSubscriber bar(1);
    m_center->addDispatcher(nullptr);
    m_center->addDispatcher(&bar);
    m_center->removeDispatcher(nullptr);
    m_center->dispatch(nullptr);
    CCommon::instance()->AppendPendingNotice(nullptr);
    park(3);
    m_center->dispatchTick();
    QCOMPARE(bar.received, QList<int>{3});
}

void TestAlarmDispatch::destroyedCenterIsNeverRemade()
{
    // On the heap so that it can be destroyed after the center. Its destructor leaves the dispatch
    // and must not bring the center back by doing so; existing() looks without creating one.
    auto *late = new FakeSubscriber(1);
    m_center->addDispatcher(late);
    MessageCenter::destroyInstance();
    QVERIFY(!MessageCenter::existing());
    delete late; // a status bar destroyed after the dispatch at teardown
    QVERIFY(!MessageCenter::existing());
}

// A new center has an idle timer, which is why the other tests can call dispatchTick() themselves
// without stray ticks.
void TestAlarmDispatch::startRunsTheTimerOnce()
{
    QVERIFY(!m_center->isTimerActive());
    m_center->start();
    m_center->start();
    QVERIFY(m_center->isTimerActive());
    MessageCenter::destroyInstance();
    m_center = MessageCenter::instance();
    QVERIFY(!m_center->isTimerActive());
}

// No display is needed; the application object still provides the event loop that the modal test
// runs.
QTEST_GUILESS_MAIN(TestAlarmDispatch)
#include "tst_alarmdispatch.moc"
