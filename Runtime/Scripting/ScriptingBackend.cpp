/*
 * Translates the engine's scripting calls into calls on the qv runtime, checking arguments and
 * adapting handles, flags and strings on the way. A class and its type are the same pointer here,
 * as are an assembly and its image, so converting between them returns the argument. Type names
 * and list arrays are allocated under kMemScriptingNativeRuntime and must be released under that
 * label. Start-up stores the directories and domain name and brings up the class library. A heap
 * walk is a sequence of begin, root or statics calls, and end, with one shared callback slot held
 * in between.
 */
#include "Runtime/Scripting/ScriptingBackend.h"

#include "Platform/Qorvex/Corlib.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Platform/Qorvex/Liveness.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

// The single static instance is what GetScriptingRootDomain returns; the functions that take a
// domain pointer ignore it.
struct ScriptingDomain
{
    char name[64];
};

namespace
{
ScriptingDomain s_RootDomain;
bool s_Started = false;
std::string s_ConfigDirectory;
std::string s_DataDirectory;
std::atomic<uint64_t> s_TempBufferConversions{0};
// Holds the restart callback from the begin of a heap walk to its end. There is one slot, so walks
// must not overlap: a second begin would replace the first one's callback.
ScriptingWorldCallback s_OnWorldStart = nullptr;
} // namespace

template <class T> ScriptingList<T>::~ScriptingList()
{
    if (items != nullptr)
        TARVO_FREE(kMemScriptingNativeRuntime, items);
}

// Releases the old array without keeping its contents and makes room for n elements. A count of 0
// leaves items null, which the destructor and the next Reset accept.
template <class T> void ScriptingList<T>::Reset(uint32_t n)
{
    if (items != nullptr)
        TARVO_FREE(kMemScriptingNativeRuntime, items);
    // No constructors run, so the elements are raw memory until the caller has assigned all n of
    // them.
    items = n ? static_cast<T*>(TARVO_MALLOC(kMemScriptingNativeRuntime, sizeof(T) * n)) : nullptr;
    count = n;
}

// The member bodies exist only in this source file, so every element type used elsewhere must be
// instantiated here; otherwise its users fail to link.
template struct ScriptingList<ScriptingClassPtr>;
template struct ScriptingList<ScriptingMethodPtr>;
template struct ScriptingList<ScriptingFieldPtr>;

// ---- runtime, domain, threads ---------------------------------------------------------------------
bool ScriptingBackendStart(int argc, const char* const* argv, const char* configDirectory, const char* dataDirectory,
                           const char* rootDomainName)
{
    (void)argc;
    (void)argv;
    // A std::string must not be assigned from a null pointer, so a missing directory becomes an
    // empty string and the getters can return c_str() without a check.
    s_ConfigDirectory = configDirectory ? configDirectory : "";
    s_DataDirectory = dataDirectory ? dataDirectory : "";
    // Copies at most 63 characters. The last byte is never written and stays zero from static
    // initialization, so a longer name is cut but still terminated. strncpy fills the rest with
    // zeros, so a shorter name on a later start leaves no tail of the old one.
    std::strncpy(s_RootDomain.name, rootDomainName ? rootDomainName : "", sizeof(s_RootDomain.name) - 1);
    if (!qv::Start())
        return false;
    // A class library that is already present is kept. The lookup afterwards decides the result,
    // so a registration that produced none makes the start fail.
    if (qv::Corlib() == nullptr)
        qv::RegisterCorlib();
    s_Started = qv::Corlib() != nullptr;
    return s_Started;
}

// Without a successful start no finalizers run, and a second stop does nothing. The directories
// and the domain name stay readable afterwards.
void ScriptingBackendStop()
{
    // The collector's heap goes with the process; finalizers that are due still run.
    if (s_Started)
        qv::Heap::InvokeFinalizers();
    s_Started = false;
}

