// The Lab's material and animation effects and the item slots' set-up at 1/60 s frames: the colour
// grid's cross-fade through black with its paired renderers, the scale feed, the corruption wobble,
// scroll and flicker, the rotary animation scrubbed by a rotary item, the float switch's property
// check and the item slots' start-up checks and loaded handler.
#include "Game/Scripts/Lab/LabItemSlots.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateProbe.h"

#include <cmath>
#include <limits>

namespace GameTest::LabEffectsSuite
{
using TarvoEngine::Color;
using TarvoEngine::Vector3;

// Shared ground for these tests: updates are called by hand, one per simulated frame, so a test
// decides exactly how many frames each component sees. The fixture also owns the native clips its
// tests make.
class LabEffectsTest : public MaterialFixture
{
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    void SetUp() override
    {
        // The base set-up comes first, so the frame time assigned after it stands whatever the
        // base does to that value.
        MaterialFixture::SetUp();
        s_DeltaTime = kFrame;
    }
    void TearDown() override
    {
        // The clips are destroyed only after the base tear-down. A clip that a test makes but does
        // not push into animationClips is missed by this loop.
        MaterialFixture::TearDown();
        for (::AnimationClip* clip : animationClips)
            DestroySingleObject(clip);
    }
    // The enabled flag is read before each update, so a component that switches itself off
    // part-way gets no more updates and the surplus frames do nothing. With n at 0 nothing runs,
    // which lets a table row look at the state straight after a call.
    template <class C> static void Frames(const qv::Ref<C>& c, int n)
    {
        for (int i = 0; i < n; ++i)
            if (c->get_enabled())
                c->Update();
    }
    // Counts the log lines that begin with the type prefix and hold the text anywhere. Searching
    // backwards from position 0 can match at the very start only, so a "2 " further along a line
    // does not count. Lines stay until a test clears them, so clear the log just before the step
    // under test.
    size_t LinesWith(const std::string& text, const char* type) const
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [&](const std::string& l)
                                    { return l.rfind(type, 0) == 0 && l.find(text) != std::string::npos; }));
    }
    static Color ColourOf(const qv::Ref<TarvoEngine::Renderer>& r)
    {
        return r->get_material()->GetColor(Game::GraphRuntimeLiterals::LabColourProperty());
    }
    // The offset part (z, w) of a texture property's scale and offset, from the native material.
    static TarvoEngine::Vector2 OffsetOf(const qv::Ref<TarvoEngine::Material>& m, const qv::Ref<System::String>& name)
    {
        // The scale and offset are read from the native object behind the managed one, since the
        // test needs all four components of the vector: x and y are the scale, z and w the offset.
        auto* native = static_cast<::Material*>(GetCachedNativePointer(m.get()));
        const Vector4f so = native->GetTextureScaleAndOffset(TarvoEngine::Shader::PropertyToID(name));
        return TarvoEngine::Vector2{so.z, so.w};
    }
    std::vector<::AnimationClip*> animationClips;
};

