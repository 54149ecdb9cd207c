#pragma once

#include <QString>

// Writes "Theme/tc.ini" and the demo theme's pictures (logo, skin logo, the two splash pictures,
// the three bar pictures, the login logo), drawn here.
bool writeDemoTheme(QString *error);
