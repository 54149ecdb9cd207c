// Arbitrary bytes as a ".cfg" archive selected for import. Whatever the bytes, the reader
// answers without harm, and nothing but the known names ever lands in "extractdir".

#include "Setup/ConfigArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so they are static and live as long as
    // the application object, which is made once and shared by all inputs.
    static int argc = 1;
    static char name[] = "fuzz_config_archive";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance()
        ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app)
    QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QString path = folder.filePath(QStringLiteral("in.cfg"));
    {
        // The inner block destroys the QFile, which flushes and closes it before the archive opens
        // the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ConfigArchive archive(folder.path());
    archive.setStoreBound(8 << 20);
    // Starts out of range, so an accepted archive that leaves flags unset fails the 0 to 0xFF
    // check below.
    int flags = -1;
    const ConfigArchive::Result result = archive.read(path, &flags);
    QSet<QString> known{QStringLiteral("config")};
    for (const auto &kind : ConfigArchive::kKinds) {
        if (kind.storeFile)
            known << QLatin1String(kind.storeFile);
    }
    // Hidden and System are needed to list dot files and broken links too; without them a stray
    // entry of that sort would pass the check.
    const QStringList landed = QDir(archive.extractFolder())
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                              | QDir::Hidden | QDir::System);
    for (const QString &entry : landed) {
        if (!known.contains(entry))
            abort();
    }
    if (result == ConfigArchive::Accepted && (flags < 0 || flags > 0xFF))
        abort();
    // A refused archive must leave nothing behind. A folder that was never created lists as empty
    // and passes.
    if (result != ConfigArchive::Accepted && !landed.isEmpty())
        abort();
    // Looks one level up, where an entry name that climbs out of the extract folder would land
    // beside the input.
    const QStringList top = QDir(folder.path()).entryList(QDir::AllEntries
                                                          | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : top) {
        if (entry != QLatin1String("in.cfg") && entry != QLatin1String("extractdir"))
            abort();
    }
    return 0;
}
