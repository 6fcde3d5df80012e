/*
 * Walks a held array one element at a time, keeping the position in the node between calls.
 * ListPass has no data of its own: its static functions work on the list, index and done flag that
 * a node passes in, so both node kinds share one stepping rule. In the stepped node, In both
 * starts a pass and advances it; in the automatic node, In starts the pass and Update advances it.
 * The link getters then report the state that the last call left, so they are meant to be read
 * after it.
 */
#pragma once
// The list iteration nodes under "Actions/Variables/Lists/<Type>". "For Each In List (<Type>)" steps
// once per In: calls 1..n give the elements with Iteration, call n+1 the empty value
// (ListElements::EmptyValue, white for a colour) with DoneIterating, and the next call begins a pass
// over the list given then (a list given during a pass waits for its end); Reset holds a new list
// and starts again at 0. "For Each In List Auto (<Type>)" gives element 0 in In and one element per
// frame from its driven update, DoneIterating in the frame after the last; Resolution has no
// automatic form. Started is true once per pass (reading it marks the pass begun). One definition
// over the element types.
#include "Game/VisualScripting/Nodes/ListElementTypes.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
// A pass over a held list: list (none when idle), the next index, done and begun.
template <class T> struct ListPass
{
    // One step: Current the element at the index (the empty value past the end), the index on; a
    // step past the end drops the list and sets done.
    static void Step(qv::Ref<qv::Array<T>>& list, int32_t& index, bool& done, T& current, int32_t& currentIndex)
    {
        // Written first, so a step past the end needs no branch of its own and never leaves the
        // previous element in the output.
        current = ListElements::EmptyValue<T>();
        // Taken before the index moves on, so it belongs to the element returned; on the closing
        // step it equals the length, 3 for a list of three.
        currentIndex = index;
        const int32_t n = list->Length();
        if (index < n)
            current = list->Data()[index];
        ++index;
        // Compares the index already moved on. With three elements the third step leaves 3, which
        // is not past the end, and the fourth leaves 4 and closes the pass. An empty list closes
        // on its first step.
        if (index > n)
        {
            // A null list is the sign of an idle node: it makes Iterating false, lets the stepped
            // In take a new list, and stops the automatic Update. It also releases the array. Done
            // is kept apart because a node that has not started has no list either.
            list = nullptr;
            done = true;
        }
    }
    // True while the last step gave an element. The index is one ahead of that element, so the
    // upper bound is inclusive: after the third of three elements it is 3 and the pass still
    // counts as iterating. Index 0 is excluded because it means a list is held, as after Reset,
    // but nothing has been given from it yet.
    static bool Iterating(const qv::Ref<qv::Array<T>>& list, int32_t index)
    {
        return !list.IsNull() && index != 0 && index <= list->Length();
    }
};

// One field list for both node kinds; it names the type Element, so a class must define that alias
// before expanding it. m_Index is the next index to give, not the current one. m_Begun records
// whether Started has been read in this pass, not whether the pass has produced anything.
#define GAME_LIST_ITERATION_FIELDS_(F)                                                                                 \
    F(private, qv::Ref<qv::Array<Element>>, m_List, )                                                                  \
    F(private, int32_t, m_Index, )                                                                                     \
    F(private, bool, m_Done, )                                                                                         \
    F(private, bool, m_Begun, )
// get_Started changes state: the first read in a pass returns true and sets m_Begun, so a second
// reader in the same pass gets false. The other two only report, and may be read repeatedly.
// m_Done stays set after the end until a new pass or a reset clears it.
#define GAME_LIST_ITERATION_LINKS_                                                                                     \
    bool get_Started()                                                                                                 \
    {                                                                                                                  \
        const bool started = !m_Begun;                                                                                 \
        m_Begun = true;                                                                                                \
        return started;                                                                                                \
    }                                                                                                                  \
    bool get_DoneIterating() const                                                                                     \
    {                                                                                                                  \
        return m_Done;                                                                                                 \
    }                                                                                                                  \
    bool get_Iteration() const                                                                                         \
    {                                                                                                                  \
        return ListPass<Element>::Iterating(m_List, m_Index);                                                          \
    }

