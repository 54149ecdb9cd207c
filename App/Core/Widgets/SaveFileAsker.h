#pragma once

#include <QString>

#include <functional>

class QWidget;

// The save-file question of every export and save-as: caption, proposed name and filter in,
// the chosen path out (empty when cancelled).
class SaveFileAsker
{
public:
    static QString ask(QWidget *parent, const QString &caption, const QString &proposedName,
                       const QString &filter);

    // For tests: when set, ask() hands its question to the hook and returns the hook's answer
    // without opening a dialog. Unset in the program.
    using TestHook = std::function<QString(const QString &caption, const QString &proposedName,
                                           const QString &filter)>;
    static void setTestHook(TestHook hook);

    // "./" and the shared clock's local time as "yyyyMMddhhmmss": the name exports propose.
    static QString timeStampedName();
    // The answer with the suffix (".xlsx") appended unless it already ends in it, in any case.
    static QString withSuffix(const QString &answer, const QString &suffix);
};
