#pragma once
// Value nodes that read engine state afresh on every call: a legacy animation component's state
// names (by the component's type name; an object without one gives a list of one empty string)
// and one state's values, a clip's length, samples, channels, frequency and readiness, the input
// axes and buttons, the frame and game times, the device's model and name, the 3D and 2D gravity,
// and the lowest held key (the key-code enumeration walked in ascending order; no key gives 0 and
// its name). A null or destroyed target raises NullReferenceException; so does a missing state.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace Game
{
// The value nodes: X(Class, the In parameters).
// clang-format off
#define GAME_ENGINE_QUERY_NODES(X) \
    X(GetAnimationsNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> filter, \
      qv::Ref<qv::Array<qv::Ref<System::String>>>& animations) \
    X(GetAnimationStateNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation, \
      float& blendWeight, float& normalizedPosition, float& length, float& speedFactor, int32_t& layer, \
      TarvoEngine::WrapMode& wrapMode) \
    X(GetAudioClipInfoNode, qv::Ref<TarvoEngine::AudioClip> target, float& length, int32_t& samples, \
      int32_t& channels, int32_t& frequency, bool& isReady) \
    X(GetAxisNode, qv::Ref<System::String> axisName, float& result, float& rawResult) \
    X(GetButtonNode, qv::Ref<System::String> buttonName, bool& result) \
    X(GetDeltaTimeNode, float& deltaTime, float& smoothDeltaTime, float& fixedDeltaTime) \
    X(GetGameTimeNode, float& timeScale, float& fixedTimestep, float& maxAllowedTimestep) \
    X(GetDeviceInfoNode, qv::Ref<System::String>& model, qv::Ref<System::String>& name) \
    X(GetGravityNode, TarvoEngine::Vector3& gravity) \
    X(GetGravity2DNode, TarvoEngine::Vector2& gravity) \
    X(GetPressedKeyCodeNode, TarvoEngine::KeyCode& keyCode, qv::Ref<System::String>& keyName)
// clang-format on
// Each an Out-only node whose one input socket is In (SetterNodes.h).
GAME_ENGINE_QUERY_NODES(GAME_OUT_NODE)

// The type name Get Animations looks the legacy animation component up by.
inline constexpr char kLegacyAnimationTypeName[] = "Animation";

// clang-format off
#define GAME_ENGINE_QUERY_NODE_CLASSES(X) \
    X(GetAnimationsNode) X(GetAnimationStateNode) X(GetAudioClipInfoNode) X(GetAxisNode) X(GetButtonNode) \
    X(GetDeltaTimeNode) X(GetGameTimeNode) X(GetDeviceInfoNode) X(GetGravityNode) X(GetGravity2DNode) \
    X(GetPressedKeyCodeNode)
// clang-format on
} // namespace Game
