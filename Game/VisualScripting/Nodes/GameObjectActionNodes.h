#pragma once
// Action nodes that change scene objects: animation states, camera depth, switching and orbiting
// cameras, transforms (Euler angles, position, rotation, scale, teleport, parent), names, tags,
// layers, shadow casting, lights, textures, and switching objects (Toggle) and components (Toggle
// Component) on and off. Space is the engine's (0 World, 1 Self); engine enumerations pass as
// integers. The walks over children keep an explicit stack (HierarchyWalk.h).
#include "Game/VisualScripting/Nodes/HierarchyWalk.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
// "Set Animation Blend Weight": the weight clamped to 0..1; raises Out.
#define GAME_OUT_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Out, )
class SetAnimationBlendWeightNode final : public LogicNode
{
    QV_CLASS(SetAnimationBlendWeightNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SetAnimationBlendWeightNode, GAME_OUT_EVENT_FIELDS)
    GAME_NODE_EVENT(Out)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation, float blendWeight);
};

// "Set Animation Wrap Mode": raises Out.
class SetAnimationWrapModeNode final : public LogicNode
{
    QV_CLASS(SetAnimationWrapModeNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SetAnimationWrapModeNode, GAME_OUT_EVENT_FIELDS)
    GAME_NODE_EVENT(Out)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation, int32_t wrapMode);
};
#undef GAME_OUT_EVENT_FIELDS

// "Stop Animation": the named state, or every state for "".
class StopAnimationNode final : public OutNode
{
    QV_CLASS(StopAnimationNode, OutNode)
  public:
    StopAnimationNode() = default;
    void In(qv::Ref<GameObjectArray> target, qv::Ref<System::String> animationName);
};

// "Set Camera Depth": failures are logged, never raised.
class SetCameraDepthNode final : public OutNode
{
    QV_CLASS(SetCameraDepthNode, OutNode)
  public:
    SetCameraDepthNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, float depth);
};

// "Switch Cameras": From's camera off, To's on, and optionally To's audio listener the only one
// enabled; failures are logged, never raised.
class SwitchCamerasNode final : public OutNode
{
    QV_CLASS(SwitchCamerasNode, OutNode)
  public:
    SwitchCamerasNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> from, qv::Ref<TarvoEngine::GameObject> to, bool enableAudioListener);
};

// "Update Camera Orbit": the yaw and pitch accumulate across calls (scaled by Distance); a range
// whose x exceeds its y leaves its angle free.
#define GAME_UPDATE_CAMERA_ORBIT_FIELDS(F)                                                                             \
    F(private, float, m_Yaw, )                                                                                         \
    F(private, float, m_Pitch, )
class UpdateCameraOrbitNode final : public OutNode
{
    QV_CLASS(UpdateCameraOrbitNode, OutNode)
    QV_FIELDS(UpdateCameraOrbitNode, GAME_UPDATE_CAMERA_ORBIT_FIELDS)
  public:
    void In(qv::Ref<TarvoEngine::Camera> camera, TarvoEngine::Vector3 target, float distance,
            TarvoEngine::Vector2 movement, TarvoEngine::Vector2 speed, bool constrainAngles,
            TarvoEngine::Vector2 horizontalRange, TarvoEngine::Vector2 verticalRange);
    float get_Yaw() const { return m_Yaw; }
    float get_Pitch() const { return m_Pitch; }
};
#undef GAME_UPDATE_CAMERA_ORBIT_FIELDS

// An angle brought into 0..360 by whole turns (360 stays 360, 720 gives 360); an infinite or NaN
// angle is left as it is.
float WrapEulerAxis(float degrees);

// "Set Euler Angles".
class SetEulerAnglesNode final : public OutNode
{
    QV_CLASS(SetEulerAnglesNode, OutNode)
  public:
    SetEulerAnglesNode() = default;
    void In(qv::Ref<GameObjectArray> target, float xAxis, bool preserveXAxis, float yAxis, bool preserveYAxis,
            float zAxis, bool preserveZAxis, bool asLocal);
};

// "Set Position".
class SetPositionNode final : public OutNode
{
    QV_CLASS(SetPositionNode, OutNode)
  public:
    SetPositionNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector3 position, bool asOffset, bool asLocal);
};

