#pragma once

#include <QString>

// The event-plan list and wizard for the plans gallery, over a copy of a prepared demo run
// folder (the stores, "config.ini" and the key are copied into the gallery's own folder).
namespace eventplangallery {

// Shows the scene ("planlist", "eventplan1", "eventplan2", "eventplan2tv", "eventplan3",
// "eventplanname"); false for another name or a folder without a device store.
bool show(const QString &scene, const QString &runFolder);

} // namespace eventplangallery
