#pragma once

// Lets the style sheets' "Microsoft YaHei" (also by its Chinese name) draw with the CJK font
// the installation provides. Called once by the process entry and by the tests' main.
void installFontSubstitutions();
