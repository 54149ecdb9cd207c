/*
 * Collects conditions and their values in step, then joins the conditions into one where clause
 * for a statement.
 */
#include "Database/SqlFilter.h"

namespace store {

void SqlFilter::add(const QString &condition, const QVariantList &values)
{
    m_conditions.append(condition);
    m_values.append(values);
}

QString SqlFilter::clause() const
{
    if (m_conditions.isEmpty())
        return QString();
    return QStringLiteral(" where ") + m_conditions.join(QStringLiteral(" and "));
}

} // namespace store
