#pragma once

#include <QString>

// The event-plan wizard's tables and dialogs for the plans gallery, over a registry of the
// demo site's devices in the gallery's own folder.
namespace wizardgallery {

// Shows the scene ("stepbar", "sources", "linkage" or "pushes"); false for another name.
bool show(const QString &scene);

} // namespace wizardgallery
