#pragma once

// Renames the face-verification switch file of the working folder so that its name follows
// "system/verifysystem": "vantor.ini" when it is 1, "vantor_closed.ini" otherwise.
void applyVerifySwitchFile(int verifySystem);
