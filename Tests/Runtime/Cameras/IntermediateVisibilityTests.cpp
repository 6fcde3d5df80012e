// Intermediate renderers seen by cameras: visibility changes reach a camera's own renderers after
// its culling and the global renderers over the frame (invisible only when no camera found them),
// once per change; the lists are cleared by the end-of-frame step (the cameras' too in batch mode),
// when the engine exits and before a graphics device is made.
#include "CameraTestSupport.h"
#include "Runtime/Cameras/IntermediateRendering.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Logs "<name>:visible", "<name>:invisible" and "<name>:destroyed".
class ReportingRenderer : public IntermediateRenderer
{
  public:
    ReportingRenderer(std::string name, std::vector<std::string>& log)
        : IntermediateRenderer(2), m_Name(std::move(name)), m_Log(log)
    {
    }
    ~ReportingRenderer() override { m_Log.push_back(m_Name + ":destroyed"); }
    void RendererBecameVisible() override
    {
        // The base runs first, so the flag that IsRendererVisible reads has changed by the time
        // the line is logged.
        IntermediateRenderer::RendererBecameVisible();
        m_Log.push_back(m_Name + ":visible");
    }
    void RendererBecameInvisible() override
    {
        IntermediateRenderer::RendererBecameInvisible();
        m_Log.push_back(m_Name + ":invisible");
    }

  private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

class IntermediateVisibilityTest : public CameraTest
{
  protected:
    // Renderers left in the global list write to `log` when destroyed, so they go here, in the
    // destructor's body, while that member still exists. The list is shared between tests, too,
    // and would carry them into the next one.
    ~IntermediateVisibilityTest() override { ClearGlobalIntermediateRenderers(); }

    // A unit box at `position` that starts visible (as every new one does) or already reported
    // invisible; the log starts after its set-up.
    ReportingRenderer* Add(IntermediateRendererList& list, const char* name, const Vector3f& position,
                           bool startVisible = true)
    {
        auto* renderer = TARVO_NEW(ReportingRenderer, kMemRenderer)(name, log);
        Matrix4x4f matrix;
        matrix.SetTranslate(position);
        renderer->Initialize(matrix, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), 0, 0, 0, false);
        // Hiding comes before the log is emptied, so the test does not see the set-up report. The
        // clear wipes everything logged so far: check earlier events before calling Add again.
        if (!startVisible)
            renderer->RendererBecameInvisible();
        list.Add(renderer);
        log.clear();
        return renderer;
    }
    void Cull(Camera& camera)
    {
        CullResults results;
        camera.Cull(results);
        // Without this check a camera that did not cull would pass where the test expects an empty
        // log.
        ASSERT_TRUE(results.culled);
    }

    std::vector<std::string> log;
};
} // namespace

TEST_F(IntermediateVisibilityTest, ACamerasOwnRenderersReportEachChangeOnceAfterItsCulling)
{
    Camera* camera = MakeCamera("Cam");
    IntermediateRendererList& own = camera->GetIntermediateRenderers();
    // A report is expected just where the starting state differs from the final one:
    // front-was-hidden, behind and far-aside.
    const struct
    {
        const char* name;
        Vector3f position;
        bool startVisible;
        bool expectVisible;
        bool expectReport;
    } cases[] = {
        {"front", Vector3f(0, 0, 10), true, true, false},
        {"front-was-hidden", Vector3f(0, 0, 10), false, true, true},
        {"behind", Vector3f(0, 0, -10), true, false, true},
        {"behind-was-hidden", Vector3f(0, 0, -10), false, false, false},
        {"far-aside", Vector3f(500, 0, 10), true, false, true},
    };
    std::vector<ReportingRenderer*> renderers;
    for (const auto& c : cases)
        renderers.push_back(Add(own, c.name, c.position, c.startVisible));
    Cull(*camera);
    // The expected lines are in list order, so the comparison fixes the order of the reports as
    // well: front-was-hidden:visible, behind:invisible, far-aside:invisible.
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.expectReport)
            expected.push_back(std::string(c.name) + (c.expectVisible ? ":visible" : ":invisible"));
    EXPECT_EQ(expected, log);
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(cases[i].expectVisible, renderers[i]->IsRendererVisible()) << cases[i].name;

    // Nothing changed: nothing reported again.
    log.clear();
    Cull(*camera);
    EXPECT_TRUE(log.empty());
    // Emptied by hand while `log` is alive, since the destructors write to it.
    own.Clear(0);
}

