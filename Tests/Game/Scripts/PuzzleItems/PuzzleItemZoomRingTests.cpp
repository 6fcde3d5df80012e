// The rotator-linked items on the user's path (fixed steps of 0.02 s, frames, touches through the
// receiver): the zoom ring's field of view, image effect and material values at and between its
// stops and its idle steps, equal stops; the snap rotator's runs and its solved material; the
// opening watcher's solve while active and its one sound and view move; the gated spinner's gate,
// also mid-drag, and the missing references.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemZoomRing.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
namespace ZoomRingTests
{
using TarvoEngine::Vector3;

// Fixture for items driven by a rotator. Tests put an item at an exact angle with PlaceAt, run it
// through the base fixture's Step, then read what the item wrote to cameras, renderers and
// materials. Materials are engine objects that the items may copy on their own, so the fixture
// compares the materials alive before and after each test to find what has to be destroyed.
class LinkedItemsTest : public RotateFixture
{
  protected:
    void SetUp() override
    {
        RotateFixture::SetUp();
        // Taken after the base SetUp, so any material made there counts as already present and
        // TearDown leaves it alone.
        FindObjectsOfType(::TypeOf<::Material>(), m_Before, false);
    }
    // Every material made meanwhile (also the copies the items made) goes with the test.
    void TearDown() override
    {
        // The base fixture goes first; the search below then lists only the materials that
        // outlived it, and nothing is destroyed twice.
        RotateFixture::TearDown();
        std::vector<::Object*> now;
        FindObjectsOfType(::TypeOf<::Material>(), now, false);
        for (::Object* o : now)
            if (std::find(m_Before.begin(), m_Before.end(), o) == m_Before.end())
                DestroySingleObject(o);
    }
    // Sets a total angle by way of the item's own save record instead of dragging, so the item's
    // load path runs as well. The angle is split into whole turns and a rest: 650 gives 1 turn and
    // 290 degrees. Because floor rounds down, the rest stays from 0 up to 360 for negative input
    // too: -90 gives -1 turn and 270.
    template <class T> static void PlaceAt(const qv::Ref<T>& item, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
        // Filled from the item first, so that only angle and turns differ from its present state
        // when the record is loaded back.
        item->SaveState(record);
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        item->LoadState(record, 1);
        item->WakeUp();
    }
    qv::Ref<TarvoEngine::Material> Material()
    {
        ::Material* m = ::Material::CreateMaterial(nullptr, 0);
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    qv::Ref<TarvoEngine::Renderer> RendererWith(const char* name, qv::Ref<TarvoEngine::Material> material)
    {
        // The renderer is added on the native object, and its scripting wrapper is what the items'
        // fields take.
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(Make(name).get()));
        qv::Ref<TarvoEngine::Renderer> r =
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
        r->set_sharedMaterial(material);
        return r;
    }
    // Used only to compare addresses; the objects are not read through it.
    std::vector<::Object*> m_Before;
};

TEST_F(LinkedItemsTest, TheZoomRingAppliesItsRangesByItsPlaceBetweenTheStopsAndIdlesWhileItsAngleHolds)
{
    qv::Ref<TarvoEngine::GameObject> view = Make("View");
    qv::Ref<TarvoEngine::Camera> camera = view->AddComponent<TarvoEngine::Camera>();
    // Sits on the same object as the camera, since the ring is handed just that one object and has
    // to reach both from it.
    qv::Ref<TwoValueEffectProbe> effect = Add<TwoValueEffectProbe>(view);
    qv::Ref<TarvoEngine::Material> material = Material();
    qv::Ref<Game::PuzzleItemZoomRing> ring = Item<Game::PuzzleItemZoomRing>("Ring");
    ring->lowerAngle = 0.0f;
    ring->upperAngle = 90.0f;
    ring->cameraObject = view;
    ring->materialRenderer = RendererWith("Lens", material);
    ring->fieldOfViewRange = TarvoEngine::Vector2{60.0f, 20.0f};
    ring->effectValueARange = TarvoEngine::Vector2{0.0f, 1.0f};
    ring->effectValueBRange = TarvoEngine::Vector2{5.0f, 3.0f};
    Begin(ring);
    const struct
    {
        // Expected values at each place. 45 is halfway between stops 0 and 90, so each value is
        // the middle of its range: 60 to 20 gives 40, 5 to 3 gives 4, 0.8 to 0.4 gives 0.6.
        float at, fov, a, b, m, scroll;
    } cases[] = {
        {0.0f, 60.0f, 0.0f, 5.0f, 0.8f, 1.0f},
        {90.0f, 20.0f, 1.0f, 3.0f, 0.4f, 0.0f},
        {45.0f, 40.0f, 0.5f, 4.0f, 0.6f, 0.5f},
    };
    const qv::Ref<System::String> zoom = System::String::FromUtf8(Game::Names::kZoomRingMaterialProperty);
    const qv::Ref<System::String> scroll = System::String::FromUtf8(Game::Names::kZoomRingScrollProperty);
    for (const auto& c : cases)
    {
        PlaceAt(ring, c.at);
        Step(ring);
        EXPECT_NEAR(camera->get_fieldOfView(), c.fov, 1e-3f) << c.at;
        EXPECT_NEAR(effect->first, c.a, 1e-5f) << c.at;
        EXPECT_NEAR(effect->second, c.b, 1e-5f) << c.at;
        EXPECT_NEAR(material->GetFloat(zoom), c.m, 1e-5f) << c.at;
        EXPECT_NEAR(material->GetFloat(scroll), c.scroll, 1e-5f) << c.at;
    }
    // Held still: no work at all.
    const int32_t sets = effect->sets;
    // At 45 degrees the ring would write 40, so a 75 that survives the steps proves the camera was
    // not written again.
    camera->set_fieldOfView(75.0f);
    // Held but not dragged: a touch alone must not count as movement.
    Grab(ring, Vector3{0.3f, 0, 0});
    Step(ring, 5);
    EXPECT_EQ(effect->sets, sets);
    EXPECT_FLOAT_EQ(camera->get_fieldOfView(), 75.0f);
}

// With both stops at 30 there is no span in which to measure a place. Three steps follow the start
// so that a warning repeated per step would show in the count.
TEST_F(LinkedItemsTest, AZoomRingWithEqualStopsIsReportedOnceAndSwitchedOff)
{
    qv::Ref<Game::PuzzleItemZoomRing> ring = Item<Game::PuzzleItemZoomRing>("Ring");
    ring->lowerAngle = 30.0f;
    ring->upperAngle = 30.0f;
    Begin(ring);
    Step(ring, 3);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("equal stops"), std::string::npos) << Warnings()[0];
    EXPECT_FALSE(ring->get_enabled());
}

