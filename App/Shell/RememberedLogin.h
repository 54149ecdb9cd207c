#pragma once

#include <QByteArray>
#include <QString>

// "loginconfig.txt" (the flags and the last user, never a password) and "loginconfig.key" (the
// token of the remembered login, mode 0600) in the working folder.
namespace RememberedLogin {

extern const char *const kConfigFile;
extern const char *const kKeyFile;

// Longest first line read from the configuration file.
const int kMaxLineBytes = 4096;

// The first line, read as UTF-8 and bounded; empty when the file cannot be read ("Open failed."
// goes to the debug output when it exists but does not open).
QString readConfigLine();
// Replaces the file's content with one line and no line end; false when it does not open.
bool writeConfigLine(const QString &line);

// The token of the key file: empty when it is missing, of the wrong size, or open to others.
QByteArray readToken();

// A successful login that keeps its password: a fresh token, stored hashed with the user and
// written to the key file. Anything less leaves no remembered state.
void remember(const QString &name);
// The remembered state ends: the token is forgotten and the key file removed.
void forget(const QString &name);

// True when the key file's token checks for that user.
bool isRemembered(const QString &name);

} // namespace RememberedLogin
