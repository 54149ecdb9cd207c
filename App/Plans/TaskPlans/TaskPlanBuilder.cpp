/*
 * Turns stored task rows into the fixed-size records of a decoder plan. taskEntries() flattens the
 * rows into the tasks that need a record, allocatePlan() supplies one zeroed block, and
 * buildTaskRecord() and buildClosingRecord() fill it record by record. Scenes and sources go into
 * arrays of fixed size, so what does not fit is left out and reported as a line of text, not as an
 * error.
 */
#include "TaskPlanBuilder.h"

#include "Database/StoreCommon.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace taskplan {

namespace {

// Read by allocatePlan(); once set, it makes allocations fail until it is cleared again.
bool g_allocationFails = false;

void appendSource(SceneWindow &window, const ChannelBindDBInfo &binding, int tvSN,
                  const wallblocks::DeviceLookup &devices)
{
    DeviceInfo device;
    // Without a lookup, or for a device it does not find, the source still takes its slot, built
    // from a default DeviceInfo.
    if (!devices || !devices(binding.deviceId, &device))
        device = DeviceInfo();
    // sourceCount is both the number of sources and the index of the next free slot. The caller
    // has checked that a slot is free.
    SceneSource &source = window.sources[window.sourceCount];
    std::memset(&source, 0, sizeof source);
    source.protocol = wallblocks::protocolOfVendor(device.manufactory);
    store::setFieldText(source.address, device.ip);
    source.port = device.port;
    store::setFieldText(source.user, device.user);
    // The decoder logs in to the camera itself, so it gets the camera's own password.
    store::setFieldText(source.password, device.passwd);
    source.channel = wallblocks::bindingChannel(binding.waynum, tvSN);
    source.streamType = 0;
    source.dwellTime = binding.playTime;
    ++window.sourceCount;
}

// One scene of the grid's windows with the bindings of windows 1 .. windows.
void buildScene(const QVector<wallblocks::WallRect> &grid, int windows,
                const RecordInputs &inputs, DecoderScene &scene, QStringList &cuts)
{
    scene.kind = wallblocks::kPlanViewScene;
    scene.windowCount = grid.size();
    for (int i = 0; i < grid.size(); ++i) {
        SceneWindow &window = scene.windows[i];
        window.index = i;
        window.left = grid[i].left;
        window.top = grid[i].top;
        window.right = grid[i].right;
        window.bottom = grid[i].bottom;
        window.sourceCount = 0;
    }
    // Window numbers in the bindings start at 1 and array slots at 0, so a binding with wndIndex 3
    // goes to windows[2]. Going window by window gives one count of dropped sources per window and
    // keeps the sources in the order of the bindings.
    for (int m = 1; m <= windows; ++m) {
        int dropped = 0;
        for (const ChannelBindDBInfo &binding : inputs.bindings) {
            if (binding.wndIndex != m)
                continue;
            // The range test comes first, so windows[m - 1] is not read for a window number past
            // the array.
            if (m > wallblocks::kSceneWindows
                || scene.windows[m - 1].sourceCount >= wallblocks::kWindowSources) {
                ++dropped;
                continue;
            }
            appendSource(scene.windows[m - 1], binding, inputs.view.tvSN, inputs.devices);
        }
        if (dropped > 0)
            cuts << QStringLiteral("plan view %1 window %2: %3 sources left out")
                        .arg(inputs.view.planviewId).arg(m).arg(dropped);
    }
}

} // namespace

QList<TaskEntry> taskEntries(const TvWallTaskPlanInfo *rows, int count)
{
    QList<TaskEntry> entries;
    // A null array gives an empty list, whatever the count says.
    for (int i = 0; rows && i < count; ++i) {
        for (const TvWallTaskPlanInfo::Task &task : rows[i].task) {
            if (task.view <= 0)
                continue;
            entries.append({rows[i].week, task.view, store::fieldText(task.timestart),
                            store::fieldText(task.timestop)});
        }
    }
    return entries;
}

void buildTaskRecord(const TaskEntry &task, const RecordInputs &inputs,
                     VirtualScreenPlanBuffer &record, QStringList &cuts)
{
    record.kind = kRecordKindTask;
    record.begin = wallblocks::planTime(task.week, task.start);
    record.end = wallblocks::planTime(task.week, task.stop);
    // A plan view without a wall becomes a single scene on the chosen screen; one that belongs to
    // a wall gets a scene for each of its screen rows, up to kRecordScenes.
    if (inputs.view.tvSN <= 0) {
        record.sceneCount = 1;
        const int windows = inputs.view.wndNum;
        buildScene(wallblocks::taskGrid(windows, inputs.screen), windows, inputs,
                   record.scenes[0], cuts);
        return;
    }
    const int rows = std::min(inputs.screenRows.size(), kRecordScenes);
    if (inputs.screenRows.size() > rows)
        cuts << QStringLiteral("plan view %1: %2 of %3 screens left out")
                    .arg(inputs.view.planviewId).arg(inputs.screenRows.size() - rows)
                    .arg(inputs.screenRows.size());
    record.sceneCount = rows;
    for (int s = 0; s < rows; ++s) {
        const PlanViewScreenDBInfo &row = inputs.screenRows[s];
        const QVector<wallblocks::WallRect> grid =
            wallblocks::taskGrid(row.wndNum, row.row, row.col, inputs.screen);
        // Widened to 64 bits before the multiplication, so large row and column numbers cannot
        // overflow int.
        if (int64_t(row.row) * row.col > wallblocks::kSceneWindows)
            cuts << QStringLiteral("plan view %1 screen %2: windows past %3 left out")
                        .arg(inputs.view.planviewId).arg(s).arg(wallblocks::kSceneWindows);
        buildScene(grid, row.wndNum, inputs, record.scenes[s], cuts);
    }
}

void buildClosingRecord(const DecoderScene &scene, VirtualScreenPlanBuffer &record)
{
    record.kind = kRecordKindClosing;
    record.begin = 0;
    record.end = 0;
    record.sceneCount = 1;
    std::memcpy(&record.scenes[0], &scene, sizeof scene);
}

bool planBytes(int records, size_t &bytes)
{
    constexpr size_t each = sizeof(VirtualScreenPlanBuffer);
    // Dividing the maximum by the record size tests the product without computing it, so the test
    // itself cannot overflow. On false, bytes is left as it was.
    if (records <= 0 || size_t(records) > std::numeric_limits<size_t>::max() / each)
        return false;
    bytes = size_t(records) * each;
    return true;
}

VirtualScreenPlanBuffer *allocatePlan(int records)
{
    size_t bytes = 0;
    if (g_allocationFails || !planBytes(records, bytes))
        return nullptr;
    // Created as char[], so it must be freed as char[] and not as an array of records.
    char *array = new (std::nothrow) char[bytes];
    if (!array)
        return nullptr;
    std::memset(array, 0, bytes);
    return reinterpret_cast<VirtualScreenPlanBuffer *>(array);
}

void setAllocationFailsForTest(bool fails)
{
    g_allocationFails = fails;
}

} // namespace taskplan
