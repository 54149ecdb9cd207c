#pragma once

#include <QString>

// The "Plan Config" window for the plans gallery, over a copy of a demo run folder: window
// (its "View Plan" cards), window-event, window-tvwall, window-subscribe (the first group of
// the tree ticked) and window-floating (floating with its own title bar).
namespace planwindowgallery {

bool isScene(const QString &scene);
void show(const QString &scene);

} // namespace planwindowgallery
