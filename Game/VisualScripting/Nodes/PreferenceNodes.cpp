/*
 * Moves values between graph sockets and PlayerPrefs, and describes the node types for reflection.
 * Bool, float, int and string nodes call the store directly, while rectangles and vectors pass
 * through one text form built by FormatPreferenceValue and read back by ParsePreferenceValue. The
 * templates in the header tie those two functions to the value types. The store is the state the
 * nodes share, so a Get sees what an earlier Set left under the same key; the existence node alone
 * keeps a result of its own.
 */
#include "Game/VisualScripting/Nodes/PreferenceNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <array>
#include <string_view>

QV_DEFINE_TYPE(Game::DeleteAllPreferenceKeysNode, "", "DeleteAllPreferenceKeysNode")
{
    DescribeNode(t, "Delete All Preference Keys", kPreferenceNodePath);
}
QV_DEFINE_TYPE(Game::DeletePreferenceKeyNode, "", "DeletePreferenceKeyNode")
{
    DescribeNode(t, "Delete Preference Key", kPreferenceNodePath);
}
QV_DEFINE_TYPE(Game::DoesPreferenceKeyExistNode, "", "DoesPreferenceKeyExistNode")
{
    DescribeNode(t, "Does Preference Key Exist", kPreferenceNodePath);
    // The Found label goes on the backing field, while Not Found has no field of its own and is
    // labelled on its getter.
    t.FieldAttr("m_Found", &MetaFriendlyName::s_Type, "Found");
    t.Method<&Game::DoesPreferenceKeyExistNode::get_NotFound>("get_NotFound")
        .Attr(&MetaFriendlyName::s_Type, "Not Found");
}
QV_DEFINE_TYPE(Game::SavePreferencesNode, "", "SavePreferencesNode")
{
    DescribeNode(t, "Save Preferences", kPreferenceNodePath);
}
#define GAME_DEFINE_PREFERENCE_PAIR_(Word, T)                                                                          \
    QV_DEFINE_TYPE(Game::GetPreferenceKey##Word##Node, "", "GetPreferenceKey" #Word "Node")                            \
    {                                                                                                                  \
        DescribeNode(t, "Get Preference Key (" #Word ")", kPreferenceNodePath);                                        \
    }                                                                                                                  \
    QV_DEFINE_TYPE(Game::SetPreferenceKey##Word##Node, "", "SetPreferenceKey" #Word "Node")                            \
    {                                                                                                                  \
        DescribeNode(t, "Set Preference Key (" #Word ")", kPreferenceNodePath);                                        \
    }
// Describes a Get and a Set node for each kind in the header's list. The kind word is pasted into
// both class names and shown in the friendly names, so Int gives "Get Preference Key (Int)".
GAME_PREFERENCE_KINDS(GAME_DEFINE_PREFERENCE_PAIR_)
#undef GAME_DEFINE_PREFERENCE_PAIR_

namespace Game
{
using TarvoEngine::PlayerPrefs;

qv::Ref<System::String> FormatPreferenceValue(std::span<const float> components)
{
    // Sized to the component count up front, and the loop fills each slot, so Join receives no
    // unset pieces.
    qv::Ref<qv::Array<qv::Ref<System::String>>> pieces =
        qv::Array<qv::Ref<System::String>>::New(int32_t(components.size()));
    for (size_t i = 0; i < components.size(); ++i)
        pieces->Data()[i] = System::Single::ToString(components[i]);
    // The separator goes between pieces only, so two components 1 and 2 become "1|2" with no
    // trailing mark. The view spans exactly one character because the constant has no terminator.
    return System::String::Join(System::String::FromUtf16(std::u16string_view(&kPreferenceSeparator, 1)), pieces);
}

bool ParsePreferenceValue(qv::Ref<System::String> text, std::span<float> components)
{
    qv::Ref<qv::Array<qv::Ref<System::String>>> pieces = text->Split(kPreferenceSeparator);
    // The count must match exactly: for two components "1|2" passes, while "1|2|3" and "1||2" each
    // split into three pieces and are refused before any number is parsed.
    if (size_t(pieces->Length()) != components.size())
        return false;
    // Parsed in full before anything is written: a failing piece leaves the components as they were.
    std::array<float, kMaxPreferenceComponents> parsed{};
    // Guards the fixed local buffer. The header's compound kinds have two to four components and
    // fit; a larger kind would need kMaxPreferenceComponents raised, or its reads would be refused
    // here.
    if (components.size() > parsed.size())
        return false;
    for (size_t i = 0; i < components.size(); ++i)
        parsed[i] = System::Single::Parse(pieces->Data()[i]);
    // Reached only when no piece raised, so the caller sees either the full set of new components
    // or none.
    std::copy_n(parsed.begin(), components.size(), components.begin());
    return true;
}

void WarnPreferenceText(const char* warning)
{
    GraphRuntime::Log(System::String::FromUtf8(warning), 1);
}

void DeleteAllPreferenceKeysNode::In()
{
    PlayerPrefs::DeleteAll();
}

void DeletePreferenceKeyNode::In(qv::Ref<System::String> keyName)
{
    PlayerPrefs::DeleteKey(keyName);
}

void DoesPreferenceKeyExistNode::In(qv::Ref<System::String> keyName)
{
    // Kept until the next In, so the Found and Not Found outputs do not follow later changes to
    // the store by themselves.
    m_Found = PlayerPrefs::HasKey(keyName);
}

void SavePreferencesNode::In()
{
    PlayerPrefs::Save();
}

void GetPreferenceKeyBoolNode::In(qv::Ref<System::String> keyName, bool defaultValue, bool& value)
{
    // The default travels through the int kind too, as 1 or 0, and is turned back by the
    // comparison. Any nonzero stored int reads as true, so a key holding 5 gives true.
    value = PlayerPrefs::GetInt(keyName, defaultValue ? 1 : 0) != 0;
}
void SetPreferenceKeyBoolNode::In(qv::Ref<System::String> keyName, bool value)
{
    // Shares the int kind with the Int nodes: a true stored here reads as 1 through Get Preference
    // Key (Int).
    PlayerPrefs::SetInt(keyName, value ? 1 : 0);
}
void GetPreferenceKeyFloatNode::In(qv::Ref<System::String> keyName, float defaultValue, float& value)
{
    value = PlayerPrefs::GetFloat(keyName, defaultValue);
}
void SetPreferenceKeyFloatNode::In(qv::Ref<System::String> keyName, float value)
{
    PlayerPrefs::SetFloat(keyName, value);
}
void GetPreferenceKeyIntNode::In(qv::Ref<System::String> keyName, int32_t defaultValue, int32_t& value)
{
    value = PlayerPrefs::GetInt(keyName, defaultValue);
}
void SetPreferenceKeyIntNode::In(qv::Ref<System::String> keyName, int32_t value)
{
    PlayerPrefs::SetInt(keyName, value);
}
void GetPreferenceKeyStringNode::In(qv::Ref<System::String> keyName, qv::Ref<System::String> defaultValue,
                                    qv::Ref<System::String>& value)
{
    value = PlayerPrefs::GetString(keyName, defaultValue);
}
void SetPreferenceKeyStringNode::In(qv::Ref<System::String> keyName, qv::Ref<System::String> value)
{
    PlayerPrefs::SetString(keyName, value);
}

// Word is pasted three ways: into the node class names, as the TarvoEngine value type and into the
// warning constant's name, so all three must exist under the same word.
#define GAME_DEFINE_PREFERENCE_TEXT_PAIR_(Word)                                                                        \
    void GetPreferenceKey##Word##Node::In(qv::Ref<System::String> keyName, TarvoEngine::Word defaultValue,             \
                                          TarvoEngine::Word& value)                                                    \
    {                                                                                                                  \
        GetPreferenceText(keyName, defaultValue, value, k##Word##PreferenceWarning);                                   \
    }                                                                                                                  \
    void SetPreferenceKey##Word##Node::In(qv::Ref<System::String> keyName, TarvoEngine::Word value)                    \
    {                                                                                                                  \
        SetPreferenceText(keyName, value);                                                                             \
    }
// Completes the kinds whose In bodies are not written out above. Another compound kind needs a row
// in GAME_PREFERENCE_KINDS, a PreferenceComponents specialization and a warning constant besides
// its line here.
GAME_DEFINE_PREFERENCE_TEXT_PAIR_(Rect)
GAME_DEFINE_PREFERENCE_TEXT_PAIR_(Vector2)
GAME_DEFINE_PREFERENCE_TEXT_PAIR_(Vector3)
GAME_DEFINE_PREFERENCE_TEXT_PAIR_(Vector4)
#undef GAME_DEFINE_PREFERENCE_TEXT_PAIR_
} // namespace Game
