// The instruction list: the rebuild walk, placeholders of nested canvases, absolute depths and
// the per-frame update.
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Runtime/UI/UITestSupport.h"

namespace
{
// Builds small canvas hierarchies, runs the update or one of its steps, and reads back the
// instruction list that results. An instruction is matched to its renderer through the handles the
// renderer keeps, so the checks cover both the order of the list and the absolute depths stored in
// the handles. The fixture makes one root canvas, on which the tests hang renderers and nested
// canvases. Depths count on from a parent into its nested canvases and back, so the list of the
// parent and the depths inside its children have to be read together.
class CanvasInstructions : public UITest
{
  protected:
    CanvasInstructions() { canvas = MakeCanvas("Canvas"); }

    // The renderer (or null for a placeholder) behind each instruction, in order.
    std::vector<CanvasRenderer*> Owners(Canvas& c, std::vector<CanvasRenderer*> renderers)
    {
        // Entries start as null and stay null where no handle points, which is how a placeholder
        // shows up. A renderer that the caller does not pass in looks the same.
        std::vector<CanvasRenderer*> owners(c.GetRenderData().instructions.size(), nullptr);
        // The renderData comparison keeps out renderers of nested canvases, whose indices belong
        // to another list. An index past the end makes at() throw instead of writing outside the
        // vector.
        for (CanvasRenderer* r : renderers)
            for (CanvasInstructionHandle* h : {&r->GetMainHandle(), &r->GetPopHandle()})
                if (h->renderData == &c.GetRenderData())
                    owners.at(static_cast<size_t>(h->instructionIndex)) = r;
        return owners;
    }

