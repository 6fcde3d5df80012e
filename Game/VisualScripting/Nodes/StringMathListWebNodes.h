#pragma once
// Value nodes over strings, numbers, a list and the web. Strings: Split (at a whole separator,
// keeping or dropping empty pieces), Trim (a character set, the class library's white space when
// empty), String To KeyCode (the key-code names in declaration order, case-sensitive), TextAsset To
// String, UnEscape (URL escapes as UTF-8) and the Typewriter, which types Target one character per
// Delay from its driven update and raises Finished on the update after the last. Numbers: Subtract
// (Int wrapping, float to int through NodeMath::RoundToInt), Wrap (stepping by Max - Min while few
// steps are needed, else a remainder; Max <= Min or a bound or Target not finite gives Target),
// Trigonometry in single precision and a rotation's axis vectors. Shuffle List draws with the
// engine's generator into a new array. Web Text and Web Texture hold one download each, polled from
// their driven update so a frame never waits; only http and https addresses are fetched.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Managed/TarvoEngine/WWWForm.h"
#include "Platform/Qorvex/String.h"

namespace Game
{
// Trim String's ends: 0 both, 1 the start, any other value the end.
enum class TrimType : int32_t
{
    Both = 0,
    Start = 1,
    End = 2,
};
} // namespace Game
QV_ENUM(Game::TrimType, "", "TrimType")

