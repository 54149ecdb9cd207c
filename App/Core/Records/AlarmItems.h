#pragma once

#include <cstddef>

// Sizes of the item records an intelligent alarm carries, as the notices copy them. The
// engine's own records take their place once its public header declares them.
constexpr size_t kAlarmRectItemSize = 16;   // AlarmRectItem: four ints
constexpr size_t kFaceDetectItemSize = 244; // FaceDetectItem
constexpr size_t kFaceTargetItemSize = 1080; // FaceTargetInfo