    Canvas* canvas = nullptr;
};

TEST_F(CanvasInstructions, TheCanvasOwnRendererComesFirstAndAPopInstructionClosesItsChildren)
{
    GameObject& root = canvas->GetGameObject();
    CanvasRenderer* main = MakeRenderer("Main", &root);
    CanvasRenderer* first = MakeRenderer("First", &main->GetGameObject());
    CanvasRenderer* second = MakeRenderer("Second", &main->GetGameObject());
    main->SetHasPopInstruction(true);
    // Added last and yet expected first: its place comes from sitting on the canvas's own object,
    // not from the order of creation.
    CanvasRenderer* own = Add<CanvasRenderer>(&root);

    canvas->UpdateForRender();
    canvas->WaitForBatches();
    const CanvasRenderData& data = canvas->GetRenderData();
    // Main stands here twice, once for its main handle and once for its pop handle, with its
    // children in between.
    EXPECT_EQ((std::vector<CanvasRenderer*>{own, main, first, second, main}),
              Owners(*canvas, {own, main, first, second}));
    EXPECT_EQ(0, own->GetAbsoluteDepth());
    EXPECT_EQ(1, main->GetAbsoluteDepth());
    EXPECT_EQ(2, first->GetAbsoluteDepth());
    EXPECT_EQ(3, second->GetAbsoluteDepth());
    EXPECT_EQ(4, main->GetPopHandle().absoluteDepth);
    EXPECT_EQ(0, data.flags & (kCanvasHierarchyDirty | kCanvasBatchesDirty));

    // Without the canvas's own renderer: main, child 1, child 2, pop numbered 0 to 3.
    DestroyObjectChecked(own, true);
    // No flag is set by hand before this update, so destroying the renderer must itself have
    // marked the list as out of date.
    canvas->UpdateForRender();
    EXPECT_EQ((std::vector<CanvasRenderer*>{main, first, second, main}), Owners(*canvas, {main, first, second}));
    EXPECT_EQ(0, main->GetAbsoluteDepth());
    EXPECT_EQ(1, first->GetAbsoluteDepth());
    EXPECT_EQ(2, second->GetAbsoluteDepth());
    EXPECT_EQ(3, main->GetPopHandle().absoluteDepth);
}

TEST_F(CanvasInstructions, AnInactiveRendererAndEverythingBelowItGetNoInstruction)
{
    CanvasRenderer* off = MakeRenderer("Off", &canvas->GetGameObject());
    CanvasRenderer* below = MakeRenderer("Below", &off->GetGameObject());
    CanvasRenderer* on = MakeRenderer("On", &canvas->GetGameObject());
    // Switches off the parent object alone. Below keeps its own active state and still has to drop
    // out of the list.
    off->GetGameObject().SetActive(false);
    canvas->UpdateForRender();
    EXPECT_EQ((std::vector<CanvasRenderer*>{on}), Owners(*canvas, {off, below, on}));
    EXPECT_FALSE(off->GetMainHandle().IsValid());
    EXPECT_FALSE(below->GetMainHandle().IsValid());
}

TEST_F(CanvasInstructions, NestedCanvasesKeepHierarchyPlacesAndSortByOrder)
{
    // Orders are stored while the canvases are roots; nested, they keep them.
    Canvas* five = MakeCanvas("Five");
    five->SetSortingOrder(5);
    Canvas* minusOne = MakeCanvas("MinusOne");
    minusOne->SetSortingOrder(-1);
    CanvasRenderer* before = MakeRenderer("Before", &canvas->GetGameObject());
    five->GetTransform().SetParent(&canvas->GetTransform(), 0);
    // Five is placed under the canvas before MinusOne, so hierarchy order and sorting order
    // disagree and a mix-up of the two would show.
    minusOne->GetTransform().SetParent(&canvas->GetTransform(), 0);
    CanvasRenderer* inFive = MakeRenderer("InFive", &five->GetGameObject());
    CanvasRenderer* inMinusOne = MakeRenderer("InMinusOne", &minusOne->GetGameObject());
    CanvasRenderer* after = MakeRenderer("After", &canvas->GetGameObject());
    ASSERT_EQ(canvas, five->GetParentCanvas());
    ASSERT_EQ(canvas, minusOne->GetParentCanvas());

    canvas->UpdateForRender();
    const CanvasRenderData& data = canvas->GetRenderData();
    ASSERT_EQ(4u, data.instructions.size());
    EXPECT_EQ((std::vector<CanvasRenderer*>{before, nullptr, nullptr, after}), Owners(*canvas, {before, after}));
    EXPECT_TRUE(data.instructions[1].nestedPlaceholder);
    EXPECT_TRUE(data.instructions[2].nestedPlaceholder);
    EXPECT_EQ(0.0f, five->GetHierarchyOrder()) << "placeholders keep hierarchy order";
    EXPECT_EQ(1.0f, minusOne->GetHierarchyOrder());
    // The child list is sorted by order while the placeholders follow the hierarchy. The two are
    // paired by position, not by canvas.
    EXPECT_EQ((std::vector<Canvas*>{minusOne, five}),
              std::vector<Canvas*>(canvas->GetChildren().begin(), canvas->GetChildren().end()));
    // The first placeholder numbers the canvas of order -1.
    EXPECT_EQ(0, before->GetAbsoluteDepth());
    // The count runs 0 for Before, 1 inside MinusOne, 2 inside Five and 3 for After, so a
    // placeholder uses up no number of its own.
    EXPECT_EQ(1, inMinusOne->GetAbsoluteDepth());
    EXPECT_EQ(2, inFive->GetAbsoluteDepth());
    EXPECT_EQ(3, after->GetAbsoluteDepth());
    EXPECT_EQ(&minusOne->GetRenderData(), inMinusOne->GetMainHandle().renderData)
        << "the children were updated after their parent";
}

TEST_F(CanvasInstructions, CanvasesOutsideTheChildrenGetNoPlaceholder)
{
    CanvasRenderer* drawn = MakeRenderer("Drawn", &canvas->GetGameObject());
    Canvas* disabled = MakeCanvas("Disabled", &canvas->GetGameObject());
    CanvasRenderer* inDisabled = MakeRenderer("InDisabled", &disabled->GetGameObject());
    disabled->SetEnabled(false);
    Canvas* sorting = MakeCanvas("Sorting", &canvas->GetGameObject());
    sorting->SetOverrideSorting(true);
    CanvasRenderer* inSorting = MakeRenderer("InSorting", &sorting->GetGameObject());
    // One canvas is disabled and the other sorts on its own. Either state takes a canvas out of
    // the parent's child list, and with it goes the placeholder.
    ASSERT_TRUE(canvas->GetChildren().empty());

    canvas->UpdateForRender();
    // The sorting canvas is not among the parent's children, so it is updated by a call of its
    // own.
    sorting->UpdateForRender();
    EXPECT_EQ((std::vector<CanvasRenderer*>{drawn}), Owners(*canvas, {drawn, inDisabled, inSorting}));
    EXPECT_FALSE(inDisabled->GetMainHandle().IsValid()) << "a disabled canvas draws nothing";
    EXPECT_EQ(&sorting->GetRenderData(), inSorting->GetMainHandle().renderData);
    EXPECT_EQ(0, inSorting->GetAbsoluteDepth()) << "a canvas sorting on its own numbers from 0";
}

TEST_F(CanvasInstructions, AlphaZeroKeepsTheInstructionsAndBuildsNoBatches)
{
    Object* material = MakeMaterial("Material");
    CanvasRenderer* element =
        MakeElement("Element", &canvas->GetGameObject(), MakeQuad("Quad", 0, 0, 10, 10), material);
    Add<CanvasGroup>(&canvas->GetGameObject())->SetAlpha(0.0f);
    canvas->UpdateForRender();
    // Batch data and bounds are read after this wait, since the update may still have batch work
    // running when it returns.
    canvas->WaitForBatches();
    EXPECT_EQ(1u, canvas->GetRenderData().instructions.size());
    EXPECT_TRUE(element->GetMainHandle().IsValid());
    EXPECT_TRUE(canvas->GetRenderData().batchData.drawGroups.empty());
    EXPECT_TRUE(canvas->GetBounds().IsEmpty());

    // Raising the alpha has to bring the batches back although neither the mesh nor the material
    // of the element was touched.
    static_cast<CanvasGroup*>(canvas->GetGameObject().QueryComponent<CanvasGroup>())->SetAlpha(1.0f);
    canvas->UpdateForRender();
    canvas->WaitForBatches();
    EXPECT_EQ(1u, canvas->GetRenderData().batchData.drawGroups.size());
    EXPECT_EQ(10.0f, canvas->GetBounds().max.x - canvas->GetBounds().min.x);
}

TEST_F(CanvasInstructions, ReleasedHandlesKeepDepthsInStepWithInstructionPositions)
{
    // A released renderer leaves a null handle; the next child placeholder still lines up.
    CanvasRenderer* a = MakeRenderer("A", &canvas->GetGameObject());
    Canvas* nested = MakeCanvas("Nested", &canvas->GetGameObject());
    CanvasRenderer* inNested = MakeRenderer("InNested", &nested->GetGameObject());
    CanvasRenderer* b = MakeRenderer("B", &canvas->GetGameObject());
    canvas->UpdateForRender();
    ASSERT_EQ(3u, canvas->GetRenderData().instructions.size());
    canvas->GetRenderData().ReleaseHandle(a->GetMainHandle());
    int32_t counter = 0;
    // The list is A, placeholder, B. The null handle of A is passed over without using a number,
    // InNested takes 0 through the placeholder, B takes 1, and the counter ends at 2, the next
    // free depth.
    canvas->AssignAbsoluteDepths(counter);
    EXPECT_EQ(0, inNested->GetAbsoluteDepth());
    EXPECT_EQ(1, b->GetAbsoluteDepth());
    EXPECT_EQ(2, counter);
}
} // namespace
