/*
 * Computes list edits as free templates in ListEdits and wraps them in thin node classes stamped
 * out by macros. A node method passes its list variable by reference; the template reads the old
 * array, fills a new one and hands it to Store, which writes the length and the array back. Store
 * comes last in each edit, so an exception thrown earlier leaves the caller's variables as they
 * were. The node classes add no fields of their own, and the kinds macros stay defined so that the
 * source file can register the same classes.
 */
#pragma once
// The list modification nodes under "Actions/Variables/Lists/<Type>". "Modify List (<Type>)": Add
// To List appends Target, Remove From List removes the first match of each Target value (the exact
// equality of ListElements), Empty List gives an empty list. "Modify List By Index (<Type>)": Insert
// Into List puts Insert Target at the index clamped to the list (each value at the same place, so
// they end up reversed; at the last position or beyond they are appended in order), Remove From
// List removes the element at the clamped index. Every socket hands back a new array and its
// length; the old array is never changed. A null list raises ArgumentNullException, a null target
// NullReferenceException, the variable and List Size unchanged. One definition over the seventeen
// element types.
#include "Game/VisualScripting/Nodes/ListElementTypes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Platform/Qorvex/Exception.h"

#include <algorithm>

namespace Game::ListEdits
{
// Gives direct access to the array behind the variable, without copying it. The reference is to
// the old array, so callers finish reading through it before Store reassigns the variable.
template <class T> const qv::Array<T>& Checked(const qv::Ref<qv::Array<T>>& list)
{
    if (list.IsNull())
        qv::ThrowArgumentNull("collection");
    return *list;
}

// Hands the new array back through the variable with its length.
template <class T> void Store(qv::Ref<qv::Array<T>> made, qv::Ref<qv::Array<T>>& list, int32_t& listSize)
{
    listSize = made->Length();
    list = made;
}

// With a list of {1, 2} and a target of {3, 4} the variable becomes {1, 2, 3, 4} and the size 4.
// An empty target still produces a new array with the same contents.
template <class T> void Add(const qv::Ref<qv::Array<T>>& target, qv::Ref<qv::Array<T>>& list, int32_t& listSize)
{
    // The list is checked before the target is touched, so when both are null the list's exception
    // is the one raised.
    const qv::Array<T>& from = Checked(list);
    const int32_t added = target->Length();
    // NewFrom takes the source, how many elements to copy and the new length; the slots after the
    // copied ones are filled from the target.
    qv::Ref<qv::Array<T>> made = qv::Array<T>::NewFrom(&from, from.Length(), from.Length() + added);
    std::copy_n(target->Data(), added, made->Data() + from.Length());
    Store(made, list, listSize);
}

// Each target value removes at most one element, so duplicates in the target count separately: {1,
// 2, 1, 3} with a target of {1, 1} ends as {2, 3}, while a target of {1} gives {2, 1, 3}. A value
// that is not found is skipped.
template <class T> void Remove(const qv::Ref<qv::Array<T>>& target, qv::Ref<qv::Array<T>>& list, int32_t& listSize)
{
    const qv::Array<T>& from = Checked(list);
    // A working copy to shrink in place. The target may be the very array the variable holds, and
    // its values must stay intact while they are being looked up.
    qv::Ref<qv::Array<T>> copy = qv::Array<T>::NewFrom(&from, from.Length(), from.Length());
    // Only the first kept elements of the copy are live; whatever lies behind them is left over
    // from earlier shifts and must not be searched.
    int32_t kept = copy->Length();
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        T* data = copy->Data();
        for (int32_t k = 0; k < kept; ++k)
            if (ListElements::ExactEqual(data[k], target->Data()[i]))
            {
                // Closes the gap by moving the later live elements down one place. The ranges
                // overlap, which std::copy allows here because the destination starts before the
                // source.
                std::copy(data + k + 1, data + kept, data + k);
                --kept;
                // Stops after one removal; going on would also drop later duplicates.
                break;
            }
    }
    // Trims the working copy to its live part, so the stored length matches the elements kept.
    Store(qv::Array<T>::NewFrom(copy.get(), kept, kept), list, listSize);
}

// Does not go through Checked, so a null variable also ends up holding a new array of length 0.
template <class T> void Empty(qv::Ref<qv::Array<T>>& list, int32_t& listSize)
{
    Store(qv::Array<T>::New(0), list, listSize);
}

