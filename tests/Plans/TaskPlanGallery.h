#pragma once

#include <QString>

// The video-wall task page for the plans gallery, over the demo's stores already copied into
// the gallery's folder, on the real engine.
namespace taskplangallery {

// "taskplan" (Main wall with screen "1" chosen), "taskcopy" (the copy dialog open over it) or
// "tasksave" (saved once the demo's decoder is online; its message shows).
bool isScene(const QString &scene);
void show(const QString &scene);

} // namespace taskplangallery
