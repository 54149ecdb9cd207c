// The save-as copy: what lands at the target, the progress the dialog counts, cancels, the
// messages of a source or target that cannot be opened, and the copy onto itself, a write that
// fails half way and a cancel over an existing file, none of which may lose bytes.

#include "Players/DownloadProgressDialog.h"
#include "Players/WorkThread.h"

#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The copy's thread may emit before the wait begins: a spy that has the signal already is not
// waited on for another one.
bool signalled(QSignalSpy &spy)
{
    // The count is checked first because wait() answers only to a signal that arrives while it
    // runs; false means that ten seconds passed without one.
    return spy.count() > 0 || spy.wait(10000);
}

// Also the chunk size these tests expect of the copy: the 2.5 MiB row awaits two progress signals
// of this many bytes and one of half.
constexpr qint64 kMiB = 1048576;

// The size must fit an int; the largest file built here is 3 MiB, and the 2.5 GiB source is made
// by resizing a file instead.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(int(size), '\0');
    // Each 4096-byte block is shifted by one against the block before it: byte 0 is 0, while byte
    // 4096 is (28672 + 1) & 0xff = 1.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

// QVERIFY and QCOMPARE return from the function they stand in, so the helper has to be void; a
// failure marks the test as failed, but the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when the local QFile goes out of scope, so the copy that a
    // test starts next sees all the bytes.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An empty file and one that cannot be opened both give an empty array, so a test that expects
    // an empty copy has to check that the target exists as well.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDownloadCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copiesWholeFile_data();
    void copiesWholeFile();
    void emptyPathsStartNothing_data();
    void emptyPathsStartNothing();
    void cancelLeavesNoTarget();
    void cancelKeepsEarlierTarget();
    void destroyingCancelsAndWaits();
    void refusesFilesItCannotOpen_data();
    void refusesFilesItCannotOpen();
    void refusesCopyOntoItself();
    void failedWriteLeavesNoTarget();
    void largeSourceScalesTheBar();

private:
    // Copies with the pause seam; waits for the end and the dialog's queued slots.
    bool runCopy(const QString &source, const QString &target);
    // The pause seam holds the copy after its first chunk until released or cancelled.
    void holdAfterFirstChunk();

    // Replaced by init() for each test; the old folder is deleted together with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DownloadProgressDialog> m_dialog;
    QStringList m_messages;
    // Atomic because the test's thread sets it while the copy's thread polls it inside the pause
    // hook.
    std::atomic<bool> m_release{false};
};

void TestDownloadCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_messages.clear();
    // Records the text and answers Ok at once, so no box waits for a click that nobody makes.
    NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
        m_messages.append(text);
        return int(NMessageBox::Ok);
    });
    m_dialog = std::make_unique<DownloadProgressDialog>();
    // No pause between chunks, which keeps the plain copies fast; holdAfterFirstChunk() replaces
    // this hook where a test needs a copy stopped half way.
    m_dialog->copyThread()->setPause([](int) {});
    // The same test object serves every test and cleanup() leaves the flag set, so without this
    // line a hold would let go at once.
    m_release = false;
}

void TestDownloadCopy::cleanup()
{
    // A test that failed early can leave the copy's thread spinning in the pause hook; the flag
    // lets it out before the dialog is destroyed.
    m_release = true;
    m_dialog.reset();
    // The hook captures this test object, so it is taken out once the dialog is gone.
    NMessageBox::setTestHook({});
}

bool TestDownloadCopy::runCopy(const QString &source, const QString &target)
{
    // The spy is made before the start, because a small copy can be over before the next statement
    // runs.
    QSignalSpy finished(m_dialog->copyThread(), &WorkThread::finishedCopy);
    m_dialog->show();
    m_dialog->startCopy(source, target);
    if (!signalled(finished))
        return false;
    // The signal comes from a thread that is still running. Once wait() returns, the thread can
    // post nothing more, so a single processEvents() delivers all its queued calls to the dialog.
    m_dialog->copyThread()->wait();
    QCoreApplication::processEvents();
    // A hidden dialog is the expected end of a refused or failed copy as well as of a good one, so
    // the refusal tests also require true here.
    return m_dialog->isHidden();
}

