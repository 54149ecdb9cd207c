#pragma once

#include "Records/TvWallTaskPlanInfo.h"

#include <QList>
#include <QString>
#include <QTime>
#include <QVector>

#include <optional>

// One Plan element of "PLAN.xml" as read; an attribute the element lacks is nullopt, so a
// missing attribute stays apart from an empty one.
struct TaskPlanSlot
{
    std::optional<QString> view;
    std::optional<QString> beginTime;
    std::optional<QString> endTime;
};

// One Week element of "PLAN.xml" as read: its Day (1 Monday .. 7 Sunday), its Count and at
// most four Plan elements in document order.
struct TaskPlanWeek
{
    int day = 0;
    std::optional<QString> count;
    QVector<TaskPlanSlot> plans;
};

// "PLAN.xml", the working copy of one virtual screen's weekly tasks, carried from the store
// to the task table. It keeps its bare name in the working folder. Writes go through a save
// file, so a failed write leaves the old file whole and reports failure.
class TaskPlanFile
{
public:
    static const char *const kFileName;
    static constexpr int kPlans = 4;

    // A Week per row in list order with its four Plans, and the root's total of the Counts.
    static bool write(const QList<TvWallTaskPlanInfo> &rows,
                      const QString &path = QLatin1String(kFileName));
    // The document type line and an empty root without attributes.
    static bool writeEmpty(const QString &path = QLatin1String(kFileName));
    // The Weeks of the file in document order; Weeks whose Day is missing or not 1 to 7 are
    // skipped and a fifth Plan is ignored. False, with no Weeks, when the file cannot be read
    // or parsed.
    static bool read(QList<TaskPlanWeek> &weeks, const QString &path = QLatin1String(kFileName));
    // A BeginTime or EndTime as "HH:mm:ss": a missing one is 00:00:00, an empty one or any
    // other form an invalid time.
    static QTime parseTime(const std::optional<QString> &text);
};
