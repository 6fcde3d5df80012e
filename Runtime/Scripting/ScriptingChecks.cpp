/*
 * Turns failed checks into managed exceptions or logged errors, and lets scripts schedule calls by
 * method name and destroy or unload engine objects. The formatted raisers meet in RaiseFormatted,
 * which builds the exception and unwinds to the managed caller, so nothing after a raise runs.
 * Delayed calls go to the delayed call manager under the behaviour's instance ID, with
 * InvokeDelayedCallback as the shared key and a private copy of the method name as data. When one
 * falls due, it reaches the handler set through SetInvokeByNameHandler. Scheduling and lifetime
 * operations are confined to the main thread and log an error elsewhere.
 */
#include "Runtime/Scripting/ScriptingChecks.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstdio>
#include <cstring>

class AssetBundle;

namespace
{
// Stays null until SetInvokeByNameHandler runs; while it is null, delayed calls that fall due do
// nothing.
InvokeByNameHandler g_InvokeByNameHandler = nullptr;

[[noreturn]] void RaiseFormatted(ScriptingImagePtr image, const char* ns, const char* name, const char* format,
                                 va_list args)
{
    ScriptingExceptionPtr e = CreateScriptingExceptionFormatted(image, ns, name, format, args);
    ScriptingRaiseException(e); // a missing class raises NullReferenceException instead
}

// Gives the caller an owned copy that must be released with FreeMethodName. A null name becomes an
// empty string, so the strcmp in MatchMethodName never receives null.
char* CopyMethodName(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    char* copy = static_cast<char*>(TARVO_MALLOC(kMemScriptManager, n + 1));
    if (n != 0)
        std::memcpy(copy, name, n);
    copy[n] = '\0';
    return copy;
}

// Must use the same memory label as CopyMethodName. The untyped parameter lets it serve as the
// cleanup function of a delayed call.
void FreeMethodName(void* name)
{
    TARVO_FREE(kMemScriptManager, name);
}

// The address of this function also identifies script invokes in the delayed call manager:
// scheduling, cancelling and querying must all pass it. A call whose behaviour is null or whose
// managed wrapper has no target is dropped silently.
int InvokeDelayedCallback(Object* behaviour, void* userData)
{
    if (behaviour != nullptr && g_InvokeByNameHandler != nullptr &&
        ScriptingGCHandleRecordTarget(behaviour->GetManagedWrapper()) != nullptr)
        g_InvokeByNameHandler(behaviour, static_cast<const char*>(userData));
    return 0;
}

// Exact, case-sensitive comparison; strcmp's zero for equal is turned into 1 for a match.
int MatchMethodName(void* userData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(matchData)) == 0;
}

void DisableBehavioursOf(GameObject& go)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& c = go.GetComponentAtIndex(i);
        if (c.IsDerivedFrom<Behaviour>())
            c.SetEnabled(false);
    }
}
} // namespace

// ---- raisers -------------------------------------------------------------------------------------

size_t Utf8PrefixLength(const char* text, size_t length)
{
    // The start of the last code point, and whether all of its bytes are in.
    size_t start = length;
    // Continuation bytes have the form 10xxxxxx, so the loop stops with the last lead or ASCII
    // byte at start - 1.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // The text is empty or holds nothing but continuation bytes, so there is no code point start
    // to cut at.
    if (start == 0)
        return length;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Keeps everything when the last code point is complete, otherwise cuts just before its lead
    // byte. For "abc" followed by E2 82, length is 5 and start ends at 4; the lead E2 needs 3
    // bytes, 3 + 3 exceeds 5, and the result is 3. With the third byte AC present, length is 6 and
    // all 6 bytes stay.
    return start - 1 + size <= length ? length : start - 1;
}

ScriptingExceptionPtr CreateScriptingExceptionFormatted(ScriptingImagePtr image, const char* ns, const char* className,
                                                        const char* format, va_list args)
{
    char message[kScriptingExceptionMessageCapacity];
    const int needed = vsnprintf(message, sizeof(message), format, args);
    // vsnprintf returns the length the full text would need without its terminator, so a value
    // equal to the capacity already means truncation. The buffer then holds capacity - 1 text
    // bytes, and the cut may have split a code point, which is trimmed to keep the message valid
    // UTF-8.
    if (needed >= static_cast<int>(sizeof(message)))
        message[Utf8PrefixLength(message, sizeof(message) - 1)] = '\0';
    return ScriptingCreateException(image, ns, className, message);
}

