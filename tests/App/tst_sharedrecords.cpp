// The records that travel through queued signals and their meta types.

#include "MetaTypes.h"
#include "Records/EventDBInfo.h"
#include "Records/MapDBInfo.h"
#include "Records/PLAYDATA.h"
#include "Records/TaskDownInfo.h"

#include <QtTest>

#include <cstring>
#include <memory>

class SharedRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // QMetaType::type() looks names up at run time and gives UnknownType for one that was not
    // registered, so registration has to come before the first test.
    void initTestCase() { registerMetaTypes(); }

    void namesAndReferenceNamesAreOneType_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char *name : {"PRESETPOINTBIND", "EventDBInfo", "QTreeWidgetItem",
                                 "MapDevDBInfo", "MapDBInfo", "SearchEventInfo",
                                 "QTableWidgetItem", "PLAYDATA", "RecordAttribute",
                                 "TaskDownInfo", "WndSplit",
                                 "VerifyAlarmInfo::VerifyPersonInfo"})
            QTest::newRow(name) << QByteArray(name);
    }
    // The lookup treats a trailing & as part of the name. The reference form therefore has to be
    // registered as an alias that yields the same id, not as a second type.
    void namesAndReferenceNamesAreOneType()
    {
        QFETCH(QByteArray, name);
        const int id = QMetaType::type(name.constData());
        QVERIFY(id != QMetaType::UnknownType);
        QCOMPARE(QMetaType::type(QByteArray(name + "&").constData()), id);
    }

    // qMetaTypeId<T>() keeps the id it got first, so a name registered for some other type would
    // show up here as two different numbers.
    void programTypesKeepTheirCachedId()
    {
        QCOMPARE(QMetaType::type("PLAYDATA"), qMetaTypeId<PLAYDATA>());
        QCOMPARE(QMetaType::type("MapDBInfo&"), qMetaTypeId<MapDBInfo>());
        QCOMPARE(QMetaType::type("TaskDownInfo"), qMetaTypeId<TaskDownInfo>());
    }

    void defaults()
    {
        const TaskDownInfo task;
        QVERIFY(task.startTime.isValid());
        QCOMPARE(task.stopTime, task.startTime);
        QVERIFY(task.lastReport.isNull());
        QCOMPARE(MapDBInfo().parentMap, -1);
        const PLAYDATA play;
        QCOMPARE(play.hwnd + play.channel + play.deviceId + play.groupId, 0);
    }

    void metaTypeCopyOfAnEventIsDeep()
    {
        auto source = std::make_unique<EventDBInfo>();
        QByteArray picture(20000, 'p');
        source->setPicture(picture.constData(), picture.size());
        const EventDBInfo::RectItem items[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
        source->setItems(items, 3);
        // What a queued connection does with an argument of this type.
        void *copy = QMetaType::create(QMetaType::type("EventDBInfo&"), source.get());
        // Freeing the original first makes the checks below depend on the copy alone; a copy
        // sharing the picture or item pointers would now read freed memory.
        source.reset();
        auto *event = static_cast<EventDBInfo *>(copy);
        QCOMPARE(event->pictureSize, 20000);
        QCOMPARE(QByteArray(event->pictureData, event->pictureSize), picture);
        QCOMPARE(event->itemCount, 3);
        QCOMPARE(event->items[2].bottom, 12);
        // The copy was created under the reference name; destroying it under the plain name works
        // because both give one id.
        QMetaType::destroy(QMetaType::type("EventDBInfo"), copy);
    }
};

QTEST_GUILESS_MAIN(SharedRecordsTest)
#include "tst_sharedrecords.moc"
