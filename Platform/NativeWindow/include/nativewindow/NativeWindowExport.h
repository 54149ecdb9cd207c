#pragma once

// One registry per process: the library is shared and its classes are exported.
#define NATIVEWINDOW_EXPORT __attribute__((visibility("default")))
