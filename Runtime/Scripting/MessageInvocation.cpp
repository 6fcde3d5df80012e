/*
 * Calls managed methods on script behaviours, either with one object argument or as the handler of
 * an engine message. Both paths bring the argument into the form the parameter needs, invoke the
 * method, log an exception under the behaviour's instance ID, and pass a non-null result to the
 * coroutine starter if that ID still resolves. Alongside them, a global hash table remembers
 * method searches by class and name. It has no lock, so its users must not run concurrently.
 */
#include "Runtime/Scripting/MessageInvocation.h"

#include "Platform/Qorvex/FloatToInt.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kMethodLookupSeed = 0x8f37154b;
constexpr size_t kMethodLookupMinBuckets = 32;

// ECMA-335 element kinds.
constexpr int kElementBoolean = 2;
constexpr int kElementI4 = 8;
constexpr int kElementR4 = 12;
constexpr int kElementR8 = 13;
constexpr int kElementString = 14;
constexpr int kElementValueType = 17;
constexpr int kElementClass = 18;
constexpr int kElementObject = 28;

// One remembered search, keyed by class, full hash and name. A null method beside a non-null name
// records a search that found nothing, so only the name tells whether a bucket is empty.
struct MethodLookupBucket
{
    ScriptingClassPtr klass;
    uint32_t hash;
    char* name; // owned copy; null in an empty bucket
    ScriptingMethodPtr method;
};

struct MethodLookupCache
{
    MethodLookupBucket* buckets = nullptr;
    size_t bucketCount = 0;
    size_t count = 0;
    // Counts hierarchy searches made on a miss; clearing the cache does not reset it.
    uint64_t searches = 0;
    uint32_t (*hash)(const char*, size_t) = nullptr;
};
MethodLookupCache g_MethodLookup;

uint32_t MethodNameHash(const char* name, size_t length)
{
    if (g_MethodLookup.hash != nullptr)
        return g_MethodLookup.hash(name, length);
    return HashXXH32(name, length, kMethodLookupSeed);
}

void FreeMethodLookupBuckets()
{
    for (size_t i = 0; i < g_MethodLookup.bucketCount; ++i)
        if (g_MethodLookup.buckets[i].name != nullptr)
            TARVO_FREE(kMemScriptManager, g_MethodLookup.buckets[i].name);
    if (g_MethodLookup.buckets != nullptr)
        TARVO_FREE(kMemScriptManager, g_MethodLookup.buckets);
    // Pointer, size and count are reset together so that the next FindMethodCached allocates a
    // fresh table.
    g_MethodLookup.buckets = nullptr;
    g_MethodLookup.bucketCount = 0;
    g_MethodLookup.count = 0;
}

MethodLookupBucket* AllocateMethodLookupBuckets(size_t n)
{
    auto* b = static_cast<MethodLookupBucket*>(TARVO_MALLOC(kMemScriptManager, n * sizeof(MethodLookupBucket)));
    // The allocation is uninitialised memory, so every bucket must be written: a stray name
    // pointer would read as an occupied bucket.
    for (size_t i = 0; i < n; ++i)
        b[i] = MethodLookupBucket{nullptr, 0, nullptr, ScriptingMethodPtr()};
    return b;
}

// Triangular probing over a power-of-two table: visits every bucket.
MethodLookupBucket* FindMethodLookupBucket(ScriptingClassPtr klass, uint32_t hash, const char* name, bool* found)
{
    // The table must already be allocated. With 32 buckets the mask is 31, so a hash of 70 starts
    // at bucket 6 and goes on to 7, 9, 12 and 16.
    const size_t mask = g_MethodLookup.bucketCount - 1;
    size_t i = hash & mask;
    // The loop has no exit for a full table; it ends because growth keeps fewer than half of the
    // buckets in use.
    for (size_t step = 1;; ++step)
    {
        MethodLookupBucket& b = g_MethodLookup.buckets[i];
        // Entries are never removed singly, so the first empty bucket proves that the key is
        // absent and is also where it belongs.
        if (b.name == nullptr)
        {
            *found = false;
            return &b;
        }
        if (b.klass == klass && b.hash == hash && std::strcmp(b.name, name) == 0)
        {
            *found = true;
            return &b;
        }
        i = (i + step) & mask;
    }
}

