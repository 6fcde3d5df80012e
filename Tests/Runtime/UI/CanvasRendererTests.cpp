// Canvas renderers: dirty bits, refused input, count shares and the copy into render instructions.
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/UI/UITestSupport.h"

namespace
{
// Follows a renderer's changes from its setters to the render instruction. A setter records the
// change as bits in the renderer's dirty mask, the manager's sync copies it into the instruction
// and clears the mask, and the canvas's flags tell whether batches or the hierarchy must be
// redone. The fixture attaches its renderer by hand, without a full update, so the tests decide
// when a sync happens. Most checks therefore sync first to reach a clean state, change one thing,
// look at the mask, and sync again to look at the instruction.
class CanvasRendererTest : public UITest
{
  protected:
    CanvasRendererTest()
    {
        canvas = MakeCanvas("Canvas");
        renderer = MakeRenderer("Element", &canvas->GetGameObject());
        Attach(*renderer);
    }

    // What the instruction-list rebuild does for one renderer.
    void Attach(CanvasRenderer& r) { canvas->GetRenderData().AttachRenderer(r, false, *canvas); }
    void Sync() { Manager().SyncDirtyRenderers(*canvas); }
    // Needs a renderer whose main handle is valid, as the index is used without a check. The
    // instruction shows the state of the last sync, not changes still waiting.
    const CanvasRenderInstruction& Instruction(CanvasRenderer& r)
    {
        return canvas->GetRenderData().instructions[static_cast<size_t>(r.GetMainHandle().instructionIndex)];
    }

    Canvas* canvas = nullptr;
    CanvasRenderer* renderer = nullptr;
};

TEST_F(CanvasRendererTest, AnAttachedRendererSyncsEverythingOnceAndSetColorAlwaysMarksDirty)
{
    // Attaching marks nearly the whole mask, because the new instruction holds none of the
    // renderer's state yet.
    EXPECT_EQ(0xbff, renderer->GetDirtyMask());
    EXPECT_EQ(1u, Manager().GetDirtyRendererCount(*canvas));
    renderer->SetColor(ColorRGBAf(1, 0, 0, 0.5f));
    Sync();
    EXPECT_EQ(0, renderer->GetDirtyMask());
    EXPECT_EQ(0u, Manager().GetDirtyRendererCount(*canvas));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0.5f), Instruction(*renderer).color);

    // Cleared so that the flags after the sync can be put down to the colour alone.
    canvas->GetRenderData().flags = 0;
    renderer->SetColor(ColorRGBAf(1, 0, 0, 0.5f));
    // 0x840 is the colour bit 0x040 together with 0x800, the bit that asks for new batches. No
    // comparison with the stored colour stops the call.
    EXPECT_EQ(0x840, renderer->GetDirtyMask()) << "the current colour still marks the renderer dirty";
    Sync();
    EXPECT_EQ(kCanvasBatchesDirty, canvas->GetRenderData().flags);
}

TEST_F(CanvasRendererTest, SetMeshCopiesCountsBoundsAndAsMuchAsTheMaterialsDraw)
{
    // Each sub-mesh brings 3 vertices and 3 indices, so three of them give the totals of 9 below.
    Mesh* mesh = MakeMesh("Three", 3);
    // Fewer materials than sub-meshes limits the draw count to 2, but the vertex share still
    // counts the whole mesh.
    renderer->SetMaterialCount(2);
    renderer->SetMesh(mesh);
    EXPECT_TRUE(renderer->GetHasMoved()) << "true after SetMesh until synced";
    Sync();
    EXPECT_FALSE(renderer->GetHasMoved());
    const CanvasRenderInstruction& instruction = Instruction(*renderer);
    EXPECT_EQ(2, instruction.drawCount) << "3 sub-meshes and 2 materials draw 2";
    EXPECT_EQ(&mesh->GetSharedData(), instruction.meshData);
    EXPECT_EQ(9, renderer->GetVertexShare());
    EXPECT_EQ(9, canvas->GetRenderData().vertexTotal);
    EXPECT_EQ(9, canvas->GetRenderData().indexTotal);
    EXPECT_EQ(3.0f, instruction.meshBounds.max.x);
    EXPECT_TRUE(instruction.flat);

    // Culling takes the share out of the canvas totals while the instruction stays in the list,
    // marked as culled.
    renderer->SetCull(true);
    Sync();
    EXPECT_TRUE(Instruction(*renderer).cull);
    EXPECT_EQ(0, canvas->GetRenderData().vertexTotal) << "a culled renderer adds no vertices";
    EXPECT_EQ(0, canvas->GetRenderData().indexTotal);

    renderer->SetCull(false);
    // The element is drawn a second time after its children, so its 9 vertices count twice and
    // give 18. The list needs one more instruction, hence the dirty hierarchy.
    renderer->SetHasPopInstruction(true);
    Sync();
    EXPECT_EQ(18, canvas->GetRenderData().vertexTotal) << "a pop instruction doubles the share";
    EXPECT_TRUE((canvas->GetRenderData().flags & kCanvasHierarchyDirty) != 0);
}

