#pragma once
// The network-views scene: a kinematic box with a rigid body at the origin, a cube that a legacy clip
// turns about Y and a script packing its own state (PlayerCheck's NetworkStateCheck), each observed
// by a network view of the scene (IDs 1, 2, 3). The test peer finds the box by its name. The
// network-graph data adds the prefab the network instantiates: a root with a view, known to the
// network manager by its GUID.
#include <cstdint>

namespace NetworkViewsScene
{
inline constexpr const char* kBox = "NetworkViews.Box";
inline constexpr const char* kCube = "NetworkViews.Cube";
inline constexpr const char* kScript = "NetworkViews.Script";
inline constexpr uint32_t kBoxViewID = 1;
inline constexpr uint32_t kCubeViewID = 2;
inline constexpr uint32_t kScriptViewID = 3;
inline constexpr const char* kPrefab = "NetworkViews.Prefab";
inline constexpr uint32_t kPrefabGUID[4] = {0x4e657477, 0x6f726b56, 0x69657773, 0x50726566};
} // namespace NetworkViewsScene
