/*
 * Keeps one slot per binding kind, pairing a binding with the class it serves, for lookup by kind.
 * The table takes no lock and does not own the bindings, so each must be unregistered before it is
 * destroyed.
 */
#include "Runtime/Modules/AnimationBinding.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/TypeRecord.h"

namespace
{
struct AnimationBindingSlot
{
    const TypeRecord* type;
    IAnimationBinding* binding;
};
AnimationBindingSlot g_AnimationBindings[kAnimationBindingKindCount] = {};

bool IsBindingKind(int kind)
{
    return kind >= 0 && kind < kAnimationBindingKindCount;
}
} // namespace

bool RegisterAnimationBinding(const TypeRecord* type, int kind, IAnimationBinding* binding)
{
    if (!IsBindingKind(kind) || binding == nullptr)
    {
        ErrorFormat("Animation binding kind %d cannot be registered.", kind);
        return false;
    }
    AnimationBindingSlot& slot = g_AnimationBindings[kind];
    // Registering the same binding again is accepted and replaces the slot's type.
    if (slot.binding != nullptr && slot.binding != binding)
    {
        ErrorFormat("Animation binding kind %d is already registered.", kind);
        return false;
    }
    slot = {type, binding};
    return true;
}

void UnregisterAnimationBinding(int kind, const IAnimationBinding* binding)
{
    // The comparison stops a binding whose registration was refused from freeing the kind's real
    // holder.
    if (IsBindingKind(kind) && g_AnimationBindings[kind].binding == binding)
        g_AnimationBindings[kind] = {};
}

IAnimationBinding* GetAnimationBinding(int kind)
{
    return IsBindingKind(kind) ? g_AnimationBindings[kind].binding : nullptr;
}

const TypeRecord* GetAnimationBindingType(int kind)
{
    return IsBindingKind(kind) ? g_AnimationBindings[kind].type : nullptr;
}
