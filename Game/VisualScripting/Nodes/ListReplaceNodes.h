#pragma once
// The list replace nodes under "Actions/Variables/Lists/<Type>". "Replace Value At Index In List
// (<Type>)" writes New Value into the list itself at Index and hands back that same array: an index
// at or beyond the length changes nothing, a negative one raises IndexOutOfRangeException; the
// String and Resolution members log an error line (Debug::LogError) for either instead. "Replace
// Value In List (<Type>)" builds a new array with every element equal to Old Value under the
// engine's equality (ListElements::EngineEqual) replaced, Found counting them; an empty list is
// handed back as it is. A null list raises NullReferenceException. One definition over the
// seventeen element types.
#include "Game/VisualScripting/Nodes/ListElementTypes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Platform/Qorvex/Exception.h"

#include <type_traits>

namespace Game
{
// The String and Resolution members' error line for an index outside the list.
void LogReplaceIndexError(const char* typeWord, int32_t index);

template <class T>
void ReplaceAtIndex(const qv::Ref<qv::Array<T>>& targetList, int32_t index, const T& newValue,
                    qv::Ref<qv::Array<T>>& modifiedList, const char* typeWord)
{
    if (targetList.IsNull())
        qv::ThrowNullReference();
    constexpr bool kLogs = std::is_same_v<T, qv::Ref<System::String>> || std::is_same_v<T, TarvoEngine::Resolution>;
    if (index < 0 && !kLogs)
        qv::ThrowIndexOutOfRange();
    if (index >= 0 && index < targetList->Length())
        targetList->Data()[index] = newValue;
    else if constexpr (kLogs)
        LogReplaceIndexError(typeWord, index);
    modifiedList = targetList;
}

template <class T>
void ReplaceByValue(const qv::Ref<qv::Array<T>>& targetList, const T& oldValue, const T& newValue,
                    qv::Ref<qv::Array<T>>& modifiedList, int32_t& found)
{
    const int32_t n = targetList->Length();
    if (n == 0)
    {
        modifiedList = targetList;
        found = 0;
        return;
    }
    qv::Ref<qv::Array<T>> made = qv::Array<T>::New(n);
    const T* from = targetList->Data();
    T* out = made->Data();
    int32_t replaced = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const bool match = ListElements::EngineEqual(from[i], oldValue);
        out[i] = match ? newValue : from[i];
        replaced += match;
    }
    modifiedList = made;
    found = replaced;
}

#define GAME_DECLARE_REPLACE_AT_INDEX_NODE_(Name, Word, T)                                                             \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(qv::Ref<qv::Array<T>> targetList, int32_t index, T newValue, qv::Ref<qv::Array<T>>& modifiedList)      \
        {                                                                                                              \
            ReplaceAtIndex(targetList, index, newValue, modifiedList, #Word);                                          \
        }                                                                                                              \
    };
#define GAME_DECLARE_REPLACE_IN_LIST_NODE_(Name, Word, T)                                                              \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(qv::Ref<qv::Array<T>> targetList, T oldValue, T newValue, qv::Ref<qv::Array<T>>& modifiedList,         \
                int32_t& found)                                                                                        \
        {                                                                                                              \
            ReplaceByValue(targetList, oldValue, newValue, modifiedList, found);                                       \
        }                                                                                                              \
    };
#define GAME_REPLACE_AT_INDEX_KINDS(X) GAME_LIST_CLASSES(ReplaceValueAtIndexInList, X)
#define GAME_REPLACE_IN_LIST_KINDS(X) GAME_LIST_CLASSES(ReplaceValueInList, X)
GAME_REPLACE_AT_INDEX_KINDS(GAME_DECLARE_REPLACE_AT_INDEX_NODE_)
GAME_REPLACE_IN_LIST_KINDS(GAME_DECLARE_REPLACE_IN_LIST_NODE_)
#undef GAME_DECLARE_REPLACE_AT_INDEX_NODE_
#undef GAME_DECLARE_REPLACE_IN_LIST_NODE_
} // namespace Game
