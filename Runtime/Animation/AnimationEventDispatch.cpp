// Animation events reach scripts: the event's method on every script of the animated game object,
// with at most one argument taken from the event.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <optional>

namespace
{
// Compared with the kind of a handler's parameter to choose which event field fills the argument.
constexpr int kEventElementI4 = 8;
constexpr int kEventElementR4 = 12;
constexpr int kEventElementString = 14;

// Destroying objects immediately is refused while an event handler runs.
struct DisallowDestroyImmediateScope
{
    // The destructor writes this whole value back instead of clearing the one bit, so an inner
    // scope does not lift the ban that an outer scope still holds.
    uint32_t previous;
    DisallowDestroyImmediateScope()
        : previous(SetDisallowedOperationFlags(GetDisallowedOperationFlags() | kDisallowDestroyImmediate))
    {
    }
    ~DisallowDestroyImmediateScope() { SetDisallowedOperationFlags(previous); }
};

// Fills the argument for a one-parameter method; false for a parameter events cannot pass.
AnimationEventScriptingHooks g_EventHooks;

// The caller owns i4, r4 and reference because args[0] is used after this returns: numbers are
// passed by address, objects as the reference itself. With floatParameter 1.5 and a float
// parameter, r4 becomes 1.5 and args[0] points at it.
bool PrepareEventArgument(const AnimationEvent& event, AnimationState* state, ScriptingMethodPtr method, void** args,
                          int32_t& i4, float& r4, ScriptingObjectPtr& reference)
{
    // Reads parameter 0 unconditionally, so the method must have a parameter; the caller checks
    // that the count is 1 first.
    ScriptingTypePtr type = ScriptingMethodGetParameterType(method, 0);
    const int kind = ScriptingTypeGetKind(type);
    ScriptingClassPtr klass = GetScriptingClassFromType(type);
    if (kind == kEventElementR4)
        return r4 = event.floatParameter, args[0] = &r4, true;
    // An enum parameter gets the event's integer unchecked: 7 is passed as 7 whether or not the
    // enum has such a member.
    if (kind == kEventElementI4 || (klass != nullptr && ScriptingClassIsEnum(klass)))
        return i4 = event.intParameter, args[0] = &i4, true;
    if (kind == kEventElementString)
        return reference = reinterpret_cast<ScriptingObjectPtr>(CreateScriptingString(event.data.c_str())),
               args[0] = reference, true;
    // A null from the hook counts as failure, so the handler is not called and the error is logged
    // instead.
    if (klass != nullptr && klass == g_EventHooks.eventClass && g_EventHooks.make != nullptr)
        return reference = g_EventHooks.make(event, state), args[0] = reference, reference != nullptr;
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().engineObject;
    if (klass != nullptr && engineObject != nullptr &&
        (klass == engineObject || ScriptingClassIsSubclassOf(klass, engineObject)))
    {
        // An event without an object still succeeds: the handler runs and receives null.
        Object* object = event.objectReferenceParameter;
        reference = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
        // An object of a class the parameter does not take is not passed.
        if (reference != nullptr && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(reference), klass) &&
            GetScriptingObjectClass(reference) != klass)
            return false;
        args[0] = reference;
        return true;
    }
    return false;
}

// Starts at the script dispatcher and is never set to null, so DispatchAnimationEvent calls it
// without a check.
AnimationEventDispatcher g_AnimationEventDispatcher = &FireAnimationEventOnScripts;
} // namespace

void SetAnimationEventScriptingHooks(const AnimationEventScriptingHooks& hooks)
{
    NoteSeamInstalled("SetAnimationEventScriptingHooks", hooks.make != nullptr);
    // The hooks are copied, so the caller's struct need not outlive this call.
    g_EventHooks = hooks;
}

const AnimationEventScriptingHooks& GetAnimationEventScriptingHooks()
{
    return g_EventHooks;
}

// Returns the dispatcher that was in place so that a caller can put it back later. Passing null
// restores the default.
AnimationEventDispatcher SetAnimationEventDispatcher(AnimationEventDispatcher dispatcher)
{
    const AnimationEventDispatcher previous = g_AnimationEventDispatcher;
    g_AnimationEventDispatcher = dispatcher != nullptr ? dispatcher : &FireAnimationEventOnScripts;
    return previous;
}