TEST_F(CanvasRendererTest, MoreThanEightSubMeshesWarnAndOnlyEightCount)
{
    // One sub-mesh more than the limit. Raising the material count to 9 as well makes sure that
    // the limit, not the materials, stops the draw count at 8.
    Mesh* mesh = MakeMesh("M", 9);
    renderer->SetMaterialCount(9);
    ConsoleCapture console;
    renderer->SetMesh(mesh);
    EXPECT_NE(std::string::npos,
              console.Text().find("Mesh 'M' has more than the 8 submeshes. Extra submeshes will be ignored."))
        << console.Text();
    Sync();
    EXPECT_EQ(8, Instruction(*renderer).drawCount);
    // The ninth sub-mesh adds no vertices either: 8 * 3 = 24, not 27.
    EXPECT_EQ(24, renderer->GetVertexShare());
}

TEST_F(CanvasRendererTest, RefusedIndicesAndCountsLogAndChangeNothing)
{
    // With counts of 2 and 1, the indices 2 and 1 in the table are the first ones past the end.
    // The sync empties the mask, so a bit found later comes from a refused call.
    renderer->SetMaterialCount(2);
    renderer->SetPopMaterialCount(1);
    Sync();
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing. The
        // calls that take no object leave that parameter unnamed.
        void (*call)(CanvasRenderer&, Object*);
        const char* error;
    };
    const char* kIndex = "Failed setting material. Index is out of bounds.";
    const char* kCount = "Failed setting material count.";
    const Case cases[] = {
        {"material -1", [](CanvasRenderer& r, Object* m) { r.SetMaterial(m, -1); }, kIndex},
        {"material 2", [](CanvasRenderer& r, Object* m) { r.SetMaterial(m, 2); }, kIndex},
        {"pop material -1", [](CanvasRenderer& r, Object* m) { r.SetPopMaterial(m, -1); }, kIndex},
        {"pop material 1", [](CanvasRenderer& r, Object* m) { r.SetPopMaterial(m, 1); }, kIndex},
        {"count -1", [](CanvasRenderer& r, Object*) { r.SetMaterialCount(-1); }, kCount},
        {"pop count -1", [](CanvasRenderer& r, Object*) { r.SetPopMaterialCount(-1); }, kCount},
    };
    // The setter takes an Object and the checks look at its instance ID, so a mesh serves as well
    // as a real material.
    Mesh* material = MakeMesh("AnyObject", 1);
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        c.call(*renderer, material);
        EXPECT_NE(std::string::npos, console.Text().find(c.error)) << c.what << ": " << console.Text();
        EXPECT_EQ(0, renderer->GetDirtyMask()) << c.what;
        EXPECT_EQ(2, renderer->GetMaterialCount()) << c.what;
        EXPECT_EQ(1, renderer->GetPopMaterialCount()) << c.what;
        EXPECT_EQ(0, renderer->GetMaterialID(0)) << c.what;
    }
    // The last valid index is accepted, which shows that the refusals above depend on the index
    // and not on the object.
    renderer->SetMaterial(material, 1);
    // 0x808 is the material and texture bit 0x008 with the batches bit 0x800.
    EXPECT_EQ(0x808, renderer->GetDirtyMask());
    Sync();
    EXPECT_EQ(material->GetInstanceID(), Instruction(*renderer).materials[1]);
    // Unlike SetColor, this setter compares first, so repeating the call after a sync leaves the
    // mask empty.
    renderer->SetMaterial(material, 1);
    EXPECT_EQ(0, renderer->GetDirtyMask()) << "the same material changes nothing";
}