namespace Game
{
class SplitStringNode final : public OutNode
{
    QV_CLASS(SplitStringNode, OutNode)
  public:
    SplitStringNode() = default;
    void In(qv::Ref<System::String> target, qv::Ref<System::String> separator, System::StringSplitOptions splitOptions,
            qv::Ref<qv::Array<qv::Ref<System::String>>>& resultList, int32_t& count);
};

class TrimStringNode final : public OutNode
{
    QV_CLASS(TrimStringNode, OutNode)
  public:
    TrimStringNode() = default;
    void In(qv::Ref<System::String> target, TrimType trimType, qv::Ref<System::String> characters,
            qv::Ref<System::String>& result);
};

class StringToKeyCodeNode final : public OutNode
{
    QV_CLASS(StringToKeyCodeNode, OutNode)
  public:
    StringToKeyCodeNode() = default;
    void In(qv::Ref<System::String> value, TarvoEngine::KeyCode defaultKey, TarvoEngine::KeyCode& target);
};

class TextAssetToStringNode final : public OutNode
{
    QV_CLASS(TextAssetToStringNode, OutNode)
  public:
    TextAssetToStringNode() = default;
    void In(qv::Ref<TarvoEngine::TextAsset> value, qv::Ref<System::String>& target, qv::Ref<System::String>& name);
};

class UnEscapeStringNode final : public OutNode
{
    QV_CLASS(UnEscapeStringNode, OutNode)
  public:
    UnEscapeStringNode() = default;
    void In(qv::Ref<System::String> target, qv::Ref<System::String>& result);
};

#define GAME_TYPEWRITER_FIELDS(F)                                                                                      \
    F(private, qv::Ref<System::String>, m_Text, )                                                                      \
    F(private, float, m_Delay, )                                                                                       \
    F(private, float, m_SkipDelay, )                                                                                   \
    F(private, qv::Ref<System::String>, m_Output, )                                                                    \
    F(private, qv::Ref<System::String>, m_Current, )                                                                   \
    F(private, int32_t, m_Index, )                                                                                     \
    F(private, float, m_NextTime, )                                                                                    \
    F(private, bool, m_Running, )                                                                                      \
    F(private, bool, m_Finished, )                                                                                     \
    F(private, bool, m_SkipRequested, )                                                                                \
    F(private, bool, m_Out, )                                                                                          \
    F(private, bool, m_Skipped, )                                                                                      \
    F(private, bool, m_CharacterTyped, )                                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class TypewriterNode final : public LogicNode
{
    QV_CLASS(TypewriterNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(TypewriterNode, GAME_TYPEWRITER_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<System::String> target, float delay, float skipDelay, qv::Ref<System::String>& output,
            qv::Ref<System::String>& currentCharacter);
    void Skip(qv::Ref<System::String> target, float delay, float skipDelay, qv::Ref<System::String>& output,
              qv::Ref<System::String>& currentCharacter);
    bool Update(qv::Ref<System::String>& output, qv::Ref<System::String>& currentCharacter);
    bool get_Out() const { return m_Out; }
    bool get_Skipped() const { return m_Skipped; }
    bool get_CharacterTyped() const { return m_CharacterTyped; }

  private:
    void TypeNext();
    void RaiseFinished();
};
#undef GAME_TYPEWRITER_FIELDS

class ShuffleListNode final : public OutNode
{
    QV_CLASS(ShuffleListNode, OutNode)
  public:
    ShuffleListNode() = default;
    void In(qv::Ref<qv::Array<qv::Ref<System::Object>>> list,
            qv::Ref<qv::Array<qv::Ref<System::Object>>>& shuffledList);
};

// The subtract, wrap and rotation-axes nodes: X(Class, the In parameters).
// clang-format off
#define GAME_SUBTRACT_NODES(X) \
    X(SubtractFloatNode, float a, float b, float& result, int32_t& intResult) \
    X(SubtractIntNode, int32_t a, int32_t b, int32_t& result, float& floatResult) \
    X(SubtractRectNode, TarvoEngine::Rect a, TarvoEngine::Rect b, TarvoEngine::Rect& result) \
    X(SubtractRectOldNode, qv::Ref<qv::Array<TarvoEngine::Rect>> a, qv::Ref<qv::Array<TarvoEngine::Rect>> b, \
      TarvoEngine::Rect& result) \
    X(SubtractVector2Node, TarvoEngine::Vector2 a, TarvoEngine::Vector2 b, TarvoEngine::Vector2& result) \
    X(SubtractVector3Node, TarvoEngine::Vector3 a, TarvoEngine::Vector3 b, TarvoEngine::Vector3& result) \
    X(SubtractVector4Node, TarvoEngine::Vector4 a, TarvoEngine::Vector4 b, TarvoEngine::Vector4& result) \
    X(SubtractVector4OldNode, qv::Ref<qv::Array<TarvoEngine::Vector4>> a, qv::Ref<qv::Array<TarvoEngine::Vector4>> b, \
      TarvoEngine::Vector4& result) \
    X(WrapFloatNode, float target, float min, float max, float& result, int32_t& intResult) \
    X(WrapIntNode, int32_t target, int32_t min, int32_t max, int32_t& result, float& floatResult) \
    X(VectorsFromQuaternionNode, TarvoEngine::Quaternion quaternion, TarvoEngine::Vector3& forwardVector, \
      TarvoEngine::Vector3& upVector, TarvoEngine::Vector3& rightVector)
// clang-format on
GAME_SUBTRACT_NODES(GAME_OUT_NODE)

// Wrap Float's value: Target unchanged without a range or when anything is not finite.
float WrapValue(float target, float min, float max);
int32_t WrapValue(int32_t target, int32_t min, int32_t max);

class TrigonometryNode final : public OutNode
{
    QV_CLASS(TrigonometryNode, OutNode)
  public:
    TrigonometryNode() = default;
    void Acos(float input, float& output);
    void Asin(float input, float& output);
    void Atan(float input, float& output);
    void Cos(float input, float& output);
    void Sin(float input, float& output);
    void Tan(float input, float& output);
};

// The two web nodes' download and links; a refused address keeps its message for the next update.
#define GAME_WEB_NODE_FIELDS(F)                                                                                        \
    F(private, qv::Ref<TarvoEngine::WWW>, m_Download, )                                                                \
    F(private, qv::Ref<System::String>, m_Refused, )                                                                   \
    F(private, bool, m_Done, )                                                                                         \
    F(private, bool, m_Out, )                                                                                          \
    F(private, bool, m_Success, )                                                                                      \
    F(private, bool, m_Error, )
class WebNode : public LogicNode
{
    QV_CLASS(WebNode, LogicNode)
    QV_FIELDS(WebNode, GAME_WEB_NODE_FIELDS)
  public:
    bool get_Out() const { return m_Out; }
    void set_Out(bool value) { m_Out = value; }
    bool get_Success() const { return m_Success; }
    void set_Success(bool value) { m_Success = value; }
    bool get_Error() const { return m_Error; }
    void set_Error(bool value) { m_Error = value; }
    // Whether the address may be fetched: http or https only.
    static bool Fetchable(qv::Ref<System::String> url);

  protected:
    void Start(qv::Ref<System::String> url, qv::Ref<TarvoEngine::WWWForm> formData, qv::Ref<System::String>& error);
    // The update's common part: false when there is nothing to report; else the download (null when
    // refused) has finished and error holds its text, if any.
    bool Poll(qv::Ref<System::String>& error, bool& finished);
    qv::Ref<TarvoEngine::WWW> Download() const { return m_Download; }
    // Gives the native request back once its result is taken (or a new one replaces it).
    void Release();
};
#undef GAME_WEB_NODE_FIELDS

class WebTextNode final : public WebNode
{
    QV_CLASS(WebTextNode, WebNode)
  public:
    WebTextNode() = default;
    void In(qv::Ref<System::String> url, qv::Ref<TarvoEngine::WWWForm> formData, qv::Ref<System::String>& result,
            qv::Ref<System::String>& error);
    bool Update(qv::Ref<System::String>& result, qv::Ref<System::String>& error);
};

class WebTextureNode final : public WebNode
{
    QV_CLASS(WebTextureNode, WebNode)
  public:
    WebTextureNode() = default;
    void In(qv::Ref<System::String> url, qv::Ref<TarvoEngine::WWWForm> formData,
            qv::Ref<TarvoEngine::Texture2D>& result, qv::Ref<System::String>& error);
    bool Update(qv::Ref<TarvoEngine::Texture2D>& result, qv::Ref<System::String>& error);
};

// clang-format off
#define GAME_STRING_MATH_LIST_WEB_NODE_CLASSES(X) \
    X(SplitStringNode) X(TrimStringNode) X(StringToKeyCodeNode) X(TextAssetToStringNode) X(UnEscapeStringNode) \
    X(ShuffleListNode) X(SubtractFloatNode) X(SubtractIntNode) X(SubtractRectNode) X(SubtractRectOldNode) \
    X(SubtractVector2Node) X(SubtractVector3Node) X(SubtractVector4Node) X(SubtractVector4OldNode) X(WrapFloatNode) \
    X(WrapIntNode) X(TrigonometryNode) X(VectorsFromQuaternionNode) X(WebNode) X(WebTextNode) X(WebTextureNode)
// clang-format on
#define GAME_STRING_MATH_LIST_WEB_NODE_WITH_HANDLER_CLASSES(X) X(TypewriterNode)
} // namespace Game
