#pragma once
// Raising a scene component's event as its owner would, for the room-graph suites: the graphs keep
// their handlers in the component's private event field, which is found by name. And the engine's
// scene-loaded notification, as the scene manager sends it, and a playing cutscene's frame.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"

namespace GameTest
{
// Every handler of `source`'s event field `event`, in subscription order, with `args`.
template <class A> void Raise(System::Object* source, const char* event, qv::Ref<A> args)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    ASSERT_FALSE(list.IsNull()) << event;
    qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
    for (int32_t i = 0; i < entries->Length(); ++i)
        static_cast<qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<A>)>*>(entries->Data()[i].get())
            ->Invoke(source, args);
}

// The frames `frame` runs until `done` holds, at most `limit`.
template <class Frame, class Done> int FramesUntil(Frame frame, Done done, int limit)
{
    int n = 0;
    for (; !done() && n < limit; ++n)
        frame();
    return n;
}

// The engine's scene-loaded notification, called by name as the scene manager calls it at the end of
// a scene's integration.
inline void NotifySceneLoaded(int32_t handle, int32_t mode)
{
    ScriptingInvocation invocation("TarvoEngine.dll", "TarvoEngine.SceneManagement", "SceneManager",
                                   "Internal_SceneLoaded");
    ASSERT_NE(invocation.method, nullptr);
    TarvoEngine::SceneManagement::Scene scene{handle};
    invocation.arguments.AddStruct(&scene);
    invocation.arguments.AddEnum(mode);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
}

// A frame of the cutscene when it plays: its Update is the engine's message, private to the class.
inline void UpdateIfPlaying(const qv::Ref<Game::Cutscene>& cutscene)
{
    if (cutscene.IsNull() || !cutscene->IsPlaying())
        return;
    System::Exception* raised = nullptr;
    qv::Invoke(qv::FindMethod(cutscene->GetClass(), "Update", 0), cutscene.get(), nullptr, &raised);
    EXPECT_EQ(raised, nullptr);
}
} // namespace GameTest
