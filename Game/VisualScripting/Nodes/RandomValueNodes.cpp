/*
 * Registers the random nodes with the reflection system and implements those whose In is not
 * generated in the header. The variable nodes turn their bounds into one or more draws from the
 * engine's shared generator and write the result to the caller's target reference. The position,
 * rotation and scale nodes fix their bounds once, then walk a GameObject array, drawing the free
 * axes of each object and writing its transform only when the result is finite. Because the
 * generator is shared, the number and order of the draws are part of the behaviour: a draw added,
 * dropped or moved changes what later draws give after the same seed.
 */
#include "Game/VisualScripting/Nodes/RandomValueNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <initializer_list>

// Builds the class name, the registered name, the friendly name and the path from one word. Float,
// for example, gives Game::SetRandomFloatNode, "SetRandomFloatNode", "Set Random Float" and
// "Actions/Variables/Float". A word must therefore match the class name exactly.
#define GAME_DEFINE_RANDOM_VARIABLE_NODE_(Word, ...)                                                                   \
    QV_DEFINE_TYPE(Game::SetRandom##Word##Node, "", "SetRandom" #Word "Node")                                          \
    {                                                                                                                  \
        DescribeNode(t, "Set Random " #Word, "Actions/Variables/" #Word);                                              \
    }
// The same list declares the pick-one classes in the header, so a kind added there is both
// declared and defined. GAME_RANDOM_VALUE_NODE_CLASSES is a separate list and needs its own entry.
GAME_RANDOM_PICK_KINDS(GAME_DEFINE_RANDOM_VARIABLE_NODE_)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Bool)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Color)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Float)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Int)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Vector2)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Vector3)
GAME_DEFINE_RANDOM_VARIABLE_NODE_(Vector4)
#undef GAME_DEFINE_RANDOM_VARIABLE_NODE_
QV_DEFINE_TYPE(Game::SetRandomSeedNode, "", "SetRandomSeedNode")
{
    // Sits directly in the variables folder, with no folder for a type word, so the macro above
    // does not fit it.
    DescribeNode(t, "Set Random Seed", kRandomSeedNodePath);
}
QV_DEFINE_TYPE(Game::SetRandomPositionNode, "", "SetRandomPositionNode")
{
    DescribeNode(t, "Set Random Position", kRandomGameObjectNodePath);
}
QV_DEFINE_TYPE(Game::SetRandomRotationNode, "", "SetRandomRotationNode")
{
    DescribeNode(t, "Set Random Rotation", kRandomGameObjectNodePath);
}
QV_DEFINE_TYPE(Game::SetRandomScaleNode, "", "SetRandomScaleNode")
{
    DescribeNode(t, "Set Random Scale", kRandomGameObjectNodePath);
}

