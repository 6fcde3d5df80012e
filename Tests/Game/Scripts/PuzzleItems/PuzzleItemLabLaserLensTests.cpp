// The Lab's laser lens and latching lever on the user's path (fixed steps, touches through the
// receiver): the lens's target half a turn from where it stands when the laser is switched, its
// strict solve window on release, the beam's glow down the chain of renderers and its saved
// target; the lever's fall-back, its latch at the top once armed, and both records.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"
#include "Managed/TarvoEngine/Material.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace GameTest
{
namespace LabLaserLensTests
{
using Game::PuzzleItemLabLaserLens;
using Game::PuzzleItemLabLever;
using TarvoEngine::Vector3;

class LabLaserLensTest : public RotateFixture
{
  protected:
    void SetUp() override
    {
        RotateFixture::SetUp();
        FindObjectsOfType(::TypeOf<::Material>(), m_Before, false);
    }
    void TearDown() override
    {
        RotateFixture::TearDown();
        std::vector<::Object*> now;
        FindObjectsOfType(::TypeOf<::Material>(), now, false);
        for (::Object* o : now)
            if (std::find(m_Before.begin(), m_Before.end(), o) == m_Before.end())
                DestroySingleObject(o);
    }
    static qv::Ref<System::String> Beam() { return Text(Game::Names::kLaserBeamBrightnessProperty); }
    // A beam segment: a mesh renderer whose first material carries the brightness and whose second
    // does not.
    qv::Ref<TarvoEngine::Renderer> Segment(const char* name)
    {
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(Make(name).get()));
        qv::Ref<TarvoEngine::Renderer> r =
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
        auto list = qv::Array<qv::Ref<TarvoEngine::Material>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
            list->Data()[i] = qv::AsObject<TarvoEngine::Material>(
                GetOrCreateScriptingWrapper(::Material::CreateMaterial(nullptr, 0)));
        list->Data()[0]->SetFloat(Beam(), -1.0f);
        r->set_sharedMaterials(list);
        return r;
    }
    qv::Ref<PuzzleItemLabLaserLens> Lens(const char* name = "Lens")
    {
        qv::Ref<PuzzleItemLabLaserLens> lens = Item<PuzzleItemLabLaserLens>(name);
        lens->beamRenderers = Game::RendererArray::New(3);
        for (int32_t i = 0; i < 3; ++i)
            lens->beamRenderers->Data()[i] = Segment("Segment");
        return Begin(lens);
    }
    static std::vector<float> Glow(const qv::Ref<PuzzleItemLabLaserLens>& lens)
    {
        std::vector<float> g;
        for (int32_t i = 0; i < lens->beamRenderers->Length(); ++i)
            g.push_back(lens->beamRenderers->Data()[i]->get_materials()->Data()[0]->GetFloat(Beam()));
        return g;
    }
    // Touched and let go where it stands.
    static void Tap(const qv::Ref<Game::PuzzleItemRotate>& item) { Lift(item, Grab(item, Vector3{0.3f, 0, 0})); }
    std::vector<::Object*> m_Before;
};

TEST_F(LabLaserLensTest, TheLaserSetsTheTargetHalfATurnOnAndAReleaseStrictlyInsideTheWindowSolves)
{
    const struct
    {
        float releasedAt;
        bool laserOn, solved;
    } cases[] = {{206, true, true}, {205, true, false}, {214, true, true}, {215, true, false}, {210, false, false}};
    for (const auto& c : cases)
    {
        qv::Ref<PuzzleItemLabLaserLens> lens = Lens();
        Place(lens, 30.0f);
        lens->SetLaserOn(true);
        EXPECT_FLOAT_EQ(lens->get_TargetAngle(), 210.0f);
        if (!c.laserOn)
            lens->SetLaserOn(false);
        Place(lens, c.releasedAt);
        lens->set_Velocity(50.0f);
        Tap(lens);
        EXPECT_EQ(lens->get_IsSolved(), c.solved) << c.releasedAt << " " << c.laserOn;
        EXPECT_EQ(lens->get_Velocity() == 0.0f, c.solved) << c.releasedAt << ": a solving release stops it";
    }
}

TEST_F(LabLaserLensTest, SwitchingTheLaserOffStillMovesTheTargetAndDarkensTheBeam)
{
    qv::Ref<PuzzleItemLabLaserLens> lens = Lens();
    Place(lens, 30.0f);
    lens->SetLaserOn(true);
    Place(lens, 100.0f);
    lens->SetLaserOn(false);
    EXPECT_FLOAT_EQ(lens->get_TargetAngle(), 280.0f);
    EXPECT_EQ(Glow(lens), (std::vector<float>{0, 0, 0}));
}

TEST_F(LabLaserLensTest, TheBeamGlowsLessDownTheChainAndFullOnceSolved)
{
    qv::Ref<PuzzleItemLabLaserLens> lens = Lens();
    Place(lens, 30.0f);
    lens->SetLaserOn(true);
    const std::vector<float> far = Glow(lens);
    ASSERT_EQ(far.size(), 3u);
    EXPECT_NEAR(far[0], 0.2f, 1e-6f) << "half a turn off: the least glow";
    EXPECT_NEAR(far[1], 0.04f, 1e-6f);
    EXPECT_NEAR(far[2], 0.0016f, 1e-6f);
    EXPECT_FALSE(lens->beamRenderers->Data()[0]->get_materials()->Data()[1]->HasProperty(Beam()))
        << "a material without the property is left alone";

    // A quarter turn off: a half, a quarter, a sixteenth, as the lens turns there step by step.
    lens->set_Velocity(90.0f / kStep);
    lens->maxSpeed = 1e5f;
    Step(lens);
    const std::vector<float> half = Glow(lens);
    EXPECT_NEAR(half[0], 0.5f, 1e-4f);
    EXPECT_NEAR(half[1], 0.25f, 1e-4f);
    EXPECT_NEAR(half[2], 0.0625f, 1e-4f);

    Place(lens, 210.0f);
    Tap(lens);
    ASSERT_TRUE(lens->get_IsSolved());
    Place(lens, 0.0f);
    EXPECT_EQ(Glow(lens), (std::vector<float>{1, 1, 1})) << "solved: full glow whatever the angle";
}

TEST_F(LabLaserLensTest, TheLensRecordKeepsLaserAndTargetAndANonFiniteTargetKeepsTheCurrentOne)
{
    qv::Ref<PuzzleItemLabLaserLens> lens = Lens("Saved lens");
    Place(lens, 30.0f);
    lens->SetLaserOn(true);
    qv::Ref<Game::PuzzleItemLabLaserLensState> record = qv::As<Game::PuzzleItemLabLaserLensState>(lens->CreateState());
    lens->SaveState(record);

    qv::Ref<PuzzleItemLabLaserLens> fresh = Lens("Fresh lens");
    fresh->LoadState(record, 1);
    EXPECT_TRUE(fresh->get_LaserOn());
    EXPECT_FLOAT_EQ(fresh->get_TargetAngle(), 210.0f);
    EXPECT_NEAR(Glow(fresh)[0], 0.2f, 1e-6f) << "loading ends with the beam";

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        const size_t before = Warnings().size();
        record->targetAngle = bad;
        fresh->LoadState(record, 1);
        EXPECT_FLOAT_EQ(fresh->get_TargetAngle(), 210.0f);
        ASSERT_EQ(Warnings().size(), before + 1);
        EXPECT_NE(Warnings().back().find("Fresh lens"), std::string::npos);
    }
}

