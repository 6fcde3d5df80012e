#pragma once
// Calls from the engine into managed code. A managed exception never unwinds engine frames: it
// comes back as a value and is logged (once, with its stack traces) unless the caller asks for it.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

// The arguments of one call (at most 12): by-value arguments live in the list's own slots.
class ScriptingArguments
{
  public:
    static constexpr int kMaxArguments = 12;
    enum Kind : int32_t
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 4,
        kObject = 5,
        kStruct = 6,
        kArray = 7,
        kEnum = 8,
        kInt64 = 9,
        kIntPtr = 10,
        kOutReference = 12,
    };

    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // Each adder refuses (logs, adds nothing, returns false) a 13th argument.
    bool AddBoolean(bool value);
    bool AddInt(int32_t value);
    bool AddFloat(float value);
    bool AddString(const char* utf8);
    bool AddStringObject(ScriptingStringPtr value);
    bool AddObject(ScriptingObjectPtr value);
    bool AddStruct(void* address);
    bool AddArray(ScriptingArrayPtr value);
    bool AddEnum(int32_t value);
    bool AddInt64(int64_t value);
    bool AddIntPtr(intptr_t value);
    bool AddOutReference(ScriptingObjectPtr* variable);

    int GetCount() const { return m_Count; }
    void SetCount(int count) { m_Count = count; }
    int32_t GetKind(int index) const { return m_Types[index]; }
    void** GetArgumentPointers() { return m_Arguments; }
    const void* GetArgument(int index) const { return m_Arguments[index]; }

  private:
    bool Reserve(int32_t kind);
    void CopyFrom(const ScriptingArguments& other);

    uint64_t m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Types[kMaxArguments];
    int32_t m_Count;
};

// One call: method, target and arguments; lives on the caller's stack.
class ScriptingInvocation
{
  public:
    explicit ScriptingInvocation(ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingObjectPtr object, ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingClassPtr klass, ScriptingMethodPtr method);
    // The object's method of that name (any parameter count, bases included).
    ScriptingInvocation(ScriptingObjectPtr object, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    ScriptingInvocation(const char* assemblyName, const char* ns, const char* className, const char* methodName);

    // The result (boxed for value types; null for void and after an exception). The exception, or
    // null, goes to `exception`; with logExceptions set it is also logged.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);

    ScriptingArguments arguments;
    ScriptingMethodPtr method;
    ScriptingObjectPtr object = nullptr; // lint: allow (on the stack only)
    ScriptingClassPtr klass = nullptr;
    int32_t logContextInstanceID = 0;
    bool logExceptions = true;
};

// Null without a call when the argument count differs from the method's parameter count.
ScriptingObjectPtr InvokeIfArgumentCountMatches(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);
bool InvokeReturningBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);
int32_t InvokeReturningInt(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);
ScriptingStringPtr InvokeReturningString(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception);
// Drops the arguments beyond the method's parameter count.
void ClampArgumentCount(ScriptingInvocation& invocation);

struct ScriptingExceptionInfo
{
    core::string message;
    core::string processedStackTrace;
    core::string rawStackTrace;
    int32_t errorNumber = 0;
    core::string file;
    int32_t line = 0;
};

// One exception log entry (mode 0x20100) with the exception's message and stack traces; `prefix`
// (may be null) goes in front of the message. Never recurses: an exception thrown while the texts
// are extracted is reported by a plain error.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix);
void ExtractExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
void PostprocessStacktraceInManagedCode(const core::string& rawText, core::string& processed);
// The log's stack-trace provider: the managed stack of the calling (attached) thread.
void ExtractStackTraceForLog(const core::string& message, core::string& strippedStackTrace,
                             core::string& fullStackTrace, int errorNumber, core::string& file, int32_t* line,
                             uint32_t mode, int32_t instanceID);
// Runs the object's parameterless constructor; logs its exception.
void RunDefaultConstructorLogged(ScriptingObjectPtr object);

// Attribute queries of script classes (AttributeHelperEngine, through the core class table).
ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);
int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass);

// Attaches a thread other than the main one on its first managed call; never detaches.
void AttachCurrentThreadIfNeeded(ScriptingDomainPtr domain);