// In takes the given list only while none is held. With {10, 20, 30} the calls give 10, 20 and 30
// at indices 0 to 2, then the empty value at 3 with done set; the fifth call takes its list
// afresh. An empty list is done within its first call and leaves m_Begun alone, so that call does
// not raise Started anew. After Reset the held list is at index 0, so the next In walks that list,
// not its argument, and clears m_Begun again in case Started was read in between. Reset itself
// gives no element.
#define GAME_DECLARE_FOR_EACH_NODE_(Name, Word, T)                                                                     \
    class Name final : public LogicNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Name, LogicNode)                                                                                      \
      public:                                                                                                          \
        using Element = T;                                                                                             \
        QV_FIELDS(Name, GAME_LIST_ITERATION_FIELDS_)                                                                   \
      public:                                                                                                          \
        void In(qv::Ref<qv::Array<T>> list, T& current, int32_t& currentIndex)                                         \
        {                                                                                                              \
            if (m_List.IsNull())                                                                                       \
            {                                                                                                          \
                m_List = list;                                                                                         \
                m_Index = 0;                                                                                           \
                m_Done = false;                                                                                        \
                if (!list.IsNull() && list->Length() > 0)                                                              \
                    m_Begun = false;                                                                                   \
            }                                                                                                          \
            else if (m_Index == 0)                                                                                     \
                m_Begun = false;                                                                                       \
            ListPass<T>::Step(m_List, m_Index, m_Done, current, currentIndex);                                         \
        }                                                                                                              \
        void Reset(qv::Ref<qv::Array<T>> list, T& current, int32_t& currentIndex)                                      \
        {                                                                                                              \
            m_List = list;                                                                                             \
            m_Index = 0;                                                                                               \
            m_Done = false;                                                                                            \
            m_Begun = false;                                                                                           \
            current = ListElements::EmptyValue<T>();                                                                   \
            currentIndex = 0;                                                                                          \
        }                                                                                                              \
        GAME_LIST_ITERATION_LINKS_                                                                                     \
    };
// In restarts every time, dropping a pass under way, unlike the stepped form. It gives element 0
// itself and sets the index to 1, so Update carries on from the second element: for {10, 20, 30},
// In gives 10, three updates give 20, 30 and the empty value with done set, and later updates
// return false without touching the outputs. For an empty list In gives the empty value, Iteration
// is false because 1 is past the length 0, and the first Update sets done.
#define GAME_DECLARE_FOR_EACH_AUTO_NODE_(Name, Word, T)                                                                \
    class Name final : public LogicNode                                                                                \
    {                                                                                                                  \
        QV_CLASS(Name, LogicNode)                                                                                      \
      public:                                                                                                          \
        using Element = T;                                                                                             \
        QV_FIELDS(Name, GAME_LIST_ITERATION_FIELDS_)                                                                   \
      public:                                                                                                          \
        void In(qv::Ref<qv::Array<T>> list, T& current, int32_t& currentIndex)                                         \
        {                                                                                                              \
            m_List = list;                                                                                             \
            m_Index = 0;                                                                                               \
            m_Done = false;                                                                                            \
            m_Begun = false;                                                                                           \
            current = ListElements::EmptyValue<T>();                                                                   \
            currentIndex = 0;                                                                                          \
            if (list->Length() > 0)                                                                                    \
                current = list->Data()[0];                                                                             \
            m_Index = 1;                                                                                               \
        }                                                                                                              \
        bool Update(T& current, int32_t& currentIndex)                                                                 \
        {                                                                                                              \
            if (m_Done || m_List.IsNull())                                                                             \
                return false;                                                                                          \
            ListPass<T>::Step(m_List, m_Index, m_Done, current, currentIndex);                                         \
            return true;                                                                                               \
        }                                                                                                              \
        GAME_LIST_ITERATION_LINKS_                                                                                     \
    };
// The family name and the type word make the class name, as in ForEachInListIntNode.
#define GAME_FOR_EACH_IN_LIST_KINDS(X) GAME_LIST_CLASSES(ForEachInList, X)
// Rows whose Automatic flag is 0 expand to nothing, so no class such as
// ForEachInListAutoResolutionNode exists and none may be referred to.
#define GAME_FOR_EACH_IN_LIST_AUTO_KINDS(X) GAME_LIST_AUTOMATIC_CLASSES(ForEachInListAuto, X)
// The declaring macros are dropped after use, while the two kind lists stay defined because the
// type registration expands them again.
GAME_FOR_EACH_IN_LIST_KINDS(GAME_DECLARE_FOR_EACH_NODE_)
GAME_FOR_EACH_IN_LIST_AUTO_KINDS(GAME_DECLARE_FOR_EACH_AUTO_NODE_)
#undef GAME_DECLARE_FOR_EACH_NODE_
#undef GAME_DECLARE_FOR_EACH_AUTO_NODE_
} // namespace Game
