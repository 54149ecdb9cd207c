#pragma once

#include "EngineRecords.h"

#include <QList>
#include <QString>

// What the LAN search panels read of the records a search reply carries. The records come
// from the network: texts are read within their fields and a record without a usable address
// and port is dropped.
namespace LanSearchRecords {

// Devices of the master decoder family report a model starting with this; decoders hold
// "NVD" in theirs.
inline const QString kMasterFamily = QStringLiteral("VDU4470");
inline const QString kMasterSuffix = QStringLiteral("-master");
inline const QString kDecoderMark = QStringLiteral("NVD");

// A text field read up to its NUL or its width, whichever comes first.
QString fieldText(const char *field, int width, bool latin1 = false);
QString addressOf(const NetDeviceInfo &record);
QString modelOf(const NetDeviceInfo &record);
QString serialOf(const NetDeviceInfo &record);

// A dotted IPv4 text of four decimal parts 0 to 255.
bool isDottedAddress(const QString &address);
// The record has a dotted IPv4 address and a port 1 to 65535.
bool isSound(const NetDeviceInfo &record);

// The page's model test: decoders (page kind 2) keep only models holding "NVD" in any case,
// encoders drop them.
bool passesModelTest(const NetDeviceInfo &record, int pageKind);

// The records of one reply that a panel searching `searchKind` keeps, in reply order; count
// is bounded by the engine's search capacity.
QList<NetDeviceInfo> filterReply(const NetDeviceInfo *records, int count, int pageKind,
                                 int searchKind);

// By the numeric parts of the address, part by part; equal addresses are equal.
bool lessByAddress(const NetDeviceInfo &a, const NetDeviceInfo &b);

// The vendor kind searched after `kind` on that page; 0 when the sequence ends.
int nextSearchKind(int pageKind, int kind);
// The first kind a page searches.
inline int firstSearchKind() { return 1; }

} // namespace LanSearchRecords