// Follows one grid through a row of picks. The rows build on each other: each starts from the fade
// and lit cell the row before left, so they cannot be reordered or run alone.
TEST_F(LabEffectsTest, TheGridFadesTheLitCellToBlackThenTheNewOneUpWithItsPairAndARetargetKeepsTheFade)
{
    qv::Ref<Game::LabColourGrid> grid = Add<Game::LabColourGrid>(Make("Colour Grid"));
    const Color lit{1.0f, 0.5f, 0.25f, 1.0f};
    std::vector<qv::Ref<TarvoEngine::Renderer>> pairs;
    for (int i = 0; i < 14; ++i)
    {
        qv::Ref<TarvoEngine::Renderer> cell = RendererOn(Make(("Grid Cell " + std::to_string(i)).c_str()), 1);
        // The lit colour has to be in the material before Start, because cell 0 is black straight
        // after it and the fades are expected to climb back to this colour.
        cell->get_sharedMaterial()->SetColor(Game::GraphRuntimeLiterals::LabColourProperty(), lit);
        grid->cells->Add(cell);
        // Just the first four of the fourteen cells get a paired renderer. The rows below index
        // pairs by the lit cell, so a row that lights cell 4 or higher would read past the end of
        // that vector.
        if (i < 4)
        {
            qv::Ref<Game::LabColourGridLink> link = qv::New<Game::LabColourGridLink>();
            link->cell = cell;
            link->paired = RendererOn(Make(("Grid Pair " + std::to_string(i)).c_str()), 1);
            pairs.push_back(link->paired);
            grid->links->Add(link);
        }
    }
    grid->Start();
    auto cell = [&](int i) { return grid->cells->get_Item(i); };
    // With nothing to fade the grid sleeps after Start; the first row shows that SetColumn wakes
    // it.
    EXPECT_FALSE(grid->get_enabled());
    EXPECT_TRUE(cell(0)->get_enabled());
    EXPECT_TRUE(pairs[0]->get_enabled());
    EXPECT_TRUE(ColourOf(cell(0)) == Color::get_black()) << "cell 0 starts black";
    EXPECT_TRUE(ColourOf(pairs[0]) == Color::get_black());
    for (int i = 1; i < 14; ++i)
        EXPECT_FALSE(cell(i)->get_enabled()) << "cell " << i;
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(pairs[size_t(i)]->get_enabled()) << "pair " << i;

    // Each row: pick a column (-1: none), run frames, then the lit cell and its brightness (twelve
    // steps of 1/12 fall a rounding short of a whole, so a fade ends on its thirteenth frame).
    struct Row
    {
        int column, frames, litCell;
        float fade;
        bool running;
    };
    // Traced: cell 0 is already black, so one frame after picking column 1 that cell is lit at
    // fade 0; 6 frames give 6/12 = 0.5 and 7 more finish. Picking column 1 again starts nothing.
    // Column 2 takes cell 1 down to 0.5, and picking 3 there keeps that fade and cell. Seven
    // frames later cell 3 is lit at 0, column 2 having never been shown, and 13 frames bring it to
    // full.
    for (const Row& r :
         {Row{1, 1, 1, 0.0f, true}, Row{-1, 6, 1, 0.5f, true}, Row{-1, 7, 1, 1.0f, false}, Row{1, 0, 1, 1.0f, false},
          Row{2, 6, 1, 0.5f, true}, Row{3, 0, 1, 0.5f, true}, Row{-1, 7, 3, 0.0f, true}, Row{-1, 13, 3, 1.0f, false}})
    {
        if (r.column >= 0)
            grid->SetColumn(r.column);
        Frames(grid, r.frames);
        const std::string at = "column " + std::to_string(r.column) + " + " + std::to_string(r.frames);
        EXPECT_EQ(grid->get_CurrentCell().get(), cell(r.litCell).get()) << at;
        EXPECT_NEAR(grid->get_Fade(), r.fade, 1e-4f) << at;
        EXPECT_EQ(grid->get_enabled(), r.running) << at;
        // At fade 0.5 the expected green is 0.25 and the expected red 0.5. The cell is checked on
        // one channel and its pair on another.
        const Color expected = Color::Lerp(Color::get_black(), lit, r.fade);
        EXPECT_NEAR(ColourOf(cell(r.litCell)).g, expected.g, 1e-4f) << at;
        EXPECT_NEAR(ColourOf(pairs[size_t(r.litCell)]).r, expected.r, 1e-4f) << at << ": the pair follows";
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(cell(i)->get_enabled(), i == r.litCell) << at << " cell " << i;
            EXPECT_EQ(pairs[size_t(i)]->get_enabled(), i == r.litCell) << at << " pair " << i;
        }
    }
}

