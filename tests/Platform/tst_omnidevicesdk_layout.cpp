// The ONVIF device SDK's records keep the layout the plug-in reads on this 64-bit build.
#include "OmniDeviceSDK.h"

#include <QtTest>

#include <cstddef>
#include <type_traits>

static_assert(offsetof(OdDeviceInfo, alarmInputs) == 4, "alarm inputs follow the channels");
static_assert(offsetof(OdRecordInfo, start) == 8, "the start time at 8");
static_assert(offsetof(OdRecordInfo, stop) == 16, "the stop time at 16");
static_assert(offsetof(OdSearchEntry, address) == 4, "the address at 4");
static_assert(offsetof(OdSearchEntry, port) == 260, "the port at 260");
static_assert(std::is_standard_layout<OdSearchEntry>::value, "plain records");

class TestOmniDeviceSdkLayout : public QObject
{
    Q_OBJECT
private slots:
    void recordsAreFilledByBytes()
    {
        // A search answer is a run of 264-byte entries the plug-in walks by size.
        OdSearchEntry entries[2] = {};
        entries[1].valid = 1;
        entries[1].port = 8080;
        const auto *bytes = reinterpret_cast<const unsigned char *>(entries);
        QCOMPARE(int(bytes[264]), 1);
        QCOMPARE(int(bytes[264 + 260]) | int(bytes[264 + 261]) << 8, 8080);
        OdRecordInfo record = {};
        record.stop = int64_t(4102444800); // after 2038
        QCOMPARE(*reinterpret_cast<const int64_t *>(reinterpret_cast<const char *>(&record) + 16),
                 int64_t(4102444800));
    }
};

QTEST_GUILESS_MAIN(TestOmniDeviceSdkLayout)
#include "tst_omnidevicesdk_layout.moc"
