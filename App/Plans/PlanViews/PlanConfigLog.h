#pragma once

#include <QString>

namespace plans {

constexpr int kPlanConfigLogType = 1006;

// Writes one "Plan Config" entry of the operation log now: textTemplate holds %1 for the
// current user and %2 for the plan's name. Time and user are cut to 31 bytes and the text to
// 511 bytes of UTF-8, each on a character boundary.
void writePlanConfigLog(const QString &textTemplate, const QString &planName);

} // namespace plans
