/*
 * Builds a family of small node classes on one base, mostly from two macros. GAME_COPY_NODE writes
 * a class with an inline In that assigns value to target, while GAME_OUT_NODE declares In and
 * leaves its body to a source file. SetBoolNode and ToggleBoolNode are spelled out because their
 * inputs have other names than In. The copy macro is undefined after use, but GAME_OUT_NODE stays
 * defined for headers that include this one. The closing list repeats the class names for
 * registration, so a class added above has to be added there too.
 */
#pragma once
// The variable setters: each In writes the graph variable through its out parameter (the graph
// copies it back after the call); Out is always true. Set Bool's two flags tell which input ran
// last.
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
// A node whose only output is Out, always true.
class OutNode : public LogicNode
{
    // Names the class and its base for the reflection system, and pairs with the QV_DEFINE_TYPE of
    // the same class in the source file. OutNode's definition there has an empty body, so the base
    // gets no designer name or menu path, unlike the nodes derived from it.
    QV_CLASS(OutNode, LogicNode)
  public:
    OutNode() = default;
    // There is no field behind this: it is true before an input has run as well as after. The
    // setters therefore have nothing to reset between calls, in contrast to nodes such as
    // TypewriterNode, which raise m_Out in In and drop it in Update.
    bool get_Out() const { return true; }
};

// Target = Value; references are copied, not cloned.
#define GAME_COPY_NODE(Class, Type)                                                                                    \
    class Class final : public OutNode                                                                                 \
    {                                                                                                                  \
        QV_CLASS(Class, OutNode)                                                                                       \
      public:                                                                                                          \
        Class() = default;                                                                                             \
        void In(Type value, Type& target) { target = value; }                                                          \
    };
// Each line becomes a complete final class whose In takes the value by copy and the target by
// reference, so naming the same variable for both is harmless. The type is a single macro
// argument: one with a comma outside parentheses, such as a template with two parameters, would be
// split and needs an alias first. A new line here also needs its row in the source file's name
// table and its entry in GAME_SETTER_NODE_CLASSES.
GAME_COPY_NODE(SetAudioClipNode, qv::Ref<TarvoEngine::AudioClip>)
GAME_COPY_NODE(SetColorNode, TarvoEngine::Color)
GAME_COPY_NODE(SetFloatNode, float)
GAME_COPY_NODE(SetGameObjectNode, qv::Ref<TarvoEngine::GameObject>)
GAME_COPY_NODE(SetIntNode, int32_t)
GAME_COPY_NODE(SetKeyCodeNode, TarvoEngine::KeyCode)
GAME_COPY_NODE(SetMaterialNode, qv::Ref<TarvoEngine::Material>)
GAME_COPY_NODE(SetQuaternionNode, TarvoEngine::Quaternion)
GAME_COPY_NODE(SetRectNode, TarvoEngine::Rect)
// The game's sprites are the widget atlases' entries.
GAME_COPY_NODE(SetSpriteNode, qv::Ref<AtlasSprite>)
GAME_COPY_NODE(SetTexture2DNode, qv::Ref<TarvoEngine::Texture2D>)
GAME_COPY_NODE(SetTransformNode, qv::Ref<TarvoEngine::Transform>)
GAME_COPY_NODE(SetVector2Node, TarvoEngine::Vector2)
GAME_COPY_NODE(SetVector3Node, TarvoEngine::Vector3)
GAME_COPY_NODE(SetVector4Node, TarvoEngine::Vector4)
#undef GAME_COPY_NODE

#define GAME_SET_BOOL_FIELDS(F)                                                                                        \
    F(private, bool, m_WasSetTrue, )                                                                                   \
    F(private, bool, m_WasSetFalse, )
class SetBoolNode final : public OutNode
{
    // The one class in this header with fields of its own. QV_FIELDS declares them from the list
    // above, which is undefined again after the class; their designer names are attached in the
    // source file by field name.
    QV_CLASS(SetBoolNode, OutNode)
    QV_FIELDS(SetBoolNode, GAME_SET_BOOL_FIELDS)
  public:
    // Writes true to target and moves both flags together, so the flags describe the last input
    // that ran and not the present value of the variable, which other nodes may have changed
    // since.
    void SetTrue(bool& target);
    // Mirror of SetTrue. Calling SetTrue and then SetFalse leaves target false, m_WasSetTrue false
    // and m_WasSetFalse true.
    void SetFalse(bool& target);
    // Reading does not reset the flag. It stays true until SetFalse runs, so it is a lasting state
    // and not a signal for a single frame.
    bool get_WasSetTrue() const { return m_WasSetTrue; }
    // Stays true until SetTrue runs, in the same way.
    bool get_WasSetFalse() const { return m_WasSetFalse; }
};
#undef GAME_SET_BOOL_FIELDS