TEST_F(LinkedItemsTest, ASnapRotatorRunsOnUpFallsBackOrCoastsAndShowsItsSolvedMaterialOncePerSolve)
{
    const struct
    {
        float at, velocity;
        // A negative value marks the case that is not expected to come to rest.
        float restsAt;
    } cases[] = {{650.0f, 0.0f, 720.0f}, {80.0f, 0.0f, 0.0f}, {300.0f, 30.0f, -1.0f}};
    for (const auto& c : cases)
    {
        // A new item for each case, so no speed or solved state carries over.
        qv::Ref<Game::PuzzleItemSnapRotator> spool = Item<Game::PuzzleItemSnapRotator>("Spool");
        spool->lowerAngle = 0.0f;
        spool->upperAngle = 720.0f;
        spool->maxSolveSpeed = 1000.0f;
        Begin(spool);
        PlaceAt(spool, c.at);
        spool->set_Velocity(c.velocity);
        if (c.restsAt >= 0.0f)
        {
            // 1000 steps are 20 seconds, ample time to settle on a stop: 650 has 70 degrees left
            // up to 720, and 80 has to fall back to 0.
            Step(spool, 1000);
            EXPECT_NEAR(spool->GetTotalAngle(), c.restsAt, 1e-3f) << c.at;
            continue;
        }
        // One second of steps. The speed must still be the 30 it was given, so neither friction
        // nor a pull towards a stop has acted on it.
        Step(spool, 50);
        EXPECT_FLOAT_EQ(spool->get_Velocity(), 30.0f) << c.at << ": between the snap angles it coasts";
    }

    qv::Ref<TarvoEngine::Material> plain = Material();
    qv::Ref<TarvoEngine::Material> lit = Material();
    qv::Ref<Game::PuzzleItemSnapRotator> spool = Item<Game::PuzzleItemSnapRotator>("Spool");
    spool->lowerAngle = 0.0f;
    spool->upperAngle = 720.0f;
    spool->solvedRenderer = RendererWith("Lamp", plain);
    spool->solvedMaterial = lit;
    Begin(spool);
    // Stored as 2 turns and 0 degrees. The angle alone equals that of the lower stop, so the turns
    // have to survive the load for this to be the upper one.
    PlaceAt(spool, 720.0f);
    Step(spool, 3);
    ASSERT_TRUE(spool->get_IsSolved());
    qv::Ref<TarvoEngine::Material> shown = spool->solvedRenderer->get_sharedMaterial();
    EXPECT_NE(shown.get(), plain.get());
    EXPECT_NE(shown.get(), lit.get()) << "a copy of the solved material";
    Step(spool, 3);
    // Compares identity: a fresh copy made on each step would look alike but have another address.
    EXPECT_EQ(spool->solvedRenderer->get_sharedMaterial().get(), shown.get()) << "copied once per solve";
    // After a load too.
    spool->solvedRenderer->set_sharedMaterial(plain);
    // The plain material was put back by hand and no step follows, so the change has to come from
    // loading itself.
    PlaceAt(spool, 720.0f);
    EXPECT_NE(spool->solvedRenderer->get_sharedMaterial().get(), plain.get());
}