// The pointer stays valid only until the next ScriptingBackendStart, which assigns the string
// again; the same holds for the data directory.
const char* GetScriptingConfigDirectory()
{
    return s_ConfigDirectory.c_str();
}
const char* GetScriptingDataDirectory()
{
    return s_DataDirectory.c_str();
}
ScriptingDomainPtr GetScriptingRootDomain()
{
    return &s_RootDomain;
}
ScriptingThreadPtr ScriptingThreadCurrent()
{
    return qv::ThreadState::Current();
}
bool IsCurrentThreadAttachedToScripting()
{
    return qv::IsCurrentThreadAttached();
}
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr)
{
    return qv::AttachCurrentThread();
}
// Only the calling thread can be detached: null or another thread's state is ignored.
void ScriptingThreadDetach(ScriptingThreadPtr thread)
{
    if (thread != nullptr && thread == qv::ThreadState::Current())
        qv::DetachCurrentThread();
}
void CollectScriptingGarbage()
{
    qv::Heap::Collect();
}
void RegisterInternalCall(const char* name, const void* function)
{
    qv::RegisterInternalCall(name, function);
}
// For memory handed out by this layer, such as the text from ScriptingTypeGetName. The label must
// match the one used for the allocation.
void ScriptingFree(void* p)
{
    if (p != nullptr)
        TARVO_FREE(kMemScriptingNativeRuntime, p);
}

// ---- images and classes ---------------------------------------------------------------------------
ScriptingImagePtr GetScriptingCorlib()
{
    return qv::Corlib();
}
ScriptingAssemblyPtr ScriptingDomainOpenAssembly(ScriptingDomainPtr, const char* name)
{
    return name ? qv::FindAssembly(name) : nullptr;
}
ScriptingImagePtr ScriptingAssemblyGetImage(ScriptingAssemblyPtr assembly)
{
    return assembly;
}
const char* ScriptingImageGetFileName(ScriptingImagePtr image)
{
    return image ? image->name : "";
}
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* ns, const char* name)
{
    return qv::FindClass(image, ns, name);
}
namespace
{
// The top-level classes' "ns\0name" keys. Every log line with a trace asks for each of its frames,
// and comparing names with thousands of classes each time cost a Lab launch a twentieth of its CPU.
struct LoadedClassNames
{
    std::mutex mutex;
    std::unordered_set<std::string> keys;
    // The number of registered classes when keys was last built. Nested classes count here but
    // have no key, so it can exceed keys.size().
    uint32_t classCount = 0;
};

// The zero byte cannot occur inside a C-string name, so it separates the parts without ambiguity.
// Joined directly, namespace "Ab" with class "C" and namespace "A" with class "bC" would both give
// "AbC".
std::string ClassNameKey(std::string_view ns, std::string_view name)
{
    std::string key;
    key.reserve(ns.size() + 1 + name.size());
    key.append(ns).push_back('\0');
    key.append(name);
    return key;
}
} // namespace

