#pragma once

namespace lumora {

// Registers the program's compiled-in pictures. The process entry and every widget test call
// it once, before the first widget loads a picture.
void initLumoraResources();

// The program's font rule: families that the widgets name but Debian does not ship are mapped
// to installed ones ("Arial" to Liberation Sans, "Microsoft YaHei" to WenQuanYi Micro Hei).
// Called beside initLumoraResources().
void installFontRules();

} // namespace lumora
