// Arbitrary bytes as "PLAN.xml". Every Week read has a Day of 1 to 7 and at most four Plans,
// every time parses without harm, and the Weeks written back from what was read read back
// with the same days and views.

#include "Database/StoreCommon.h"
#include "VideoWallBlocks/TaskPlanFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The process id keeps fuzzers running side by side off each other's file. Within one process
    // the path is the same each time, and Truncate clears what the last input left.
    const QString path = QDir::tempPath()
        + QStringLiteral("/fuzz_task_plan_%1.xml").arg(QCoreApplication::applicationPid());
    {
        // The inner scope closes the file, which flushes the bytes before TaskPlanFile::read opens
        // the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QList<TaskPlanWeek> weeks;
    // The result is ignored, so whatever weeks were filled in are checked even when the read
    // reports failure.
    TaskPlanFile::read(weeks, path);
    QList<TvWallTaskPlanInfo> rows;
    for (const TaskPlanWeek &week : weeks) {
        // The plan count is checked before the loop below uses it to index row.task.
        if (week.day < 1 || week.day > 7 || week.plans.size() > TaskPlanFile::kPlans)
            abort();
        TvWallTaskPlanInfo row;
        row.week = week.day;
        for (int t = 0; t < week.plans.size(); ++t) {
            const TaskPlanSlot &slot = week.plans.at(t);
            TaskPlanFile::parseTime(slot.beginTime);
            TaskPlanFile::parseTime(slot.endTime);
            // A missing view and one that isn't a number both become 0. The comparison after the
            // second read converts the same way, so the two count as equal.
            row.task[t].view = slot.view ? slot.view->toInt() : 0;
            store::setFieldText(row.task[t].timestart, slot.beginTime.value_or(QString()));
            store::setFieldText(row.task[t].timestop, slot.endTime.value_or(QString()));
        }
        rows.append(row);
    }
    if (TaskPlanFile::write(rows, path)) {
        QList<TaskPlanWeek> again;
        if (!TaskPlanFile::read(again, path) || again.size() != rows.size())
            abort();
        for (int w = 0; w < rows.size(); ++w) {
            // Four plans must come back even for a week that was read with fewer; the slots it
            // lacked are compared with the views the row began with.
            if (again.at(w).day != rows.at(w).week || again.at(w).plans.size() != 4)
                abort();
            for (int t = 0; t < 4; ++t) {
                if (again.at(w).plans.at(t).view.value_or(QString()).toInt()
                    != rows.at(w).task[t].view)
                    abort();
            }
        }
    }
    QFile::remove(path);
    return 0;
}
