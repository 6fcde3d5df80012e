#pragma once
// Misuse reported to managed callers: the exception raisers (none returns: each unwinds to the
// managed caller of the internal call, so the caller must hold no lock and no temporary block),
// argument checks, delayed calls by name and the lifetime operations behind Destroy,
// DestroyImmediate and UnloadAsset.
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdarg>
#include <cstdint>

class Object;

// Messages are formatted into 5120 bytes: longer text is cut to at most 5119 bytes, never inside a
// UTF-8 sequence. Text from scripts or data is always an argument of the format, never the format.
constexpr size_t kScriptingExceptionMessageCapacity = 5120;
// The longest prefix of the first `length` bytes of UTF-8 text that ends on a code-point boundary.
size_t Utf8PrefixLength(const char* text, size_t length);

// The named class-library exception.
[[noreturn]] void RaiseScriptingException(const char* ns, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseScriptingExceptionVA(const char* ns, const char* className, const char* format, va_list args);
// TarvoEngine.TarvoException of the engine's API assembly.
[[noreturn]] void RaiseTarvoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// Empty message: a managed engine object without a native object.
[[noreturn]] void RaiseNullReferenceException(ScriptingObjectPtr object);
// Builds the exception without raising it (null when its class is missing).
ScriptingExceptionPtr CreateScriptingExceptionFormatted(ScriptingImagePtr image, const char* ns, const char* className,
                                                        const char* format, va_list args);

// Return the argument, or raise NullReferenceException "(null)".
ScriptingObjectPtr CheckArgumentNotNull(ScriptingObjectPtr argument);
intptr_t CheckArgumentNotNull(intptr_t argument);
ScriptingClassPtr CheckArgumentNotNull(ScriptingClassPtr argument);

// False, after a logged error naming `operation`, off the main thread: object lifetime and the
// delayed-call queue belong to the main thread (a script's OnAudioFilterRead runs on the mixer
// thread, inside the very unit a destruction would free). Every such operation asks here first.
bool CheckMainThreadOnly(const char* operation);

// Delayed calls by name on one behaviour. The call itself goes through the installed handler (the
// script behaviours' call-by-name), and only while the behaviour keeps its managed instance.
using InvokeByNameHandler = void (*)(Object* behaviour, const char* methodName);
void SetInvokeByNameHandler(InvokeByNameHandler handler);
// Raises TarvoException unless repeatRate is 0 or larger than 0.00001.
void ScheduleInvoke(Object* behaviour, const char* methodName, float delay, float repeatRate);
void CancelInvoke(Object* behaviour, const char* methodName);
void CancelAllInvokes(Object* behaviour);
bool IsInvoking(Object* behaviour, const char* methodName);
bool IsInvokingAny(Object* behaviour);

// Object.Destroy: refused (logged) in edit mode or while destruction is not allowed; otherwise,
// with no delay, switches the behaviours off at once (the object's, or its game object's and its
// direct children's), then destroys it through the delayed-call queue.
void DestroyObjectFromScripting(int32_t instanceID, float delay);
// Object.DestroyImmediate: false for null or when refused.
bool DestroyObjectImmediateFromScripting(Object* object);
// Resources.UnloadAsset: only assets loaded from files (no game objects, bundles or components, but
// scriptable objects, which get their disable callbacks first); the object goes from memory, its
// instance ID stays bound to its file (a later access loads it again).
void UnloadAssetFromScripting(Object* object);
