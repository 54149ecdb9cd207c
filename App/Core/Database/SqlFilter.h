#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace store {

// The conditions a filter record sets, joined with "where" and "and"; every value is bound,
// never spliced into the statement text.
class SqlFilter
{
public:
    // One condition with its placeholders, e.g. "devid=?" with one value.
    void add(const QString &condition, const QVariantList &values);
    void add(const QString &condition, const QVariant &value)
    {
        add(condition, QVariantList{value});
    }

    // A text condition, present only when the text is not empty.
    void addText(const QString &condition, const QString &text)
    {
        if (!text.isEmpty())
            add(condition, text);
    }

    // A number condition, present only when the number is above 0 (or, for the second, not
    // negative: filters put -1 into what is not to count).
    void addPositive(const QString &condition, int value)
    {
        if (value > 0)
            add(condition, value);
    }
    void addNonNegative(const QString &condition, int value)
    {
        if (value >= 0)
            add(condition, value);
    }

    bool isEmpty() const { return m_conditions.isEmpty(); }
    // Empty, or " where a and b ...".
    QString clause() const;
    const QVariantList &values() const { return m_values; }

private:
    QStringList m_conditions;
    QVariantList m_values;
};

} // namespace store
