#pragma once

#include <QString>

class QPushButton;

// What the two settings pages share: the question before a restart, the look of their
// buttons and fields, the file they edit.
namespace SetupStyle {

// "config.ini" of the working folder, as every reader opens it.
QString settingsFile();
// Asks whether to restart and apply; true only for Yes.
bool askRestart();
// A 100 px action button of the pages ("reset", "save").
void styleActionButton(QPushButton *button);
// A small text button beside a field ("Browser").
void styleSmallButton(QPushButton *button);
extern const char *const kFieldStyle;
extern const char *const kLabelStyle;

} // namespace SetupStyle
