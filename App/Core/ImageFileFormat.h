#pragma once

#include <QString>

// The picture type of a file from its first bytes: "BMP", "JPG", "PNG", or an empty text for
// anything else (also for a file that cannot be read).
QString imageFileFormat(const QString &fileName);