// Counts the registered classes on every call but rebuilds the index only when the count has
// changed. If it was built at 3000 classes and an assembly brings them to 3100, the next call
// rebuilds it, and later calls only count and look up.
bool IsLoadedScriptingClassName(std::string_view ns, std::string_view name)
{
    // Never destroyed: a trace may be asked for during static destruction.
    static LoadedClassNames* s_Names = new LoadedClassNames();
    // Covers the count, the rebuild and the lookup, so no thread searches the set while another is
    // clearing or filling it.
    std::lock_guard<std::mutex> lock(s_Names->mutex);
    // Classes are only ever added: while their count is unchanged the index is current.
    uint32_t count = 0;
    qv::ForEachRegisteredClass([](const qv::TypeInfo*, void* user) { ++*static_cast<uint32_t*>(user); }, &count);
    if (count != s_Names->classCount)
    {
        s_Names->keys.clear();
        qv::ForEachRegisteredClass(
            [](const qv::TypeInfo* type, void* user)
            {
                // The key has no room for the declaring class, so a nested class would pass for a
                // top-level class of the same name.
                if (type->declaringType == nullptr)
                    static_cast<std::unordered_set<std::string>*>(user)->insert(
                        ClassNameKey(type->ns != nullptr ? type->ns : "", type->name != nullptr ? type->name : ""));
            },
            &s_Names->keys);
        // Stores the count taken before the second walk. A class registered between the two walks
        // makes the next call see a different count and rebuild.
        s_Names->classCount = count;
    }
    return s_Names->keys.count(ClassNameKey(ns, name)) != 0;
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass ? klass->assembly : nullptr;
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return klass && klass->assembly ? klass->assembly->name : "";
}
// Needs a real class, as do the parent and declaring-type getters below; the image and
// assembly-name getters accept null.
const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return klass->name;
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    // Never null, so callers can test the first character, as the message for a scriptable object
    // made with `new` does.
    return klass->ns ? klass->ns : "";
}
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return klass->parent;
}
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return klass->declaringType;
}
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, ScriptingList<ScriptingClassPtr>& out)
{
    out.Reset(klass->nested.size());
    for (uint32_t i = 0; i < out.count; ++i)
        out.items[i] = klass->nested[i];
}
void ScriptingClassGetMethods(ScriptingClassPtr klass, ScriptingList<ScriptingMethodPtr>& out)
{
    // The class's member table has to be described before its size is read, because that size
    // fixes the length of the list. The field list below needs the same step.
    qv::EnsureDescribed(klass);
    out.Reset(klass->methods.size());
    for (uint32_t i = 0; i < out.count; ++i)
        out.items[i] = ScriptingMethodPtr(klass->methods[i]);
}
void ScriptingClassGetFields(ScriptingClassPtr klass, ScriptingList<ScriptingFieldPtr>& out)
{
    qv::EnsureDescribed(klass);
    out.Reset(klass->fields.size());
    // Points into the class's own field storage: the list owns the array of pointers, not the
    // fields.
    for (uint32_t i = 0; i < out.count; ++i)
        out.items[i] = &klass->fields[i];
}
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return klass && name ? klass->FindField(name) : nullptr;
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && base && klass->IsSubclassOf(base);
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && base && klass->HasParent(base);
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return klass->IsValueType();
}
bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass->IsEnum();
}
bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return klass->IsAbstract();
}
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return klass->IsInterface();
}
bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return (klass->flags & qv::kTypeGenericDef) != 0;
}
bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return (klass->flags & qv::kTypeInflated) != 0;
}
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    // These are the type attributes, a different set of bits from klass->flags, which the generic
    // and inflated tests above read.
    return klass->typeAttrs;
}
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return int32_t(klass->instanceSize);
}
int32_t ScriptingClassGetArrayElementSize(ScriptingClassPtr klass)
{
    return klass ? klass->ArrayElementSize() : -1;
}
// Takes the array class, where the function above takes the element class. For the class of int[]
// it gives 4, the size of an int; a class without an element gives -1.
int32_t ScriptingArrayClassGetElementSize(ScriptingClassPtr arrayClass)
{
    return arrayClass && arrayClass->element ? arrayClass->element->ArrayElementSize() : -1;
}
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank)
{
    if (elementClass == nullptr || rank != 1)
        return nullptr; // only one-dimensional arrays exist here
    return qv::ArrayClassOf(elementClass);
}
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    // The element member has two uses: for an enum it is the underlying type, for an array the
    // element type. The enum test keeps an array class from being answered here.
    return klass && klass->IsEnum() ? klass->element : nullptr;
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return klass && attribute && klass->HasAttribute(attribute);
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return klass;
}
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass)
{
    return qv::GetTypeObject(klass).get();
}
ScriptingClassPtr GetScriptingClassFromSystemType(ScriptingObjectPtr typeObject)
{
    return qv::ClassFromTypeObject(typeObject);
}
ScriptingClassPtr GetScriptingClassFromType(ScriptingTypePtr type)
{
    return type;
}

