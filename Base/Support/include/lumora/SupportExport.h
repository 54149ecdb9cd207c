#pragma once

#if defined(LUMORA_SUPPORT_BUILD)
#define LUMORA_SUPPORT_EXPORT __attribute__((visibility("default")))
#else
#define LUMORA_SUPPORT_EXPORT __attribute__((visibility("default")))
#endif

// Marks the extern "C" entry points of a library or plug-in built with hidden visibility.
#define LUMORA_EXPORT_C extern "C" __attribute__((visibility("default")))
