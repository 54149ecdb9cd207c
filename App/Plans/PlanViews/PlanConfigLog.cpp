/*
 * Builds one operation-log row from the current user, the shared clock's local time and the
 * filled-in template, and hands it to the log database.
 */
#include "PlanViews/PlanConfigLog.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/LogDBInfo.h"
#include "lumora/Clock.h"

namespace plans {

void writePlanConfigLog(const QString &textTemplate, const QString &planName)
{
    const QString user = CCommon::instance()->GetCurrentUserName();
    LogDBInfo entry;
    entry.type = kPlanConfigLogType;
    store::setFieldText(entry.alarmtime, lumora::clock().localNow().toString(
                                             QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    store::setFieldText(entry.user, user);
    // The two-argument arg() fills both markers in one pass, so a %2 inside a user name stays as
    // it is.
    store::setFieldText(entry.log, textTemplate.arg(user, planName));
    SqlLogDatabase::instance()->addLog(entry);
}

} // namespace plans