// Covers both sources of the half height: the bounds of a mesh on the object, or the component's
// own factor when there is no mesh filter.
TEST_F(LabEffectsTest, TheScaleFeedWritesHalfHeightTimesWorldScaleIntoTheMaterialsThatHaveItsProperty)
{
    const qv::Ref<System::String> height = Game::GraphRuntimeLiterals::LabScaleProperty();
    std::vector<qv::Ref<TarvoEngine::Mesh>> meshes;
    struct Case
    {
        float halfHeight, parentScale, ownScale, fed;
        bool mesh;
    };
    // Fed value = half height x parent scale x own scale: 0.5 x 1 x 2 = 1, 0.5 x 4 x 0.5 = 1 and
    // 0.25 x 1 x 3 = 0.75. The second row would give 0.25 if the parent's scale were left out. A
    // factor that is not a number writes nothing, so the material keeps its -7.
    for (const Case& c :
         {Case{0.5f, 1.0f, 2.0f, 1.0f, true}, Case{0.5f, 4.0f, 0.5f, 1.0f, false}, Case{0.25f, 1.0f, 3.0f, 0.75f, true},
          Case{std::numeric_limits<float>::quiet_NaN(), 1.0f, 2.0f, -7.0f, false}})
    {
        qv::Ref<TarvoEngine::GameObject> parent = Make("Scale Parent");
        parent->get_transform()->set_localScale(Vector3{1.0f, c.parentScale, 1.0f});
        qv::Ref<TarvoEngine::GameObject> go = Make("Scaled Column");
        go->get_transform()->SetParent(parent->get_transform());
        go->get_transform()->set_localScale(Vector3{1.0f, c.ownScale, 1.0f});
        qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
        // This gives the first material the property and the second none. No row can compute -7,
        // so finding it afterwards means that nothing was written.
        renderer->get_materials()->Data()[0]->SetFloat(height, -7.0f);
        qv::Ref<Game::LabScaleToMaterial> feed = Add<Game::LabScaleToMaterial>(go);
        if (c.mesh)
        {
            qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
            // The first two vertices set the vertical extent to plus and minus the half height.
            // The third lies at height 0, so it completes the triangle without changing that
            // extent.
            auto vertices = qv::Array<Vector3>::New(3);
            vertices->Data()[0] = Vector3{0.0f, -c.halfHeight, 0.0f};
            vertices->Data()[1] = Vector3{0.0f, c.halfHeight, 0.0f};
            vertices->Data()[2] = Vector3{1.0f, 0.0f, 0.0f};
            mesh->set_vertices(vertices);
            mesh->RecalculateBounds();
            Add<TarvoEngine::MeshFilter>(go)->set_mesh(mesh);
            meshes.push_back(mesh);
        }
        else
            feed->factor = c.halfHeight;
        // The mesh or the factor is in place before Start, and the materials are checked only
        // after the Update that follows it.
        feed->Start();
        if (c.mesh)
            meshes.push_back(go->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()); // the filter's own copy
        feed->Update();
        EXPECT_NEAR(renderer->get_materials()->Data()[0]->GetFloat(height), c.fed, 1e-5f) << c.halfHeight;
        EXPECT_FALSE(renderer->get_materials()->Data()[1]->HasProperty(height)) << "a material without it is left";
    }
    for (const qv::Ref<TarvoEngine::Mesh>& mesh : meshes)
        TarvoEngine::Object::DestroyImmediate(mesh);
}