namespace Game
{
namespace
{
using TarvoEngine::Mathf;
using TarvoEngine::Random;
using TarvoEngine::Vector3;

// Draws one colour channel with the range cut to 0..1. Bounds of -0.5 and 0.4 draw from 0 to 0.4;
// bounds of 1.5 and 2 give a lower bound of 1.5 above an upper one of 1, so both become 1 and the
// channel is 1.
float ColorChannel(float min, float max)
{
    float lower = min < 0.0f ? 0.0f : min;
    const float upper = max > 1.0f ? 1.0f : max;
    if (lower > upper)
        lower = upper;
    return Random::Range(lower, upper);
}

// False as soon as one value is NaN or infinite. The scattering nodes pass their bounds as they
// came in, before any clamping.
bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The axis's value: the kept one when preserved, else a draw from lower to upper.
float DrawUnlessPreserved(bool preserved, float kept, float lower, float upper)
{
    // A preserved axis takes nothing from the generator, so switching a preserve flag shifts the
    // values of all draws that follow.
    return preserved ? kept : Random::Range(lower, upper);
}

void WarnNotFinite(const char* warning)
{
    GraphRuntime::Log(System::String::FromUtf8(warning), 1);
}
} // namespace

void SetRandomBoolNode::In(bool& targetBool)
{
    // The integer literals select the integer draw, whose upper bound is excluded: the result is 0
    // or 1, each a half of the cases. Float literals would select the float draw and make nearly
    // every result true.
    targetBool = Random::Range(0, 2) > 0;
}

void SetRandomColorNode::In(float redMin, float redMax, float greenMin, float greenMax, float blueMin, float blueMax,
                            float alphaMin, float alphaMax, TarvoEngine::Color& targetColor)
{
    // The channels are drawn in separate statements, so their order stays plain to see and does
    // not hang on how the colour is built.
    const float r = ColorChannel(redMin, redMax);
    const float g = ColorChannel(greenMin, greenMax);
    const float b = ColorChannel(blueMin, blueMax);
    const float a = ColorChannel(alphaMin, alphaMax);
    targetColor = TarvoEngine::Color{r, g, b, a};
}

void SetRandomFloatNode::In(float min, float max, float& targetFloat)
{
    targetFloat = Random::Range(min, max);
}

void SetRandomIntNode::In(int32_t min, int32_t max, int32_t& targetInt)
{
    // The integer draw excludes its upper bound, so 1 is added: Min 1 and Max 6 draw from 1 to 7
    // and give 1 to 6. WrapAdd keeps the sum defined when Max is the largest int32_t, where a
    // plain signed addition would be undefined behaviour.
    targetInt = Random::Range(min, NodeMath::WrapAdd(max, 1));
}

void SetRandomSeedNode::In(int32_t seed)
{
    // Resets the state that all nodes here draw from, not just that of one node or graph.
    Random::InitState(seed);
}

void SetRandomVector2Node::In(float minX, float maxX, float minY, float maxY, TarvoEngine::Vector2& targetVector2)
{
    const float x = Random::Range(minX, maxX);
    const float y = Random::Range(minY, maxY);
    targetVector2 = TarvoEngine::Vector2{x, y};
}

void SetRandomVector3Node::In(float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
                              Vector3& targetVector3)
{
    const float x = Random::Range(minX, maxX);
    const float y = Random::Range(minY, maxY);
    const float z = Random::Range(minZ, maxZ);
    targetVector3 = Vector3{x, y, z};
}

void SetRandomVector4Node::In(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, float minW,
                              float maxW, TarvoEngine::Vector4& targetVector4)
{
    const float x = Random::Range(minX, maxX);
    const float y = Random::Range(minY, maxY);
    const float z = Random::Range(minZ, maxZ);
    const float w = Random::Range(minW, maxW);
    targetVector4 = TarvoEngine::Vector4{x, y, z, w};
}

void SetRandomPositionNode::In(qv::Ref<GameObjectArray> target, Vector3 origin, float minX, float maxX, float minY,
                               float maxY, float minZ, float maxZ, bool preserveX, bool preserveY, bool preserveZ,
                               bool asOffset)
{
    if (target.IsNull())
        qv::ThrowNullReference();
    // With Min above Max the lower bound falls to Max, so the range shrinks to one value instead
    // of being swapped: Min 5 and Max 2 always give 2.
    const float lowerX = Mathf::Min(minX, maxX);
    const float lowerY = Mathf::Min(minY, maxY);
    const float lowerZ = Mathf::Min(minZ, maxZ);
    // Covers all six bounds, including those of preserved axes, so a NaN bound stops the writes
    // even where its axis is not drawn.
    const bool boundsFinite = AllFinite({minX, maxX, minY, maxY, minZ, maxZ});
    bool refused = false;
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = target->Data()[i];
        if (go == nullptr)
            continue;
        qv::Ref<TarvoEngine::Transform> transform = go->get_transform();
        // Read without a condition, unlike in the rotation and scale nodes, because As Offset
        // needs the position even when no axis is preserved.
        const Vector3 current = transform->get_position();
        const float x = DrawUnlessPreserved(preserveX, current.x, lowerX, maxX);
        const float y = DrawUnlessPreserved(preserveY, current.y, lowerY, maxY);
        const float z = DrawUnlessPreserved(preserveZ, current.z, lowerZ, maxZ);
        // A preserved axis is added to the base like a drawn one. With X preserved at 3 and an
        // origin X of 10, the object lands at 13; with As Offset it lands at 6.
        const Vector3 place = (asOffset ? current : origin) + Vector3{x, y, z};
        // Checked after the draws, so a refused object uses up as many draws as an accepted one.
        // The sum is tested too, since finite parts can still overflow to infinity.
        if (!boundsFinite || !TarvoEngine::IsFinite(place))
        {
            refused = true;
            continue;
        }
        transform->set_position(place);
    }
    if (refused)
        WarnNotFinite(kRandomPositionNotFinite);
}

