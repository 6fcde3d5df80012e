// The small components and helpers: the cool-down gate over frames, the triangle wave over the game
// clock (a period of 0 or less gives 0), hits sorted by distance, an animation's first state, the
// material toggle button (two presses restore the base material; a slot outside the array is
// reported once and presses are ignored), the texture scroller and the image effect's material.
#include "Game/Camera/SmallComponents.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
// The helpers run here without a scene: tests write the game clock and the frame time into
// `s_Time` and `s_DeltaTime`, then call `Start`, `Update` or the touch handlers themselves, in the
// order a component would get them. Materials are compared by pointer, so a restored slot must
// hold the very same object and not an equal copy. Wrong set-ups are checked through the collected
// asserts and the log. The animation test at the end has a fixture of its own, as it needs clips
// instead of renderers.
class SmallComponentsTest : public MaterialFixture
{
};

TEST_F(SmallComponentsTest, TheCooldownGateBlocksUntilItsTimeHasPassedAndFiresOncePerReadiness)
{
    qv::Ref<Game::CooldownNode> node = qv::New<Game::CooldownNode>();
    int fired = 0;
    node->add_Fired(qv::MakeDelegateFromLambda<Game::CooldownNode::Handler>(
        [&fired](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++fired; }));
    // A false input closes the gate and starts the 2 s wait.
    node->In(false, 2.0f);
    EXPECT_TRUE(node->get_Blocked());
    s_DeltaTime = 0.5f;
    // Frames 1 to 3 reach 0.5, 1.0 and 1.5 s. The blocked inputs in between must not restart the
    // wait, or the fourth `Update` would not end it at 2.0 s.
    for (int frame = 1; frame <= 3; ++frame)
    {
        EXPECT_TRUE(node->Update());
        node->In(true, 2.0f);
        EXPECT_TRUE(node->get_Blocked()) << frame * 0.5f << " s";
    }
    EXPECT_FALSE(node->Update()) << "2 s have passed";
    EXPECT_EQ(fired, 0);
    // The first call fires and closes the gate again, so the second one is blocked.
    node->In(true, 2.0f);
    node->In(true, 2.0f);
    EXPECT_EQ(fired, 1) << "twice in one frame fires once";
    EXPECT_TRUE(node->get_Blocked());

    // A new node has no wait behind it and lets its first input through.
    qv::Ref<Game::CooldownNode> ready = qv::New<Game::CooldownNode>();
    ready->In(true, 1.0f);
    EXPECT_FALSE(ready->get_Blocked());
}

TEST_F(SmallComponentsTest, TheTriangleWaveRisesAndFallsWithinFourFifthsOfItsPeriod)
{
    // With period 1 the wave climbs to 1 at 0.4 and is back at 0 at 0.8. With period 2 the peak
    // moves to 0.8. Periods of zero, below zero, NaN or infinity give 0.
    const struct
    {
        float period, time, value;
    } cases[] = {{1, 0.0f, 0}, {1, 0.2f, 0.5f}, {1, 0.4f, 1},  {1, 0.6f, 0.5f},          {1, 0.8f, 0},
                 {2, 0.8f, 1}, {0, 0.4f, 0},    {-1, 0.4f, 0}, {std::nanf(""), 0.4f, 0}, {INFINITY, 0.4f, 0}};
    for (const auto& c : cases)
    {
        // `TriangleWave` takes only the period; the time comes from this clock.
        s_Time = c.time;
        const float v = Game::GameUtil::TriangleWave(c.period);
        EXPECT_NEAR(v, c.value, 1e-5f) << "period " << c.period << " at " << c.time;
    }
}

TEST_F(SmallComponentsTest, HitsAreSortedByDistanceIntoANewList)
{
    // An empty array gives an empty list, not null, as the count is read from the result.
    EXPECT_EQ(Game::GameUtil::SortHitsByDistance(qv::Array<TarvoEngine::RaycastHit>::New(0))->get_Count(), 0);
    auto hits = qv::Array<TarvoEngine::RaycastHit>::New(4);
    // The expected order is NaN, 1, 2, 3, so the first element has to travel to the end.
    const float distances[] = {3, 1, std::nanf(""), 2};
    for (int i = 0; i < 4; ++i)
        hits->Data()[i].m_Distance = distances[i];
    qv::Ref<Game::RaycastHitList> sorted = Game::GameUtil::SortHitsByDistance(hits);
    ASSERT_EQ(sorted->get_Count(), 4);
    EXPECT_TRUE(std::isnan(sorted->get_Item(0).get_distance())) << "NaN first, as the float comparison orders it";
    EXPECT_EQ(sorted->get_Item(1).get_distance(), 1);
    EXPECT_EQ(sorted->get_Item(3).get_distance(), 3);
    EXPECT_EQ(hits->Data()[0].get_distance(), 3) << "the array stays as it was";
}

