#pragma once

#include "EngineRecords.h"
#include "FaceServerRecords.h"

#include <cstddef>

// Sizes of the item records an intelligent alarm carries, as the notices copy them.
constexpr size_t kAlarmRectItemSize = sizeof(AlarmRectItem);
constexpr size_t kFaceDetectItemSize = sizeof(FaceDetectItem);
constexpr size_t kFaceTargetItemSize = sizeof(FaceTargetInfo);
// The most items an alarm notice carries; a larger count is never trusted.
constexpr int kMaxAlarmItems = 256;
static_assert(kAlarmRectItemSize == 16 && kFaceDetectItemSize == 244 &&
                  kFaceTargetItemSize == 1080,
              "alarm item records");