TEST_F(LabLaserLensTest, AnUnarmedLeverFallsBackGainingTwentyDegreesASecondEachSecondToItsLowerStop)
{
    qv::Ref<PuzzleItemLabLever> lever = Begin(Item<PuzzleItemLabLever>("Lever"));
    Place(lever, 180.0f);
    Step(lever, 50);
    EXPECT_NEAR(lever->get_Velocity(), -20.0f, 1e-3f);
    EXPECT_NEAR(lever->GetTotalAngle(), 180.0f - 9.8f, 1e-2f) << "the sum of 50 steps of growing speed";
    Step(lever, 50);
    EXPECT_NEAR(lever->get_Velocity(), -40.0f, 1e-3f);
    Step(lever, 400);
    EXPECT_NEAR(lever->GetTotalAngle(), 0.0f, 1e-3f) << "at rest on its lower stop";
    EXPECT_FALSE(lever->get_IsSolved());
}

TEST_F(LabLaserLensTest, OnlyAnArmedLeverLatchesAtTheTopSolvesLetsTheFingerGoAndStaysUp)
{
    for (bool armed : {false, true})
    {
        qv::Ref<PuzzleItemLabLever> lever = Begin(Item<PuzzleItemLabLever>(armed ? "Armed" : "Unarmed"));
        lever->SetArmed(armed);
        Place(lever, 170.0f);
        qv::Ref<Game::TouchInfo> touch = Grab(lever, Vector3{0.3f, 0, 0});
        lever->set_Velocity(360.0f);
        Step(lever, 3);
        EXPECT_NEAR(lever->GetTotalAngle(), 180.0f, 1e-3f) << armed;
        EXPECT_EQ(lever->get_Latched(), armed);
        EXPECT_EQ(lever->get_IsSolved(), armed);
        EXPECT_EQ(Receiver(lever)->get_TouchCount(), armed ? 0 : 1) << armed << ": the finger is taken off";
        if (!armed)
            Lift(lever, touch);
        Step(lever, 100);
        if (armed)
            EXPECT_NEAR(lever->GetTotalAngle(), 180.0f, 1e-3f) << "latched: it stays up";
        else
            EXPECT_LT(lever->GetTotalAngle(), 150.0f) << "unarmed: it falls back";
    }
}

TEST_F(LabLaserLensTest, TheLeverRecordBringsBackArmedAndLatched)
{
    qv::Ref<PuzzleItemLabLever> lever = Begin(Item<PuzzleItemLabLever>("Lever"));
    lever->SetArmed(true);
    Place(lever, 175.0f);
    lever->set_Velocity(360.0f);
    Step(lever, 2);
    ASSERT_TRUE(lever->get_Latched());
    qv::Ref<Game::SavedState> record = lever->CreateState();
    lever->SaveState(record);
    ASSERT_FALSE(qv::As<Game::PuzzleItemLabLeverState>(record).IsNull());

    qv::Ref<PuzzleItemLabLever> fresh = Begin(Item<PuzzleItemLabLever>("Fresh"));
    fresh->LoadState(record, 1);
    EXPECT_TRUE(fresh->get_Armed());
    EXPECT_TRUE(fresh->get_Latched());
    fresh->WakeUp();
    Step(fresh, 100);
    EXPECT_NEAR(fresh->GetTotalAngle(), 180.0f, 1e-3f);
}
} // namespace LabLaserLensTests
} // namespace GameTest