TEST_F(SmallComponentsTest, APressedToggleButtonSwapsItsSlotAndTwoPressesRestoreTheBaseMaterial)
{
    FailedAsserts asserted;
    qv::Ref<TarvoEngine::GameObject> go = Make("Switch");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
    qv::Ref<Game::MaterialToggleButton> button = Add<Game::MaterialToggleButton>(go);
    button->onMaterial = NewMaterial();
    // The last valid slot of two; slot 0 shows that the neighbour is left alone.
    button->materialIndex = 1;
    button->Start();
    EXPECT_TRUE(asserted.empty());
    // The slots as they are (Renderer.materials answers the renderer's own copies).
    auto slot = [&](int32_t i) { return renderer->get_sharedMaterials()->Data()[i]; };
    // Read after `Start` and before any press, this is the object that the second press must put
    // back.
    qv::Ref<TarvoEngine::Material> base = slot(1);
    qv::Ref<TarvoEngine::Material> first = slot(0);
    // Only the touch that begins toggles. If its end toggled as well, the button would be off
    // again here.
    button->OnTouchAdded(qv::New<Game::TouchInfo>());
    button->OnTouchRemoved(qv::New<Game::TouchInfo>());
    EXPECT_TRUE(button->get_IsOn());
    EXPECT_EQ(slot(1).get(), button->onMaterial.get());
    EXPECT_EQ(slot(0).get(), first.get());
    button->set_IsOn(true);
    EXPECT_EQ(slot(1).get(), button->onMaterial.get()) << "the same value reapplies";
    button->OnTouchAdded(qv::New<Game::TouchInfo>());
    EXPECT_FALSE(button->get_IsOn());
    EXPECT_EQ(slot(1).get(), base.get());
}

TEST_F(SmallComponentsTest, AToggleSlotOutsideTheRenderersArrayIsReportedOnceAndPressesAreIgnored)
{
    FailedAsserts asserted;
    // Just past the end of a two-slot array, and just below its start.
    for (int32_t index : {2, -1})
    {
        // The collector lives outside the loop, so each index needs it emptied to count its own
        // report.
        asserted.clear();
        LogLines().clear();
        qv::Ref<TarvoEngine::GameObject> go = Make("Broken Switch");
        qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
        qv::Ref<Game::MaterialToggleButton> button = Add<Game::MaterialToggleButton>(go);
        button->onMaterial = NewMaterial();
        button->materialIndex = index;
        button->Start();
        ASSERT_EQ(asserted.size(), 1u) << index;
        EXPECT_NE(asserted[0].find("Broken Switch"), std::string::npos);
        EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(), [](const std::string& l) { return l[0] == '2'; }),
                  1);
        // Both ways to switch are tried, the touch and the setter, and neither may write a slot.
        button->OnTouchAdded(qv::New<Game::TouchInfo>());
        button->set_IsOn(true);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_NE(renderer->get_sharedMaterials()->Data()[i].get(), button->onMaterial.get());
        EXPECT_EQ(asserted.size(), 1u) << "presses say nothing more";
    }
}

TEST_F(SmallComponentsTest, TheScrollerWrapsOffsetsAboveOneOnlyAndTheEffectMakesItsMaterialFromItsShader)
{
    FailedAsserts asserted;
    qv::Ref<TarvoEngine::GameObject> go = Make("River");
    RendererOn(go, 1);
    qv::Ref<Game::TextureScroller> scroller = Add<Game::TextureScroller>(go);
    // The property name is already set before `Start` runs.
    EXPECT_EQ(scroller->textureProperty->ToUtf8(), Game::Names::kScrollTextureProperty);
    scroller->speedU = 0.6f;
    scroller->speedV = -0.5f;
    scroller->Start();
    EXPECT_TRUE(asserted.empty());
    s_DeltaTime = 0.5f;
    // U gains 0.6 * 0.5 = 0.3 a frame and reaches 1.2, which wraps to 0.2. V gains -0.25 a frame
    // and ends at -1.0.
    for (int i = 0; i < 4; ++i)
        scroller->Update();
    EXPECT_NEAR(scroller->get_Offset().x, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(scroller->get_Offset().y, -1.0f) << "a negative speed never wraps";

    // No renderer here: `Start` and `Update` together assert once, and the offset does not move.
    qv::Ref<Game::TextureScroller> bare = Add<Game::TextureScroller>(Make("Bare"));
    bare->Start();
    bare->Update();
    EXPECT_EQ(asserted.size(), 1u);
    EXPECT_EQ(bare->get_Offset().x, 0.0f);

    // Without a shader `Start` makes no material, and the effect must still get through it.
    qv::Ref<Game::SimpleImageEffect> plain = Add<Game::SimpleImageEffect>(Make("Camera A"));
    plain->Start();
    EXPECT_TRUE(plain->get_Material().IsNull());
    auto* shader =
        static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    natives.push_back(shader);
    qv::Ref<Game::SimpleImageEffect> effect = Add<Game::SimpleImageEffect>(Make("Camera B"));
    // The effect's field takes a managed shader, so the native one goes in through its scripting
    // wrapper.
    effect->shader = qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
    effect->Start();
    ASSERT_FALSE(effect->get_Material().IsNull());
    EXPECT_EQ(static_cast<int32_t>(effect->get_Material()->get_hideFlags()), 52);
}

class FirstStateTest : public AnimationFixture
{
};

TEST_F(FirstStateTest, TheFirstEnumeratedStateOrNone)
{
    // An animation without clips has no first state, and the answer is null.
    EXPECT_TRUE(
        Game::GameUtil::FirstAnimationState(Animated("Still", {})->GetComponent<TarvoEngine::Animation>()).IsNull());
    // Two clips, so the name check tells the first from the last.
    qv::Ref<TarvoEngine::GameObject> go = Animated("Swinging", {Clip("Swing", 1.0f), Clip("Rest", 1.0f)});
    qv::Ref<TarvoEngine::AnimationState> first =
        Game::GameUtil::FirstAnimationState(go->GetComponent<TarvoEngine::Animation>());
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first->get_name()->ToUtf8(), "Swing");
}
} // namespace
} // namespace GameTest