// One effect is followed from its steady state through a burst to its end; a second one then has
// too few materials and an infinite wobble speed.
TEST_F(LabEffectsTest, TheCorruptionWobblesScrollsItsTwoMaterialsAndAfterABurstFlickersEverMoreRarelyForSixSeconds)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Corrupted Bottle");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
    const qv::Ref<System::String> colour = Game::GraphRuntimeLiterals::LabColourProperty();
    const Color normal{0.8f, 0.7f, 0.6f, 1.0f};
    for (int i = 0; i < 2; ++i)
        renderer->get_materials()->Data()[i]->SetColor(colour, normal);
    qv::Ref<Game::LabCorruptionEffect> effect = Add<Game::LabCorruptionEffect>(go);
    effect->Start();
    // Seeding before the first frame makes the random flicker repeat from run to run, so the frame
    // counts checked below are stable.
    TarvoEngine::Random::InitState(157);
    Frames(effect, 30);
    const Vector3 noise = effect->get_NoisePosition();
    // 30 frames of 1/60 s at 100 a second come to 50. The second coordinate runs 0.3 ahead of the
    // first, and each of the two drives the vertical scroll of one material.
    EXPECT_NEAR(noise.x, 30 * kFrame * 100.0f, 1e-2f) << "delta x noise speed x intensity";
    EXPECT_NEAR(noise.y - noise.x, 0.3f, 1e-3f);
    auto offset = [&](int i)
    { return OffsetOf(renderer->get_materials()->Data()[i], Game::GraphRuntimeLiterals::LabScrollProperty()); };
    EXPECT_NEAR(offset(0).y, noise.x, 1e-4f);
    EXPECT_NEAR(offset(1).y, noise.y, 1e-4f);
    EXPECT_FALSE(go->get_transform()->get_localRotation() == TarvoEngine::Quaternion::get_identity()) << "wobbled";
    EXPECT_TRUE(ColourOf(renderer) == normal) << "no flicker before a burst";

    effect->BurstAndFade();
    // Frames in the corruption colour: about half at first, ever fewer.
    auto corrupted = [&](int frames)
    {
        int n = 0;
        for (int i = 0; i < frames; ++i)
        {
            Frames(effect, 1);
            const Color c = ColourOf(renderer);
            EXPECT_TRUE(c == normal || c == effect->corruptionColour);
            n += c == effect->corruptionColour ? 1 : 0;
        }
        return n;
    };
    // The three calls make 60 + 240 + 55 = 355 frames, about 5.92 s, so the effect must still be
    // on. Ten more pass 6 s. The middle count is dropped, as it only carries the flicker on to its
    // rare end.
    const int early = corrupted(60);
    corrupted(240);
    const int late = corrupted(55);
    EXPECT_GT(early, 15);
    EXPECT_LT(late, 5);
    EXPECT_TRUE(effect->get_enabled()) << "not yet six seconds";
    Frames(effect, 10);
    EXPECT_FALSE(effect->get_enabled());
    EXPECT_EQ(effect->get_Intensity(), 0.0f);

    // Fewer than two materials: the one there is scrolls, said once; scene values that are not
    // numbers never reach the transform.
    qv::Ref<TarvoEngine::GameObject> thin = Make("Thin Bottle");
    qv::Ref<TarvoEngine::Renderer> one = RendererOn(thin, 1);
    qv::Ref<Game::LabCorruptionEffect> few = Add<Game::LabCorruptionEffect>(thin);
    few->wobbleSpeed = std::numeric_limits<float>::infinity();
    few->Start();
    // Cleared after Start, so the one line counted below comes from the updates: 20 frames with a
    // material missing may report it just once.
    LogLines().clear();
    Frames(few, 20);
    EXPECT_EQ(LinesWith("Thin Bottle", "2 "), 1u);
    EXPECT_GT(OffsetOf(one->get_materials()->Data()[0], Game::GraphRuntimeLiterals::LabScrollProperty()).y, 0.0f);
    const TarvoEngine::Quaternion q = thin->get_transform()->get_localRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
}

