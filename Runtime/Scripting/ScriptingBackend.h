#pragma once
// The one interface through which the engine talks to the managed runtime. Handles are opaque to
// the engine, owned by the runtime and valid for its whole life.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv
{
struct TypeInfo;
struct MethodInfo;
struct FieldInfo;
struct Assembly;
struct ThreadState;
struct LivenessState;
} // namespace qv
namespace System
{
class Object;
class String;
class Array;
class Exception;
} // namespace System

typedef const qv::TypeInfo* ScriptingClassPtr;
typedef const qv::TypeInfo* ScriptingTypePtr; // type record: the class of a value, array or field
typedef const qv::FieldInfo* ScriptingFieldPtr;
typedef const qv::Assembly* ScriptingImagePtr;
typedef const qv::Assembly* ScriptingAssemblyPtr;
typedef qv::ThreadState* ScriptingThreadPtr;
typedef System::Object* ScriptingObjectPtr;
typedef System::String* ScriptingStringPtr;
typedef System::Array* ScriptingArrayPtr;
typedef System::Exception* ScriptingExceptionPtr;
typedef qv::LivenessState* ScriptingLivenessState;

// The single application domain.
struct ScriptingDomain;
typedef ScriptingDomain* ScriptingDomainPtr;

// A method handle travels as a pair {method, 0}.
struct ScriptingMethodPtr
{
    const qv::MethodInfo* method = nullptr;
    void* reserved = nullptr;
    ScriptingMethodPtr() = default;
    ScriptingMethodPtr(const qv::MethodInfo* m) : method(m) {}
    bool IsNull() const { return method == nullptr; }
    friend bool operator==(ScriptingMethodPtr a, ScriptingMethodPtr b) { return a.method == b.method; }
};

// Lists filled by the enumeration queries (native memory: handles only, never managed objects).
template <class T> struct ScriptingList
{
    T* items = nullptr;
    uint32_t count = 0;
    ScriptingList() = default;
    ScriptingList(const ScriptingList&) = delete;
    ScriptingList& operator=(const ScriptingList&) = delete;
    ~ScriptingList();
    void Reset(uint32_t n);
    T* begin() const { return items; }
    T* end() const { return items + count; }
    uint32_t size() const { return count; }
    T& operator[](uint32_t i) const { return items[i]; }
};

// ---- runtime, domain, threads ---------------------------------------------------------------------
// Start (once, before any other operation): arguments, configuration and data directories, then the
// runtime with its root domain. False when the runtime could not start.
bool ScriptingBackendStart(int argc, const char* const* argv, const char* configDirectory, const char* dataDirectory,
                           const char* rootDomainName);
void ScriptingBackendStop();
const char* GetScriptingConfigDirectory();
const char* GetScriptingDataDirectory();
ScriptingDomainPtr GetScriptingRootDomain();
ScriptingThreadPtr ScriptingThreadCurrent();
bool IsCurrentThreadAttachedToScripting();
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);
void CollectScriptingGarbage();
void RegisterInternalCall(const char* name, const void* function);
void ScriptingFree(void* p);

// ---- images and classes ---------------------------------------------------------------------------
ScriptingImagePtr GetScriptingCorlib();
ScriptingAssemblyPtr ScriptingDomainOpenAssembly(ScriptingDomainPtr domain, const char* name);
ScriptingImagePtr ScriptingAssemblyGetImage(ScriptingAssemblyPtr assembly);
const char* ScriptingImageGetFileName(ScriptingImagePtr image);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* ns, const char* name);
// Whether any loaded assembly has a top-level class of that namespace and name.
bool IsLoadedScriptingClassName(std::string_view ns, std::string_view name);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, ScriptingList<ScriptingClassPtr>& out);
void ScriptingClassGetMethods(ScriptingClassPtr klass, ScriptingList<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, ScriptingList<ScriptingFieldPtr>& out);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
int32_t ScriptingClassGetArrayElementSize(ScriptingClassPtr klass);
int32_t ScriptingArrayClassGetElementSize(ScriptingClassPtr arrayClass);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassFromSystemType(ScriptingObjectPtr typeObject);
ScriptingClassPtr GetScriptingClassFromType(ScriptingTypePtr type);