void RaiseScriptingExceptionVA(const char* ns, const char* className, const char* format, va_list args)
{
    RaiseFormatted(GetScriptingCorlib(), ns, className, format, args);
}

void RaiseScriptingException(const char* ns, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(GetScriptingCorlib(), ns, className, format, args);
}

// The exception class lives in the engine's own assembly rather than the core library, so its
// image has to be found first.
void RaiseTarvoException(const char* format, ...)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingImagePtr image = manager ? manager->GetAssemblyImage(0) : nullptr;
    // Reached when there is no manager or its slot 0 has no image; the assembly is then opened by
    // name.
    if (image == nullptr)
        image = ScriptingAssemblyGetImage(ScriptingDomainOpenAssembly(GetScriptingRootDomain(), "TarvoEngine.dll"));
    va_list args;
    va_start(args, format);
    RaiseFormatted(image, "TarvoEngine", "TarvoException", format, args);
}

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(GetScriptingCorlib(), "System", "NullReferenceException", format, args);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(GetScriptingCorlib(), "System", "ArgumentException", format, args);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(GetScriptingCorlib(), "System", "InvalidOperationException", format, args);
}

void RaiseArgumentNullException(const char* parameterName)
{
    ScriptingRaiseException(ScriptingCreateArgumentNullException(parameterName));
}

void RaiseNullReferenceException(ScriptingObjectPtr)
{
    ScriptingRaiseException(ScriptingCreateException(GetScriptingCorlib(), "System", "NullReferenceException", ""));
}

// ---- argument checks ------------------------------------------------------------------------------