// ---- types, fields, methods ---------------------------------------------------------------------------
int ScriptingTypeGetKind(ScriptingTypePtr type)
{
    if (type == nullptr)
        return 0;
    // Tested first, so a constructed generic reference type reports as a generic instance. A
    // constructed generic value type falls through and reports its own elementKind.
    if ((type->flags & qv::kTypeInflated) && !type->IsValueType())
        return qv::kElemGenericInst;
    // Object and String are recognized by the address of their type records before the general
    // elementKind is used.
    if (type == &System::Object::s_Type)
        return qv::kElemObject;
    if (type == &System::String::s_Type)
        return qv::kElemString;
    return type->elementKind;
}
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    // Removes one array level only: int[] gives int, int[][] gives int[], and int or null comes
    // back unchanged.
    if (type != nullptr && type->IsArray())
        return type->element;
    return type;
}
// The caller owns the text and releases it with ScriptingFree. The extra byte holds the
// terminator; null means the allocation failed.
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    std::string name = qv::FullNameOf(type);
    char* out = static_cast<char*>(TARVO_MALLOC(kMemScriptingNativeRuntime, name.size() + 1));
    if (out != nullptr)
        std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}
const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return field->name;
}
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return field->flags;
}
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field->declaring;
}
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return int32_t(field->offset);
}
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field->type;
}
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return field && attribute && field->HasAttribute(attribute);
}
const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return method.method->name;
}
int ScriptingMethodGetParameterCount(ScriptingMethodPtr method)
{
    return int(method.method->paramCount);
}
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index)
{
    // The sign is tested before the cast to unsigned. With two parameters, 0 and 1 give a type
    // while -1 and 2 give null.
    if (index < 0 || uint32_t(index) >= method.method->paramCount)
        return nullptr;
    return method.method->params[index];
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return method.method->returnType;
}
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method.method->declaring;
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return method.method->IsInstance();
}
bool ScriptingMethodIsGeneric(ScriptingMethodPtr method)
{
    return method.method->isGeneric;
}
bool ScriptingMethodIsInflated(ScriptingMethodPtr method)
{
    return method.method->isInflated;
}
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return method.method && attribute && method.method->HasAttribute(attribute);
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    // Without an object there is no class to search for an override, so the method itself is the
    // answer.
    if (object == nullptr)
        return method;
    return ScriptingMethodPtr(qv::FindVirtualMethod(object->GetClass(), method.method));
}

// ---- objects, strings, arrays ---------------------------------------------------------------------------
ScriptingObjectPtr CreateScriptingObject(ScriptingClassPtr klass)
{
    // Only allocates; the constructor is a separate step through RunScriptingConstructor. An
    // exception raised by the allocation is caught here and shows up as null.
    ScriptingObjectPtr result = nullptr;
    System::Exception* e = qv::Catch([&] { result = qv::NewUninit(klass).get(); }).get();
    return e ? nullptr : result;
}
ScriptingObjectPtr CreateScriptingObjectFromNullableClass(ScriptingClassPtr klass)
{
    return klass ? CreateScriptingObject(klass) : nullptr;
}
void RunScriptingConstructor(ScriptingObjectPtr object)
{
    (void)RunScriptingConstructorReturningException(object);
}
ScriptingExceptionPtr RunScriptingConstructorReturningException(ScriptingObjectPtr object)
{
    // A wrapper bound before its constructor runs keeps its native pointer: the engine object's
    // constructor takes it from the thread state.
    qv::ThreadState& state = qv::ThreadState::Get();
    // Cleared before every constructor, so that an object of another kind does not run with a
    // pointer left over from an earlier one.
    state.pendingNative = nullptr;
    if (object != nullptr && (object->GetClass()->flags & qv::kTypeEngineObject))
        state.pendingNative = static_cast<qv::EngineObject*>(object)->m_NativeObjectPtr;
    ScriptingExceptionPtr exception = qv::Catch([&] { qv::RunConstructor(object); }).get();
    // Cleared again because a constructor that throws early may not have taken the pointer, and
    // the next engine object constructed on this thread could pick it up.
    state.pendingNative = nullptr;
    return exception;
}
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    return object ? object->GetClass() : nullptr;
}
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value)
{
    return qv::BoxValue(klass, value).get();
}
// Returns an address 16 bytes into the boxed object, where its value starts. It points inside the
// object, so it is useful only while the object lives, and the object must not be null.
void* ScriptingObjectUnbox(ScriptingObjectPtr object)
{
    return reinterpret_cast<char*>(object) + 16;
}
ScriptingStringPtr CreateScriptingString(const char* utf8)
{
    return System::String::FromUtf8(utf8 ? utf8 : "", utf8 ? std::strlen(utf8) : 0).get();
}
ScriptingStringPtr CreateScriptingStringWithLength(const char* utf8, size_t byteCount)
{
    // With null text the byte count is ignored and becomes 0, so nothing is read.
    return System::String::FromUtf8(utf8, utf8 ? byteCount : 0).get();
}
// The characters start 20 bytes into the string object. The string must not be null here, although
// ScriptingStringGetLength accepts that and answers 0.
const uint16_t* ScriptingStringGetChars(ScriptingStringPtr s)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(s) + 20);
}
int32_t ScriptingStringGetLength(ScriptingStringPtr s)
{
    return s ? s->Length() : 0;
}

