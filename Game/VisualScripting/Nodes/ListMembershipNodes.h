#pragma once
// The list membership nodes under "Actions/Variables/Lists/<Type>", "Is In List (<Type>)": Test If
// In List finds every value of Target in the list by the element type's exact equality
// (ListElements::ExactEqual) and, for a single target, its first position in Found Index (-1
// otherwise). The list variable keeps the very array it passed. A null list raises
// ArgumentNullException with the last result kept; a null Target NullReferenceException with the
// result cleared. One definition over the seventeen element types.
#include "Game/VisualScripting/Nodes/ListElementTypes.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Platform/Qorvex/Exception.h"

namespace Game
{
// The test: the result, or throws as described above (foundIndex written only after the list check).
template <class T>
bool TestIfInList(const qv::Ref<qv::Array<T>>& target, const qv::Ref<qv::Array<T>>& list, int32_t& foundIndex,
                  bool& inList)
{
    if (list.IsNull())
        qv::ThrowArgumentNull("collection");
    inList = false;
    foundIndex = -1;
    const int32_t n = target->Length();
    const T* values = target->Data();
    int32_t first = -1;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t at = ListElements::IndexOf(*list, values[i]);
        if (at < 0)
            return false;
        first = i == 0 ? at : first;
    }
    inList = true;
    if (n == 1)
        foundIndex = first;
    return true;
}

#define GAME_LIST_MEMBERSHIP_FIELDS_(F) F(private, bool, m_InList, )
#define GAME_DECLARE_LIST_MEMBERSHIP_NODE_(Name, Word, T)                                                              \
    class Name final : public LogicNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Name, LogicNode)                                                                                      \
        QV_FIELDS(Name, GAME_LIST_MEMBERSHIP_FIELDS_)                                                                  \
      public:                                                                                                          \
        void TestIfInList(qv::Ref<qv::Array<T>> target, qv::Ref<qv::Array<T>>& list, int32_t& foundIndex)              \
        {                                                                                                              \
            Game::TestIfInList(target, list, foundIndex, m_InList);                                                    \
        }                                                                                                              \
        bool get_InList() const { return m_InList; }                                                                   \
        bool get_NotInList() const { return !m_InList; }                                                               \
    };
#define GAME_LIST_MEMBERSHIP_KINDS(X) GAME_LIST_CLASSES(IsInList, X)
GAME_LIST_MEMBERSHIP_KINDS(GAME_DECLARE_LIST_MEMBERSHIP_NODE_)
#undef GAME_DECLARE_LIST_MEMBERSHIP_NODE_
} // namespace Game
