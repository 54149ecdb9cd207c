#pragma once

#include <QString>

// Key of the single-instance segment that the process entry creates and that a logout or a
// restart request writes "BBB" into. Tests change it so that parallel runs never share one.
QString instanceSegmentKey();
void setInstanceSegmentKey(const QString &key);