core::string CoreStringFromBuffer(const char* buffer, size_t length, MemLabel label)
{
    return core::string(buffer, length, label);
}

// Converts into the inline buffer for strings of up to kInlineUnits UTF-16 units and into a
// temporary allocation for longer ones. A null string converts nothing.
ScriptingStringUtf8::ScriptingStringUtf8(ScriptingStringPtr s)
{
    if (s == nullptr)
        return;
    const size_t n = size_t(s->Length());
    // A single UTF-16 unit needs at most 3 bytes in UTF-8 and a surrogate pair needs 4 for its two
    // units, so 4 bytes per unit always suffice: 10 units reserve 40 bytes.
    const size_t capacity = 4 * n;
    if (n > kInlineUnits)
    {
        m_Text = static_cast<char*>(TARVO_MALLOC(kMemTempAlloc, capacity));
        // A plain tally that orders no other memory, so relaxed is enough even when several
        // threads convert strings.
        s_TempBufferConversions.fetch_add(1, std::memory_order_relaxed);
    }
    ConvertUTF16toUTF8(ScriptingStringGetChars(s), n, m_Text, capacity, m_Size);
}

ScriptingStringUtf8::~ScriptingStringUtf8()
{
    // The pointer itself records ownership: it differs from m_Inline only when the constructor
    // allocated a buffer.
    if (m_Text != m_Inline)
        TARVO_FREE(kMemTempAlloc, m_Text);
}

core::string ScriptingStringObjectToCoreString(ScriptingStringPtr s)
{
    if (s == nullptr)
        return core::string(kMemString);
    // The view refers to this object's buffer, so the object has to live until the characters have
    // been copied into the result.
    const ScriptingStringUtf8 text(s);
    return CoreStringFromBuffer(text.View().data(), text.View().size(), kMemString);
}

core::string ScriptingStringToCoreString(const ScriptingStringPtr* stringReference)
{
    // Both a null reference and a reference to a null string give an empty result.
    return ScriptingStringObjectToCoreString(stringReference ? *stringReference : nullptr);
}

// Counts only the conversions too long for the inline buffer, since the process started; nothing
// resets it.
uint64_t GetScriptingStringTempBufferCount()
{
    return s_TempBufferConversions.load(std::memory_order_relaxed);
}

// The unnamed middle argument is ignored: the element class alone determines the layout of the
// array.
ScriptingArrayPtr CreateScriptingArray(ScriptingClassPtr elementClass, int32_t, int32_t length)
{
    if (elementClass == nullptr)
        return nullptr;
    return System::Array::CreateInstance(elementClass, length).get();
}
int32_t GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? array->Length() : 0;
}

