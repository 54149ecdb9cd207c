#pragma once

#include <QStringList>

#include <functional>

// The face pages' picture choice: a file dialog in the program, a hook in tests, which
// answer without a window. An empty list is a cancel.
namespace facefiles {

// `many`: existing-files mode; otherwise the single-file dialog.
using TestHook = std::function<QStringList(bool many, const QString &filter)>;
void setTestHook(TestHook hook);

QStringList chooseFiles(const QString &filter);
QString chooseFile(const QString &filter);

} // namespace facefiles
