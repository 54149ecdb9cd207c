/*
 * Swaps Qt's message handler for one that stores message texts while an object lives, so a test
 * can search them. The store is static because the handler is a plain function without an object;
 * constructing another object empties it.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace storetest {

// Collects the debug lines written while it lives, in place of printing them.
class DebugLines
{
public:
    DebugLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&DebugLines::collect);
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    DebugLines(const DebugLines &) = delete;
    DebugLines &operator=(const DebugLines &) = delete;

    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }
    void clear() { lines().clear(); }
    bool contains(const QString &text) const
    {
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    bool isEmpty() const { return lines().isEmpty(); }
    QString all() const { return lines().join(QLatin1Char('\n')); }

private:
    // Keeps warnings and other types too, without marking which is which.
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        lines().append(message);
    }

    // Put back by the destructor, so nested objects must end in reverse order.
    QtMessageHandler m_previous = nullptr;
};

} // namespace storetest