// ---- types, fields, methods ---------------------------------------------------------------------------
int ScriptingTypeGetKind(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
char* ScriptingTypeGetName(ScriptingTypePtr type); // free with ScriptingFree
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attribute);
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParameterCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodIsGeneric(ScriptingMethodPtr method);
bool ScriptingMethodIsInflated(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

// ---- objects, strings, arrays ---------------------------------------------------------------------------
// No constructor runs; the static constructor runs first; any exception gives null.
ScriptingObjectPtr CreateScriptingObject(ScriptingClassPtr klass);
ScriptingObjectPtr CreateScriptingObjectFromNullableClass(ScriptingClassPtr klass);
void RunScriptingConstructor(ScriptingObjectPtr object);
// Runs the parameterless constructor and returns its exception (null when none).
ScriptingExceptionPtr RunScriptingConstructorReturningException(ScriptingObjectPtr object);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value);
void* ScriptingObjectUnbox(ScriptingObjectPtr object);
ScriptingStringPtr CreateScriptingString(const char* utf8);
ScriptingStringPtr CreateScriptingStringWithLength(const char* utf8, size_t byteCount);
const uint16_t* ScriptingStringGetChars(ScriptingStringPtr s);
int32_t ScriptingStringGetLength(ScriptingStringPtr s);
core::string ScriptingStringToCoreString(const ScriptingStringPtr* stringReference);
core::string ScriptingStringObjectToCoreString(ScriptingStringPtr s);
// The UTF-8 text of a managed string for a look-up that needs no string of its own: up to 499 UTF-16 units
// convert into the object's buffer, longer texts into the temporary allocator. A null string reads empty.
class ScriptingStringUtf8
{
  public:
    explicit ScriptingStringUtf8(ScriptingStringPtr s);
    ~ScriptingStringUtf8();
    ScriptingStringUtf8(const ScriptingStringUtf8&) = delete;
    ScriptingStringUtf8& operator=(const ScriptingStringUtf8&) = delete;
    std::string_view View() const { return std::string_view(m_Text, m_Size); }

  private:
    static constexpr size_t kInlineUnits = 499;
    char m_Inline[4 * kInlineUnits];
    char* m_Text = m_Inline;
    size_t m_Size = 0;
};
core::string CoreStringFromBuffer(const char* buffer, size_t length, MemLabel label);
ScriptingArrayPtr CreateScriptingArray(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length);
int32_t GetScriptingArrayLength(ScriptingArrayPtr array);
inline void* GetScriptingArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + ptrdiff_t(index) * elementSize;
}
inline void SetScriptingArrayElementRef(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value)
{
    *static_cast<ScriptingObjectPtr*>(GetScriptingArrayElementAddress(array, index, 8)) = value;
}
inline ScriptingObjectPtr GetScriptingArrayElementRef(ScriptingArrayPtr array, int32_t index)
{
    return *static_cast<ScriptingObjectPtr*>(GetScriptingArrayElementAddress(array, index, 8));
}

// Conversions of managed strings that took the temporary allocator (strings over 499 units).
uint64_t GetScriptingStringTempBufferCount();

// ---- GC handles -----------------------------------------------------------------------------------------
enum ScriptingGCHandleKind : int32_t
{
    kScriptingGCHandleWeak = 0,
    kScriptingGCHandleStrong = 2,
};
int64_t ScriptingGCHandleNew(ScriptingObjectPtr object, ScriptingGCHandleKind kind);
ScriptingObjectPtr ScriptingGCHandleGetTarget(int64_t handle);
void ScriptingGCHandleFree(int64_t handle);

// ---- calls and exceptions ----------------------------------------------------------------------------------
// `target` is the object, or null for static methods. Arguments: the address of a by-value
// argument, the object for a reference, the address of a reference variable for out/ref. A managed
// exception is returned through `exception`, never unwinds the caller; value results are boxed;
// void gives null.
ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void** args,
                                         ScriptingExceptionPtr* exception);
// An instance method without arguments or result, called with no argument list: a managed
// exception (a ScriptingExceptionPtr) comes back through `exception`, as with InvokeScriptingMethod.
// Untyped, so an update list keeps it as its own function.
using ScriptingDirectCall = void (*)(void* target, void** exception);
// The method's direct form, or null when it has another shape.
ScriptingDirectCall GetScriptingMethodDirectCall(ScriptingMethodPtr method);
ScriptingExceptionPtr ScriptingCreateException(ScriptingImagePtr image, const char* ns, const char* name,
                                               const char* utf8Message);
ScriptingExceptionPtr ScriptingCreateArgumentNullException(const char* paramName);
// Does not return: unwinds to the managed caller of the internal call.
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception);
const char* ScriptingExceptionGetClassName(ScriptingExceptionPtr exception);

// ---- heap walk ---------------------------------------------------------------------------------------------
typedef void (*ScriptingLivenessRegisterCallback)(ScriptingObjectPtr object, void* userData);
typedef void (*ScriptingWorldCallback)();
ScriptingLivenessState ScriptingLivenessCalculationBegin(ScriptingClassPtr filter, uint32_t maxCount,
                                                         ScriptingLivenessRegisterCallback callback, void* userData,
                                                         ScriptingWorldCallback onWorldStop,
                                                         ScriptingWorldCallback onWorldStart);
void ScriptingLivenessCalculationFromRoot(ScriptingObjectPtr root, ScriptingLivenessState state);
void ScriptingLivenessCalculationFromStatics(ScriptingLivenessState state);
void ScriptingLivenessCalculationEnd(ScriptingLivenessState state);