TEST_F(IntermediateVisibilityTest, AGlobalRendererIsInvisibleOnlyWhenNoCameraOfTheFrameFoundIt)
{
    Camera* ahead = MakeCamera("Ahead");
    Camera* back = MakeCamera("Back", 1.0f);
    back->GetGameObject().QueryTransform()->SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f)); // half a turn about y
    IntermediateRendererList& global = GetGlobalIntermediateRenderers();
    // The starting states put each renderer on a different path: ahead is visible and gets found,
    // so no report; behind is hidden and gets found by the second camera, so one report; aside is
    // visible and gets found by neither.
    ReportingRenderer* seenByFirst = Add(global, "ahead", Vector3f(0, 0, 10));
    ReportingRenderer* seenBySecond = Add(global, "behind", Vector3f(0, 0, -10), false);
    ReportingRenderer* seenByNone = Add(global, "aside", Vector3f(500, 0, 0));

    Cull(*ahead);
    // The second camera may still find the ones the first missed.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(seenBySecond->IsRendererVisible() == false && seenByNone->IsRendererVisible());
    // A find is certain at once, so visible is reported after this culling; a miss is not final
    // until the frame ends, so aside stays silent.
    Cull(*back);
    EXPECT_EQ((std::vector<std::string>{"behind:visible"}), log);
    EXPECT_TRUE(seenByFirst->IsRendererVisible());

    log.clear();
    // The step first reports what no camera found, then destroys the renderers in list order. The
    // reverse would call RendererBecameInvisible on destroyed objects.
    ClearGlobalIntermediateRenderersStep();
    EXPECT_EQ((std::vector<std::string>{"aside:invisible", "ahead:destroyed", "behind:destroyed", "aside:destroyed"}),
              log);
    EXPECT_EQ(0u, global.Size());

    // The next frame starts afresh: a renderer at a reused index that no camera found is reported.
    Add(global, "next", Vector3f(0, 0, -10));
    // The new renderer takes index 0, where ahead was found last frame; a mark left over from then
    // would suppress the invisible report. The second camera does not cull here, as it would see z
    // -10.
    Cull(*ahead);
    ClearGlobalIntermediateRenderersStep();
    EXPECT_EQ((std::vector<std::string>{"next:invisible", "next:destroyed"}), log);
}

TEST_F(IntermediateVisibilityTest, TheEndOfFrameStepClearsCameraListsOnlyInBatchMode)
{
    for (bool batch : {false, true})
    {
        ScopedGlobal<bool> batchMode(&SetBatchMode, batch, IsBatchMode());
        Camera* camera = MakeCamera(batch ? "Batch" : "Rendering");
        Camera* offScreen = MakeCamera(batch ? "BatchOff" : "RenderingOff", 0.0f, false);
        Add(camera->GetIntermediateRenderers(), "own", Vector3f(0, 0, 10));
        Add(offScreen->GetIntermediateRenderers(), "other", Vector3f(0, 0, 10));
        Add(GetGlobalIntermediateRenderers(), "global", Vector3f(0, 0, 10));
        // The step is called through the table, so its registration is covered too; a null entry
        // would crash the next call.
        ASSERT_NE(nullptr, GetPlayerLoopStepTable().steps[kStepRenderManagerEndFrame]);
        GetPlayerLoopStepTable().steps[kStepRenderManagerEndFrame]();
        EXPECT_EQ(0u, GetGlobalIntermediateRenderers().Size()) << "batch " << batch;
        EXPECT_EQ(batch ? 0u : 1u, camera->GetIntermediateRenderers().Size()) << "batch " << batch;
        EXPECT_EQ(batch ? 0u : 1u, offScreen->GetIntermediateRenderers().Size()) << "batch " << batch;
        // Just the first round has something left here: in batch mode the step has emptied both
        // lists already.
        camera->GetIntermediateRenderers().Clear(0);
        offScreen->GetIntermediateRenderers().Clear(0);
    }
}

TEST_F(IntermediateVisibilityTest, ExitClearsTheGlobalListAndANewDeviceClearsEveryList)
{
    Camera* camera = MakeCamera("Cam");
    Add(camera->GetIntermediateRenderers(), "own", Vector3f(0, 0, 10));
    Add(GetGlobalIntermediateRenderers(), "global", Vector3f(0, 0, 10));
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_EQ((std::vector<std::string>{"global:destroyed"}), log);
    EXPECT_EQ(1u, camera->GetIntermediateRenderers().Size()) << "the exit clears the global list only";

    // Add empties the log, so the next comparison covers the device callback alone. There the
    // global list goes first, then the camera's.
    Add(GetGlobalIntermediateRenderers(), "global2", Vector3f(0, 0, 10));
    GetGfxDevicePreCreationCallbacks().Invoke();
    EXPECT_EQ((std::vector<std::string>{"global2:destroyed", "own:destroyed"}), log);
    EXPECT_EQ(0u, camera->GetIntermediateRenderers().Size());
}