TEST_F(CanvasRendererTest, AnInactiveRendererKeepsItsMaskUnlessCleared)
{
    renderer->SetColor(ColorRGBAf(0, 1, 0, 1));
    // Deactivated while the colour is still waiting, so the sync meets a renderer that it has to
    // pass over without losing the change.
    renderer->GetGameObject().SetActive(false);
    Sync();
    EXPECT_NE(0, renderer->GetDirtyMask()) << "kept until the game object is active again";

    CanvasRenderer* cleared = MakeRenderer("Cleared", &canvas->GetGameObject());
    Attach(*cleared);
    Sync();
    cleared->SetColor(ColorRGBAf(0, 0, 1, 1));
    // The order matters: Clear comes after the colour and before the deactivation. The sync must
    // then write the cleared state, white, and not the blue set before it.
    cleared->Clear();
    cleared->GetGameObject().SetActive(false);
    Sync();
    EXPECT_EQ(0, cleared->GetDirtyMask()) << "Clear syncs even while inactive";
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), Instruction(*cleared).color);
}

TEST_F(CanvasRendererTest, ClippingAndGroupAlphaReachTheInstruction)
{
    const float rect[4] = {1, 2, 30, 40};
    renderer->EnableRectClipping(rect);
    Sync();
    // Repeated after a sync, since before it the bits of the first call would hide whether the
    // second one added any.
    renderer->EnableRectClipping(rect);
    EXPECT_EQ(0, renderer->GetDirtyMask()) << "the same rectangle changes nothing";
    EXPECT_TRUE(Instruction(*renderer).rectClipping);
    // The third value is still the width here, not the right edge, which would be 1 + 30 = 31.
    EXPECT_EQ(30.0f, Instruction(*renderer).clipRect[2]);

    CanvasGroup* group = Add<CanvasGroup>(&renderer->GetGameObject());
    group->SetAlpha(0.5f);
    // 0x880 is the group alpha bit 0x080 with the batches bit. Masking the value leaves other
    // bits, which adding the group may have set, out of the check.
    EXPECT_EQ(0x880, renderer->GetDirtyMask() & 0x880) << "the group's broadcast";
    Sync();
    EXPECT_EQ(0.5f, Instruction(*renderer).groupAlpha);
    renderer->DisableRectClipping();
    Sync();
    EXPECT_FALSE(Instruction(*renderer).rectClipping);
}

TEST_F(CanvasRendererTest, MovesMarkTheMatrixAndBoundsAndSyncIntoCanvasSpace)
{
    renderer->SetMesh(MakeMesh("One", 1));
    Sync();
    renderer->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(10, 20, 0));
    // 0x813 holds the low bits 0x013 for bounds, matrix and clipping, plus the batches bit 0x800.
    EXPECT_EQ(0x813, renderer->GetDirtyMask());
    EXPECT_TRUE(renderer->GetHasMoved());
    Sync();
    const CanvasRenderInstruction& instruction = Instruction(*renderer);
    // The mesh reaches from 0 to 1, so after the move by (10, 20) its bounds run from 10 to 11 in
    // x and from 20 to 21 in y.
    EXPECT_FLOAT_EQ(10.0f, instruction.canvasBounds.min.x);
    EXPECT_FLOAT_EQ(21.0f, instruction.canvasBounds.max.y);
    // The packed rectangles hold some edges negated: -11 is the right edge at 11, and -20 in the
    // other one is the lower edge at 20. Code that reads them must keep these signs.
    EXPECT_FLOAT_EQ(-11.0f, instruction.rectLow[2]);
    EXPECT_FLOAT_EQ(-20.0f, instruction.rectHigh[3]);
}