// The clip's time is expected to follow the dial alone: the state is held at speed 0 and each
// Update places it by the dial's angle and full turns.
TEST_F(LabEffectsTest, TheRotaryAnimationHoldsItsDefaultClipAndScrubsItByTheItemsTurnOrSwitchesOffWhenItLacksOne)
{
    ::AnimationClip* clip = MakeLegacyClip("Open Lid", 1.0f);
    animationClips.push_back(clip);
    // Builds an object whose animation lists the clip either way and makes it the default only on
    // request. The last row of missing parts therefore has a clip in the list and still no
    // default.
    auto animated = [&](const char* name, bool withDefault)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(clip));
        native->SetClips(used);
        if (withDefault)
            native->SetClip(clip);
        return animation;
    };
    struct Turn
    {
        float angle;
        int32_t turns;
        float normalised;
    };
    qv::Ref<TarvoEngine::Animation> animation = animated("Lid", true);
    qv::Ref<RotateProbe> dial = Add<RotateProbe>(Make("Lid Dial"));
    qv::Ref<Game::LabRotaryAnimation> scrub = Add<Game::LabRotaryAnimation>(animation->get_gameObject());
    scrub->rotaryItem = dial;
    scrub->animation = animation;
    scrub->Start();
    ASSERT_TRUE(scrub->get_enabled());
    EXPECT_EQ(scrub->get_ClipName()->ToUtf8(), "Open Lid");
    qv::Ref<TarvoEngine::AnimationState> state = animation->get_Item(scrub->get_ClipName());
    EXPECT_EQ(state->get_speed(), 0.0f) << "held still";
    EXPECT_TRUE(animation->IsPlaying(scrub->get_ClipName()));
    // Normalised time is angle / 360 plus the full turns: 90 gives 0.25, and angle 0 after one
    // turn gives 1, not 0. The last row goes back to 0.1, so the time is set from the dial's place
    // and not added up.
    for (const Turn& t : {Turn{90.0f, 0, 0.25f}, Turn{180.0f, 0, 0.5f}, Turn{0.0f, 1, 1.0f}, Turn{36.0f, 0, 0.1f}})
    {
        dial->Place(t.angle, t.turns);
        scrub->Update();
        EXPECT_NEAR(state->get_normalizedTime(), t.normalised, 1e-5f) << t.angle << " + " << t.turns << " turns";
    }

    struct Missing
    {
        bool item, animation, defaultClip;
    };
    // Each row takes away exactly one of the three parts, so each check in Start has to catch its
    // own case, switch the component off and report once.
    for (const Missing& m : {Missing{false, true, true}, Missing{true, false, true}, Missing{true, true, false}})
    {
        qv::Ref<TarvoEngine::Animation> other = animated("Stuck Lid", m.defaultClip);
        qv::Ref<Game::LabRotaryAnimation> broken = Add<Game::LabRotaryAnimation>(other->get_gameObject());
        if (m.item)
            broken->rotaryItem = dial;
        if (m.animation)
            broken->animation = other;
        LogLines().clear();
        broken->Start();
        EXPECT_FALSE(broken->get_enabled()) << m.item << m.animation << m.defaultClip;
        EXPECT_EQ(LinesWith("Stuck Lid", "2 "), 1u) << m.item << m.animation << m.defaultClip;
    }
}

TEST_F(LabEffectsTest, TheFloatSwitchAssertsOnceWhenItsMaterialLacksTheSwitchedProperty)
{
    for (bool present : {true, false})
    {
        // Made anew for each pass, so the count starts from 0 both with and without the property.
        FailedAsserts asserts;
        qv::Ref<TarvoEngine::GameObject> go = Make("Switch Panel");
        qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
        qv::Ref<Game::LabMaterialFloatSwitch> glow = Add<Game::LabMaterialFloatSwitch>(go);
        // Only the material in slot 1 is given the property, and that is enough for the check to
        // pass.
        if (present)
            renderer->get_materials()->Data()[1]->SetFloat(glow->propertyName, 0.25f);
        LogLines().clear();
        glow->Start();
        EXPECT_EQ(asserts.size(), present ? 0u : 1u);
        EXPECT_EQ(LinesWith(glow->propertyName->ToUtf8() + ", on Switch Panel", "2 "), present ? 0u : 1u);
    }
}

