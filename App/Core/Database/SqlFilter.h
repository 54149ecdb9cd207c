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

    // A text condition and, only beside it, a number condition (above 0, or for the second
    // form 0 and above): a port without its address, a channel without its device.
    void addTextWithPositive(const QString &textCondition, const QString &text,
        const QString &numberCondition, int number)
    {
        if (text.isEmpty())
            return;
        add(textCondition, text);
        addPositive(numberCondition, number);
    }
    void addTextWithNonNegative(const QString &textCondition, const QString &text,
        const QString &numberCondition, int number)
    {
        if (text.isEmpty())
            return;
        add(textCondition, text);
        addNonNegative(numberCondition, number);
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