void GrowMethodLookupCache(size_t wanted)
{
    size_t n = kMethodLookupMinBuckets;
    // Picks the smallest size that keeps the wanted count below half: 0 and 15 give 32 buckets, 16
    // gives 64.
    while (wanted >= n / 2)
        n *= 2;
    if (n == g_MethodLookup.bucketCount)
        return;
    MethodLookupBucket* old = g_MethodLookup.buckets;
    const size_t oldCount = g_MethodLookup.bucketCount;
    // The new table has to be in place before the loop, because FindMethodLookupBucket works on
    // the global one. Buckets are copied whole with their stored hashes, so ownership of each name
    // moves along and only the old array is freed.
    g_MethodLookup.buckets = AllocateMethodLookupBuckets(n);
    g_MethodLookup.bucketCount = n;
    for (size_t i = 0; i < oldCount; ++i)
        if (old[i].name != nullptr)
        {
            bool found = false;
            *FindMethodLookupBucket(old[i].klass, old[i].hash, old[i].name, &found) = old[i];
        }
    if (old != nullptr)
        TARVO_FREE(kMemScriptManager, old);
}

bool HasMessageTypeName(const MessageData& data, const char* name)
{
    return data.type != nullptr && std::strcmp(data.type->className, name) == 0;
}

int TypeKindOfClass(ScriptingClassPtr klass)
{
    // Kind 0 for a null class equals none of the element kinds above, so no conversion matches it.
    return klass != nullptr ? ScriptingTypeGetKind(ScriptingClassGetType(klass)) : 0;
}

// The class name used in call errors: the script's full name, else the class's name.
core::string CallErrorClassName(const GameBehaviour& behaviour)
{
    // The script is looked up without loading it, so reporting an error does not bring in an
    // asset.
    Object* script =
        behaviour.GetScriptInstanceID() != 0 ? InstanceIDToObjectNoLoad(behaviour.GetScriptInstanceID()) : nullptr;
    if (script != nullptr && script->IsDerivedFrom<GameScript>())
        return behaviour.GetScriptFullClassName();
    ScriptingClassPtr klass = behaviour.GetClass();
    return klass != nullptr ? core::string(ScriptingClassGetName(klass)) : core::string();
}
} // namespace

// Searches the class hierarchy once per class and name and keeps the answer, null included, so a
// class that lacks the method is not searched again. A null class or name gives a null method and
// is not stored. The entries hold class and method handles, so the cache must be cleared before
// those become invalid.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethodPtr();
    if (g_MethodLookup.buckets == nullptr)
        GrowMethodLookupCache(0);
    const size_t length = std::strlen(name);
    const uint32_t hash = MethodNameHash(name, length);
    bool found = false;
    MethodLookupBucket* b = FindMethodLookupBucket(klass, hash, name, &found);
    if (found)
        return b->method;
    ++g_MethodLookup.searches;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
    // The entry about to be added is counted too: with 15 stored in 32 buckets, 16 reaches the
    // limit and the table grows to 64. Growing frees the array b points into, hence the second
    // lookup.
    if (g_MethodLookup.count + 1 >= g_MethodLookup.bucketCount / 2)
    {
        GrowMethodLookupCache(g_MethodLookup.count + 1);
        b = FindMethodLookupBucket(klass, hash, name, &found);
    }
    // The caller's string need not outlive this call, so the table owns a copy, terminator
    // included.
    char* copy = static_cast<char*>(TARVO_MALLOC(kMemScriptManager, length + 1));
    std::memcpy(copy, name, length + 1);
    *b = MethodLookupBucket{klass, hash, copy, method};
    ++g_MethodLookup.count;
    return method;
}

void ClearMethodLookupCache()
{
    FreeMethodLookupBuckets();
}

size_t GetMethodLookupCacheCount()
{
    return g_MethodLookup.count;
}

size_t GetMethodLookupCacheBucketCount()
{
    return g_MethodLookup.bucketCount;
}

uint64_t GetMethodLookupCacheSearchCount()
{
    return g_MethodLookup.searches;
}

void SetMethodLookupHashForTests(uint32_t (*hash)(const char* name, size_t length))
{
    // Entries placed by the previous hash function could not be found with the new one, so they
    // are dropped before the switch.
    ClearMethodLookupCache();
    g_MethodLookup.hash = hash;
}

// ---------------------------------------------------------------------------------------------
// GameBehaviour: calls with an argument

ScriptingMethodPtr GameBehaviour::FindMethod(const char* name) const
{
    // Searches the hierarchy on each call, without the lookup cache. A behaviour with no managed
    // instance gets a null method even when its class has one of that name.
    ScriptingClassPtr klass = GetClass();
    if (GetInstance() == nullptr || klass == nullptr)
        return ScriptingMethodPtr();
    return FindScriptingMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
}

