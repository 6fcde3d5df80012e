#pragma once
// The "Set Random ..." nodes: a variable gets a random value (a number in a range, a colour, a
// vector, one element of a list), the generator is seeded, or game objects are placed, turned or
// scaled at random. Every draw comes from the engine's one generator (TarvoEngine::Random) in a
// fixed order (X, Y, Z, W; red, green, blue, alpha), so a seeded graph repeats itself. Out is
// always true; no node keeps state.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
using TarvoEngine::GameObjectArray;

inline constexpr const char kRandomGameObjectNodePath[] = "Actions/GameObjects/Movement";
inline constexpr const char kRandomSeedNodePath[] = "Actions/Variables";
// The one warning of each scattering node when a bound (or, for the position, the place) is not
// finite: the draws are taken as always, but nothing is written.
inline constexpr const char kRandomPositionNotFinite[] =
    "Set Random Position: a bound or the place is not finite; no object was moved";
inline constexpr const char kRandomRotationNotFinite[] =
    "Set Random Rotation: a bound or an angle is not finite; no object was turned";
inline constexpr const char kRandomScaleNotFinite[] =
    "Set Random Scale: a bound or a scale is not finite; no object was scaled";

// Target = a uniformly drawn element (an integer draw from 0 to the length); a null list gives the
// type's null or zero value without a draw, an empty one raises IndexOutOfRangeException with the
// target unwritten.
template <class T> void PickRandomElement(const qv::Ref<qv::Array<T>>& list, T& target)
{
    if (list.IsNull())
    {
        target = T{};
        return;
    }
    const int32_t index = TarvoEngine::Random::Range(0, list->Length());
    target = (*list)[index];
}