void TestDownloadCopy::holdAfterFirstChunk()
{
    WorkThread *thread = m_dialog->copyThread();
    // The hook runs on the copy's thread and outlives this function, hence the captured thread
    // pointer. It has to be set before startCopy().
    m_dialog->copyThread()->setPause([this, thread](int ms) {
        QVERIFY(ms >= 0 && ms <= WorkThread::kPauseMs);
        // A cancel alone ends the hold; m_release is there for cleanup(), when nobody has
        // cancelled.
        while (!m_release && !thread->cancelRequested())
            QThread::yieldCurrentThread();
    });
}

void TestDownloadCopy::copiesWholeFile_data()
{
    QTest::addColumn<qint64>("size");
    // The byte count each progress signal must carry, in order.
    QTest::addColumn<QList<int>>("chunks");
    // An empty source: the loop never runs, and still an empty target.
    QTest::newRow("empty") << qint64(0) << QList<int>{};
    QTest::newRow("one byte") << qint64(1) << QList<int>{1};
    // A size that is a whole multiple of the chunk must not end with an extra signal of 0 bytes.
    QTest::newRow("exactly one chunk") << kMiB << QList<int>{int(kMiB)};
    QTest::newRow("2.5 MiB") << (kMiB * 5 / 2)
                             << QList<int>{int(kMiB), int(kMiB), int(kMiB / 2)};
}

void TestDownloadCopy::copiesWholeFile()
{
    QFETCH(qint64, size);
    QFETCH(QList<int>, chunks);
    const QString source = m_dir->filePath(QStringLiteral("7_0_20260101000000.dav"));
    // The detour through "out" must vanish from the name shown: the label is checked for plain
    // "clip.dav". The folder is created so that the path resolves.
    const QString target = m_dir->filePath(QStringLiteral("out/../clip.dav"));
    QDir(m_dir->path()).mkdir(QStringLiteral("out"));
    const QByteArray bytes = pattern(size);
    writeFile(source, bytes);
    QSignalSpy progress(m_dialog->copyThread(), &WorkThread::progress);
    QVERIFY(runCopy(source, target));

    QVERIFY(QFile::exists(target));
    QCOMPARE(readFile(target), bytes);
    QList<int> seen;
    for (const QList<QVariant> &signal : progress)
        seen.append(signal.at(0).toInt());
    QCOMPARE(seen, chunks);
    // The bar counts single bytes here, 2621440 for the 2.5 MiB row; largeSourceScalesTheBar()
    // covers a size that no int can hold.
    QCOMPARE(m_dialog->progressDialog()->maximum(), int(size));
    QCOMPARE(m_dialog->total(), size);
    QCOMPARE(m_dialog->progressDialog()->findChild<QLabel *>()->text(),
             QStringLiteral("Saveas: clip.dav"));
    QVERIFY(m_messages.isEmpty());
}

void TestDownloadCopy::emptyPathsStartNothing_data()
{
    QTest::addColumn<bool>("emptySource");
    QTest::newRow("source") << true;
    QTest::newRow("target") << false;
}

void TestDownloadCopy::emptyPathsStartNothing()
{
    QFETCH(bool, emptySource);
    const QString file = m_dir->filePath(QStringLiteral("a.dav"));
    writeFile(file, "abc");
    m_dialog->startCopy(emptySource ? QString() : file,
                        emptySource ? m_dir->filePath(QStringLiteral("b.dav")) : QString());
    // Checked without any wait, so the refusal has to happen inside startCopy() itself.
    QVERIFY(!m_dialog->copyThread()->isRunning());
    // In the "target" row a valid source was passed, and the dialog still must not keep it.
    QVERIFY(m_dialog->sourcePath().isEmpty());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("b.dav"))));
}