// Converts the argument directly where the kinds allow it and leaves the rest to managed
// reflection. Null may mean no instance, a refused call, an exception or a method that returned
// nothing, so the caller must check the exception as well.
ScriptingObjectPtr GameBehaviour::InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                           ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return nullptr;
    const int n = ScriptingMethodGetParameterCount(method);
    // A method without parameters is called even when an argument was given; the argument is
    // dropped.
    if (n == 0)
        return InvokeScriptingMethod(method, instance, nullptr, exception);
    // Only a single parameter with a non-null argument gets past this point. Null is therefore
    // refused even for a reference parameter, and the code below can unbox without a check.
    if (argument == nullptr || n > 1)
    {
        const char* methodName = ScriptingMethodGetName(method);
        core::string text =
            Format("Failed to call function %s of class %s\n", methodName, CallErrorClassName(*this).c_str());
        if (argument == nullptr)
            text += Format("Calling function %s with no parameters but the function requires %d.", methodName, n);
        else
            text += Format("Calling function %s with 1 parameter but the function requires %d.", methodName, n);
        ErrorStringObject(text.c_str(), GetInstanceID());
        return nullptr;
    }

    ScriptingTypePtr paramType = ScriptingMethodGetParameterType(method, 0);
    const int t = ScriptingTypeGetKind(paramType);
    ScriptingClassPtr argClass = GetScriptingObjectClass(argument);
    const int a = TypeKindOfClass(argClass);
    // A null args[0] after the conversions is the signal to use reflection. The three locals hold
    // converted values and must stay alive until the invoke, because args points at them.
    void* args[1] = {nullptr};
    int32_t i4 = 0;
    float r4 = 0.0f;
    double r8 = 0.0;
    if (t >= kElementBoolean && t <= kElementR8)
    {
        void* value = ScriptingObjectUnbox(argument);
        // Equal kinds use the boxed value in place. Otherwise only int, float and double convert
        // into one another: a boxed int 3 for a float parameter becomes 3.0f in r4, while a bool
        // for an int parameter matches no branch and goes to reflection.
        if (a == t)
            args[0] = value;
        else if (t == kElementR8 && a == kElementR4)
            r8 = *static_cast<float*>(value), args[0] = &r8;
        else if (t == kElementR8 && a == kElementI4)
            r8 = *static_cast<int32_t*>(value), args[0] = &r8;
        else if (t == kElementR4 && a == kElementR8)
            r4 = static_cast<float>(*static_cast<double*>(value)), args[0] = &r4;
        else if (t == kElementR4 && a == kElementI4)
            r4 = static_cast<float>(*static_cast<int32_t*>(value)), args[0] = &r4;
        else if (t == kElementI4 && a == kElementR8)
            i4 = qv::FloatToInt32(*static_cast<double*>(value)), args[0] = &i4;
        else if (t == kElementI4 && a == kElementR4)
            i4 = qv::FloatToInt32(*static_cast<float*>(value)), args[0] = &i4;
    }
    else if (t == kElementString)
    {
        if (a == kElementString)
            args[0] = argument;
    }
    else if (t == kElementObject)
        args[0] = argument;
    else if (t == kElementValueType)
    {
        // The class must be identical, because the method reads the unboxed bytes as its own
        // parameter type.
        if (argClass == ScriptingTypeGetClassOrElementClass(paramType))
            args[0] = ScriptingObjectUnbox(argument);
    }
    else if (t == kElementClass)
    {
        // A reference argument is passed as the object itself, not as the address of a local, and
        // a derived class is accepted.
        if (ScriptingClassIsSubclassOf(argClass, ScriptingTypeGetClassOrElementClass(paramType)))
            args[0] = argument;
    }
    if (args[0] != nullptr)
        return InvokeScriptingMethod(method, instance, args, exception);

    // Not convertible here: managed reflection converts or throws.
    ScriptingInvocation member(GetCoreScriptingClasses().invokeMember);
    member.logExceptions = false; // the caller reports it
    // The managed helper takes its arguments by position: target, method name, then the argument.
    member.arguments.AddObject(instance);
    member.arguments.AddString(ScriptingMethodGetName(method));
    member.arguments.AddObject(argument);
    return member.Invoke(exception);
}