TEST_F(CanvasRendererTest, MovingTheWholeCanvasMarksItsRenderersWithoutAskingForNewBatches)
{
    renderer->SetMesh(MakeMesh("One", 1));
    Sync();
    // Moves the parent, not the element. The element's place relative to the canvas stays the
    // same, so the batches, which are in canvas space, remain valid.
    canvas->GetTransform().SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(0x013, renderer->GetDirtyMask()) << "bounds, matrix and clipping, without the batches bit";
    canvas->GetRenderData().flags = 0;
    Sync();
    EXPECT_EQ(0, canvas->GetRenderData().flags & kCanvasBatchesDirty);
    EXPECT_FLOAT_EQ(0.0f, Instruction(*renderer).canvasBounds.min.x) << "canvas space did not move with the canvas";

    UIMessageCounter* counter = AddCounter(&renderer->GetGameObject());
    Transform& element = *renderer->GetGameObject().QueryTransform();
    element.SetLocalPosition(Vector3f(1, 0, 0));
    // The counter is new, so this is the number of notifications that one move causes without
    // pixel snapping. It is the base for the comparison below.
    const int plain = counter->dimensionsChanged;
    canvas->SetPixelPerfect(true);
    canvas->GetTransform().SetLocalPosition(Vector3f(6, 0, 0));
    EXPECT_EQ(0x813, renderer->GetDirtyMask()) << "a pixel-perfect canvas re-snaps: new batches";
    // Taken after the switch to pixel-perfect and the canvas move, so that notifications from
    // those two are not counted as part of the element's move.
    const int before = counter->dimensionsChanged;
    element.SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(plain + 1, counter->dimensionsChanged - before) << "moves of pixel-perfect renderers change dimensions";
}

TEST_F(CanvasRendererTest, TexturesStoreTheirIDAndSizeAndTheAlphaOnlyFlag)
{
    Texture2D* alpha =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(alpha->InitTexture(4, 2, kTexFormatAlpha8, 0, 1, -1, 0));
    // Empties the mask left by attaching, as otherwise the 0x808 expected after SetTexture could
    // not be seen.
    Sync();
    renderer->SetTexture(alpha);
    EXPECT_EQ(0x808, renderer->GetDirtyMask());
    Sync();
    const CanvasRenderInstruction& instruction = Instruction(*renderer);
    EXPECT_EQ(alpha->GetTextureID().m_ID, instruction.textureID);
    EXPECT_TRUE(instruction.alphaOnlyTexture);
    EXPECT_EQ(4.0f, instruction.textureSize[0]);
    // The texel size is the reciprocal of the texture size: 1 / 4 = 0.25 for the width of 4.
    EXPECT_EQ(0.25f, instruction.texelSize[0]);
    renderer->SetTexture(alpha);
    EXPECT_EQ(0, renderer->GetDirtyMask()) << "the same ID and flag change nothing";
    renderer->SetAlphaTexture(alpha);
    Sync();
    EXPECT_EQ(alpha->GetTextureID().m_ID, Instruction(*renderer).alphaTextureID);
    // Null is a valid argument. It has to reset the alpha-only flag along with the ID, or the flag
    // of the old texture would stay in the instruction.
    renderer->SetTexture(nullptr);
    Sync();
    EXPECT_EQ(0, Instruction(*renderer).textureID);
    EXPECT_FALSE(Instruction(*renderer).alphaOnlyTexture);
    DestroySingleObject(alpha);
}

TEST_F(CanvasRendererTest, DestroyingARendererOrItsCanvasLeavesNothingDangling)
{
    CanvasRenderer* second = MakeRenderer("Second", &canvas->GetGameObject());
    Attach(*second);
    // Neither renderer has been synced since it was attached, so both still wait in the manager's
    // list.
    ASSERT_EQ(2u, Manager().GetDirtyRendererCount(*canvas));
    GameObject* secondObject = &second->GetGameObject();
    DestroyGameObjectTree(secondObject);
    EXPECT_EQ(1u, Manager().GetDirtyRendererCount(*canvas));
    // The entry is kept and set to null instead of being removed, so the indices held by other
    // renderers stay right. Code that walks the handles must therefore expect null.
    EXPECT_EQ(nullptr, canvas->GetRenderData().handles[1]) << "the released handle leaves a null entry";
    // Runs over the null entry and the destroyed renderer's former place in the dirty list, and
    // must touch neither.
    Sync();

    // Disabling drops the canvas's render data while the renderer lives on, so the renderer must
    // lose its handle and its canvas pointer at that moment.
    canvas->SetEnabled(false);
    EXPECT_FALSE(renderer->GetMainHandle().IsValid()) << "dropping the render data resets the handles";
    EXPECT_EQ(nullptr, renderer->GetCanvas());
    canvas->SetEnabled(true);
}

