#pragma once

#include <QString>

// The lock file beside the single-instance segment: one name for the program and the
// relauncher, in the temporary folder, made from the segment's key.
QString instanceLockPath(const QString &key);

// The key both read when the environment names one ("LUMORA_INSTANCE_KEY", for tests running
// side by side), else the program's own.
QString instanceKeyFromEnvironment(const QString &fallback);
