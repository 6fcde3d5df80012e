/*
 * Describes the coroutine and delayed-invoke calls of scripts as two macro lists and expands both
 * into managed-side stubs. Each entry gives the namespace, class, method name, return type, C++
 * parameter list and managed signature text, in that order. The list takes the macro to apply as
 * its parameter, so the entries can be expanded in more than one way without being repeated. A
 * call passes its object explicitly as the first parameter, self, and the signature text leaves it
 * out. Forms that differ only in their argument have separate names, so no name occurs twice in a
 * list.
 */
#pragma once
// The internal calls of the script base class and of Coroutine: one list each, stubs here (managed
// side), natives in Runtime/Bindings/BehaviourBindings.cpp.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/InternalCalls.h"

// clang-format off
#define GAMEBEHAVIOUR_ICALLS(QV_ICALL)                                                                                 \
    QV_ICALL("TarvoEngine", GameBehaviour, StartCoroutine_Auto_Internal, qv::Ref<::TarvoEngine::Coroutine>,            \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::Collections::IEnumerator> routine),          \
             "(System.Collections.IEnumerator)")                                                                       \
    QV_ICALL("TarvoEngine", GameBehaviour, StartCoroutine, qv::Ref<::TarvoEngine::Coroutine>,                          \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName,                          \
              qv::Ref<System::Object> value),                                                                          \
             "(System.String,System.Object)")                                                                          \
    QV_ICALL("TarvoEngine", GameBehaviour, StopCoroutine, void,                                                        \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName), "(System.String)")      \
    QV_ICALL("TarvoEngine", GameBehaviour, StopCoroutineViaEnumerator_Auto, void,                                      \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::Collections::IEnumerator> routine),          \
             "(System.Collections.IEnumerator)")                                                                       \
    QV_ICALL("TarvoEngine", GameBehaviour, StopCoroutine_Auto, void,                                                   \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<::TarvoEngine::Coroutine> routine),                  \
             "(TarvoEngine.Coroutine)")                                                                                \
    QV_ICALL("TarvoEngine", GameBehaviour, StopAllCoroutines, void, (qv::Ref<::TarvoEngine::GameBehaviour> self),     \
             "()")                                                                                                     \
    QV_ICALL("TarvoEngine", GameBehaviour, get_useGUILayout, bool, (qv::Ref<::TarvoEngine::GameBehaviour> self),      \
             "()")                                                                                                     \
    QV_ICALL("TarvoEngine", GameBehaviour, set_useGUILayout, void,                                                     \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, bool value), "(System.Boolean)")                             \
    QV_ICALL("TarvoEngine", GameBehaviour, Invoke, void,                                                               \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName, float time),             \
             "(System.String,System.Single)")                                                                          \
    QV_ICALL("TarvoEngine", GameBehaviour, InvokeRepeating, void,                                                      \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName, float time,              \
              float repeatRate),                                                                                       \
             "(System.String,System.Single,System.Single)")                                                            \
    QV_ICALL("TarvoEngine", GameBehaviour, CancelInvoke, void,                                                         \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName), "(System.String)")      \
    QV_ICALL("TarvoEngine", GameBehaviour, Internal_CancelInvokeAll, void,                                             \
             (qv::Ref<::TarvoEngine::GameBehaviour> self), "()")                                                       \
    QV_ICALL("TarvoEngine", GameBehaviour, IsInvoking, bool,                                                           \
             (qv::Ref<::TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName), "(System.String)")      \
    QV_ICALL("TarvoEngine", GameBehaviour, Internal_IsInvokingAll, bool,                                               \
             (qv::Ref<::TarvoEngine::GameBehaviour> self), "()")

// An entry describes its parameters twice, in C++ and in the signature text, and both have to
// change together. ReleaseCoroutine takes only self, so its text is "()"; InvokeRepeating above
// takes self, a string and two floats, so its text is
// "(System.String,System.Single,System.Single)". The parentheses around a parameter list keep its
// commas inside one macro argument. Every line but the last of a list needs its trailing
// backslash, and a // comment between entries would swallow the entries after it.
#define COROUTINE_ICALLS(QV_ICALL)                                                                                     \
    QV_ICALL("TarvoEngine", Coroutine, ReleaseCoroutine, void, (qv::Ref<::TarvoEngine::Coroutine> self), "()")
// clang-format on

namespace TarvoEngine
{
// Each list is handed over by name, and the stub macro supplies the per-entry macro. The expansion
// happens inside TarvoEngine, where the unqualified class names of the entries resolve. A new
// entry in a list therefore gets its stub with no change here. The lists are not undefined
// afterwards, so a file that includes this header can expand them again.
QV_ICALL_STUBS(GAMEBEHAVIOUR_ICALLS)
QV_ICALL_STUBS(COROUTINE_ICALLS)
} // namespace TarvoEngine