void TestDownloadCopy::cancelLeavesNoTarget()
{
    const QString source = m_dir->filePath(QStringLiteral("big.dav"));
    const QString target = m_dir->filePath(QStringLiteral("copy.dav"));
    writeFile(source, pattern(kMiB * 3));
    holdAfterFirstChunk();
    QSignalSpy progress(m_dialog->copyThread(), &WorkThread::progress);
    QSignalSpy finished(m_dialog->copyThread(), &WorkThread::finishedCopy);
    m_dialog->show();
    m_dialog->startCopy(source, target);
    // One progress signal means that the first chunk is done and the thread is held, so the cancel
    // surely lands in the middle of the copy.
    QVERIFY(signalled(progress));
    // The operator's Cancel button.
    auto *cancel = m_dialog->progressDialog()->findChild<QPushButton *>();
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(signalled(finished));
    QCoreApplication::processEvents();

    QCOMPARE(progress.count(), 1);
    QVERIFY(!QFile::exists(target));
    QVERIFY(m_dialog->isHidden());
    // The listing also catches a leftover temporary file, since QSaveFile writes beside its target
    // until commit.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("big.dav")});
    QVERIFY(m_messages.isEmpty());
    // The request must be cleared again once the cancelled copy has ended.
    QVERIFY(!m_dialog->copyThread()->cancelRequested());
}

void TestDownloadCopy::cancelKeepsEarlierTarget()
{
    const QString source = m_dir->filePath(QStringLiteral("big.dav"));
    const QString target = m_dir->filePath(QStringLiteral("copy.dav"));
    writeFile(source, pattern(kMiB * 2));
    writeFile(target, "the operator's older clip");
    holdAfterFirstChunk();
    QSignalSpy progress(m_dialog->copyThread(), &WorkThread::progress);
    QSignalSpy finished(m_dialog->copyThread(), &WorkThread::finishedCopy);
    m_dialog->startCopy(source, target);
    QVERIFY(signalled(progress));
    // Cancels on the thread directly, without the button and without showing the dialog.
    m_dialog->copyThread()->cancelTask();
    QVERIFY(signalled(finished));
    // QSaveFile replaces its target only on commit, so a cancelled copy leaves the older content
    // in place.
    QCOMPARE(readFile(target), QByteArray("the operator's older clip"));
}

void TestDownloadCopy::destroyingCancelsAndWaits()
{
    const QString source = m_dir->filePath(QStringLiteral("big.dav"));
    const QString target = m_dir->filePath(QStringLiteral("copy.dav"));
    writeFile(source, pattern(kMiB * 3));
    holdAfterFirstChunk();
    QSignalSpy progress(m_dialog->copyThread(), &WorkThread::progress);
    m_dialog->startCopy(source, target);
    QVERIFY(signalled(progress));
    QPointer<QProgressDialog> inner = m_dialog->progressDialog();
    // m_release is still false, so only a cancel request can free the held thread while the dialog
    // is being destroyed.
    m_dialog.reset();
    // The QPointer turns null when its object is deleted, which shows that the inner dialog went
    // too.
    QVERIFY(inner.isNull());
    QVERIFY(!QFile::exists(target));
    QCOMPARE(readFile(source).size(), int(kMiB * 3));
}

void TestDownloadCopy::refusesFilesItCannotOpen_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("namesSource");
    QTest::newRow("missing source") << QStringLiteral("gone.dav") << QStringLiteral("copy.dav")
                                    << true;
    // The folder of the target does not exist: nothing can be written there.
    QTest::newRow("target folder") << QStringLiteral("here.dav")
                                   << QStringLiteral("no-such-folder/copy.dav") << false;
}

