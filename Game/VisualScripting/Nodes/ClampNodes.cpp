/*
 * Limits numbers, colours, rectangles and vectors to given bounds, one component at a time. The
 * compound nodes pass each component with its switch and bounds through ClampIf and write a new
 * value to the result, leaving the input as it was. Colour goes through ClampChannel, which
 * narrows the bounds before using the same path. No node keeps state between calls.
 */
#include "Game/VisualScripting/Nodes/ClampNodes.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// clang-format off
#define GAME_CLAMP_NODE_META_(X) \
    X(ClampFloatNode, "Clamp Float", "Actions/Math/Float") \
    X(ClampIntNode, "Clamp Int", "Actions/Math/Int") \
    X(ClampRectNode, "Clamp Rect", "Actions/Math/Rect") \
    X(ClampVector2Node, "Clamp Vector2", "Actions/Math/Vectors") \
    X(ClampVector3Node, "Clamp Vector3", "Actions/Math/Vectors") \
    X(ClampVector4Node, "Clamp Vector4", "Actions/Math/Vectors")
// clang-format on
#define GAME_DEFINE_CLAMP_NODE_(Name, Friendly, Path)                                                                  \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// Clamp Color is defined separately below because it carries a description besides its name and
// path.
GAME_CLAMP_NODE_META_(GAME_DEFINE_CLAMP_NODE_)
#undef GAME_DEFINE_CLAMP_NODE_
#undef GAME_CLAMP_NODE_META_
QV_DEFINE_TYPE(Game::ClampColorNode, "", "ClampColorNode")
{
    DescribeNode(t, "Clamp Color", "Actions/Math/Color");
    qv::AppendMeta(t.Type().attributes,
                   qv::AttributeUse{&MetaDescription::s_Type, "Values must be within the normalized color range of 0 "
                                                              "and 1. Values outside this range are themselves "
                                                              "clamped."});
}

namespace Game
{
namespace
{
using TarvoEngine::Mathf;

// The component clamped when its switch is on.
float ClampIf(bool on, float value, float min, float max)
{
    // Bounds are ignored when the switch is off, so unset or inverted ones do no harm there.
    return on ? Mathf::Clamp(value, min, max) : value;
}
// Clamp Color's bounds are limited to 0..1 first.
float ClampChannel(bool on, float value, float min, float max)
{
    // Bounds of -0.5 and 2 become 0 and 1, so a value of 1.7 gives 1. With the switch off, 1.7
    // passes unchanged: the 0..1 limit applies to the bounds, not to the channel itself.
    return ClampIf(on, value, Mathf::Clamp01(min), Mathf::Clamp01(max));
}
} // namespace

void ClampFloatNode::In(float target, float min, float max, float& result, int32_t& intResult)
{
    result = Mathf::Clamp(target, min, max);
    // Rounds the clamped value, not the input: 12.7 within 0..10 gives 10. Halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4. The float result is already written if the
    // rounding throws.
    intResult = NodeMath::RoundToInt(result);
}

void ClampIntNode::In(int32_t target, int32_t min, int32_t max, int32_t& result, float& floatResult)
{
    // The minimum is tested first, which matters for inverted bounds: with min 10 and max 5, a
    // target of 7 gives 10, while 12 gives 5.
    result = target < min ? min : target > max ? max : target;
    // Float holds whole numbers exactly only up to 16777216, so larger results can lose their last
    // digits here; 16777217 becomes 16777216.
    floatResult = float(result);
}

void ClampColorNode::In(TarvoEngine::Color target, bool clampRed, float redMin, float redMax, bool clampGreen,
                        float greenMin, float greenMax, bool clampBlue, float blueMin, float blueMax, bool clampAlpha,
                        float alphaMin, float alphaMax, TarvoEngine::Color& result)
{
    TarvoEngine::Color c = target;
    c.r = ClampChannel(clampRed, c.r, redMin, redMax);
    c.g = ClampChannel(clampGreen, c.g, greenMin, greenMax);
    c.b = ClampChannel(clampBlue, c.b, blueMin, blueMax);
    c.a = ClampChannel(clampAlpha, c.a, alphaMin, alphaMax);
    result = c;
}

void ClampRectNode::In(TarvoEngine::Rect target, bool clampX, float xMin, float xMax, bool clampY, float yMin,
                       float yMax, bool clampHeight, float heightMin, float heightMax, bool clampWidth, float widthMin,
                       float widthMax, TarvoEngine::Rect& result)
{
    TarvoEngine::Rect r = target;
    // Position is limited without regard to size. A rectangle at x -3 with width 10 and bounds
    // 0..5 moves to x 0, and its right edge goes from 7 to 10.
    r.set_x(ClampIf(clampX, r.get_x(), xMin, xMax));
    r.set_y(ClampIf(clampY, r.get_y(), yMin, yMax));
    // Height comes before width, matching the parameter order; keep the two in step when editing,
    // as the bounds are all plain floats and a swap would still compile.
    r.set_height(ClampIf(clampHeight, r.get_height(), heightMin, heightMax));
    r.set_width(ClampIf(clampWidth, r.get_width(), widthMin, widthMax));
    result = r;
}

void ClampVector2Node::In(TarvoEngine::Vector2 target, bool clampX, float xMin, float xMax, bool clampY, float yMin,
                          float yMax, TarvoEngine::Vector2& result)
{
    // Components are limited separately, not by length, so the direction can change: (3, 4) with
    // only X limited to 0..1 becomes (1, 4).
    result = TarvoEngine::Vector2{ClampIf(clampX, target.x, xMin, xMax), ClampIf(clampY, target.y, yMin, yMax)};
}

void ClampVector3Node::In(TarvoEngine::Vector3 target, bool clampX, float xMin, float xMax, bool clampY, float yMin,
                          float yMax, bool clampZ, float zMin, float zMax, TarvoEngine::Vector3& result)
{
    result = TarvoEngine::Vector3{ClampIf(clampX, target.x, xMin, xMax), ClampIf(clampY, target.y, yMin, yMax),
                                  ClampIf(clampZ, target.z, zMin, zMax)};
}

void ClampVector4Node::In(TarvoEngine::Vector4 target, bool clampX, float xMin, float xMax, bool clampY, float yMin,
                          float yMax, bool clampZ, float zMin, float zMax, bool clampW, float wMin, float wMax,
                          TarvoEngine::Vector4& result)
{
    result = TarvoEngine::Vector4{ClampIf(clampX, target.x, xMin, xMax), ClampIf(clampY, target.y, yMin, yMax),
                                  ClampIf(clampZ, target.z, zMin, zMax), ClampIf(clampW, target.w, wMin, wMax)};
}
} // namespace Game
