#pragma once
// Raising a scene component's event as its owner would, for the room-graph suites: the graphs keep
// their handlers in the component's private event field, which is found by name. And the engine's
// scene-loaded notification, as the scene manager sends it, and a playing cutscene's frame.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"

#include <string>
#include <vector>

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

// The graphs a first binding reached, in order, from its "<graph> finds no object named <name>"
// warnings (one graph's run of warnings counted once); a line of another form fails the test.
inline std::vector<std::string> GraphsInMissingObjectWarnings(const std::vector<std::string>& lines)
{
    const std::string missing = " finds no object named ";
    std::vector<std::string> graphs;
    for (const std::string& line : lines)
    {
        const size_t end = line.find(missing);
        if (end == std::string::npos)
        {
            ADD_FAILURE() << "not a missing-object warning: " << line;
            continue;
        }
        const size_t begin = line.rfind(' ', end - 1) + 1;
        const std::string name = line.substr(begin, end - begin);
        if (graphs.empty() || graphs.back() != name)
            graphs.push_back(name);
    }
    return graphs;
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