// With {A, B, C} and inserted values {X, Y}, index 1 gives {A, Y, X, B, C}, as does any index that
// clamps to 1, while index 2 is already the last position and gives {A, B, C, X, Y}. A negative
// index counts as 0.
template <class T>
void Insert(qv::Ref<qv::Array<T>>& list, int32_t index, const qv::Ref<qv::Array<T>>& insertTarget, int32_t& listSize)
{
    const qv::Array<T>& from = Checked(list);
    const int32_t n = from.Length();
    const int32_t added = insertTarget->Length();
    qv::Ref<qv::Array<T>> made = qv::Array<T>::New(n + added);
    T* out = made->Data();
    const T* inserted = insertTarget->Data();
    // In 64 bits: index + 1 of the largest int appends instead of wrapping.
    const int64_t at = std::max<int64_t>(index, 0);
    // True only when at lies before the last element. A list of one element therefore appends even
    // at index 0, as an empty list does.
    if (n > 0 && at + 1 < n)
    {
        std::copy_n(from.Data(), at, out);
        std::reverse_copy(inserted, inserted + added, out + at);
        // The tail starts after the inserted block. The three copies write at, added and n - at
        // elements, which together fill all n + added slots.
        std::copy(from.Data() + at, from.Data() + n, out + at + added);
    }
    else
    {
        std::copy_n(from.Data(), n, out);
        std::copy_n(inserted, added, out + n);
    }
    Store(made, list, listSize);
}

// Removing index 1 from {A, B, C} gives {A, C}. Out of range indices hit the nearest end: -5
// removes A and 99 removes C.
template <class T> void RemoveAt(qv::Ref<qv::Array<T>>& list, int32_t index, int32_t& listSize)
{
    const qv::Array<T>& from = Checked(list);
    const int32_t n = from.Length();
    // Must come before the clamp: with no elements the upper bound would be -1, below the lower
    // bound, which std::clamp does not permit.
    if (n == 0)
    {
        Store(qv::Array<T>::New(0), list, listSize);
        return;
    }
    const int32_t at = std::clamp(index, 0, n - 1);
    // Copies the elements before the gap into an array one shorter; the next line fills the rest
    // from behind the removed element.
    qv::Ref<qv::Array<T>> made = qv::Array<T>::NewFrom(&from, at, n - 1);
    std::copy(from.Data() + at + 1, from.Data() + n, made->Data() + at);
    Store(made, list, listSize);
}
} // namespace Game::ListEdits

namespace Game
{
// The methods only forward to ListEdits. EmptyList leaves its target parameter unnamed because it
// is not used, yet takes the same parameters as the other two methods.
#define GAME_DECLARE_MODIFY_LIST_NODE_(Name, Word, T)                                                                  \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void AddToList(qv::Ref<qv::Array<T>> target, qv::Ref<qv::Array<T>>& list, int32_t& listSize)                   \
        {                                                                                                              \
            ListEdits::Add(target, list, listSize);                                                                    \
        }                                                                                                              \
        void RemoveFromList(qv::Ref<qv::Array<T>> target, qv::Ref<qv::Array<T>>& list, int32_t& listSize)              \
        {                                                                                                              \
            ListEdits::Remove(target, list, listSize);                                                                 \
        }                                                                                                              \
        void EmptyList(qv::Ref<qv::Array<T>>, qv::Ref<qv::Array<T>>& list, int32_t& listSize)                          \
        {                                                                                                              \
            ListEdits::Empty(list, listSize);                                                                          \
        }                                                                                                              \
    };
// Here the list comes first and the index second. RemoveFromList accepts the insert target but
// ignores it, so a null one does not matter there.
#define GAME_DECLARE_MODIFY_LIST_BY_INDEX_NODE_(Name, Word, T)                                                         \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void InsertIntoList(qv::Ref<qv::Array<T>>& list, int32_t index, qv::Ref<qv::Array<T>> insertTarget,            \
                            int32_t& listSize)                                                                         \
        {                                                                                                              \
            ListEdits::Insert(list, index, insertTarget, listSize);                                                    \
        }                                                                                                              \
        void RemoveFromList(qv::Ref<qv::Array<T>>& list, int32_t index, qv::Ref<qv::Array<T>>, int32_t& listSize)      \
        {                                                                                                              \
            ListEdits::RemoveAt(list, index, listSize);                                                                \
        }                                                                                                              \
    };
// Passes a class name stem and a macro to the shared element type list, which applies the macro
// once for each type.
#define GAME_MODIFY_LIST_KINDS(X) GAME_LIST_CLASSES(ModifyList, X)
#define GAME_MODIFY_LIST_BY_INDEX_KINDS(X) GAME_LIST_CLASSES(ModifyListByIndex, X)
GAME_MODIFY_LIST_KINDS(GAME_DECLARE_MODIFY_LIST_NODE_)
GAME_MODIFY_LIST_BY_INDEX_KINDS(GAME_DECLARE_MODIFY_LIST_BY_INDEX_NODE_)
#undef GAME_DECLARE_MODIFY_LIST_NODE_
#undef GAME_DECLARE_MODIFY_LIST_BY_INDEX_NODE_
} // namespace Game