// "Set Rotation".
class SetRotationNode final : public OutNode
{
    QV_CLASS(SetRotationNode, OutNode)
  public:
    SetRotationNode() = default;
    void In(qv::Ref<GameObjectArray> target, float xDegrees, float yDegrees, float zDegrees, bool ignoreX, bool ignoreY,
            bool ignoreZ, int32_t space, bool asOffset);
};

// "Set Rotation Quaternion".
class SetRotationQuaternionNode final : public OutNode
{
    QV_CLASS(SetRotationQuaternionNode, OutNode)
  public:
    SetRotationQuaternionNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Quaternion rotation, int32_t space, bool asOffset);
};

// "Set Scale".
class SetScaleNode final : public OutNode
{
    QV_CLASS(SetScaleNode, OutNode)
  public:
    SetScaleNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector3 scale);
};

// "Teleport": to Destination's world position (and rotation); a null Destination moves nothing.
class TeleportNode final : public OutNode
{
    QV_CLASS(TeleportNode, OutNode)
  public:
    TeleportNode() = default;
    void In(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::GameObject> destination, bool updateRotation);
};

// "Set Parent": a null Parent detaches.
class SetParentNode final : public OutNode
{
    QV_CLASS(SetParentNode, OutNode)
  public:
    SetParentNode() = default;
    void In(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::GameObject> parent);
};

// "Set GameObject Name".
class SetGameObjectNameNode final : public OutNode
{
    QV_CLASS(SetGameObjectNameNode, OutNode)
  public:
    SetGameObjectNameNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name);
};

// "Set Tag": the engine refuses undefined tags with its own error.
class SetTagNode final : public OutNode
{
    QV_CLASS(SetTagNode, OutNode)
  public:
    SetTagNode() = default;
    void In(qv::Ref<GameObjectArray> target, qv::Ref<System::String> tag);
};

// "Set Layer": the layer is the mask's lowest set bit (32 for an empty mask, which the engine
// refuses with its error); with Apply To Children every descendant, parent before children.
#define GAME_SET_LAYER_FIELDS(F) F(private, bool, m_ApplyToChildren, )
class SetLayerNode final : public OutNode
{
    QV_CLASS(SetLayerNode, OutNode)
    QV_FIELDS(SetLayerNode, GAME_SET_LAYER_FIELDS)
  public:
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::LayerMask layer, bool applyToChildren);
    static int32_t LayerOfMask(int32_t mask);
};
#undef GAME_SET_LAYER_FIELDS

// "Set Shadow Casting Mode": on the targets that have a renderer.
class SetShadowCastingModeNode final : public OutNode
{
    QV_CLASS(SetShadowCastingModeNode, OutNode)
  public:
    SetShadowCastingModeNode() = default;
    void In(qv::Ref<GameObjectArray> target, int32_t mode);
};

// "Set Light Color" and "Set Light Intensity": a missing target or light is warned about.
class SetLightColorNode final : public OutNode
{
    QV_CLASS(SetLightColorNode, OutNode)
  public:
    SetLightColorNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Color color);
};

class SetLightIntensityNode final : public OutNode
{
    QV_CLASS(SetLightIntensityNode, OutNode)
  public:
    SetLightIntensityNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, float intensity);
};

// "Set Texture" and "Set Texture Scale": the material's main texture.
class SetTextureNode final : public OutNode
{
    QV_CLASS(SetTextureNode, OutNode)
  public:
    SetTextureNode() = default;
    void In(qv::Ref<TarvoEngine::Material> material, qv::Ref<TarvoEngine::Texture> texture);
};

class SetTextureScaleNode final : public OutNode
{
    QV_CLASS(SetTextureScaleNode, OutNode)
  public:
    SetTextureScaleNode() = default;
    void In(qv::Ref<TarvoEngine::Material> material, TarvoEngine::Vector2 textureScale);
};

// The three events of Toggle and Toggle Component.
#define GAME_TOGGLE_EVENT_FIELDS(F)                                                                                    \
    F(private_nonserialized, qv::Ref<Handler>, TurnedOn, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, TurnedOff, )                                                            \
    F(private_nonserialized, qv::Ref<Handler>, Toggled, )

