/*
 * Registers the setter nodes with the reflection system and holds the bodies that are not written
 * inline with their classes. One table row per node expands into a QV_DEFINE_TYPE block that hands
 * the designer name and menu path to DescribeNode; OutNode and SetBoolNode are defined by hand
 * after it. At run time a method builds its result from by-value inputs and writes it through the
 * reference parameter. SetBoolNode alone also keeps state between calls, in its two flags.
 */
#include "Game/VisualScripting/Nodes/SetterNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cstring>

// Each setter's designer name and menu path.
#define GAME_SETTER_NODE_META_(X)                                                                                      \
    X(SetAudioClipNode, "Set AudioClip", "Actions/Variables/AudioClip")                                                \
    X(SetColorNode, "Set Color", "Actions/Variables/Color")                                                            \
    X(SetFloatNode, "Set Float", "Actions/Variables/Float")                                                            \
    X(SetGameObjectNode, "Set GameObject", "Actions/Variables/GameObject")                                             \
    X(SetIntNode, "Set Int", "Actions/Variables/Int")                                                                  \
    X(SetKeyCodeNode, "Set KeyCode", "Actions/Variables/KeyCode")                                                      \
    X(SetMaterialNode, "Set Material", "Actions/Variables/Material")                                                   \
    X(SetQuaternionNode, "Set Quaternion", "Actions/Variables/Quaternion")                                             \
    X(SetRectNode, "Set Rect", "Actions/Variables/Rect")                                                               \
    X(SetSpriteNode, "Set Sprite", "Actions/Variables/Sprite")                                                         \
    X(SetTexture2DNode, "Set Texture2D", "Actions/Variables/Texture2D")                                                \
    X(SetTransformNode, "Set Transform", "Actions/Variables/Transform")                                                \
    X(SetVector2Node, "Set Vector2", "Actions/Variables/Vector2")                                                      \
    X(SetVector3Node, "Set Vector3", "Actions/Variables/Vector3")                                                      \
    X(SetVector4Node, "Set Vector4", "Actions/Variables/Vector4")                                                      \
    X(SetColorAlphaNode, "Set Color Alpha", "Actions/Variables/Color")                                                 \
    X(SetComponentsColorNode, "Set Components (Color)", "Actions/Variables/Color")                                     \
    X(SetComponentsQuaternionNode, "Set Components (Quaternion)", "Actions/Variables/Quaternion")                      \
    X(SetComponentsRectNode, "Set Components (Rect)", "Actions/Variables/Rect")                                        \
    X(SetComponentsVector2Node, "Set Components (Vector2)", "Actions/Variables/Vector2")                               \
    X(SetComponentsVector3Node, "Set Components (Vector3)", "Actions/Variables/Vector3")                               \
    X(SetComponentsVector4Node, "Set Components (Vector4)", "Actions/Variables/Vector4")                               \
    X(SetConstraintNode, "Set Constraint", "Actions/Variables/Constraint")                                             \
    X(SetContactPointNode, "Set ContactPoint", "Actions/Variables/ContactPoint")                                       \
    X(SetStringNode, "Set String", "Actions/Variables/String")                                                         \
    X(ToggleBoolNode, "Toggle Bool", "Actions/Toggle")