// One sync of many renderers: more than the walk fetches ahead, with the cases that must leave the
// colour-only shortcut (a pop instruction, a second change) or skip the renderer (inactive, gone).
TEST_F(CanvasRendererTest, ASyncOfManyRenderersWritesEachColourWhereItBelongs)
{
    constexpr int kCount = 40;
    std::vector<CanvasRenderer*> list{renderer};
    for (int i = 1; i < kCount; ++i)
    {
        list.push_back(MakeRenderer("Element", &canvas->GetGameObject()));
        Attach(*list.back());
    }
    // The special cases lie apart from each other among 40 renderers, so each one is met with
    // ordinary neighbours before and after it.
    constexpr int kWithPop = 3, kAlsoCulled = 17, kInactive = 25, kDestroyed = 31;
    // Attached a second time with the pop argument set, which gives this renderer a second
    // instruction next to its main one.
    canvas->GetRenderData().AttachRenderer(*list[kWithPop], true, *canvas);
    Sync();
    // Red is the index divided by 40, so no two renderers share a colour and a write to the wrong
    // instruction is noticed.
    const auto colourOf = [](int i) { return ColorRGBAf(static_cast<float>(i) / kCount, 0.25f, 0.5f, 1.0f); };
    for (int i = 0; i < kCount; ++i)
        list[static_cast<size_t>(i)]->SetColor(colourOf(i));
    // A change besides the colour, so copying the colour alone would leave this instruction
    // without its cull state.
    list[kAlsoCulled]->SetCull(true);
    list[kInactive]->GetGameObject().SetActive(false);
    GameObject* destroyed = &list[kDestroyed]->GetGameObject();
    DestroyGameObjectTree(destroyed);
    canvas->GetRenderData().flags = 0;
    Sync();

    // The waiting list is empty although the inactive renderer still has bits set: the list and
    // the mask are kept apart.
    EXPECT_EQ(0u, Manager().GetDirtyRendererCount(*canvas));
    EXPECT_NE(0, canvas->GetRenderData().flags & kCanvasBatchesDirty);
    for (int i = 0; i < kCount; ++i)
    {
        if (i == kDestroyed)
            continue;
        CanvasRenderer& r = *list[static_cast<size_t>(i)];
        if (i == kInactive)
        {
            EXPECT_EQ(0x840, r.GetDirtyMask()) << "an inactive renderer keeps its change";
            // White is what the first sync wrote. The instruction keeps it because the new colour
            // has not been copied.
            EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), Instruction(r).color);
            continue;
        }
        EXPECT_EQ(0, r.GetDirtyMask()) << i;
        EXPECT_EQ(colourOf(i), Instruction(r).color) << i;
    }
    const CanvasInstructionHandle& pop = list[kWithPop]->GetPopHandle();
    ASSERT_TRUE(pop.IsValid());
    EXPECT_EQ(colourOf(kWithPop), canvas->GetRenderData().instructions[static_cast<size_t>(pop.instructionIndex)].color)
        << "the pop instruction takes the colour too";
    EXPECT_TRUE(Instruction(*list[kAlsoCulled]).cull);
}