Coroutine* GameBehaviour::CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    // The method may destroy this behaviour: only its ID is used afterwards.
    const int32_t instanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, nullptr);
        return nullptr;
    }
    // A method that destroyed its behaviour starts no coroutine even if it returned an enumerator,
    // since the starter is a member call on that behaviour.
    if (result == nullptr || InstanceIDToObjectNoLoad(instanceID) == nullptr)
        return nullptr;
    return StartCoroutineIfEnumerator(method, result);
}

bool GameBehaviour::CanHandleMessage(void* receiver, int messageID, MessageData&)
{
    // The enabled state is not considered here, so a true answer does not promise a call:
    // CallMessage can still skip a disabled behaviour.
    const GameBehaviour* self = static_cast<GameBehaviour*>(receiver);
    return self->GetInstance() != nullptr && self->HasMethod(kScriptFirstEngineMessage + messageID);
}

void GameBehaviour::CallMessage(void* receiver, int messageID, MessageData& data)
{
    GameBehaviour* self = static_cast<GameBehaviour*>(receiver);
    ScriptingObjectPtr instance = self->GetInstance();
    ScriptingMethodPtr method = self->GetMethod(kScriptFirstEngineMessage + messageID);
    if (self->IsStateMachineScript() || instance == nullptr || method.IsNull())
        return;
    const MessageDescriptor* message = GetMessageDescriptor(messageID);
    // Disabled behaviours miss only messages that carry this option; a message without a
    // descriptor is still delivered to them.
    if (!self->GetEnabled() && message != nullptr && (message->options & kDontSendToDisabled))
        return;

    int32_t i4 = 0;
    float r4 = 0.0f;
    bool b = false;
    void* args[1] = {nullptr};
    // A typed message whose name matches none of the branches below is taken to carry an Object
    // pointer and is passed as its scripting wrapper. A new plain value type therefore needs a
    // branch of its own.
    bool hasArgument = data.type != nullptr;
    if (HasMessageTypeName(data, "int"))
        i4 = data.value.intValue, args[0] = &i4;
    else if (HasMessageTypeName(data, "float"))
        r4 = data.value.floatValue, args[0] = &r4;
    else if (HasMessageTypeName(data, "bool"))
        b = data.value.boolValue, args[0] = &b;
    else if (HasMessageTypeName(data, "ManagedObject"))
    {
        ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(data.managedObject);
        // A null object skips the class check and is passed on as null. A method without
        // parameters skips it too, as it never receives the object.
        if (object != nullptr && ScriptingMethodGetParameterCount(method) > 0)
        {
            ScriptingClassPtr expected =
                ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParameterType(method, 0));
            ScriptingClassPtr actual = GetScriptingObjectClass(object);
            // An object of an unrelated class would be used as the wrong type inside the method,
            // so the call is reported and dropped. Unlike InvokeMethodWithArgument, this path has
            // no reflection fallback.
            if (expected != nullptr && !ScriptingClassIsSubclassOf(actual, expected))
            {
                ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                         ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                                         ScriptingClassGetName(actual))
                                      .c_str(),
                                  self->GetInstanceID());
                return;
            }
        }
        args[0] = object;
    }
    else if (HasMessageTypeName(data, "Collision"))
    {
        // The physics module makes the receiver's managed collision (null without the module).
        IPhysics* physics = GetPhysicsModule();
        args[0] = physics != nullptr && data.value.objectValue != nullptr
                      ? reinterpret_cast<ScriptingObjectPtr>(
                            physics->CreateManagedCollision(*static_cast<Collision*>(data.value.objectValue)))
                      : nullptr;
    }
    else if (HasMessageTypeName(data, "Collision2D"))
    {
        // The 2D module makes the receiver's managed collision (null without the module).
        IPhysics2D* physics2D = GetPhysics2DModule();
        args[0] = physics2D != nullptr && data.value.objectValue != nullptr
                      ? reinterpret_cast<ScriptingObjectPtr>(
                            physics2D->ConvertCollision(*static_cast<Collision2D*>(data.value.objectValue)))
                      : nullptr;
    }
    else if (hasArgument)
        args[0] = GetOrCreateScriptingWrapper(static_cast<Object*>(data.value.objectValue));

    // A method without parameters ignores the message's argument; the method may destroy the
    // receiver, so only its ID is used afterwards.
    void** argList = hasArgument && ScriptingMethodGetParameterCount(method) > 0 ? args : nullptr;
    const int32_t instanceID = self->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(method, instance, argList, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, nullptr);
        return;
    }
    if (result != nullptr && InstanceIDToObjectNoLoad(instanceID) != nullptr)
        self->StartCoroutineIfEnumerator(method, result);
}
