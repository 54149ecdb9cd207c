/*
 * Packs a parent id and an organisation id into a fixed-width text key and takes the organisation
 * id back out by position.
 */
#include "OrgKey.h"

#include "Database/StoreCommon.h"

namespace OrgKey {

QString make(int parentId, int orgId)
{
    // Parent 12 and organisation 34 give "001200340"; a five-digit id would widen its field and
    // shift the digits that orgIdOf() cuts out.
    return QString::asprintf("%04d%04d%01d", parentId, orgId, 0);
}

int orgIdOf(const QString &key)
{
    return key.mid(4, 4).toInt();
}

bool isOrgKey(const QString &key)
{
    if (key.size() != 9 || key.at(8) != QLatin1Char('0'))
        return false;
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString storedName(const QString &name)
{
    char buffer[kNameBufferBytes] = {};
    store::setFieldText(buffer, name);
    return store::fieldText(buffer);
}

} // namespace OrgKey
