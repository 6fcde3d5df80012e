// The managed culling group owns a hand-made engine group: Dispose frees it once and a finalizer
// afterwards logs nothing; an undisposed group is logged and freed by its finalizer; SendEvents
// hands each packed 8-byte event to the handler in order, none for 0, and is found by name.
#include "Managed/TarvoEngine/CullingGroup.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/Bindings/CullingGroupBindings.h"
#include "Runtime/Cameras/CullingGroup.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>
#include <vector>

namespace
{
using ManagedCullingGroups = QueryFixture;

const char kCullingNotDisposed[] = "Culling group was not disposed. You have to call Dispose explicitly from the main "
                                   "thread. This will likely result in a crash.";

size_t CountCullingComplaints(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

qv::Ref<TarvoEngine::CullingGroup> HandMadeCullingGroup()
{
    qv::Ref<TarvoEngine::CullingGroup> group = qv::New<TarvoEngine::CullingGroup>();
    group->SetNativeOperation(reinterpret_cast<intptr_t>(CreateCullingGroup()));
    return group;
}

std::vector<std::string> g_CullingEventsHeard;
} // namespace

TEST_F(ManagedCullingGroups, EachFinalizerFreesOnceAndOnlyAnUndisposedGroupComplains)
{
    ConsoleCapture console;
    qv::Ref<TarvoEngine::CullingGroup> disposed = HandMadeCullingGroup();
    ASSERT_NE(disposed->GetNative(), nullptr);
    disposed->Dispose();
    EXPECT_EQ(disposed->GetNative(), nullptr);
    disposed->Dispose(); // finds no group
    disposed->Finalize();
    EXPECT_EQ(CountCullingComplaints(console.Text(), kCullingNotDisposed), 0u)
        << "a disposed group's finalizer says nothing";

    qv::Ref<TarvoEngine::CullingGroup> forgotten = HandMadeCullingGroup();
    forgotten->Finalize();
    EXPECT_EQ(forgotten->GetNative(), nullptr);
    forgotten->Finalize(); // freed already: nothing to free or report
    EXPECT_EQ(CountCullingComplaints(console.Text(), kCullingNotDisposed), 1u);
}

TEST_F(ManagedCullingGroups, SendEventsCallsTheHandlerOncePerEventInOrder)
{
    g_CullingEventsHeard.clear();
    qv::Ref<TarvoEngine::CullingGroup> group = HandMadeCullingGroup();
    CullingGroupEvent events[3] = {{4, 0, 1, {}}, {9, 1, 0, {}}, {2, 3, 2, {}}};
    const qv::IntPtr at = qv::IntPtr(reinterpret_cast<intptr_t>(events));
    TarvoEngine::CullingGroup::SendEvents(group, at, 3); // no handler: nothing to call

    group->onStateChanged = qv::MakeDelegateFromLambda<TarvoEngine::CullingGroup::StateChanged>(
        [](TarvoEngine::CullingGroupEvent e)
        {
            g_CullingEventsHeard.push_back(std::to_string(e.m_Index) + ":" + std::to_string(e.m_PrevState) + ">" +
                                           std::to_string(e.m_ThisState));
        });
    TarvoEngine::CullingGroup::SendEvents(group, at, 0);
    EXPECT_TRUE(g_CullingEventsHeard.empty());
    TarvoEngine::CullingGroup::SendEvents(group, at, 3);
    EXPECT_EQ(g_CullingEventsHeard, (std::vector<std::string>{"4:0>1", "9:1>0", "2:3>2"}));

    EXPECT_EQ(ManagedExceptionText(qv::Catch([at] { TarvoEngine::CullingGroup::SendEvents(nullptr, at, 1); }).get())
                  .rfind("NullReferenceException: ", 0),
              0u);
    // The engine finds it by name.
    EXPECT_NE(GetCoreScriptingClasses().cullingGroupSendEvents, nullptr);
    group->Dispose();
}

namespace
{
// A managed group made by its constructor, given spheres from a managed array that only the group
// still holds (collected in between), hears the cull of its camera through onStateChanged.
TEST_F(ManagedCullingGroups, ACullOfTheBoundCameraReachesTheHandlerThroughTheKeptSpheres)
{
    InstallCullingGroupScriptingHooks();
    g_CullingEventsHeard.clear();
    qv::Ref<TarvoEngine::CullingGroup> group = TarvoEngine::CullingGroup::Create();
    group->onStateChanged = qv::MakeDelegateFromLambda<TarvoEngine::CullingGroup::StateChanged>(
        [](TarvoEngine::CullingGroupEvent e)
        {
            g_CullingEventsHeard.push_back(std::to_string(e.m_Index) + ":" + std::to_string(e.m_PrevState) + ">" +
                                           std::to_string(e.m_ThisState));
        });
    EXPECT_TRUE(group->get_enabled());
    {
        qv::Ref<qv::Array<TarvoEngine::Vector4>> spheres = qv::Array<TarvoEngine::Vector4>::New(3);
        spheres->Data()[0] = {0, 0, 5, 1};
        spheres->Data()[1] = {0, 0, -5, 1};
        spheres->Data()[2] = {0, 0, 1, 1};
        group->SetBoundingSpheres(spheres);
        group->SetBoundingSphereCount(2);
    }
    qv::Heap::Collect();
    ConsoleCapture console;
    group->SetBoundingSphereCount(4); // past the array: refused
    EXPECT_TRUE(console.Contains("between 0 and the array's length"));
    auto* native = static_cast<CullingGroup*>(group->GetNative());
    native->SetTargetCamera(77);
    CullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(Vector3f(0, 0, 1), 0);
    parameters.cullingPlaneCount = 1;
    CullGroups(parameters, 77, JobFence());
    EXPECT_EQ(g_CullingEventsHeard, (std::vector<std::string>{"0:0>128"}));
    group->Dispose();
    EXPECT_TRUE(GetCullingGroups().empty());
}
} // namespace
