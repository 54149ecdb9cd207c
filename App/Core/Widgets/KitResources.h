#pragma once

#include <QIcon>

namespace lumora {

// Registers the program's compiled-in pictures. The process entry and every widget test call
// it once, before the first widget loads a picture.
void initLumoraResources();

// The icon of one of the program's pictures (":/..."), decoded once a process and then shared;
// GUI thread. QIcon(path) decodes the picture at every call and, as the pictures' names have
// no suffix, first reads it once more to tell its type: half a millisecond an icon, and a grid
// of 64 windows asks for hundreds. Any other path is read afresh, as its file may change.
QIcon pictureIcon(const QString &path);

// The program's font rule: families that the widgets name but Debian does not ship are mapped
// to installed ones ("Arial" to Liberation Sans, "Microsoft YaHei" to WenQuanYi Micro Hei).
// Called beside initLumoraResources().
void installFontRules();

} // namespace lumora
