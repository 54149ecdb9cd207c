/*
 * Gives a record its fresh values; the constructor relies on this for the members without
 * initialisers of their own.
 */
#include "Records/PersonDBInfo.h"

#include <cstring>

void PersonDBInfo::clear()
{
    personId = -1;
    std::memset(name, 0, sizeof name);
    sex = -1;
    org = -2;
    type = -1;
    std::memset(certificate, 0, sizeof certificate);
    std::memset(company, 0, sizeof company);
    std::memset(feature, 0, sizeof feature);
    std::memset(unstored, 0, sizeof unstored);
}
