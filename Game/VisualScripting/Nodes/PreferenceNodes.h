#pragma once
// The preference nodes under "Actions/Application/Preferences": they read, write, test, delete and
// flush keys of the engine's preference store. Ints, floats and strings use the store's own kinds,
// bools its int kind (1 or 0); a Rect or Vector2/3/4 is one string, the preference value text: the
// components in order (a Rect's x, y, width, height) in the class library's float text under the
// current culture, joined by "|". Every node but Does Preference Key Exist has the always-true Out.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"

#include <cstddef>
#include <span>

namespace Game
{
inline constexpr const char kPreferenceNodePath[] = "Actions/Application/Preferences";
inline constexpr char16_t kPreferenceSeparator = u'|';
// The most components a preference value text holds (a Rect's or a Vector4's).
inline constexpr size_t kMaxPreferenceComponents = 4;
// The Default Value socket of Get Preference Key (String).
inline constexpr const char kPreferenceStringDefault[] = "NOTFOUND";
// The warnings of the compound Get nodes when the stored text has another number of pieces.
inline constexpr const char kRectPreferenceWarning[] =
    "Get Preference Key (Rect): the stored text is not 4 numbers joined by '|'; the default value is used";
inline constexpr const char kVector2PreferenceWarning[] =
    "Get Preference Key (Vector2): the stored text is not 2 numbers joined by '|'; the default value is used";
inline constexpr const char kVector3PreferenceWarning[] =
    "Get Preference Key (Vector3): the stored text is not 3 numbers joined by '|'; the default value is used";
inline constexpr const char kVector4PreferenceWarning[] =
    "Get Preference Key (Vector4): the stored text is not 4 numbers joined by '|'; the default value is used";

// The preference value text of the components.
qv::Ref<System::String> FormatPreferenceValue(std::span<const float> components);
// Splits the text at every "|" (empty pieces count). False, with nothing written, when the number of
// pieces is not the number of components; otherwise each piece through the class library's float
// parser (white space, sign, exponent, thousands separators), raising its FormatException or
// OverflowException before anything is written.
bool ParsePreferenceValue(qv::Ref<System::String> text, std::span<float> components);

// The components of the compound kinds, in stored order.
template <class T> struct PreferenceComponents;
template <> struct PreferenceComponents<TarvoEngine::Rect>
{
    static constexpr size_t kCount = 4;
    static void Split(const TarvoEngine::Rect& r, float* c)
    {
        c[0] = r.get_x();
        c[1] = r.get_y();
        c[2] = r.get_width();
        c[3] = r.get_height();
    }
    static TarvoEngine::Rect Join(const float* c) { return TarvoEngine::Rect{c[0], c[1], c[2], c[3]}; }
};
template <> struct PreferenceComponents<TarvoEngine::Vector2>
{
    static constexpr size_t kCount = 2;
    static void Split(const TarvoEngine::Vector2& v, float* c)
    {
        c[0] = v.x;
        c[1] = v.y;
    }
    static TarvoEngine::Vector2 Join(const float* c) { return TarvoEngine::Vector2{c[0], c[1]}; }
};
template <> struct PreferenceComponents<TarvoEngine::Vector3>
{
    static constexpr size_t kCount = 3;
    static void Split(const TarvoEngine::Vector3& v, float* c)
    {
        c[0] = v.x;
        c[1] = v.y;
        c[2] = v.z;
    }
    static TarvoEngine::Vector3 Join(const float* c) { return TarvoEngine::Vector3{c[0], c[1], c[2]}; }
};
template <> struct PreferenceComponents<TarvoEngine::Vector4>
{
    static constexpr size_t kCount = 4;
    static void Split(const TarvoEngine::Vector4& v, float* c)
    {
        c[0] = v.x;
        c[1] = v.y;
        c[2] = v.z;
        c[3] = v.w;
    }
    static TarvoEngine::Vector4 Join(const float* c) { return TarvoEngine::Vector4{c[0], c[1], c[2], c[3]}; }
};

// Stores the value's text under the key (the store's string kind).
template <class T> void SetPreferenceText(qv::Ref<System::String> keyName, const T& value)
{
    float c[PreferenceComponents<T>::kCount];
    PreferenceComponents<T>::Split(value, c);
    TarvoEngine::PlayerPrefs::SetString(keyName, FormatPreferenceValue(c));
}
void WarnPreferenceText(const char* warning);
// Value from the key's text; a missing key or another number of pieces logs the warning and gives
// the default; a piece that does not parse raises, leaving Value as it was.
template <class T>
void GetPreferenceText(qv::Ref<System::String> keyName, const T& defaultValue, T& value, const char* warning)
{
    float c[PreferenceComponents<T>::kCount];
    if (!ParsePreferenceValue(TarvoEngine::PlayerPrefs::GetString(keyName, System::String::Empty()), c))
    {
        WarnPreferenceText(warning);
        value = defaultValue;
        return;
    }
    value = PreferenceComponents<T>::Join(c);
}

class DeleteAllPreferenceKeysNode final : public OutNode
{
    QV_CLASS(DeleteAllPreferenceKeysNode, OutNode)
  public:
    DeleteAllPreferenceKeysNode() = default;
    void In();
};

class DeletePreferenceKeyNode final : public OutNode
{
    QV_CLASS(DeletePreferenceKeyNode, OutNode)
  public:
    DeletePreferenceKeyNode() = default;
    void In(qv::Ref<System::String> keyName);
};

// Found: whether the key existed at the last In (false before the first); NotFound its negation.
#define GAME_DOES_PREFERENCE_KEY_EXIST_FIELDS(F) F(private, bool, m_Found, )
class DoesPreferenceKeyExistNode final : public LogicNode
{
    QV_CLASS(DoesPreferenceKeyExistNode, LogicNode)
    QV_FIELDS(DoesPreferenceKeyExistNode, GAME_DOES_PREFERENCE_KEY_EXIST_FIELDS)
  public:
    void In(qv::Ref<System::String> keyName);
    bool get_Found() const { return m_Found; }
    bool get_NotFound() const { return !m_Found; }
};
#undef GAME_DOES_PREFERENCE_KEY_EXIST_FIELDS

class SavePreferencesNode final : public OutNode
{
    QV_CLASS(SavePreferencesNode, OutNode)
  public:
    SavePreferencesNode() = default;
    void In();
};

// The Get and Set pair of each kind: kind word (the friendly names' "(Word)"), value type, and the
// value's socket type.
#define GAME_DECLARE_PREFERENCE_PAIR_(Word, T)                                                                         \
    class GetPreferenceKey##Word##Node final : public OutNode                                                          \
    {                                                                                                                  \
        QV_CLASS(GetPreferenceKey##Word##Node, OutNode)                                                                \
      public:                                                                                                          \
        GetPreferenceKey##Word##Node() = default;                                                                      \
        void In(qv::Ref<System::String> keyName, T defaultValue, T& value);                                            \
    };                                                                                                                 \
    class SetPreferenceKey##Word##Node final : public OutNode                                                          \
    {                                                                                                                  \
        QV_CLASS(SetPreferenceKey##Word##Node, OutNode)                                                                \
      public:                                                                                                          \
        SetPreferenceKey##Word##Node() = default;                                                                      \
        void In(qv::Ref<System::String> keyName, T value);                                                             \
    };
// clang-format off
#define GAME_PREFERENCE_KINDS(X) \
    X(Bool, bool) \
    X(Float, float) \
    X(Int, int32_t) \
    X(Rect, TarvoEngine::Rect) \
    X(String, qv::Ref<System::String>) \
    X(Vector2, TarvoEngine::Vector2) \
    X(Vector3, TarvoEngine::Vector3) \
    X(Vector4, TarvoEngine::Vector4)
// clang-format on
GAME_PREFERENCE_KINDS(GAME_DECLARE_PREFERENCE_PAIR_)
#undef GAME_DECLARE_PREFERENCE_PAIR_
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_PREFERENCE_NODE_CLASSES(X)                                                                                \
    X(DeleteAllPreferenceKeysNode)                                                                                     \
    X(DeletePreferenceKeyNode)                                                                                         \
    X(DoesPreferenceKeyExistNode)                                                                                      \
    X(SavePreferencesNode)                                                                                             \
    X(GetPreferenceKeyBoolNode)                                                                                        \
    X(SetPreferenceKeyBoolNode)                                                                                        \
    X(GetPreferenceKeyFloatNode)                                                                                       \
    X(SetPreferenceKeyFloatNode)                                                                                       \
    X(GetPreferenceKeyIntNode)                                                                                         \
    X(SetPreferenceKeyIntNode)                                                                                         \
    X(GetPreferenceKeyRectNode)                                                                                        \
    X(SetPreferenceKeyRectNode)                                                                                        \
    X(GetPreferenceKeyStringNode)                                                                                      \
    X(SetPreferenceKeyStringNode)                                                                                      \
    X(GetPreferenceKeyVector2Node)                                                                                     \
    X(SetPreferenceKeyVector2Node)                                                                                     \
    X(GetPreferenceKeyVector3Node)                                                                                     \
    X(SetPreferenceKeyVector3Node)                                                                                     \
    X(GetPreferenceKeyVector4Node)                                                                                     \
    X(SetPreferenceKeyVector4Node)