// "Toggle": activation of each live target (and, unless Ignore Children, each descendant first);
// every input raises its event, even when nothing changed.
class ToggleNode final : public OutNode
{
    QV_CLASS(ToggleNode, OutNode)
    GAME_NODE_HANDLER
    QV_FIELDS(ToggleNode, GAME_TOGGLE_EVENT_FIELDS)
    GAME_NODE_EVENT(TurnedOn)
    GAME_NODE_EVENT(TurnedOff)
    GAME_NODE_EVENT(Toggled)
  public:
    void TurnOn(qv::Ref<GameObjectArray> target, bool ignoreChildren);
    void TurnOff(qv::Ref<GameObjectArray> target, bool ignoreChildren);
    void Toggle(qv::Ref<GameObjectArray> target, bool ignoreChildren);
};

// "Toggle Component": the words "light", "collider", "renderer", "meshrenderer" and
// "skinnedmeshrenderer" (any case) select that component; any other name is a type name whose
// behaviour, or exact MeshRenderer, is switched. Toggle raises Toggled, then TurnedOn and TurnedOff
// as its flags say.
#define GAME_TOGGLE_COMPONENT_FIELDS(F)                                                                                \
    GAME_TOGGLE_EVENT_FIELDS(F)                                                                                        \
    F(private, bool, m_TurnedOnFlag, )                                                                                 \
    F(private, bool, m_TurnedOffFlag, )
class ToggleComponentNode final : public OutNode
{
    QV_CLASS(ToggleComponentNode, OutNode)
    GAME_NODE_HANDLER
    QV_FIELDS(ToggleComponentNode, GAME_TOGGLE_COMPONENT_FIELDS)
    GAME_NODE_EVENT(TurnedOn)
    GAME_NODE_EVENT(TurnedOff)
    GAME_NODE_EVENT(Toggled)
  public:
    void TurnOn(qv::Ref<GameObjectArray> target, qv::Ref<qv::Array<qv::Ref<System::String>>> componentName);
    void TurnOff(qv::Ref<GameObjectArray> target, qv::Ref<qv::Array<qv::Ref<System::String>>> componentName);
    void Toggle(qv::Ref<GameObjectArray> target, qv::Ref<qv::Array<qv::Ref<System::String>>> componentName);

  private:
    // mode: 1 on, 0 off, -1 invert (noting the flags).
    void Switch(qv::Ref<GameObjectArray> target, qv::Ref<qv::Array<qv::Ref<System::String>>> componentName, int mode);
};
#undef GAME_TOGGLE_COMPONENT_FIELDS
#undef GAME_TOGGLE_EVENT_FIELDS

#define GAME_GAME_OBJECT_ACTION_NODE_CLASSES(X)                                                                        \
    X(StopAnimationNode)                                                                                               \
    X(SetCameraDepthNode)                                                                                              \
    X(SwitchCamerasNode)                                                                                               \
    X(UpdateCameraOrbitNode)                                                                                           \
    X(SetEulerAnglesNode)                                                                                              \
    X(SetPositionNode)                                                                                                 \
    X(SetRotationNode)                                                                                                 \
    X(SetRotationQuaternionNode)                                                                                       \
    X(SetScaleNode)                                                                                                    \
    X(TeleportNode)                                                                                                    \
    X(SetParentNode)                                                                                                   \
    X(SetGameObjectNameNode)                                                                                           \
    X(SetTagNode)                                                                                                      \
    X(SetLayerNode)                                                                                                    \
    X(SetShadowCastingModeNode)                                                                                        \
    X(SetLightColorNode)                                                                                               \
    X(SetLightIntensityNode)                                                                                           \
    X(SetTextureNode)                                                                                                  \
    X(SetTextureScaleNode)
#define GAME_GAME_OBJECT_ACTION_NODE_WITH_HANDLER_CLASSES(X)                                                           \
    X(SetAnimationBlendWeightNode) X(SetAnimationWrapModeNode) X(ToggleNode) X(ToggleComponentNode)
} // namespace Game
