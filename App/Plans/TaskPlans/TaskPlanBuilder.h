#pragma once

#include "DecoderBlocks.h"
#include "Records/ChannelBindDBInfo.h"
#include "Records/PlanViewDBInfo.h"
#include "Records/PlanViewScreenDBInfo.h"
#include "Records/TvWallTaskPlanInfo.h"
#include "VideoWallBlocks/WallBlocks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

// The decoder plan of a virtual screen's week: one record per task with a plan view, in the
// order the store returns the days and then by task number, and a closing record that puts
// back the scene read before the upload.
namespace taskplan {

// A wall plan view's record takes at most this many scenes; the rest is cut.
constexpr int kRecordScenes = wallblocks::kPlanScenes;
constexpr int kRecordKindTask = 2;
constexpr int kRecordKindClosing = 0;

struct TaskEntry
{
    int week = 0;
    int view = 0;
    QString start;
    QString stop;
};

// The tasks of the rows whose view is above 0, in row order and then task order.
QList<TaskEntry> taskEntries(const TvWallTaskPlanInfo *rows, int count);

// What one task record is built from: the plan view (id -1 when it no longer exists), its
// bindings, its screen rows when it belongs to a wall, and the chosen screen's rectangle.
struct RecordInputs
{
    PlanViewDBInfo view;
    QList<ChannelBindDBInfo> bindings;
    QList<PlanViewScreenDBInfo> screenRows;
    wallblocks::WallRect screen;
    wallblocks::DeviceLookup devices;
};

// Fills a zeroed record for the task; every cut (scenes, windows, sources) adds a line to
// `cuts`. Nothing is written past the record.
void buildTaskRecord(const TaskEntry &task, const RecordInputs &inputs,
                     VirtualScreenPlanBuffer &record, QStringList &cuts);
// The record that ends the plan: kind 0, no time range, the scene read before the upload.
void buildClosingRecord(const DecoderScene &scene, VirtualScreenPlanBuffer &record);

// The byte count of `records` plan records, false when it does not fit.
bool planBytes(int records, size_t &bytes);
// A zero-filled array of `records` plan records as new char[], or null when the count
// overflows or the memory is not there.
VirtualScreenPlanBuffer *allocatePlan(int records);
// For tests: makes the next allocations fail.
void setAllocationFailsForTest(bool fails);

} // namespace taskplan