TEST_F(LinkedItemsTest, TheOpeningWatcherSolvesOnlyWhileActiveThenSoundsAndMovesTheViewOnceEach)
{
    qv::Ref<Game::PuzzleItemFreeRotateBetweenPoints> lid =
        Begin(Item<Game::PuzzleItemFreeRotateBetweenPoints>("Lid", Vector3{3, 0, 0}));
    qv::Ref<Game::PuzzleItemOpeningWatcher> watcher = Add<Game::PuzzleItemOpeningWatcher>(Make("Watcher"));
    qv::Ref<TarvoEngine::AudioClip> creak = Clip("creak.wav", 1.0f);
    watcher->rotator = lid;
    watcher->openSound = creak;
    watcher->viewTarget = Make("View")->get_transform();
    watcher->Start();
    watcher->SetState(1);
    // The same call as the one after SetState(2), so the state is the only difference between the
    // two results.
    watcher->Update();
    EXPECT_FALSE(watcher->get_IsSolved()) << "inactive";
    watcher->SetState(2);
    watcher->Update();
    EXPECT_TRUE(watcher->get_IsSolved());

    // Opens in stages, nearly closes at 5 and opens again to 60. The second opening would add
    // another sound if the watcher forgot that it had already played one.
    for (float open : {20.0f, 50.0f, 80.0f, 5.0f, 60.0f})
    {
        PlaceAt(lid, open);
        watcher->Update();
    }
    EXPECT_EQ(PooledWith(creak), 1);
    EXPECT_TRUE(watcher->soundPlayed);
    EXPECT_TRUE(watcher->viewShown);
    EXPECT_TRUE(watcher->get_IsSolved()) << "it stays solved";

    FailedAsserts asserts;
    // Has no rotator. Start and an active Update together must report exactly one failed assert,
    // and being active must not be enough to solve it.
    qv::Ref<Game::PuzzleItemOpeningWatcher> blind = Add<Game::PuzzleItemOpeningWatcher>(Make("Blind"));
    blind->Start();
    blind->SetState(2);
    blind->Update();
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_FALSE(blind->get_IsSolved());
}

TEST_F(LinkedItemsTest, AGatedSpinnerTurnsOnlyWithItsGateWithinToleranceEvenMidDrag)
{
    const struct
    {
        // The cases bracket the tolerance on both sides of 30: 0.9 degrees off still turns, 1.1
        // off does not.
        float gateAt;
        bool turns;
    } cases[] = {{30.9f, true}, {31.1f, false}, {29.1f, true}, {28.9f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemRotate> gate = Begin(Item<Game::PuzzleItemRotate>("Gate", Vector3{3, 0, 0}));
        PlaceAt(gate, c.gateAt);
        qv::Ref<Game::PuzzleItemGatedSegmentSpinner> dial = Item<Game::PuzzleItemGatedSegmentSpinner>("Dial");
        // Set before Begin, which already reports a missing gate, as the last part of this test
        // shows.
        dial->gateRotator = gate;
        dial->gateAngle = 30.0f;
        Begin(dial);
        qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.4f, 0, 0});
        // Seen from the centre, the finger moves about 14 degrees (0.1 up at 0.4 out), so the 1
        // degree limit below clearly tells a turning dial from a held one.
        Drag(dial, touch, Vector3{0.4f, 0.1f, 0});
        Step(dial);
        EXPECT_EQ(std::fabs(TurnAboutZ(dial)) > 1.0f, c.turns) << c.gateAt;
        // Checked for shut gates too: holding the dial must not overwrite the speed kept for when
        // it is free.
        EXPECT_FLOAT_EQ(dial->unlockedMaxSpeed, 360.0f);
    }

    FailedAsserts asserts;
    qv::Ref<Game::PuzzleItemGatedSegmentSpinner> loose = Begin(Item<Game::PuzzleItemGatedSegmentSpinner>("Loose"));
    // Counted before the touch, so the report comes from starting the item and not from using it.
    EXPECT_EQ(asserts.size(), 1u);
    qv::Ref<Game::TouchInfo> touch = Grab(loose, Vector3{0.4f, 0, 0});
    // The same pull that turns a dial whose gate is within tolerance.
    Drag(loose, touch, Vector3{0.4f, 0.1f, 0});
    Step(loose);
    EXPECT_NEAR(TurnAboutZ(loose), 0.0f, 1e-4f) << "without a gate it stays frozen";
}
} // namespace ZoomRingTests
} // namespace GameTest