// #Class makes the registered type name from the class itself, so the two cannot drift apart
// within a row. The t used in the body is the type description that QV_DEFINE_TYPE offers to its
// block.
#define GAME_DEFINE_SETTER_NODE_(Class, Friendly, Path)                                                                \
    QV_DEFINE_TYPE(Game::Class, "", #Class)                                                                            \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// A new setter needs a row in this table and an entry in GAME_SETTER_NODE_CLASSES as well: the two
// lists name the classes independently, and extending one does not extend the other.
GAME_SETTER_NODE_META_(GAME_DEFINE_SETTER_NODE_)
#undef GAME_DEFINE_SETTER_NODE_
#undef GAME_SETTER_NODE_META_
QV_DEFINE_TYPE(Game::OutNode, "", "OutNode") {}
// Kept out of the table because a row has room for a name and a path but not for the attributes of
// the two flags.
QV_DEFINE_TYPE(Game::SetBoolNode, "", "SetBoolNode")
{
    DescribeNode(t, "Set Bool", "Actions/Variables/Bool");
    // The fields are looked up by these strings, so they have to be changed together with the
    // names in GAME_SET_BOOL_FIELDS.
    t.FieldAttr("m_WasSetTrue", &MetaFriendlyName::s_Type, "Set True");
    t.FieldAttr("m_WasSetFalse", &MetaFriendlyName::s_Type, "Set False");
}

namespace Game
{
namespace
{
// Clamped below at 0, then to 255 and scaled in 8-bit mode, else to 1.
float ColorChannel(float value, bool use8BitRange)
{
    // A NaN passes through this line and the next unchanged, since each comparison with it is
    // false and the first argument is returned.
    const float low = std::max(value, 0.0f);
    // In 8-bit mode 128 gives 128 / 255, about 0.502, and 300 gives 1. Without it both give 1.
    return use8BitRange ? std::min(low, 255.0f) / 255.0f : std::min(low, 1.0f);
}
} // namespace

void SetBoolNode::SetTrue(bool& target)
{
    // The opposite flag is cleared and this one set in the same call, so after either input
    // exactly one of the two is true.
    m_WasSetFalse = false;
    target = true;
    m_WasSetTrue = true;
}

void SetBoolNode::SetFalse(bool& target)
{
    m_WasSetTrue = false;
    target = false;
    m_WasSetFalse = true;
}

void SetColorAlphaNode::In(TarvoEngine::Color value, float alpha, bool use8BitRange, TarvoEngine::Color& target)
{
    // Just the alpha goes through ColorChannel: red, green and blue are taken as they are, even
    // above 1, and use8BitRange does not rescale them.
    target = TarvoEngine::Color{value.r, value.g, value.b, ColorChannel(alpha, use8BitRange)};
}

void SetComponentsColorNode::In(float red, float green, float blue, float alpha, bool use8BitRange,
                                TarvoEngine::Color& target)
{
    // One flag governs all four channels, alpha included. In 8-bit mode an opaque color therefore
    // needs alpha 255; an alpha of 1 becomes 1 / 255, about 0.004.
    target = TarvoEngine::Color{ColorChannel(red, use8BitRange), ColorChannel(green, use8BitRange),
                                ColorChannel(blue, use8BitRange), ColorChannel(alpha, use8BitRange)};
}

void SetComponentsQuaternionNode::In(float x, float y, float z, float w, TarvoEngine::Quaternion& outputQuaternion)
{
    // The four numbers are stored as given, with no normalising here, so a caller that needs a
    // unit rotation has to supply one.
    outputQuaternion = TarvoEngine::Quaternion{x, y, z, w};
}

void SetComponentsRectNode::In(float left, float top, float width, float height, TarvoEngine::Rect& outputRect)
{
    // The last two values are sizes, not the right and bottom edges: left 10 with width 5 ends at
    // 15. Negative sizes are kept.
    outputRect = TarvoEngine::Rect{left, top, width, height};
}

void SetComponentsVector2Node::In(float x, float y, TarvoEngine::Vector2& outputVector2)
{
    outputVector2 = TarvoEngine::Vector2{x, y};
}

void SetComponentsVector3Node::In(float x, float y, float z, TarvoEngine::Vector3& outputVector3)
{
    outputVector3 = TarvoEngine::Vector3{x, y, z};
}

void SetComponentsVector4Node::In(float x, float y, float z, float w, TarvoEngine::Vector4& outputVector4)
{
    outputVector4 = TarvoEngine::Vector4{x, y, z, w};
}

void SetConstraintNode::In(qv::Ref<qv::Array<int32_t>> value, int32_t& target)
{
    // Starting from 0 means the old value of target is replaced, not added to, and an empty array
    // clears it. Values 2, 4 and 4 again give 6, as a repeated flag changes nothing in an OR.
    int32_t flags = 0;
    const int32_t count = value->Length();
    for (int32_t i = 0; i < count; ++i)
        flags |= value->Data()[i];
    target = flags;
}

void SetContactPointNode::In(qv::Ref<System::Object> value, TarvoEngine::ContactPoint& target)
{
    // Null is refused before the class is read, and target is left untouched in that case, unlike
    // the wrong-type case below, which overwrites it.
    if (value.IsNull())
        qv::ThrowNullReference();
    // The class must be exactly ContactPoint before Unbox reads the object as one. The return
    // inside keeps a good value from running on into the log and the clearing.
    if (value->GetClass() == qv::TypeOf<TarvoEngine::ContactPoint>())
    {
        target = qv::Unbox<TarvoEngine::ContactPoint>(value);
        return;
    }
    GraphRuntime::Log(QV_STR(u"Set ContactPoint: the value is not a ContactPoint"), 2);
    // Overwrites the whole struct byte by byte, so the previous contact does not linger in target
    // after a failed set. This relies on ContactPoint being a plain value for which all-zero bytes
    // are valid.
    std::memset(&target, 0, sizeof(target));
}

void SetStringNode::In(qv::Ref<System::String> value, bool toUpperCase, bool toLowerCase, bool trimWhitespace,
                       qv::Ref<System::String>& target)
{
    // The steps work on a local reference and target is written once at the end. With both case
    // flags and trimming set, "  Ab " becomes "  ab " and then "ab".
    qv::Ref<System::String> result = value;
    if (toLowerCase)
        result = result->ToLower();
    else if (toUpperCase)
        result = result->ToUpper();
    if (trimWhitespace)
        result = result->Trim();
    target = result;
}
} // namespace Game
