// Canvases in the frame without a device: the installed steps and hooks, the script hook's place,
// the z-test mode of emission, the batch renderers' sort key and the default material.
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Tests/Runtime/UI/UITestSupport.h"

namespace
{
using CanvasFrame = UITest;

// The hook is a plain function without arguments, so the canvas it looks at and what it finds are
// passed through these variables.
Canvas* s_Watched = nullptr;
int s_HookRuns = 0;
uint16_t s_FlagsSeen = 0;

void WatchingHook()
{
    ++s_HookRuns;
    // Copies the flags at the moment of the call, because the update that follows clears the dirty
    // ones.
    s_FlagsSeen = s_Watched->GetRenderData().flags;
}

TEST_F(CanvasFrame, TheClassInstallsItsStepsAndHooks)
{
    const PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    EXPECT_NE(nullptr, table.steps[kStepCanvasUpdate]);
    EXPECT_EQ(table.steps[kStepCanvasUpdate], table.steps[kStepCanvasUpdateSecond]);
    EXPECT_EQ(&PrepareCanvasesForRender, table.hooks.canvasWillRender[1]);
    EXPECT_NE(nullptr, table.hooks.canvasWillRender[0]);
    EXPECT_NE(nullptr, table.hooks.canvasBeforeRender[0]);
    EXPECT_NE(nullptr, table.hooks.canvasBeforeRender[1]);
    EXPECT_EQ(&DrawOverlayCanvases, table.hooks.canvasDisplay);
}

TEST_F(CanvasFrame, TheScriptHookRunsOnceBeforeAnyCanvasUpdates)
{
    s_Watched = MakeCanvas("Canvas");
    MakeRenderer("Element", &s_Watched->GetGameObject());
    s_HookRuns = 0;
    SetCanvasWillRenderScriptHook(&WatchingHook);
    PlayerLoopWillRenderHookStep();
    // Removed at once, since the hook would otherwise stay installed and read a canvas that is
    // gone after the test.
    SetCanvasWillRenderScriptHook(nullptr);
    EXPECT_EQ(1, s_HookRuns);
    EXPECT_NE(0, s_FlagsSeen & kCanvasHierarchyDirty) << "the hook ran before the rebuild";
    EXPECT_EQ(0, s_Watched->GetRenderData().flags & (kCanvasHierarchyDirty | kCanvasBatchesDirty));
    // One renderer gives one instruction, which shows that the rebuild ran in the same step, after
    // the hook.
    EXPECT_EQ(1u, s_Watched->GetRenderData().instructions.size());
}

TEST_F(CanvasFrame, EmissionSetsTheZTestModeAndTheSortKeyMapsOrdersToUnsigned)
{
    // The pass context is global. The test creates one only if none exists, and later destroys
    // only what it created.
    const bool made = GetGlobalPassContextPtr() == nullptr;
    if (made)
        CreateGlobalPassContext();
    EmitCanvasesToCameras(1);
    EXPECT_EQ(4.0f, GetCanvasZTestMode());
    if (made)
        DestroyGlobalPassContext();

    // Layer and order are each shifted up by 0x8000, with the layer in the upper 16 bits and the
    // order in the lower. Layer -1 becomes 0x7FFF and order 5 becomes 0x8005, giving 0x7FFF8005.
    // Compared as unsigned numbers, the keys then sort by layer first and by order within a layer,
    // negative values included.
    const struct
    {
        int16_t layer, order;
        uint32_t key;
    } cases[] = {
        {0, -32768, 0x80000000u}, {0, 32767, 0x8000FFFFu}, {0, 0, 0x80008000u},
        {1, 0, 0x80018000u},      {-1, 5, 0x7FFF8005u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(c.key, GetCanvasBatchSortingKey(c.layer, c.order));
    }
    EXPECT_EQ(0u, GetCanvasBatchSortingKey(0, -32768) & 0xFFFFu);
    EXPECT_EQ(65535u, GetCanvasBatchSortingKey(0, 32767) & 0xFFFFu);
}

TEST_F(CanvasFrame, TheDefaultMaterialIsOneObjectNamedAndHidden)
{
    Material* first = GetDefaultCanvasMaterial();
    if (first == nullptr)
        GTEST_SKIP() << "no error shader without built-in resources";
    EXPECT_EQ(first, GetDefaultCanvasMaterial());
    EXPECT_STREQ("Default UI Material", first->GetName());
    EXPECT_EQ(61u, first->GetHideFlags());
    Material* etc1 = GetETC1SupportedCanvasMaterial();
    ASSERT_NE(nullptr, etc1);
    // The two getters must not share an object, as each material has its own name.
    EXPECT_NE(first, etc1);
    EXPECT_STREQ("ETC1 Supported UI Material", etc1->GetName());
    DestroySingleObject(first);
    DestroySingleObject(etc1);
}
} // namespace
