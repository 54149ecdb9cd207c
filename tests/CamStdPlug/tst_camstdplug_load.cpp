// The module as the device SDK loads it: it opens with its ONVIF device SDK beside it, and
// exactly the 84 SDK_* names leave it.

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <dlfcn.h>

// Compares the built module with its exports map in two ways: nm lists what the dynamic symbol
// table defines, and dlopen with dlsym shows that the listed names resolve and two of them answer.
// Both tests take their names from MapNames, which reads the map afresh on each call.
class CamStdPlugLoad : public QObject
{
    Q_OBJECT

private:
    static QSet<QString> MapNames()
    {
        // A map that can't be opened gives an empty set, which the size check in
        // exportsExactlyTheInterface turns into a failure. The dlsym loop in loadsAndAnswers would
        // simply run zero times.
        QSet<QString> names;
        QFile map(QStringLiteral(CAMSTDPLUG_EXPORTS_MAP));
        if (!map.open(QIODevice::ReadOnly))
            return names;
        for (const QByteArray &line : map.readAll().split('\n')) {
            const QByteArray name = line.trimmed();
            if (name.startsWith("SDK_") && name.endsWith(';'))
                names.insert(QString::fromLatin1(name.chopped(1)));
        }
        return names;
    }

private slots:
    void exportsExactlyTheInterface()
    {
        const QSet<QString> expected = MapNames();
        QCOMPARE(expected.size(), 84);
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        QStringLiteral(CAMSTDPLUG_MODULE)});
        QVERIFY(nm.waitForFinished(60000));
        QCOMPARE(nm.exitCode(), 0);
        QSet<QString> exported;
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A defined symbol prints as address, type and name. Type A marks absolute symbols,
            // such as the version node of a linker map, which are no functions.
            if (fields.size() == 3 && fields[1] != "A")
                exported.insert(QString::fromLatin1(fields[2]));
        }
        QCOMPARE(exported, expected);
    }

    void loadsAndAnswers()
    {
        // RTLD_NOW resolves all functions at once, so a missing dependency fails here and not at a
        // later call.
        void *module = dlopen(CAMSTDPLUG_MODULE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(module, dlerror());
        for (const QString &name : MapNames())
            QVERIFY2(dlsym(module, name.toLatin1().constData()), qPrintable(name));
        auto typeNum = reinterpret_cast<int (*)()>(dlsym(module, "SDK_GetTypeNum"));
        QCOMPARE(typeNum(), 5);
        auto stub = reinterpret_cast<int (*)(intptr_t, intptr_t)>(dlsym(module, "SDK_CtrlAirCondition"));
        QCOMPARE(stub(1, 1), 0);
        QCOMPARE(stub(1, 0), -1);
        // Internal classes stay inside.
        QVERIFY(!dlsym(module, "_ZN12PlusCallBack8InstanceEv"));
        dlclose(module);
    }
};

QTEST_GUILESS_MAIN(CamStdPlugLoad)
#include "tst_camstdplug_load.moc"