TEST_F(LabEffectsTest, TheSlotsCheckTheirSetUpFindTheirItemAndTextSwitchTheViewsOffAndRefreshAfterALoad)
{
    // What each set-up lacks, and the text of the one report it gives.
    struct Case
    {
        const char* lacks;
        // A function and not the string itself, so the text is fetched only when a row uses it;
        // the complete set-up has null here and must report nothing.
        qv::Ref<System::String> (*text)();
    };
    for (const Case& c : {Case{"", nullptr}, Case{"single", &Game::GraphRuntimeLiterals::LabSlotsNoSingle},
                          Case{"pair", &Game::GraphRuntimeLiterals::LabSlotsPairCount},
                          Case{"triple", &Game::GraphRuntimeLiterals::LabSlotsTripleCount},
                          Case{"item", &Game::GraphRuntimeLiterals::LabSlotsNoItem},
                          Case{"text", &Game::GraphRuntimeLiterals::LabSlotsNoText}})
    {
        const std::string lacks = c.lacks;
        FailedAsserts asserts;
        qv::Ref<TarvoEngine::GameObject> item = Make("Assembled Item");
        qv::Ref<Game::LabItemSlots> slots = Add<Game::LabItemSlots>(item);
        if (lacks != "single")
            slots->singleAnchor = Make("Single Anchor")->get_transform();
        // The wrong lengths are 1 for the pair and 2 for the triple. Rows about other parts leave
        // both arrays as the component made them, and those pass the check.
        if (lacks == "pair")
            slots->pairAnchors = Game::LabAnchorArray::New(1);
        if (lacks == "triple")
            slots->tripleAnchors = Game::LabAnchorArray::New(2);
        // Model and label stay null in the rows that lack them, so the pointer comparisons after
        // Start also prove that nothing else was picked up in their place.
        qv::Ref<Game::InventoryItemRenderer> model = lacks == "item" ? nullptr : Add<Game::InventoryItemRenderer>(item);
        qv::Ref<Game::LabelWidget> label;
        if (lacks != "text")
        {
            qv::Ref<TarvoEngine::GameObject> text = Make("Item Label");
            text->get_transform()->SetParent(item->get_transform());
            label = Add<Game::LabelWidget>(text);
        }
        qv::Ref<TarvoEngine::GameObject> views = Make("Item Views");
        slots->singleView = Add<Game::LabItemSlots>(views);
        slots->pairView = Add<Game::LabItemSlots>(views);
        slots->tripleView = Add<Game::LabItemSlots>(views);
        LogLines().clear();
        slots->Start();
        // Stops the test on a wrong count, because the first recorded assert is read just below.
        ASSERT_EQ(asserts.size(), c.text == nullptr ? 0u : 1u) << lacks;
        if (c.text != nullptr)
        {
            EXPECT_EQ(asserts[0], c.text()->ToUtf8() + "Assembled Item") << lacks;
            EXPECT_EQ(LinesWith(c.text()->ToUtf8(), "2 "), 1u) << lacks;
        }
        EXPECT_EQ(slots->model.get(), model.get()) << lacks << ": the item on the same object";
        EXPECT_EQ(slots->choiceHolder.get(), label.get()) << lacks << ": the text holder below it";
        for (const auto& view : {slots->singleView, slots->pairView, slots->tripleView})
            EXPECT_FALSE(view->get_enabled()) << lacks;
        // Only the complete set-up goes on to the load, which needs the single anchor, the model
        // and the label that other rows leave null.
        if (lacks != "")
            continue;
        // After a load: the shown piece on the single slot, its view and the one-piece text.
        slots->singleAnchor->set_position(Vector3{3.0f, 4.0f, 5.0f});
        qv::Ref<TarvoEngine::Renderer> piece = RendererOn(Make("Lens Piece"), 1);
        slots->pieces->Add(piece);
        slots->singleChoice = Text("ONE_LENS");
        slots->multiChoice = Text("LENSES");
        // One piece is in the list, so the handler has to choose the single anchor, the single
        // view and the one-piece text over the text for several.
        slots->OnLevelStateLoaded();
        EXPECT_TRUE(piece->get_transform()->get_position() == (Vector3{3.0f, 4.0f, 5.0f}));
        EXPECT_EQ(model->CurrentView.get(), slots->singleView.get());
        EXPECT_EQ(label->GetText()->ToUtf8(), "ONE_LENS");
    }
}
} // namespace GameTest::LabEffectsSuite