void DispatchAnimationEvent(GameObject* gameObject, AnimationEvent& event, AnimationState* state)
{
    // An inactive game object fires nothing.
    if (gameObject != nullptr && gameObject->IsActive())
        g_AnimationEventDispatcher(gameObject, event, state);
}

void Animation::FireAnimationEvent(AnimationEvent& event, AnimationState* state)
{
    // The firing state and its clip are on the stack: a handler's removal of the state waits for
    // the end of the event pass, and destroying the clip is refused.
    AnimationClip* clip = state != nullptr ? state->GetClip() : nullptr;
    // Optional because a guard exists only when there is a clip. It is released on return, after
    // the firing count has gone down.
    std::optional<ScopedDestructionGuard> clipGuard;
    if (clip != nullptr)
        clipGuard.emplace(*clip);
    // A count rather than a flag: if a handler makes this component fire another event, the inner
    // call takes it from 2 to 1 and the outer pass still reads as running.
    ++m_FiringEvents;
    DispatchAnimationEvent(GetGameObjectPtr(), event, state);
    --m_FiringEvents;
}

// Expects a non-null game object; DispatchAnimationEvent checks that before calling.
void FireAnimationEventOnScripts(GameObject* go, AnimationEvent& event, AnimationState* state)
{
    // Handlers may add or remove components: walk by instance ID, not by a live list.
    dynamic_array<int32_t> scripts(kMemTempAlloc);
    // The IDs are collected before the first handler runs, so a script that a handler adds does
    // not get this event.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentAtIndex(i).IsDerivedFrom<GameBehaviour>())
            scripts.push_back(go->GetComponentAtIndex(i).GetInstanceID());
    for (int32_t id : scripts)
    {
        // An earlier handler may have destroyed this script, so the ID is resolved again just
        // before use.
        Object* found = InstanceIDToObjectNoLoad(id);
        if (found == nullptr || !found->IsDerivedFrom<GameBehaviour>())
            continue;
        GameBehaviour& script = static_cast<GameBehaviour&>(*found);
        ScriptingObjectPtr instance = script.GetInstance();
        ScriptingMethodPtr method = script.FindMethod(event.functionName.c_str());
        // A script that lacks the method is passed over silently; no error is logged even if no
        // script has it.
        if (instance == nullptr || method.IsNull())
            continue;
        // Declared inside the loop so that one script's argument cannot carry over to the next,
        // and kept alive until the call below returns.
        void* args[1] = {nullptr};
        int32_t i4 = 0;
        float r4 = 0.0f;
        ScriptingObjectPtr reference = nullptr;
        const int parameters = ScriptingMethodGetParameterCount(method);
        if (parameters > 1 || (parameters == 1 && !PrepareEventArgument(event, state, method, args, i4, r4, reference)))
        {
            ScriptingClassPtr klass = script.GetClass();
            ErrorFormatObject(id,
                              "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                              "parameters and the parameter can only be: string, float, int, enum, Object and "
                              "AnimationEvent.",
                              event.functionName.c_str(), klass != nullptr ? ScriptingClassGetName(klass) : "");
            // A bad signature stops the event for this script only; the remaining scripts still
            // get it.
            continue;
        }
        // Set just for the duration of the call and cleared after it, so the event does not keep a
        // pointer to a state that may be removed later.
        event.stateSender = state;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = nullptr;
        {
            // The inner block ends the ban before the exception is logged or a coroutine is
            // started.
            DisallowDestroyImmediateScope scope;
            result = InvokeScriptingMethod(method, instance, parameters == 1 ? args : nullptr, &exception);
        }
        event.stateSender = nullptr;
        // An exception is logged and the loop goes on. Otherwise the ID is looked up once more,
        // because the handler may have destroyed its own script; the address is compared before
        // the script is touched again.
        if (exception != nullptr)
            LogScriptingException(exception, id, nullptr);
        else if (result != nullptr && InstanceIDToObjectNoLoad(id) == &script)
            script.StartCoroutineIfEnumerator(method, result);
    }
}
