#pragma once
// The studio's own nodes that give and wait: "Add to inventory" adds each target's item ("On
// Dismissed" once per item whose prompt is dismissed; a suppressed or held item never raises it),
// "Add to Goggles" gives a lens by name, or the eyepiece itself for a null or empty name (its "On
// Dismissed" is never raised: the eyepiece keeps no callback), "Add Telemetry Checkpoint" records
// a checkpoint in the current slot, "Are Mobile Cameras Enabled" raises exactly one of its two
// events per In (the device settings' flag A), "Check Small Screen" likewise from the settings'
// small-screen flag, "Wait For Touch" captures the next touch and raises
// "On Touch" after releasing the capture, so its handler may capture again.
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_ADD_TO_INVENTORY_NODE_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Added, )
class AddToInventoryNode final : public LogicNode
{
    QV_CLASS(AddToInventoryNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(AddToInventoryNode, GAME_ADD_TO_INVENTORY_NODE_FIELDS)
    GAME_NODE_EVENT(Added)
  public:
    // Dead entries are skipped; one without an InventoryItem is asserted (naming it) and skipped.
    void In(qv::Ref<NodeTargets> Target, bool SuppressMessage);
    bool get_Out() const { return true; }
    void OnItemDismissed();
};
#undef GAME_ADD_TO_INVENTORY_NODE_FIELDS

#define GAME_ADD_TO_GOGGLES_NODE_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Dismissed, )
class AddToGogglesNode final : public LogicNode
{
    QV_CLASS(AddToGogglesNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(AddToGogglesNode, GAME_ADD_TO_GOGGLES_NODE_FIELDS)
    GAME_NODE_EVENT(Dismissed)
  public:
    // Without an eyepiece: NullReferenceException.
    void In(qv::Ref<System::String> LensName);
    bool get_Out() const { return true; }
    void OnDismissed();
};
#undef GAME_ADD_TO_GOGGLES_NODE_FIELDS

class AddTelemetryCheckpointNode final : public LogicNode
{
    QV_CLASS(AddTelemetryCheckpointNode, LogicNode)
  public:
    AddTelemetryCheckpointNode() = default;
    // Without game progress: NullReferenceException.
    void In(qv::Ref<System::String> CheckpointName);
    bool get_Out() const { return true; }
};

#define GAME_ARE_MOBILE_CAMERAS_ENABLED_NODE_FIELDS(F)                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, MobileCamerasEnabled, )                                                 \
    F(private_nonserialized, qv::Ref<Handler>, MobileCamerasDisabled, )
class AreMobileCamerasEnabledNode final : public LogicNode
{
    QV_CLASS(AreMobileCamerasEnabledNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(AreMobileCamerasEnabledNode, GAME_ARE_MOBILE_CAMERAS_ENABLED_NODE_FIELDS)
    GAME_NODE_EVENT(MobileCamerasEnabled)
    GAME_NODE_EVENT(MobileCamerasDisabled)
  public:
    void In();
};
#undef GAME_ARE_MOBILE_CAMERAS_ENABLED_NODE_FIELDS

#define GAME_CHECK_SMALL_SCREEN_NODE_FIELDS(F)                                                                         \
    F(private_nonserialized, qv::Ref<Handler>, SmallScreen, )                                                          \
    F(private_nonserialized, qv::Ref<Handler>, LargeScreen, )
class CheckSmallScreenNode final : public LogicNode
{
    QV_CLASS(CheckSmallScreenNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(CheckSmallScreenNode, GAME_CHECK_SMALL_SCREEN_NODE_FIELDS)
    GAME_NODE_EVENT(SmallScreen)
    GAME_NODE_EVENT(LargeScreen)
  public:
    // Read at the moment of the call, so a flag changed since start-up counts.
    void In();
};
#undef GAME_CHECK_SMALL_SCREEN_NODE_FIELDS

#define GAME_WAIT_FOR_TOUCH_NODE_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Touched, )
class WaitForTouchNode final : public LogicNode
{
    QV_CLASS(WaitForTouchNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(WaitForTouchNode, GAME_WAIT_FOR_TOUCH_NODE_FIELDS)
    GAME_NODE_EVENT(Touched)
  public:
    // Without a touch interface: NullReferenceException.
    void In();
    bool get_Out() const { return true; }
    void OnTouch(TarvoEngine::Vector2 position);
};
#undef GAME_WAIT_FOR_TOUCH_NODE_FIELDS

#define GAME_GIVE_AND_WAIT_NODE_CLASSES(X) X(AddTelemetryCheckpointNode)
#define GAME_GIVE_AND_WAIT_NODE_WITH_HANDLER_CLASSES(X)                                                                \
    X(AddToInventoryNode) X(AddToGogglesNode) X(AreMobileCamerasEnabledNode) X(CheckSmallScreenNode) X(WaitForTouchNode)
} // namespace Game
