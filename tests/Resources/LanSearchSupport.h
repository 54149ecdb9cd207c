#pragma once

// What the LAN search tests share: found-device records, 414 replies made as the engine makes
// them, and the rows of a search table as text.

#include "Devices/OnlineDeviceTable.h"
#include "EngineProto.h"
#include "EngineRecords.h"

#include "../App/FakeCoreEngine.h"

#include <QStringList>
#include <QTableWidgetItem>

#include <cstring>

namespace lansearchtest {

inline NetDeviceInfo record(int kind, const char *address, int port, const char *model,
                            const char *serial = "SN", int reverse = 0)
{
    NetDeviceInfo r;
    std::memset(&r, 0, sizeof r);
    r.vendorKind = kind;
    std::strncpy(r.address, address, sizeof r.address - 1);
    r.port = port;
    std::strncpy(r.model, model, sizeof r.model - 1);
    r.reverseFlag = reverse;
    std::strncpy(r.serialNo, serial, sizeof r.serialNo - 1);
    return r;
}

// A 414 reply as the engine sends it: the array made with new[], the count in param1.
inline Korv_Proto_t searchReply(const QList<NetDeviceInfo> &records, int result = 0)
{
    Korv_Proto_t r = facadetest::record(LOT_Device_Search);
    r.result = result;
    r.param1 = records.size();
    if (!records.isEmpty()) {
        auto *array = new NetDeviceInfo[records.size()];
        for (int i = 0; i < records.size(); ++i)
            array[i] = records.at(i);
        r.rects = array;
    }
    return r;
}

// Each row as "address|model|port|serial".
inline QStringList rowTexts(const OnlineDeviceTable *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = OnlineDeviceTable::AddressColumn;
             column <= OnlineDeviceTable::SerialColumn; ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace lansearchtest