// The pick-one nodes: the type word of the friendly name and node path, and the element type.
#define GAME_DECLARE_RANDOM_PICK_NODE_(Word, T)                                                                        \
    class SetRandom##Word##Node final : public OutNode                                                                 \
    {                                                                                                                  \
        QV_CLASS(SetRandom##Word##Node, OutNode)                                                                       \
      public:                                                                                                          \
        SetRandom##Word##Node() = default;                                                                             \
        void In(qv::Ref<qv::Array<T>> list, T& target) { PickRandomElement(list, target); }                            \
    };
// clang-format off
#define GAME_RANDOM_PICK_KINDS(X) \
    X(Animation, qv::Ref<TarvoEngine::Animation>) \
    X(AudioClip, qv::Ref<TarvoEngine::AudioClip>) \
    X(ContactPoint, TarvoEngine::ContactPoint) \
    X(GameObject, qv::Ref<TarvoEngine::GameObject>) \
    X(Material, qv::Ref<TarvoEngine::Material>) \
    X(Quaternion, TarvoEngine::Quaternion) \
    X(Rect, TarvoEngine::Rect) \
    X(String, qv::Ref<System::String>) \
    X(TextAsset, qv::Ref<TarvoEngine::TextAsset>) \
    X(Texture2D, qv::Ref<TarvoEngine::Texture2D>)
// clang-format on
GAME_RANDOM_PICK_KINDS(GAME_DECLARE_RANDOM_PICK_NODE_)
#undef GAME_DECLARE_RANDOM_PICK_NODE_

// True when an integer draw from 0 to 2 is above 0.
class SetRandomBoolNode final : public OutNode
{
    QV_CLASS(SetRandomBoolNode, OutNode)
  public:
    SetRandomBoolNode() = default;
    void In(bool& targetBool);
};

// Each channel from max(Min, 0) to min(Max, 1) (a lower bound above the upper one becomes it).
class SetRandomColorNode final : public OutNode
{
    QV_CLASS(SetRandomColorNode, OutNode)
  public:
    SetRandomColorNode() = default;
    void In(float redMin, float redMax, float greenMin, float greenMax, float blueMin, float blueMax, float alphaMin,
            float alphaMax, TarvoEngine::Color& targetColor);
};

class SetRandomFloatNode final : public OutNode
{
    QV_CLASS(SetRandomFloatNode, OutNode)
  public:
    SetRandomFloatNode() = default;
    void In(float min, float max, float& targetFloat);
};

// Max is a possible result (an integer draw from Min to Max + 1, wrapping).
class SetRandomIntNode final : public OutNode
{
    QV_CLASS(SetRandomIntNode, OutNode)
  public:
    SetRandomIntNode() = default;
    void In(int32_t min, int32_t max, int32_t& targetInt);
};

class SetRandomSeedNode final : public OutNode
{
    QV_CLASS(SetRandomSeedNode, OutNode)
  public:
    SetRandomSeedNode() = default;
    void In(int32_t seed);
};

class SetRandomVector2Node final : public OutNode
{
    QV_CLASS(SetRandomVector2Node, OutNode)
  public:
    SetRandomVector2Node() = default;
    void In(float minX, float maxX, float minY, float maxY, TarvoEngine::Vector2& targetVector2);
};

class SetRandomVector3Node final : public OutNode
{
    QV_CLASS(SetRandomVector3Node, OutNode)
  public:
    SetRandomVector3Node() = default;
    void In(float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
            TarvoEngine::Vector3& targetVector3);
};

class SetRandomVector4Node final : public OutNode
{
    QV_CLASS(SetRandomVector4Node, OutNode)
  public:
    SetRandomVector4Node() = default;
    void In(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, float minW, float maxW,
            TarvoEngine::Vector4& targetVector4);
};

// Each live target to base + offset (base: its world position with As Offset, else Origin); a
// preserved axis's offset is the target's own coordinate, the others are drawn (X, Y, Z) from the
// smaller bound to Max. A null array raises NullReferenceException; dead elements are skipped.
class SetRandomPositionNode final : public OutNode
{
    QV_CLASS(SetRandomPositionNode, OutNode)
  public:
    SetRandomPositionNode() = default;
    void In(qv::Ref<GameObjectArray> target, TarvoEngine::Vector3 origin, float minX, float maxX, float minY,
            float maxY, float minZ, float maxZ, bool preserveX, bool preserveY, bool preserveZ, bool asOffset);
};

// Each target's world Euler angles: preserved axes kept, the others drawn from the smaller bound
// (raised to 0) to Max (lowered to 360). The first dead element raises NullReferenceException,
// after the earlier ones turned.
class SetRandomRotationNode final : public OutNode
{
    QV_CLASS(SetRandomRotationNode, OutNode)
  public:
    SetRandomRotationNode() = default;
    void In(qv::Ref<GameObjectArray> target, float minAngleX, float maxAngleX, float minAngleY, float maxAngleY,
            float minAngleZ, float maxAngleZ, bool preserveX, bool preserveY, bool preserveZ);
};

// Each live target's local scale: preserved axes kept, the others drawn from the smaller bound to
// Max; Uniform turns the preserves off and uses X for all three (Y and Z are still drawn).
class SetRandomScaleNode final : public OutNode
{
    QV_CLASS(SetRandomScaleNode, OutNode)
  public:
    SetRandomScaleNode() = default;
    void In(qv::Ref<GameObjectArray> target, float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
            bool preserveX, bool preserveY, bool preserveZ, bool uniform);
};
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_RANDOM_VALUE_NODE_CLASSES(X)                                                                              \
    X(SetRandomAnimationNode)                                                                                          \
    X(SetRandomAudioClipNode)                                                                                          \
    X(SetRandomBoolNode)                                                                                               \
    X(SetRandomColorNode)                                                                                              \
    X(SetRandomContactPointNode)                                                                                       \
    X(SetRandomFloatNode)                                                                                              \
    X(SetRandomGameObjectNode)                                                                                         \
    X(SetRandomIntNode)                                                                                                \
    X(SetRandomMaterialNode)                                                                                           \
    X(SetRandomQuaternionNode)                                                                                         \
    X(SetRandomRectNode)                                                                                               \
    X(SetRandomSeedNode)                                                                                               \
    X(SetRandomStringNode)                                                                                             \
    X(SetRandomTextAssetNode)                                                                                          \
    X(SetRandomTexture2DNode)                                                                                          \
    X(SetRandomVector2Node)                                                                                            \
    X(SetRandomVector3Node)                                                                                            \
    X(SetRandomVector4Node)                                                                                            \
    X(SetRandomPositionNode)                                                                                           \
    X(SetRandomRotationNode)                                                                                           \
    X(SetRandomScaleNode)
