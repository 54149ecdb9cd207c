#pragma once

#include <QString>

// Key of the single-instance segment that the process entry creates and that a logout or a
// restart request writes "BBB" into. Tests change it so that parallel runs never share one.
QString instanceSegmentKey();
void setInstanceSegmentKey(const QString &key);

// Writes "BBB" at the start of the segment, which tells the relauncher that the program ends
// on purpose; nothing when the segment cannot be attached.
void markInstanceSegment();

// Asks for a restart: marks the segment, then emits CCommon::signalAppReboot, also when the
// segment could not be attached. The main window ends the program with the restart code.
void requestAppRestart();
