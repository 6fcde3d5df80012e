#pragma once
// The studio's own face, HUD and eyepiece nodes: "Focus On Face" moves the camera to a face and
// holds one input block until it is there ("Finished"), or until another camera target replaces
// the move (no "Finished" then); a face the camera is already on finishes inside In. An object without a Face or a face
// without a camera target is asserted and takes no block. "Focus On Face Instant" switches at once. "Flash HUD" starts
// the HUD parts flashing (the camera button's flash does nothing), "Force Slider Move" forces sliders toward a clamped
// end, "Compare Goggles State" reads the eyepiece, "Unlock Face" unlocks every face of its targets.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
using NodeTargets = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

// The assertion of a component a target-list node needs on an entry: the message is before, the
// entry's name, after; a missing one also warns naming the entry. Answers present.
bool AssertEntryHas(bool present, const char16_t* before, const qv::Ref<TarvoEngine::GameObject>& entry,
                    const char16_t* after);

#define GAME_FOCUS_ON_FACE_NODE_FIELDS(F)                                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Focused, )                                                              \
    F(private_nonserialized, int32_t, m_Arrivals, )
class FocusOnFaceNode final : public LogicNode
{
    QV_CLASS(FocusOnFaceNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(FocusOnFaceNode, GAME_FOCUS_ON_FACE_NODE_FIELDS)
    GAME_NODE_EVENT(Focused)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> Face);
    bool get_Out() const { return true; }
    // The camera has arrived: the block goes back, then "Finished".
    void OnArrived();
    // Another target replaced the move before it arrived: the block goes back, no "Finished".
    void OnDropped();
};
#undef GAME_FOCUS_ON_FACE_NODE_FIELDS

class FocusOnFaceInstantNode final : public LogicNode
{
    QV_CLASS(FocusOnFaceInstantNode, LogicNode)
  public:
    FocusOnFaceInstantNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> Face);
    bool get_Out() const { return true; }
};

class FlashHUDNode final : public LogicNode
{
    QV_CLASS(FlashHUDNode, LogicNode)
  public:
    FlashHUDNode() = default;
    // Without a HUD: NullReferenceException. Lens is taken and not used.
    void In(bool Camera, qv::Ref<TarvoEngine::GameObject> Item, bool InvBack, bool Goggles,
            qv::Ref<System::Object> Lens);
    bool get_Out() const { return true; }
};

class ForceSliderMoveNode final : public LogicNode
{
    QV_CLASS(ForceSliderMoveNode, LogicNode)
  public:
    ForceSliderMoveNode() = default;
    // Dead entries are skipped; an entry without a slider is asserted, then NullReferenceException.
    void In(qv::Ref<NodeTargets> Target, float Position);
    bool get_Out() const { return true; }
};

#define GAME_COMPARE_GOGGLES_STATE_NODE_FIELDS(F) F(private_nonserialized, bool, GogglesOn, )
class CompareGogglesStateNode final : public LogicNode
{
    QV_CLASS(CompareGogglesStateNode, LogicNode)
    QV_FIELDS(CompareGogglesStateNode, GAME_COMPARE_GOGGLES_STATE_NODE_FIELDS)
  public:
    // Without an eyepiece: NullReferenceException.
    void In();
    bool get_GogglesOn() const { return GogglesOn; }
    bool get_GogglesOff() const { return !GogglesOn; }
};
#undef GAME_COMPARE_GOGGLES_STATE_NODE_FIELDS

class UnlockFaceNode final : public LogicNode
{
    QV_CLASS(UnlockFaceNode, LogicNode)
  public:
    UnlockFaceNode() = default;
    // Every Face found is unlocked, locked or not; an entry without one is asserted and skipped.
    void In(qv::Ref<NodeTargets> Target);
    bool get_Out() const { return true; }
};

#define GAME_FOCUS_AND_FLASH_NODE_CLASSES(X)                                                                           \
    X(FocusOnFaceInstantNode)                                                                                          \
    X(FlashHUDNode) X(ForceSliderMoveNode) X(CompareGogglesStateNode) X(UnlockFaceNode)
#define GAME_FOCUS_AND_FLASH_NODE_WITH_HANDLER_CLASSES(X) X(FocusOnFaceNode)
} // namespace Game