ScriptingObjectPtr CheckArgumentNotNull(ScriptingObjectPtr argument)
{
    // Returns the argument unchanged, so the check can sit inside an expression; a normal return
    // means it is not null.
    if (argument == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    return argument;
}

intptr_t CheckArgumentNotNull(intptr_t argument)
{
    if (argument == 0)
        RaiseNullReferenceExceptionFormat("(null)");
    return argument;
}

ScriptingClassPtr CheckArgumentNotNull(ScriptingClassPtr argument)
{
    if (argument == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    return argument;
}

// ---- delayed calls by name ------------------------------------------------------------------------

void SetInvokeByNameHandler(InvokeByNameHandler handler)
{
    NoteSeamInstalled("SetInvokeByNameHandler", handler != nullptr);
    g_InvokeByNameHandler = handler;
}

// Logs and returns false instead of raising, so each caller has to give up by itself.
bool CheckMainThreadOnly(const char* operation)
{
    if (IsMainThread())
        return true;
    ErrorFormat("%s can only be called from the main thread.", operation);
    return false;
}

void ScheduleInvoke(Object* behaviour, const char* methodName, float delay, float repeatRate)
{
    // Zero is accepted, and any other rate must be strictly above 0.00001. Writing the test as a
    // negated acceptance also rejects NaN, for which both comparisons are false. It runs first, so
    // a bad rate raises even for a null behaviour.
    if (!(repeatRate == 0.0f || repeatRate > 0.00001f))
        RaiseTarvoException("Invoke repeat rate has to be larger than 0.00001F)");
    if (behaviour == nullptr || !CheckMainThreadOnly("Invoke"))
        return;
    // The name copy is handed over together with FreeMethodName, so it is not freed here. The
    // behaviour is registered by instance ID, not by pointer.
    GetDelayedCallManager().CallDelayed(&InvokeDelayedCallback, behaviour->GetInstanceID(), CopyMethodName(methodName),
                                        &FreeMethodName, kDelayedCallFixedStep | kDelayedCallDynamicFrame, delay,
                                        repeatRate);
}

void CancelInvoke(Object* behaviour, const char* methodName)
{
    if (behaviour == nullptr || !CheckMainThreadOnly("CancelInvoke"))
        return;
    // Only needed as match data during the call below, so this function frees it itself.
    char* name = CopyMethodName(methodName);
    GetDelayedCallManager().CancelCallDelayed(behaviour->GetInstanceID(), &InvokeDelayedCallback, &MatchMethodName,
                                              name);
    FreeMethodName(name);
}

// Passes no matcher and no name, so method names play no part in the selection.
void CancelAllInvokes(Object* behaviour)
{
    if (behaviour != nullptr && CheckMainThreadOnly("CancelInvoke"))
        GetDelayedCallManager().CancelCallDelayed(behaviour->GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvoking(Object* behaviour, const char* methodName)
{
    if (behaviour == nullptr || !CheckMainThreadOnly("IsInvoking"))
        return false;
    char* name = CopyMethodName(methodName);
    // The result is kept in a local so that the name can be freed before returning.
    const bool pending = GetDelayedCallManager().HasDelayedCall(behaviour->GetInstanceID(), &InvokeDelayedCallback,
                                                                &MatchMethodName, name);
    FreeMethodName(name);
    return pending;
}

// The null test comes first, so a null behaviour gives false without logging a thread error.
bool IsInvokingAny(Object* behaviour)
{
    return behaviour != nullptr && CheckMainThreadOnly("IsInvoking") &&
           GetDelayedCallManager().HasDelayedCall(behaviour->GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

// ---- lifetime ---------------------------------------------------------------------------------------

void DestroyObjectFromScripting(int32_t instanceID, float delay)
{
    if (!CheckMainThreadOnly("Destroy"))
        return;
    if (!IsGamePlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    // ID 0 stands for no object and skips the lookup; an ID that resolves to nothing is ignored
    // without an error.
    Object* object = instanceID != 0 ? InstanceIDToObjectThreadSafe(instanceID, 0) : nullptr;
    if (object == nullptr)
        return;
    // A refused destroy must leave the object as it was: check before switching anything off.
    if (!CheckDestroyAllowed(object))
        return;
    // Only a destroy without delay switches behaviours off now; with a positive delay they keep
    // their enabled state here. A behaviour disables itself, while a game object disables its own
    // behaviours and those of its direct children.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom<GameObject>())
        {
            GameObject& go = *static_cast<GameObject*>(object);
            DisableBehavioursOf(go);
            if (Transform* t = go.QueryTransform())
                for (size_t i = 0; i < t->GetChildrenCount(); ++i)
                    if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                        DisableBehavioursOf(*child);
        }
    }
    DestroyObjectDelayed(object, delay);
}

// Unlike DestroyObjectFromScripting, this has no play mode requirement and disables nothing
// beforehand. False covers a null object, the wrong thread, a refused destroy and a destroy that
// reports zero.
bool DestroyObjectImmediateFromScripting(Object* object)
{
    if (object == nullptr || !CheckMainThreadOnly("DestroyImmediate") || !CheckDestroyAllowed(object))
        return false;
    return DestroyObjectChecked(object, false) != 0;
}

void UnloadAssetFromScripting(Object* object)
{
    if (object == nullptr || !CheckMainThreadOnly("UnloadAsset"))
        return;
    // Objects that are not persistent are refused with an error and left untouched.
    if (!object->IsPersistent())
    {
        ErrorStringObject("UnloadAsset can only be used on assets;", object->GetInstanceID());
        return;
    }
    // Script behaviours of a scriptable-object kind are the one component that may be unloaded.
    const bool scriptableObject =
        object->IsDerivedFrom<GameBehaviour>() && static_cast<GameBehaviour*>(object)->IsScriptableObjectKind();
    if (object->IsDerivedFrom<GameObject>() || (object->IsDerivedFrom<Component>() && !scriptableObject) ||
        object->IsDerivedFrom<AssetBundle>())
    {
        ErrorStringObject("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                          "Components or AssetBundles",
                          object->GetInstanceID());
        return;
    }
    if (object->IsDerivedFrom<GameBehaviour>())
    {
        // Its disable callbacks run first; one of them may destroy the object itself.
        const int32_t instanceID = object->GetInstanceID();
        static_cast<GameBehaviour*>(object)->CallDisableBeforeUnload();
        // The old pointer may dangle after the callbacks, so the object is looked up again by the
        // ID read before them. An empty result means it is already gone and there is nothing left
        // to unload.
        object = InstanceIDToObjectNoLoad(instanceID);
        if (object == nullptr)
            return;
    }
    UnloadObject(object);
}
