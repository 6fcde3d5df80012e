#pragma once
// The network-views scene: a kinematic box with a rigid body at the origin, a cube that a legacy clip
// turns about Y and a script packing its own state (PlayerCheck's NetworkStateCheck), each observed
// by a network view of the scene (IDs 1, 2, 3). The test peer finds the box by its name.
#include <cstdint>

namespace NetworkViewsScene
{
inline constexpr const char* kBox = "NetworkViews.Box";
inline constexpr const char* kCube = "NetworkViews.Cube";
inline constexpr const char* kScript = "NetworkViews.Script";
inline constexpr uint32_t kBoxViewID = 1;
inline constexpr uint32_t kCubeViewID = 2;
inline constexpr uint32_t kScriptViewID = 3;
} // namespace NetworkViewsScene