// Declares an Out-only node with its one input (the In parameters); the setters below and the
// value-node families use it.
#define GAME_OUT_NODE(Class, ...)                                                                                      \
    class Class final : public OutNode                                                                                 \
    {                                                                                                                  \
        QV_CLASS(Class, OutNode)                                                                                       \
      public:                                                                                                          \
        Class() = default;                                                                                             \
        void In(__VA_ARGS__);                                                                                          \
    };
// Value's red, green and blue with Alpha clamped to 0..1 (0..255 divided by 255 in 8-bit mode).
GAME_OUT_NODE(SetColorAlphaNode, TarvoEngine::Color value, float alpha, bool use8BitRange, TarvoEngine::Color& target)
// Every channel clamped and scaled as Set Color Alpha's alpha.
GAME_OUT_NODE(SetComponentsColorNode, float red, float green, float blue, float alpha, bool use8BitRange,
              TarvoEngine::Color& target)
GAME_OUT_NODE(SetComponentsQuaternionNode, float x, float y, float z, float w,
              TarvoEngine::Quaternion& outputQuaternion)
GAME_OUT_NODE(SetComponentsRectNode, float left, float top, float width, float height, TarvoEngine::Rect& outputRect)
GAME_OUT_NODE(SetComponentsVector2Node, float x, float y, TarvoEngine::Vector2& outputVector2)
GAME_OUT_NODE(SetComponentsVector3Node, float x, float y, float z, TarvoEngine::Vector3& outputVector3)
GAME_OUT_NODE(SetComponentsVector4Node, float x, float y, float z, float w, TarvoEngine::Vector4& outputVector4)
// The bitwise OR of every constraint flag (the engine's rigid-body constraint values).
GAME_OUT_NODE(SetConstraintNode, qv::Ref<qv::Array<int32_t>> value, int32_t& target)
// A boxed contact point is copied; any other type logs an error and writes the zero contact.
GAME_OUT_NODE(SetContactPointNode, qv::Ref<System::Object> value, TarvoEngine::ContactPoint& target)
// Lower case wins over upper case; then trimming. No flag copies Value itself (null included).
GAME_OUT_NODE(SetStringNode, qv::Ref<System::String> value, bool toUpperCase, bool toLowerCase, bool trimWhitespace,
              qv::Ref<System::String>& target)

class ToggleBoolNode final : public OutNode
{
    // Written out in full because its input is called Toggle, whereas GAME_OUT_NODE gives the name
    // In to the input of each class it makes.
    QV_CLASS(ToggleBoolNode, OutNode)
  public:
    ToggleBoolNode() = default;
    // The value read and the variable written are separate parameters: target is a copy and does
    // not change. With target true, result is false, and a second call with the same target gives
    // false again. To flip a variable in place it has to be connected to both.
    void Toggle(bool target, bool& result) { result = !target; }
};
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_SETTER_NODE_CLASSES(X)                                                                                    \
    X(SetAudioClipNode)                                                                                                \
    X(SetColorNode)                                                                                                    \
    X(SetFloatNode)                                                                                                    \
    X(SetGameObjectNode)                                                                                               \
    X(SetIntNode)                                                                                                      \
    X(SetKeyCodeNode)                                                                                                  \
    X(SetMaterialNode)                                                                                                 \
    X(SetQuaternionNode)                                                                                               \
    X(SetRectNode)                                                                                                     \
    X(SetTexture2DNode)                                                                                                \
    X(SetTransformNode)                                                                                                \
    X(SetVector2Node)                                                                                                  \
    X(SetVector3Node)                                                                                                  \
    X(SetVector4Node)                                                                                                  \
    X(OutNode)                                                                                                         \
    X(SetBoolNode)                                                                                                     \
    X(SetColorAlphaNode)                                                                                               \
    X(SetComponentsColorNode)                                                                                          \
    X(SetComponentsQuaternionNode)                                                                                     \
    X(SetComponentsRectNode)                                                                                           \
    X(SetComponentsVector2Node)                                                                                        \
    X(SetComponentsVector3Node)                                                                                        \
    X(SetComponentsVector4Node)                                                                                        \
    X(SetConstraintNode)                                                                                               \
    X(SetContactPointNode)                                                                                             \
    X(SetStringNode)                                                                                                   \
    X(ToggleBoolNode)                                                                                                  \
    X(SetSpriteNode)
