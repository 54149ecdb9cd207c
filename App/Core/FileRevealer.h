#pragma once

#include <QString>

#include <functional>

// Shows a file in the desktop's file manager, selected: the freedesktop file manager's
// ShowItems over the session bus, or, where none answers, the folder opened by the desktop.
class FileRevealer
{
public:
    static void reveal(const QString &path);

    // For tests: when set, reveal() hands the path to the hook instead. Unset in the program.
    using TestHook = std::function<void(const QString &path)>;
    static void setTestHook(TestHook hook);
};
