#include "Managers/EventPlanManage.h"

namespace {

bool inRange(int code, unsigned first, unsigned last)
{
    // Unsigned, so negative codes fall outside every range.
    return unsigned(code) - first <= last - first;
}

} // namespace

int EventPlanManage::alarmCategory(int alarmType)
{
    static const struct { unsigned first, last; int family; } families[] = {
        {2, 49, 1}, {51, 74, 50}, {76, 99, 75}, {101, 149, 100},
        {151, 179, 150}, {181, 199, 180}, {201, 204, 200},
    };
    for (const auto &family : families) {
        if (inRange(alarmType, family.first, family.last))
            return family.family;
    }
    return 0;
}