void TestDownloadCopy::refusesFilesItCannotOpen()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, namesSource);
    // Written for both rows; the first row asks for "gone.dav" and so still finds no source.
    writeFile(m_dir->filePath(QStringLiteral("here.dav")), "bytes");
    const QString from = m_dir->filePath(source);
    const QString to = m_dir->filePath(target);
    m_dialog->show();
    QVERIFY(runCopy(from, to));
    QCOMPARE(m_messages.size(), 1);
    // Only the start and the final full stop are compared, because the reason between them depends
    // on the system.
    const QString expected = namesSource ? QStringLiteral("Cannot read file %1:\n").arg(from)
                                         : QStringLiteral("Cannot write file %1:\n").arg(to);
    QVERIFY2(m_messages.first().startsWith(expected), qPrintable(m_messages.first()));
    QVERIFY(m_messages.first().endsWith(QLatin1Char('.')));
    QVERIFY(!QFile::exists(to));
}

void TestDownloadCopy::refusesCopyOntoItself()
{
    // "7_0_shot.jpg" saved as "shot.jpg" in its own folder names the same file another way.
    const QString source = m_dir->filePath(QStringLiteral("shot.jpg"));
    const QByteArray bytes = pattern(kMiB + 17);
    writeFile(source, bytes);
    // The added "/./" makes the two strings differ, so comparing the paths as text would not
    // notice that they name one file.
    const QString target = m_dir->path() + QStringLiteral("/./shot.jpg");
    QVERIFY(runCopy(source, target));
    QCOMPARE(readFile(source), bytes);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().startsWith(QStringLiteral("Cannot write file %1:\n").arg(target)));
}

void TestDownloadCopy::failedWriteLeavesNoTarget()
{
    const QString source = m_dir->filePath(QStringLiteral("big.dav"));
    const QString target = m_dir->filePath(QStringLiteral("copy.dav"));
    writeFile(source, pattern(kMiB * 3));
    int calls = 0;
    // The second chunk finds the disk full after half of it.
    m_dialog->copyThread()->setWriter([&calls](QSaveFile &file, const char *data, qint64 size) {
        // Call 2 writes 524288 of 1048576 bytes and returns that short count, which the copy must
        // take as a failure.
        return ++calls == 2 ? file.write(data, size / 2) : file.write(data, size);
    });
    QSignalSpy progress(m_dialog->copyThread(), &WorkThread::progress);
    QVERIFY(runCopy(source, target));
    // Only the complete first chunk is reported; the half-written one must not move the bar.
    QCOMPARE(progress.count(), 1);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("big.dav")});
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().startsWith(QStringLiteral("Cannot write file %1:\n").arg(target)));
}

void TestDownloadCopy::largeSourceScalesTheBar()
{
    const QString source = m_dir->filePath(QStringLiteral("huge.dav"));
    // 2684354560 bytes, above the int limit of 2147483647 that a progress bar can hold.
    const qint64 size = qint64(5) * 1024 * kMiB / 2;
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse: no 2.5 GiB are written to the disk.
        QVERIFY(file.resize(size));
    }
    holdAfterFirstChunk();
    QSignalSpy progress(m_dialog->copyThread(), &WorkThread::progress);
    QSignalSpy finished(m_dialog->copyThread(), &WorkThread::finishedCopy);
    m_dialog->startCopy(source, m_dir->filePath(QStringLiteral("copy.dav")));
    // Counted in KiB: 2684354560 / 1024 = 2621440.
    QCOMPARE(m_dialog->progressDialog()->maximum(), int(size / 1024));
    QVERIFY(signalled(progress));
    QCoreApplication::processEvents();
    // The total stays in bytes while the bar shows 1048576 / 1024 = 1024.
    QCOMPARE(m_dialog->total(), kMiB);
    QCOMPARE(m_dialog->progressDialog()->value(), 1024);
    // Ends the copy after its first chunk, so the rest of the source is never copied.
    m_dialog->copyThread()->cancelTask();
    QVERIFY(signalled(finished));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("copy.dav"))));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    TestDownloadCopy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadcopy.moc"
