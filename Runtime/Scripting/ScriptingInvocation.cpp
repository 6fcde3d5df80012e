/*
 * Runs managed methods for engine code and turns what they throw into log entries. A caller fills
 * the argument list of a ScriptingInvocation, and Invoke passes the argument pointers to the
 * backend and returns a result or an exception. By default it also sends the exception to
 * LogScriptingException, which asks managed helpers for the message and traces and passes one
 * entry to the log handler. Those helpers are managed calls too, so they run with exception
 * logging off, and a counter per thread stops one report from starting another. The attribute
 * queries build on the same calls.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <atomic>
#include <cstring>

namespace
{
constexpr uint32_t kScriptingExceptionLogMode = 0x20100;
constexpr const char* kExceptionFileName = "currently not available on qorvex";

std::atomic<bool> g_ProjectFolderSet{false};

// Depth of exception logging on this thread: an exception raised while one is being logged (by
// the stack-trace helpers, say) is reported plainly instead of logged through the same path again.
thread_local int t_ExceptionLoggingDepth = 0;

// Ties the raised counter to a local variable. If it stayed raised, later exceptions on this
// thread would get only the plain one-line report.
struct ExceptionLoggingScope
{
    ExceptionLoggingScope() { ++t_ExceptionLoggingDepth; }
    ~ExceptionLoggingScope() { --t_ExceptionLoggingDepth; }
};
} // namespace

// ---- arguments ---------------------------------------------------------------------------------

ScriptingArguments::ScriptingArguments() : m_Count(0)
{
    std::memset(m_Values, 0, sizeof(m_Values));
    std::memset(m_Arguments, 0, sizeof(m_Arguments));
    std::memset(m_Types, 0, sizeof(m_Types));
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    CopyFrom(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Copied pointers would lead into the slots of the other list, which may be gone by the time of
// the call. So by-value arguments are pointed at this list's own slots, while the other kinds keep
// their address and are shared by both lists. After AddInt(5) and AddString("a"), entry 0 of the
// copy points to its own m_Values[0] and entry 1 to the same managed string.
void ScriptingArguments::CopyFrom(const ScriptingArguments& other)
{
    std::memcpy(m_Values, other.m_Values, sizeof(m_Values));
    std::memcpy(m_Types, other.m_Types, sizeof(m_Types));
    m_Count = other.m_Count;
    for (int i = 0; i < kMaxArguments; ++i)
    {
        const bool inSlot = i < m_Count && (m_Types[i] == kBoolean || m_Types[i] == kInt || m_Types[i] == kFloat ||
                                            m_Types[i] == kEnum || m_Types[i] == kInt64 || m_Types[i] == kIntPtr);
        m_Arguments[i] = inSlot ? static_cast<void*>(&m_Values[i]) : other.m_Arguments[i];
    }
}

// Claims the entry at m_Count without counting it; the adder raises the count once the pointer is
// stored. With 12 arguments present, the log says that argument 13 was refused and the list stays
// unchanged.
bool ScriptingArguments::Reserve(int32_t kind)
{
    if (m_Count >= kMaxArguments)
    {
        ErrorFormat("A managed call takes at most %d arguments; argument %d refused", kMaxArguments, m_Count + 1);
        return false;
    }
    m_Types[m_Count] = kind;
    // Clears all eight bytes, since a bool or a 32-bit value fills only the first part of the
    // slot.
    m_Values[m_Count] = 0;
    return true;
}

// A by-value argument travels as a pointer to its value, so the value is copied into the slot and
// the slot's address is passed. The macro contains the return statements and must come last in an
// adder.
#define SCRIPTING_ARGUMENT_IN_SLOT_(kind, type, value)                                                                 \
    if (!Reserve(kind))                                                                                                \
        return false;                                                                                                  \
    {                                                                                                                  \
        type v = (value);                                                                                              \
        std::memcpy(&m_Values[m_Count], &v, sizeof(v));                                                                \
    }                                                                                                                  \
    m_Arguments[m_Count] = &m_Values[m_Count];                                                                         \
    m_Count++;                                                                                                         \
    return true;
#define SCRIPTING_ARGUMENT_POINTER_(kind, pointer)                                                                     \
    if (!Reserve(kind))                                                                                                \
        return false;                                                                                                  \
    m_Arguments[m_Count] = (pointer);                                                                                  \
    m_Count++;                                                                                                         \
    return true;

bool ScriptingArguments::AddBoolean(bool value)
{
    SCRIPTING_ARGUMENT_IN_SLOT_(kBoolean, bool, value)
}
bool ScriptingArguments::AddInt(int32_t value)
{
    SCRIPTING_ARGUMENT_IN_SLOT_(kInt, int32_t, value)
}
bool ScriptingArguments::AddFloat(float value)
{
    SCRIPTING_ARGUMENT_IN_SLOT_(kFloat, float, value)
}
bool ScriptingArguments::AddEnum(int32_t value)
{
    SCRIPTING_ARGUMENT_IN_SLOT_(kEnum, int32_t, value)
}
bool ScriptingArguments::AddInt64(int64_t value)
{
    SCRIPTING_ARGUMENT_IN_SLOT_(kInt64, int64_t, value)
}
bool ScriptingArguments::AddIntPtr(intptr_t value)
{
    SCRIPTING_ARGUMENT_IN_SLOT_(kIntPtr, intptr_t, value)
}
bool ScriptingArguments::AddString(const char* utf8)
{
    if (m_Count >= kMaxArguments)
        return Reserve(kString); // refused and logged before a string is made
    SCRIPTING_ARGUMENT_POINTER_(kString, CreateScriptingString(utf8))
}
bool ScriptingArguments::AddStringObject(ScriptingStringPtr value)
{
    SCRIPTING_ARGUMENT_POINTER_(kString, value)
}
bool ScriptingArguments::AddObject(ScriptingObjectPtr value)
{
    SCRIPTING_ARGUMENT_POINTER_(kObject, value)
}
// Only the address is kept: the struct must stay alive and in place until the call has returned.
bool ScriptingArguments::AddStruct(void* address)
{
    SCRIPTING_ARGUMENT_POINTER_(kStruct, address)
}
bool ScriptingArguments::AddArray(ScriptingArrayPtr value)
{
    SCRIPTING_ARGUMENT_POINTER_(kArray, value)
}
// The method writes through this address, so the variable must outlive the call. Set it to null
// beforehand, as ExtractExceptionInfo does, to see whether anything was written.
bool ScriptingArguments::AddOutReference(ScriptingObjectPtr* variable)
{
    SCRIPTING_ARGUMENT_POINTER_(kOutReference, variable)
}
#undef SCRIPTING_ARGUMENT_IN_SLOT_
#undef SCRIPTING_ARGUMENT_POINTER_

// ---- invocation --------------------------------------------------------------------------------

ScriptingInvocation::ScriptingInvocation(ScriptingMethodPtr m) : method(m) {}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr o, ScriptingMethodPtr m) : method(m), object(o) {}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr k, ScriptingMethodPtr m) : method(m), klass(k) {}

// A null object or an unknown name gives a null method, and Invoke then returns null without a
// call. Overloads are not told apart, as the count of -1 accepts any.
ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr o, const char* methodName)
    : method(o ? FindScriptingMethod(GetScriptingObjectClass(o), methodName, -1) : ScriptingMethodPtr()), object(o)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr k, const char* methodName)
    : method(k ? FindScriptingMethod(k, methodName, -1) : ScriptingMethodPtr())
{
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* ns, const char* className,
                                         const char* methodName)
    : method(FindScriptingMethodByNames(assemblyName, ns, className, methodName))
{
}

// Asking for the exception does not switch logging off; only logExceptions = false does that. The
// number of arguments is neither compared with the method's parameters nor passed to the backend,
// so a caller that is unsure of it uses InvokeIfArgumentCountMatches. A null method clears the
// caller's exception and returns null.
ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception != nullptr)
        *exception = nullptr;
    if (method.IsNull())
        return nullptr;
    // A static call gets no target; the class only names the context.
    ScriptingObjectPtr result = InvokeScriptingMethod(method, object, arguments.GetArgumentPointers(), &local);
    if (local == nullptr)
        return result;
    if (exception != nullptr)
        *exception = local;
    if (logExceptions)
        LogScriptingException(local, logContextInstanceID, nullptr);
    return nullptr;
}

// A mismatch looks like a null result, with no exception and no log entry. Two arguments for a
// one-parameter method run nothing, whereas ClampArgumentCount and Invoke would pass the first.
ScriptingObjectPtr InvokeIfArgumentCountMatches(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (invocation.method.IsNull() ||
        invocation.arguments.GetCount() != ScriptingMethodGetParameterCount(invocation.method))
        return nullptr;
    return invocation.Invoke(exception);
}

// False can mean that the method returned false, that it threw, or that there was no method; only
// the exception tells the second apart. The method must return a bool, since the unboxed bytes are
// not type-checked.
bool InvokeReturningBool(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&local);
    if (exception != nullptr)
        *exception = local;
    if (local != nullptr || result == nullptr)
        return false;
    return *static_cast<const bool*>(ScriptingObjectUnbox(result));
}

// Gives 0 after an exception or when nothing came back, so 0 alone does not prove that the method
// ran.
int32_t InvokeReturningInt(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&local);
    if (exception != nullptr)
        *exception = local;
    if (local != nullptr || result == nullptr)
        return 0;
    int32_t value;
    std::memcpy(&value, ScriptingObjectUnbox(result), sizeof(value));
    return value;
}

ScriptingStringPtr InvokeReturningString(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    return reinterpret_cast<ScriptingStringPtr>(invocation.Invoke(exception));
}

// Only lowers the count: three arguments for a one-parameter method become one, the first added,
// while one argument for three parameters stays one.
void ClampArgumentCount(ScriptingInvocation& invocation)
{
    if (invocation.method.IsNull())
        return;
    const int parameters = ScriptingMethodGetParameterCount(invocation.method);
    if (invocation.arguments.GetCount() > parameters)
        invocation.arguments.SetCount(parameters);
}

// ---- exception reports ---------------------------------------------------------------------------

void PostprocessStacktraceInManagedCode(const core::string& rawText, core::string& processed)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The exchange comes first in the test, so the setup is tried at most once even when the
    // method is missing or throws, and two threads arriving together cannot both run it.
    if (!g_ProjectFolderSet.exchange(true) && !core.setProjectFolder.IsNull())
    {
        ScriptingInvocation setFolder(core.setProjectFolder);
        setFolder.logExceptions = false;
        setFolder.arguments.AddString("QORVEXTOBEIMPLEMENTED");
        ScriptingExceptionPtr ignored = nullptr;
        setFolder.Invoke(&ignored);
    }
    // The output text is left untouched here and after an exception, so the caller keeps what it
    // had put there.
    if (core.postprocessStacktrace.IsNull())
        return;
    ScriptingInvocation invocation(core.postprocessStacktrace);
    invocation.logExceptions = false; // a failure here must not be logged through this same path
    invocation.arguments.AddString(rawText.c_str());
    invocation.arguments.AddBoolean(true);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        // Goes to the console and not to the log, because a log entry can ask for a stack trace
        // and come back to this function.
        PrintToConsole("Failed to postprocess stacktrace\n");
        return;
    }
    processed = ScriptingStringObjectToCoreString(reinterpret_cast<ScriptingStringPtr>(result));
}

// A managed helper fills the message and the raw trace through two out references, and the
// processed trace is derived from the raw one. If the helper throws, LogScriptingException still
// sends its entry, with the texts as they were.
void ExtractExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (!core.extractStringFromExceptionInternal.IsNull())
    {
        ScriptingStringPtr message = nullptr;
        ScriptingStringPtr stackTrace = nullptr;
        ScriptingInvocation invocation(core.extractStringFromExceptionInternal);
        invocation.logExceptions = false;
        invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
        invocation.arguments.AddOutReference(reinterpret_cast<ScriptingObjectPtr*>(&message));
        invocation.arguments.AddOutReference(reinterpret_cast<ScriptingObjectPtr*>(&stackTrace));
        ScriptingExceptionPtr inner = nullptr;
        invocation.Invoke(&inner);
        if (inner != nullptr)
        {
            core::string text = Format("Couldn't extract exception string from exception (another exception of "
                                       "class '%s' was thrown while processing the stack trace)",
                                       ScriptingExceptionGetClassName(inner));
            ErrorString(text.c_str());
            return;
        }
        if (message != nullptr)
            info.message = ScriptingStringObjectToCoreString(message);
        if (stackTrace != nullptr)
            info.rawStackTrace = ScriptingStringObjectToCoreString(stackTrace);
    }
    PostprocessStacktraceInManagedCode(info.rawStackTrace, info.processedStackTrace);
    info.errorNumber = 0;
    info.file = kExceptionFileName;
    info.line = -1;
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    if (t_ExceptionLoggingDepth > 0)
    {
        // Raised while another exception was being reported: no second report through this path.
        ErrorFormat("An exception of class '%s' was thrown while an exception was being logged",
                    ScriptingExceptionGetClassName(exception));
        return;
    }
    ExceptionLoggingScope scope;
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    if (prefix != nullptr)
    {
        core::string prefixed(prefix);
        prefixed += info.message;
        info.message = prefixed;
    }
    // The entry borrows the character pointers of info, so the prefix has to be in place before
    // they are taken, and info must live until the handler returns.
    LogEntry entry = {};
    entry.message = info.message.c_str();
    entry.processedStackTrace = info.processedStackTrace.c_str();
    entry.stackTrace = info.rawStackTrace.c_str();
    entry.errorNumber = info.errorNumber;
    entry.file = info.file.c_str();
    entry.line = info.line;
    entry.mode = kScriptingExceptionLogMode;
    entry.instanceID = contextInstanceID;
    DefaultLogHandler(entry);
}

namespace
{
// The logging path's own managed classes: their frames sit above the caller of every log call.
constexpr std::string_view kLoggingClasses[] = {"TarvoEngine.StackTraceUtility", "TarvoEngine.DebugLogHandler",
                                                "TarvoEngine.Logger"};

// Whether a frame line ("Ns.Type:Method(...) (at File.cpp:12)") names a method of a managed class.
// Game scripts are registered in the global namespace while their code sits in a C++ namespace.
bool IsScriptFrame(std::string_view line)
{
    // In "Game.Units.Player:Update()" the part before the colon splits at its last dot into
    // namespace "Game.Units" and type "Player", looked up there and then in the global namespace.
    // A line without a colon is no frame, and "TarvoEngine.Logger:Log(...)" is turned down before
    // any lookup.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view qualified = line.substr(0, colon);
    for (std::string_view logging : kLoggingClasses)
        if (qualified == logging)
            return false;
    const size_t dot = qualified.rfind('.');
    const std::string_view ns = dot == std::string_view::npos ? std::string_view() : qualified.substr(0, dot);
    const std::string_view type = dot == std::string_view::npos ? qualified : qualified.substr(dot + 1);
    return !type.empty() &&
           (IsLoadedScriptingClassName(ns, type) || (!ns.empty() && IsLoadedScriptingClassName("", type)));
}

// The script frames of a caller trace: the engine's own frames, the runtime's invoke frames and the
// logging path are native or internal code, which a script's trace does not show. An error the
// engine raises where no script is running gets no trace at all.
core::string ScriptFramesOf(const core::string& trace)
{
    core::string kept(kMemString);
    size_t start = 0;
    // Accepted lines are copied whole, each ending in a newline even if the trace did not. If none
    // is accepted the result is empty, and the caller then gives no trace.
    while (start < trace.size())
    {
        size_t end = trace.find('\n', start);
        if (end == core::string::npos)
            end = trace.size();
        const std::string_view line(trace.c_str() + start, end - start);
        if (IsScriptFrame(line))
        {
            kept.append(line.data(), line.size());
            kept.push_back('\n');
        }
        start = end + 1;
    }
    return kept;
}
} // namespace

void ExtractStackTraceForLog(const core::string&, core::string& strippedStackTrace, core::string& fullStackTrace, int,
                             core::string& file, int32_t* line, uint32_t mode, int32_t)
{
    // A thread that is not attached must not run managed code, so it gets no trace and the output
    // strings stay as they were.
    if ((mode & kLogModeNoStackTrace) != 0 || !IsCurrentThreadAttachedToScripting())
        return;
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingClassPtr klass =
        manager ? manager->FindClassInAssembly("TarvoEngine.dll", "TarvoEngine", "StackTraceUtility") : nullptr;
    ScriptingMethodPtr method = klass ? FindScriptingMethod(klass, "ExtractStackTrace", 0) : ScriptingMethodPtr();
    if (method.IsNull())
        return;
    ScriptingExceptionPtr exception = nullptr;
    // Calls the backend directly and prints a failure to the console: the log itself calls this
    // function, so logging from here could come round again.
    ScriptingObjectPtr result = InvokeScriptingMethod(method, nullptr, nullptr, &exception);
    if (exception != nullptr)
    {
        PrintToConsole("Failed to extract qorvex stacktrace from Log message\n");
        return;
    }
    fullStackTrace = ScriptFramesOf(ScriptingStringObjectToCoreString(reinterpret_cast<ScriptingStringPtr>(result)));
    if (fullStackTrace.empty())
        return;
    if ((mode & kLogModeNoLocationLine) == 0)
        fullStackTrace = Format("%s\n[%s line %d]", fullStackTrace.c_str(), file.c_str(), line ? *line : 0);
    PostprocessStacktraceInManagedCode(fullStackTrace, strippedStackTrace);
}

void RunDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    if (ScriptingExceptionPtr exception = RunScriptingConstructorReturningException(object))
        LogScriptingException(exception, 0, nullptr);
}

// ---- attribute queries ---------------------------------------------------------------------------

namespace
{
// Passes the class as its managed type object. Null comes back for a missing helper or class as
// well as for an exception, which Invoke has logged by then, so the callers can drop it.
ScriptingObjectPtr CallAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                       ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    if (method.IsNull() || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetTypeObject(klass));
    return invocation.Invoke(exception);
}
} // namespace

ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr type =
        CallAttributeHelper(GetCoreScriptingClasses().getParentTypeDisallowingMultipleInclusion, klass, &exception);
    return type ? GetScriptingClassFromSystemType(type) : nullptr;
}

ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    return reinterpret_cast<ScriptingArrayPtr>(
        CallAttributeHelper(GetCoreScriptingClasses().getRequiredComponents, klass, &exception));
}

int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result =
        CallAttributeHelper(GetCoreScriptingClasses().getDefaultExecutionOrderFor, klass, &exception);
    // 0 is also the answer when the query fails, so a throwing helper leaves the class at that
    // order.
    if (exception != nullptr || result == nullptr)
        return 0;
    int32_t value;
    std::memcpy(&value, ScriptingObjectUnbox(result), sizeof(value));
    return value;
}

void AttachCurrentThreadIfNeeded(ScriptingDomainPtr domain)
{
    // The main thread is left out here, and the second test keeps an attached thread from being
    // attached twice.
    if (!IsMainThread() && !IsCurrentThreadAttachedToScripting())
        ScriptingThreadAttach(domain);
}