// A colour set while nothing else waits is queued apart from the renderer; whatever comes after it
// (another colour, other changes, a rebuild of the list, the way out of the hierarchy) must leave
// the instruction with the renderer's latest colour, or keep the change while inactive.
TEST_F(CanvasRendererTest, AQueuedColourGivesWayToWhatComesAfterIt)
{
    const ColorRGBAf first(1, 0, 0, 1), second(0, 1, 0, 1);
    // What happens between the first colour and the sync. Each value is carried out once by the
    // switch below.
    enum After
    {
        kNothing,
        kSecondColour,
        kMeshThenColour,
        kPopAttached,
        kRebuild,
        kDeactivated,
    };
    struct Case
    {
        const char* what;
        After after;
        // Must be false for cases that never set the second colour, since the instruction is then
        // expected to hold the first.
        bool latest;   // the instruction ends with `second` (else with `first`)
        uint16_t mask; // left after the sync
    };
    // Deactivation is the one case with bits left over: the colour and batches bits stay for a
    // later sync, so the queued colour is not lost.
    const Case cases[] = {
        {"nothing", kNothing, false, 0},
        {"a second colour", kSecondColour, true, 0},
        {"a mesh, then a colour", kMeshThenColour, true, 0},
        {"a pop instruction attached", kPopAttached, false, 0},
        {"a rebuild of the list", kRebuild, false, 0},
        {"deactivated", kDeactivated, false, 0x840},
    };
    for (const Case& c : cases)
    {
        CanvasRenderer* r = MakeRenderer("Queued", &canvas->GetGameObject());
        Attach(*r);
        // Writes the white starting colour and empties the mask, which makes the next SetColor the
        // sole waiting change and so sends it to the queue.
        Sync();
        r->SetColor(first);
        EXPECT_EQ(0x840, r->GetDirtyMask()) << c.what;
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), Instruction(*r).color) << c.what << ": written before the sync";
        switch (c.after)
        {
        case kNothing:
            break;
        case kSecondColour:
            r->SetColor(second);
            break;
        case kMeshThenColour:
            // The mesh makes this more than a colour change. The second colour then arrives while
            // a queue entry for the first exists, and the old entry must not overwrite it.
            r->SetMesh(MakeMesh("One", 1));
            r->SetColor(second);
            break;
        case kPopAttached:
            // The new pop instruction did not exist when the colour was queued, so the sync has to
            // write the colour to both instructions.
            canvas->GetRenderData().AttachRenderer(*r, true, *canvas);
            break;
        case kRebuild:
            // Marked first so that the rebuild finds a list it has to redo. The colour queued
            // against the old list must still reach the new instruction.
            canvas->MarkHierarchyDirty();
            canvas->RebuildInstructions();
            break;
        case kDeactivated:
            r->GetGameObject().SetActive(false);
            break;
        }
        // Cleared after the switch, since several cases raise flags themselves. The batches flag
        // checked below must come from the sync.
        canvas->GetRenderData().flags = 0;
        Sync();
        EXPECT_EQ(c.mask, r->GetDirtyMask()) << c.what;
        if (c.mask == 0)
        {
            EXPECT_EQ(c.latest ? second : first, Instruction(*r).color) << c.what;
            EXPECT_NE(0, canvas->GetRenderData().flags & kCanvasBatchesDirty) << c.what;
        }
        else
        {
            EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), Instruction(*r).color) << c.what << ": an inactive renderer waits";
        }
        // Cases without a pop instruction skip this. Where one exists, the first colour is the
        // latest one set.
        const CanvasInstructionHandle& pop = r->GetPopHandle();
        if (pop.IsValid())
        {
            EXPECT_EQ(first, canvas->GetRenderData().instructions[static_cast<size_t>(pop.instructionIndex)].color)
                << c.what;
        }
        EXPECT_TRUE(canvas->GetRenderData().pendingColors.empty()) << c.what;
        // Removes this case's renderer, so the next one starts with a canvas that holds no
        // leftover from it.
        GameObject* go = &r->GetGameObject();
        DestroyGameObjectTree(go);
    }
}

TEST_F(CanvasRendererTest, OneQueuedColourPerRendererAndNoneLeftForTheNextSync)
{
    CanvasRenderer* other = MakeRenderer("Other", &canvas->GetGameObject());
    Attach(*other);
    Sync();
    renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer->SetColor(ColorRGBAf(0, 0, 1, 1));
    // Two calls leave one entry, so the queue does not grow with the number of calls made between
    // two syncs.
    EXPECT_EQ(1u, canvas->GetRenderData().pendingColors.size()) << "a second colour replaces the queued one";
    Sync();
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), Instruction(*renderer).color);
    // The sync before this emptied the queue, so this entry takes the position that the first
    // renderer's entry had.
    other->SetColor(ColorRGBAf(0, 1, 0, 1));
    // The mask of the first renderer must not be read from its old queue position, which now
    // belongs to another renderer. The last two colour checks cover the same mix-up on writing.
    EXPECT_EQ(0, renderer->GetDirtyMask()) << "the other renderer's entry took the synced one's place";
    EXPECT_EQ(0x840, other->GetDirtyMask());
    Sync();
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), Instruction(*renderer).color);
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), Instruction(*other).color);
}
} // namespace