void SetRandomRotationNode::In(qv::Ref<GameObjectArray> target, float minAngleX, float maxAngleX, float minAngleY,
                               float maxAngleY, float minAngleZ, float maxAngleZ, bool preserveX, bool preserveY,
                               bool preserveZ)
{
    if (target.IsNull())
        qv::ThrowNullReference();
    // The lower bound comes from the smaller of the two, then rises to 0: angles of -30 and 90
    // draw from 0 to 90, and angles of 20 and 500 draw from 20 to 360.
    const auto lowerOf = [](float min, float max)
    {
        const float lower = Mathf::Min(min, max);
        return lower <= 0.0f ? 0.0f : lower;
    };
    const auto upperOf = [](float max) { return max > 360.0f ? 360.0f : max; };
    const float lowerX = lowerOf(minAngleX, maxAngleX), upperX = upperOf(maxAngleX);
    const float lowerY = lowerOf(minAngleY, maxAngleY), upperY = upperOf(maxAngleY);
    const float lowerZ = lowerOf(minAngleZ, maxAngleZ), upperZ = upperOf(maxAngleZ);
    // Tests the raw angles, because upperOf turns an infinite maximum into 360 and the clamped
    // value would no longer show it.
    const bool boundsFinite = AllFinite({minAngleX, maxAngleX, minAngleY, maxAngleY, minAngleZ, maxAngleZ});
    bool refused = false;
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = target->Data()[i];
        if (go == nullptr)
        {
            // The exception leaves the method before the final check below, so a refusal already
            // met has to be logged here or it would go unreported.
            if (refused)
                WarnNotFinite(kRandomRotationNotFinite);
            qv::ThrowNullReference();
        }
        qv::Ref<TarvoEngine::Transform> transform = go->get_transform();
        // The angles are read only when at least one axis keeps its value. The zero vector is
        // never used otherwise, since DrawUnlessPreserved then takes the draw on all three axes.
        const Vector3 current = preserveX || preserveY || preserveZ ? transform->get_eulerAngles() : Vector3{};
        const float x = DrawUnlessPreserved(preserveX, current.x, lowerX, upperX);
        const float y = DrawUnlessPreserved(preserveY, current.y, lowerY, upperY);
        const float z = DrawUnlessPreserved(preserveZ, current.z, lowerZ, upperZ);
        const Vector3 angles{x, y, z};
        if (!boundsFinite || !TarvoEngine::IsFinite(angles))
        {
            refused = true;
            continue;
        }
        transform->set_eulerAngles(angles);
    }
    if (refused)
        WarnNotFinite(kRandomRotationNotFinite);
}

void SetRandomScaleNode::In(qv::Ref<GameObjectArray> target, float minX, float maxX, float minY, float maxY, float minZ,
                            float maxZ, bool preserveX, bool preserveY, bool preserveZ, bool uniform)
{
    if (target.IsNull())
        qv::ThrowNullReference();
    const float lowerX = Mathf::Min(minX, maxX);
    const float lowerY = Mathf::Min(minY, maxY);
    const float lowerZ = Mathf::Min(minZ, maxZ);
    // Must come before the loop: it keeps the current scale from being read and makes X a real
    // draw, which is then copied to the other axes.
    if (uniform)
        preserveX = preserveY = preserveZ = false;
    const bool boundsFinite = AllFinite({minX, maxX, minY, maxY, minZ, maxZ});
    bool refused = false;
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = target->Data()[i];
        if (go == nullptr)
            continue;
        qv::Ref<TarvoEngine::Transform> transform = go->get_transform();
        const Vector3 current = preserveX || preserveY || preserveZ ? transform->get_localScale() : Vector3{};
        const float x = DrawUnlessPreserved(preserveX, current.x, lowerX, maxX);
        float y = DrawUnlessPreserved(preserveY, current.y, lowerY, maxY);
        float z = DrawUnlessPreserved(preserveZ, current.z, lowerZ, maxZ);
        // Y and Z are overwritten only after their own draws, so an object uses three draws with
        // Uniform on, as it does with Uniform off and nothing preserved.
        if (uniform)
            y = z = x;
        const Vector3 scale{x, y, z};
        if (!boundsFinite || !TarvoEngine::IsFinite(scale))
        {
            refused = true;
            continue;
        }
        transform->set_localScale(scale);
    }
    if (refused)
        WarnNotFinite(kRandomScaleNotFinite);
}
} // namespace Game
