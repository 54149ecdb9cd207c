#pragma once

// The data keys the e-map sets on its scene items; role 1 tells the item's kind.
namespace emap {

enum ItemRole {
    RoleId = 0,      // map id, sub-map id, or a camera's record id at creation
    RoleKind = 1,    // kKindMap for the picture and hot zones, kKindCamera for cameras
    RoleParent = 2,  // a map's parent, or a camera's device id
    RoleChannel = 3, // a camera's channel number
    RoleName = 999,
};

constexpr int kKindMap = 1;
constexpr int kKindCamera = 3;

} // namespace emap