// ---- GC handles -----------------------------------------------------------------------------------------
int64_t ScriptingGCHandleNew(ScriptingObjectPtr object, ScriptingGCHandleKind kind)
{
    // Every kind other than strong becomes a weak handle.
    return qv::NewHandle(object, kind == kScriptingGCHandleStrong ? qv::HandleKind::Strong : qv::HandleKind::Weak);
}
ScriptingObjectPtr ScriptingGCHandleGetTarget(int64_t handle)
{
    return qv::HandleTarget(handle).get();
}
void ScriptingGCHandleFree(int64_t handle)
{
    qv::FreeHandle(handle);
}

// ---- calls and exceptions ----------------------------------------------------------------------------------
ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void** args,
                                         ScriptingExceptionPtr* exception)
{
    // The call always gets a place to report an exception. A caller that passes null loses the
    // exception and sees only the result; otherwise its variable is written on every call and is
    // null after success.
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr r = qv::Invoke(method.method, target, args, &local).get();
    if (exception != nullptr)
        *exception = local;
    return r;
}

ScriptingDirectCall GetScriptingMethodDirectCall(ScriptingMethodPtr method)
{
    return method.IsNull() ? nullptr : method.method->directCall;
}

ScriptingExceptionPtr ScriptingCreateException(ScriptingImagePtr image, const char* ns, const char* name,
                                               const char* utf8Message)
{
    ScriptingClassPtr klass = qv::FindClass(image, ns, name);
    // The cast below is valid only for classes derived from System.Exception, so any other class
    // is reported in the same way as a missing one.
    if (klass == nullptr || !klass->HasParent(&System::Exception::s_Type))
    {
        std::string text = std::string("Exception class not found: ") + (ns ? ns : "") + "." + (name ? name : "");
        ErrorString(text.c_str());
        return nullptr;
    }
    qv::Ref<System::Exception> e = static_cast<System::Exception*>(CreateScriptingObject(klass));
    if (e.IsNull())
        return nullptr;
    // Runs before the message is set, so that the constructor cannot overwrite it. An exception
    // thrown by the constructor itself is dropped.
    RunScriptingConstructor(e.get());
    e->InternalSetMessage(CreateScriptingString(utf8Message));
    return e.get();
}

ScriptingExceptionPtr ScriptingCreateArgumentNullException(const char* paramName)
{
    return qv::New<System::ArgumentNullException>(CreateScriptingString(paramName)).get();
}

void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    // Raising null produces a null reference exception, as `throw null` does in C#.
    if (exception == nullptr)
        qv::ThrowNullReference();
    qv::Raise(exception);
}

const char* ScriptingExceptionGetClassName(ScriptingExceptionPtr exception)
{
    return exception ? exception->GetClass()->name : "";
}

// ---- heap walk ---------------------------------------------------------------------------------------------
ScriptingLivenessState ScriptingLivenessCalculationBegin(ScriptingClassPtr filter, uint32_t maxCount,
                                                         ScriptingLivenessRegisterCallback callback, void* userData,
                                                         ScriptingWorldCallback onWorldStop,
                                                         ScriptingWorldCallback onWorldStart)
{
    // The world is stopped before the walk begins. The restart callback is only stored, so every
    // begin needs its end or the world stays stopped.
    if (onWorldStop != nullptr)
        onWorldStop();
    s_OnWorldStart = onWorldStart;
    return qv::LivenessBegin(filter, maxCount, callback, userData);
}
// Needs the state returned by the begin call, before the end call has been made on it; the same
// goes for the walk from statics.
void ScriptingLivenessCalculationFromRoot(ScriptingObjectPtr root, ScriptingLivenessState state)
{
    qv::LivenessFromRoot(root, state);
}
void ScriptingLivenessCalculationFromStatics(ScriptingLivenessState state)
{
    qv::LivenessFromStatics(state);
}
void ScriptingLivenessCalculationEnd(ScriptingLivenessState state)
{
    qv::LivenessEnd(state);
    // Taken out of the slot before it is called, so a callback that begins another walk can store
    // its own without having it erased. It runs last, after the walk has ended.
    ScriptingWorldCallback start = s_OnWorldStart;
    s_OnWorldStart = nullptr;
    if (start != nullptr)
        start();
}
