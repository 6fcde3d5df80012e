#pragma once
// The list access nodes under "Actions/Variables/Lists/<Type>": First, Last, Random (an integer
// draw from 0 to the length) and At Index pick one element of a list into Selected (a value copied,
// a reference shared). An index outside the list logs the member's own error (level 2) and picks
// the first element; an empty list raises IndexOutOfRangeException and a null one
// NullReferenceException, Selected left as it was. The seventeen classes are one definition over
// the element type (GAME_LIST_ACCESS_KINDS: class, type word and element type, one row each).
#include "Game/VisualScripting/Nodes/ListElementTypes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// Logs the member's error text (level 2).
void LogListIndexError(const char* text);

template <class T> void SelectFirst(const qv::Ref<qv::Array<T>>& list, T& selected)
{
    if (list.IsNull())
        qv::ThrowNullReference();
    selected = (*list)[0];
}
template <class T> void SelectLast(const qv::Ref<qv::Array<T>>& list, T& selected)
{
    if (list.IsNull())
        qv::ThrowNullReference();
    selected = (*list)[list->Length() - 1];
}
template <class T> void SelectRandom(const qv::Ref<qv::Array<T>>& list, T& selected)
{
    if (list.IsNull())
        qv::ThrowNullReference();
    selected = (*list)[TarvoEngine::Random::Range(0, list->Length())];
}
template <class T>
void SelectAtIndex(const qv::Ref<qv::Array<T>>& list, int32_t index, T& selected, const char* errorText)
{
    if (index < 0)
    {
        LogListIndexError(errorText);
        SelectFirst(list, selected);
        return;
    }
    if (list.IsNull())
        qv::ThrowNullReference();
    if (index < list->Length())
    {
        selected = (*list)[index];
        return;
    }
    LogListIndexError(errorText);
    SelectFirst(list, selected);
}

#define GAME_DECLARE_LIST_ACCESS_NODE_(Name, Word, T)                                                                  \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        static constexpr const char kIndexError[] =                                                                    \
            "Access List (" #Word "): the index is outside the list; the first element is selected";                   \
        Name() = default;                                                                                              \
        void First(qv::Ref<qv::Array<T>> list, int32_t, T& selected) { SelectFirst(list, selected); }                  \
        void Last(qv::Ref<qv::Array<T>> list, int32_t, T& selected) { SelectLast(list, selected); }                    \
        void Random(qv::Ref<qv::Array<T>> list, int32_t, T& selected) { SelectRandom(list, selected); }                \
        void AtIndex(qv::Ref<qv::Array<T>> list, int32_t index, T& selected)                                           \
        {                                                                                                              \
            SelectAtIndex(list, index, selected, kIndexError);                                                         \
        }                                                                                                              \
    };
#define GAME_LIST_ACCESS_KINDS(X) GAME_LIST_CLASSES(AccessList, X)
GAME_LIST_ACCESS_KINDS(GAME_DECLARE_LIST_ACCESS_NODE_)
#undef GAME_DECLARE_LIST_ACCESS_NODE_
} // namespace Game
