// Two streams fed from two device threads while a third stops one and cleans the plug-in up:
// nothing reaches the caller once SDK_CleanUp has returned, and nothing is used after it was
// destroyed (the sanitizer builds run this too).

#include "CamStdPlug.h"
#include "FakeOmniDeviceSdk.h"
#include "PlugTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using fakeod::Fake;

namespace {

// Raised once SDK_CleanUp has returned; a callback that sees it set counts itself in g_late.
// Atomics are needed because the callbacks run on several threads.
std::atomic<bool> g_cleanedUp{false};
std::atomic<int> g_late{0};
std::atomic<int> g_pieces[2];

void OnPiece(int kind, const StreamDataInfo *data, intptr_t user)
{
    // Tested before the filter on kind and length, so a late call of whatever kind is counted.
    if (g_cleanedUp)
        ++g_late;
    // The user value doubles as the index into g_pieces: the first stream passes 0, the second 1.
    if (kind == SDK_DATA_REAL && data->length > 0 && (user == 0 || user == 1))
        ++g_pieces[user];
}

} // namespace

class CamStdPlugConcurrency : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QByteArray m_clip;

private slots:
    void initTestCase()
    {
        plugtest::LogCapture::Install();
        m_clip = plugtest::MakeClip(m_folder.path(), 320, 240, 20);
        QVERIFY(!m_clip.isEmpty());
    }

    void stopAndCleanUpWhileStreamsFlow_data()
    {
        QTest::addColumn<int>("round");
        for (int round = 0; round < 4; ++round)
            QTest::addRow("round %d", round) << round;
    }
    void stopAndCleanUpWhileStreamsFlow()
    {
        Fake::Instance().Reset();
        g_cleanedUp = false;
        g_late = 0;
        g_pieces[0] = 0;
        g_pieces[1] = 0;
        QCOMPARE(SDK_Init(nullptr, 0, 0), 0);
        const int first = SDK_RealPlay_V30(1, 10, 0, &OnPiece, 0, 0, 0, 0, 0);
        const int second = SDK_RealPlay_V30(1, 11, 1, &OnPiece, 1, 0, 0, 0, 0);
        QVERIFY(first > 0 && second > 0);
        const auto units = plugtest::PerAccessUnit(m_clip);
        std::atomic<bool> stop{false};
        auto feed = [&](int handle) {
            // The callback and its user value are copied once, so the loop keeps calling into the
            // plug-in after the streams were stopped.
            const fakeod::Stream stream = Fake::Instance().streams[handle];
            while (!stop) {
                for (const auto &unit : units)
                    stream.callback(handle, 0, unit.data(), int(unit.size()), stream.user);
            }
        };
        std::thread deviceA(feed, first);
        std::thread deviceB(feed, second);
        // Both streams must be flowing first, otherwise stop and clean-up would meet no delivery
        // in progress.
        QTRY_VERIFY_WITH_TIMEOUT(g_pieces[0] > 30 && g_pieces[1] > 30, 60000);
        std::thread controller([&] {
            SDK_StopRealPlay(first, first);
            SDK_CleanUp();
            // Set after the return, so pieces delivered while the clean-up is still running do not
            // count as late.
            g_cleanedUp = true;
        });
        controller.join();
        // The device threads go on delivering into a cleaned-up plug-in for a while.
        const int before = g_pieces[0] + g_pieces[1];
        // Uses the second stream, which was not stopped on its own and which the clean-up alone
        // had to end.
        for (int i = 0; i < 3; ++i) {
            const fakeod::Stream stream = Fake::Instance().streams[second];
            for (const auto &unit : units)
                stream.callback(second, 0, unit.data(), int(unit.size()), stream.user);
        }
        // Both threads must be joined before the test returns, since feed refers to its local
        // variables.
        stop = true;
        deviceA.join();
        deviceB.join();
        QCOMPARE(g_late.load(), 0);
        QCOMPARE(g_pieces[0] + g_pieces[1], before);
    }
};

QTEST_GUILESS_MAIN(CamStdPlugConcurrency)
#include "tst_camstdplug_concurrency.moc"
