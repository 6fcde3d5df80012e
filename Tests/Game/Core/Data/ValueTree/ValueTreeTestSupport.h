#pragma once
// Helpers of the value-tree suites: texts, the managed exception a call raises, and a comparison of
// two trees by shape and values (what a round trip through text or bytes must keep).
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Platform/Qorvex/Exception.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace GameTest
{
inline qv::Ref<System::String> VtText(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}
inline std::string VtUtf8(const qv::Ref<System::String>& s)
{
    return s.IsNull() ? std::string("(absent)") : s->ToUtf8();
}
// Compact text of a node, "(absent)" for none.
inline std::string VtCompact(const qv::Ref<Game::ValueNode>& node)
{
    return node.IsNull() ? std::string("(absent)") : node->ToText()->ToUtf8();
}
// The class name of the managed exception `f` raises ("" for none) and its message.
inline std::string VtRaised(const std::function<void()>& f, std::string* message = nullptr)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    if (e.IsNull())
        return "";
    if (message != nullptr)
        *message = VtUtf8(e->get_Message());
    return e->GetClass()->name;
}
inline bool VtIsGuid(const std::string& key)
{
    if (key.size() != 36)
        return false;
    for (size_t i = 0; i < key.size(); ++i)
    {
        const char c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Same kinds, texts, numbers (NaN matching NaN), flags and children in order. An object entry the
// left tree holds under the empty key may come back under a random GUID key when `randomEmptyKeys`.
inline bool VtSameTree(const qv::Ref<Game::ValueNode>& a, const qv::Ref<Game::ValueNode>& b,
                       bool randomEmptyKeys = false)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    if (a->Kind() != b->Kind())
        return false;
    switch (a->Kind())
    {
    case Game::NodeKind::String:
        return System::String::Equals(a->Text(), b->Text());
    case Game::NodeKind::Number:
    {
        const double x = a->GetDouble(), y = b->GetDouble();
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Game::NodeKind::Bool:
        return a->GetBool() == b->GetBool();
    case Game::NodeKind::Array:
    case Game::NodeKind::Object:
    {
        if (a->Count() != b->Count())
            return false;
        Game::Enumerator ea = a->GetEnumerator(), eb = b->GetEnumerator();
        while (ea.MoveNext() && eb.MoveNext())
        {
            const Game::ValuePair pa = ea.get_Current(), pb = eb.get_Current();
            const bool keysMatch = System::String::Equals(pa.key, pb.key) ||
                                   (randomEmptyKeys && pa.key->Length() == 0 && VtIsGuid(VtUtf8(pb.key)));
            if (!keysMatch || !VtSameTree(pa.value, pb.value, randomEmptyKeys))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}
} // namespace GameTest
