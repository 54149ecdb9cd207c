// The configuration archive over a large event store: export and import of a "db_alarm.db"
// of SIZE MiB (1024 by default) with a few small stores, on the working folder's disk, beside
// `cp` of the same files in the same run. Each phase runs in a child process, so its peak
// resident memory is its own. Usage: bench_config_archive [SIZE_MIB]

#include "Setup/ConfigArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The same mask goes into storeFiles() and write(), and the select phase expects read() to hand
// back this exact value.
const int kFlags = 0x01 | 0x02 | 0x04 | 0x40 | 0x80;

// Writes whole 64 KiB rows until at least `bytes` of blob data are in, so a size that is no
// multiple rounds up: 256 KiB makes 4 rows, 1024 MiB makes 16384. A size of zero leaves an empty
// table.
bool makeStore(const QString &path, qint64 bytes)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        // The inner scope destroys the query and the connection object before removeDatabase(),
        // which must not run while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        // One transaction around all the inserts spares SQLite a commit, and its disk sync, for
        // every row.
        ok = ok && query.exec(QStringLiteral("CREATE TABLE t (v BLOB)"))
            && query.exec(QStringLiteral("BEGIN"));
        ok = ok && query.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
        // 65536 / 8 gives 8192 random 32-bit words, which fill the first 32 KiB of the row; the
        // second half stays zero.
        QByteArray row(64 * 1024, '\0');
        for (qint64 written = 0; ok && written < bytes; written += row.size()) {
            // Half random, half text-like, so deflate has some work and some gain.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(row.data()),
                                                  row.size() / 8);
            query.addBindValue(row);
            ok = query.exec();
        }
        ok = ok && query.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

struct Phase {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// The work runs in a forked copy of the process, so whatever it changes in memory is lost at its
// end. Phases can pass results on only through files and the exit status.
Phase inChild(const std::function<bool()> &work)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    // _exit() skips the exit handlers and the stdio flush, so output still buffered in the parent
    // is not printed a second time by the child.
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Phase phase;
    phase.seconds = timer.elapsed() / 1000.0;
    // Linux gives ru_maxrss in KiB.
    phase.peakKiB = usage.ru_maxrss;
    // A child killed by a signal has no exit code and counts as failed.
    phase.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return phase;
}

// The word after the script becomes $0, so "$@" starts at the first file. The sync is inside the
// timed span, which makes the figure include reaching the disk.
Phase copyFiles(const QStringList &files, const QString &to)
{
    QElapsedTimer timer;
    timer.start();
    Phase phase;
    const QStringList arguments = QStringList{QStringLiteral("-c"),
        QStringLiteral("cp \"$@\" && sync"), QStringLiteral("cp")} + files + QStringList{to};
    phase.ok = QProcess::execute(QStringLiteral("sh"), arguments) == 0;
    phase.seconds = timer.elapsed() / 1000.0;
    return phase;
}

void print(const char *what, const Phase &phase, const Phase &cp)
{
    std::printf("%-7s %s %7.2f s  cp %7.2f s  ratio %5.2fx  peak %6.1f MiB\n", what,
                phase.ok ? "ok  " : "FAIL", phase.seconds, cp.seconds,
                cp.seconds > 0 ? phase.seconds / cp.seconds : 0.0, phase.peakKiB / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir work(QDir::current().filePath(QStringLiteral("bench-config-archive-XXXXXX")));
    // Every path below is relative, and the forked children and the shell inherit this folder.
    QDir::setCurrent(work.path());
    std::printf("making db_alarm.db of %lld MiB in %s\n", static_cast<long long>(sizeMiB),
                qPrintable(work.path()));
    bool made = makeStore(QStringLiteral("db_alarm.db"), sizeMiB << 20);
    for (const char *small : {"db_device.db", "db_subscribe.db", "db_log.db"})
        made = made && makeStore(QLatin1String(small), 256 * 1024);
    if (!made) {
        std::printf("could not make the stores\n");
        return 1;
    }
    const QStringList stores = ConfigArchive::storeFiles(kFlags);
    QDir().mkpath(QStringLiteral("cp-export"));
    // cp takes several sources only when the target folder already exists.
    QDir().mkpath(QStringLiteral("cp-import"));

    const Phase exported = inChild([] {
        return ConfigArchive().write(QStringLiteral("bench.cfg"), kFlags);
    });
    const Phase exportCp = copyFiles(stores, QStringLiteral("cp-export"));
    print("export", exported, exportCp);

    // Selecting checks and inflates the archive into "extractdir"; importing copies from
    // there beside the live stores and renames the copies over them.
    const Phase selected = inChild([] {
        int flags = 0;
        return ConfigArchive().read(QStringLiteral("bench.cfg"), &flags)
            == ConfigArchive::Accepted && flags == kFlags;
    });
    // This child starts with a fresh ConfigArchive, so it depends on what the select phase left on
    // disk and must run after it.
    const Phase imported = inChild([&stores] {
        ConfigArchive archive;
        return archive.stage(stores) && archive.commit();
    });
    QStringList archived;
    for (const QString &store : stores)
        archived << QStringLiteral("cp-export/") + store;
    const Phase importCp = copyFiles(archived, QStringLiteral("cp-import"));
    print("select", selected, importCp);
    print("import", imported, importCp);
    std::printf("goals: import within 1.5x cp, export within 2x cp, peak under 64 MiB\n");
    // The goals are only printed; missing one does not change the exit status.
    return exported.ok && selected.ok && imported.ok ? 0 : 1;
}
