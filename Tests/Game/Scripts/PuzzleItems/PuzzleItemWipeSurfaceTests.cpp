// The wipe-clean surface over a real box collider ray and a 64 x 64 mask on the null device: the
// alpha a stroke leaves by distance (hard, fading, kept when lower, hard edge), strokes that erase
// nothing, the clamped block at the mask's edges, the mask coordinates, the distance and the solve,
// the private copy, the particles and the sound, the saved distance and the clear load, bad scene
// data reported at Start; and the scrape relay handing each touch to the dented mesh and the brush.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemScrapeRelay.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace GameTest
{
namespace WipeSurfaceTests
{
using Game::PuzzleItemScrapeRelay;
using Game::PuzzleItemWipeSurface;
using TarvoEngine::Color;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The initializer makes the call during static initialization, so the particle class is on the
// suite's list before a test asks for it.
const bool s_WipeParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// The mask covers a box face 2 units wide, so a pixel is 2 / 64 = 0.03125 units.
constexpr int kMaskSize = 64;
// The box's front face (size (2, 2, 0.1) at the origin) faces the camera at z -10.
constexpr float kFace = -0.05f;

// The world point on the box's face over mask pixel (px, py) of the 64 x 64 mask: the first axis
// runs down local y from the top edge, the second down local x from the right edge.
Vector3 WipeWorldAt(float px, float py)
{
    // The axes are swapped and both run backwards: px sets y and py sets x. Pixel (0, 0) lies at
    // (1, 1), (32, 32) at the centre and (10, 32) at (0, 0.6875).
    return Vector3{1.0f - 2.0f * py / kMaskSize, 1.0f - 2.0f * px / kMaskSize, kFace};
}

// The defaults give a complete surface, and a false value leaves one part out or spoils it. masked
// counts only with a renderer, and readable only with a mask. The table of bad scenes fills this
// struct by position, so the order of the members matters.
struct WipeOptions
{
    bool renderer = true;
    bool masked = true;
    bool readable = true;
    bool box = true;
};

// Surface builds an item whose box matches WipeWorldAt, and Stroke makes the touch that drags
// across it. Touches go through the camera and the box, while EraseStroke takes mask pixels
// directly. Results are read from the item's own mask, apart from the one in `shared`.
class WipeSurfaceTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // The null device is installed before a test creates textures, and the scopes stay open
        // until TearDown resets them.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
        {
            // The inner block ends the capture as soon as physics is up, so later output is not
            // swallowed.
            ConsoleCapture quiet;
            InitializePhysics();
        }
        // The manager in place is remembered, because this one replaces it for the length of one
        // test and TearDown puts it back.
        m_PreviousPhysics = GetManagerByIndex(kPhysicsManager);
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Physics->ResetDefaults();
        SetManagerByIndex(kPhysicsManager, m_Physics);
        s_DeltaTime = 0.1f;
    }
    void TearDown() override
    {
        // Teardown runs backwards through SetUp. Assets and the world go while physics and the
        // device still exist, then the physics manager, then the SDK, and the device last. Assets
        // that a test already destroyed are skipped.
        for (const qv::Ref<TarvoEngine::Object>& o : m_Assets)
            if (qv::IsLive(o.get()))
                TarvoEngine::Object::DestroyImmediate(o);
        MaterialFixture::TearDown();
        SetManagerByIndex(kPhysicsManager, m_PreviousPhysics);
        DestroySingleObject(m_Physics);
        CleanupPhysics();
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    // Started and active: a locked item's collider is off.
    static void Begin(const qv::Ref<PuzzleItemWipeSurface>& wipe)
    {
        wipe->Start();
        wipe->SetState(2);
    }
    // A 64 x 64 mask of alpha 1 (readable unless asked).
    qv::Ref<TarvoEngine::Texture2D> Mask(bool readable = true)
    {
        qv::Ref<TarvoEngine::Texture2D> t =
            TarvoEngine::Texture2D::Create(kMaskSize, kMaskSize, TarvoEngine::TextureFormat::RGBA32, false, true);
        qv::Ref<qv::Array<Color>> c = qv::Array<Color>::New(kMaskSize * kMaskSize);
        // Red, green and blue are not 0, so a load that clears every channel can be told from one
        // that clears only alpha.
        for (int i = 0; i < kMaskSize * kMaskSize; ++i)
            c->Data()[i] = Color{0.25f, 0.5f, 0.75f, 1.0f};
        t->SetPixels(c);
        // The pixels have to be written before this call, since with readable false it gives up
        // access to them.
        t->Apply(false, !readable);
        m_Assets.push_back(t);
        return t;
    }
    // The surface on its own object (renderer, box collider, item); brushRadius 4, hardRadius 2.
    // Started and active unless `start` is false.
    qv::Ref<PuzzleItemWipeSurface> Surface(const char* name, WipeOptions o = {}, bool start = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (o.renderer)
        {
            qv::Ref<TarvoEngine::Renderer> r = RendererOn(go, 1);
            if (o.masked)
            {
                // The material declares the mask property, as the surface's material in a scene does.
                shared = Mask(o.readable);
                // The mask goes into the saved properties of the renderer's shared material. Tests
                // can then check that the item edits a copy and leaves this texture alone.
                auto* native = static_cast<::Material*>(GetCachedNativePointer(r->get_sharedMaterial().get()));
                native->GetSavedProperties()
                    .m_TexEnvs[FastPropertyName(Game::Names::kWipeSurfaceMaskProperty)]
                    .m_Texture = PPtr<::Texture>(static_cast<::Texture*>(GetCachedNativePointer(shared.get())));
            }
        }
        if (o.box)
        {
            qv::Ref<TarvoEngine::BoxCollider> box = Add<TarvoEngine::BoxCollider>(go);
            // WipeWorldAt relies on this size, with the front face at z -0.05. Changing one means
            // changing the other.
            box->set_size(Vector3{2, 2, 0.1f});
        }
        else
            Add<TarvoEngine::SphereCollider>(go);
        qv::Ref<PuzzleItemWipeSurface> wipe = Add<PuzzleItemWipeSurface>(go);
        wipe->surface = go;
        // With these radii a pixel up to 2 away is wiped fully and one 4 away is kept.
        // solveDistance is in mask pixels, like the lengths of the strokes.
        wipe->brushRadius = 4.0f;
        wipe->hardRadius = 2.0f;
        wipe->solveDistance = 30.0f;
        if (start)
        {
            Begin(wipe);
            wipe->SetState(2);
        }
        return wipe;
    }
    // A finger that moved from one mask pixel to another in the last frame, fast enough.
    static qv::Ref<Game::TouchInfo> Stroke(Vector2 from, Vector2 to, float moved = 0.1f)
    {
        // The touch lands on the first pixel and moves to the second, which gives the path. The
        // two positions below are then overwritten to set the speed on its own: 0.1 of the screen
        // in a frame of 0.1 s is 1 screen a second, whatever the path's length.
        qv::Ref<Game::TouchInfo> touch = TouchAt(WipeWorldAt(from.x, from.y));
        MoveTo(touch, WipeWorldAt(to.x, to.y));
        touch->position = Vector2{0.5f, 0.5f};
        touch->previousPosition = Vector2{0.5f - moved, 0.5f};
        return touch;
    }
    static float Alpha(const qv::Ref<PuzzleItemWipeSurface>& wipe, int x, int y)
    {
        // This reads the item's own copy of the mask, which is the one that strokes edit.
        return wipe->get_Mask()->GetPixels(x, y, 1, 1, 0)->Data()[0].a;
    }
    static void SetAlpha(const qv::Ref<PuzzleItemWipeSurface>& wipe, int x, int y, float a)
    {
        qv::Ref<qv::Array<Color>> c = qv::Array<Color>::New(1);
        c->Data()[0] = Color{0.25f, 0.5f, 0.75f, a};
        wipe->get_Mask()->SetPixels(x, y, 1, 1, c, 0);
    }
    // The summed alpha of the mask: kMaskSize² while nothing was erased.
    static float TotalAlpha(const qv::Ref<TarvoEngine::Texture2D>& mask)
    {
        // The untouched sum is 4096, which a float holds exactly, so one erased pixel already
        // shows.
        qv::Ref<qv::Array<Color>> all = mask->GetPixels(0);
        float sum = 0.0f;
        for (int i = 0; i < all->Length(); ++i)
            sum += all->Data()[i].a;
        return sum;
    }
    static int Warnings(const char* text)
    {
        // Lines are matched by substring and collected over the whole test. Callers either compare
        // counts before and after or search for a name that is used once.
        int n = 0;
        for (const std::string& line : WarningLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Holds the mask of the latest surface built with one. A surface without a mask leaves the old
    // value standing.
    qv::Ref<TarvoEngine::Texture2D> shared;
    std::vector<qv::Ref<TarvoEngine::Object>> m_Assets;

  private:
    // Declared ahead of the scopes that point at it, so it is destroyed after them.
    GfxDeviceNull m_Device;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
    Object* m_PreviousPhysics = nullptr;
    Object* m_Physics = nullptr;
};

TEST_F(WipeSurfaceTest, AStrokeLeavesEachPixelTheAlphaOfItsDistanceAndGrowsTheDistanceByItsLength)
{
    // The stroke from pixel (10, 32) to (30, 32), brushRadius 4.
    const struct
    {
        int x, y;
        float preset; // < 0: as made (1)
        float hard;
        float alpha;
        const char* what;
    } rows[] = {
        {20, 33, -1, 2, 0.0f, "distance 1, inside the hard radius"},
        {20, 35, -1, 2, 0.5f, "distance 3, half way out"},
        {20, 35, 0.3f, 2, 0.3f, "distance 3 preset 0.3 stays"},
        {20, 36, -1, 2, 1.0f, "distance 4, on the brush's edge"},
        {33, 32, -1, 2, 0.5f, "3 beyond the stroke's end"},
        {20, 35, -1, 4, 0.0f, "hardRadius at brushRadius: a hard edge"},
        {20, 35, -1, 6, 0.0f, "hardRadius beyond brushRadius: a hard edge"},
        {20, 36, -1, 4, 1.0f, "hard edge: distance 4 untouched"},
        {5, 32, -1, 2, 1.0f, "5 before the stroke's start"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe");
        // The radius is changed after Start and still counts, so the stroke reads it when it is
        // made.
        wipe->hardRadius = row.hard;
        if (row.preset >= 0.0f)
            SetAlpha(wipe, row.x, row.y, row.preset);
        wipe->OnTouchUpdate(Stroke(Vector2{10, 32}, Vector2{30, 32}));
        const float a = Alpha(wipe, row.x, row.y);
        // With equal radii the slope would divide by 0, and this catches a NaN or an infinity by
        // name.
        EXPECT_TRUE(std::isfinite(a));
        // The tolerance covers 8-bit alpha, which is stored in steps of 1 / 255, about 0.004.
        EXPECT_NEAR(a, row.alpha, 0.01f);
        // The distance is the stroke's length, 30 - 10 = 20, however little the stroke removed.
        EXPECT_NEAR(wipe->get_WipedDistance(), 20.0f, 1e-3f);
        TarvoEngine::Object::DestroyImmediate(wipe->get_gameObject());
    }
}

TEST_F(WipeSurfaceTest, AStillSlowOrMissingPreviousPointOrAPausedClockErasesNothing)
{
    const struct
    {
        const char* what;
        float moved, dt;
        bool previousOff;
    } rows[] = {
        {"a finger below minSpeed", 0.02f, 0.1f, false},
        {"a frame time of 0", 0.1f, 0.0f, false},
        {"a negative frame time", 0.1f, -0.1f, false},
        {"a previous point off the box", 0.1f, 0.1f, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe");
        s_DeltaTime = row.dt;
        qv::Ref<Game::TouchInfo> touch = Stroke(Vector2{10, 32}, Vector2{30, 32}, row.moved);
        if (row.previousOff)
        {
            // The box ends at 1 on both axes, so a ray through (5, 5) misses it. Only the previous
            // point is replaced; the current one still hits.
            const Vector3 off = TarvoEngine::Camera::get_main()->WorldToScreenPoint(Vector3{5, 5, kFace});
            touch->previousPixelPosition = Vector2{off.x, off.y};
        }
        wipe->OnTouchAdded(touch);
        EXPECT_FLOAT_EQ(TotalAlpha(wipe->get_Mask()), float(kMaskSize * kMaskSize));
        EXPECT_EQ(wipe->get_WipedDistance(), 0.0f);
        EXPECT_FALSE(wipe->get_IsSolved());
        TarvoEngine::Object::DestroyImmediate(wipe->get_gameObject());
    }
}

TEST_F(WipeSurfaceTest, StrokesAtTheMaskEdgesEditOnlyTheClampedBlockAndReachTheLastRowAndColumn)
{
    const struct
    {
        Vector2 from, to;
        int inX, inY;   // wiped
        int outX, outY; // beyond the brush, kept
    } rows[] = {
        {{1, 1}, {5, 1}, 0, 0, 9, 1},
        {{63, 55}, {63, 60}, 63, 61, 58, 50},
        {{60, 63}, {55, 63}, 61, 63, 50, 58},
    };
    for (const auto& row : rows)
    {
        qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe");
        // Collects asserts from here on, so a block reaching outside the texture fails the test
        // even when the alphas are right.
        FailedAsserts asserts;
        // EraseStroke takes the newer point first and the older one second.
        wipe->EraseStroke(row.to, row.from);
        EXPECT_EQ(Alpha(wipe, row.inX, row.inY), 0.0f) << row.inX << ", " << row.inY;
        EXPECT_EQ(Alpha(wipe, row.outX, row.outY), 1.0f) << row.outX << ", " << row.outY;
        EXPECT_TRUE(asserts.empty());
        TarvoEngine::Object::DestroyImmediate(wipe->get_gameObject());
    }
}

TEST_F(WipeSurfaceTest, MaskCoordinatesTakeTheFirstAxisFromLocalYAndRunAcrossTheBox)
{
    // Left unstarted so that the box can be moved and resized before Start. The offset centre and
    // unequal sides make a swapped axis or a forgotten centre visible.
    qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe", {}, false);
    qv::Ref<TarvoEngine::BoxCollider> box = wipe->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>();
    box->set_center(Vector3{0.5f, -0.25f, 0});
    box->set_size(Vector3{2, 4, 0.1f});
    Begin(wipe);
    const struct
    {
        float x, y;
        Vector2 uv;
    } rows[] = {
        {1.5f, 1.75f, {0, 0}},  {-0.5f, -2.25f, {1, 1}},      {1.5f, -2.25f, {1, 0}},
        {-0.5f, 1.75f, {0, 1}}, {0.5f, -0.25f, {0.5f, 0.5f}}, {1.0f, 0.75f, {0.25f, 0.25f}},
    };
    for (const auto& row : rows)
    {
        const Vector2 uv = wipe->ToMaskUV(row.x, row.y);
        EXPECT_NEAR(uv.x, row.uv.x, 1e-6f) << row.x << ", " << row.y;
        EXPECT_NEAR(uv.y, row.uv.y, 1e-6f) << row.x << ", " << row.y;
    }
}

TEST_F(WipeSurfaceTest, TheSurfaceSolvesOnceItsDistancePassesAndWipesOnAfterOnItsOwnCopy)
{
    qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe");
    // Counts the event itself, because get_IsSolved could not show a second solve.
    int solves = 0;
    wipe->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&solves](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
    qv::Ref<TarvoEngine::Material> material =
        wipe->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_material();
    // The copy has to be set on the renderer's own material as well, or strokes would change a
    // texture that is not drawn.
    EXPECT_EQ(material->GetTexture(System::String::FromUtf8(Game::Names::kWipeSurfaceMaskProperty)).get(),
              wipe->get_Mask().get());
    EXPECT_NE(wipe->get_Mask().get(), shared.get());
    wipe->OnTouchAdded(Stroke(Vector2{10, 32}, Vector2{30, 32}));
    EXPECT_FALSE(wipe->get_IsSolved()) << "20 of 30";
    // This stroke adds 12 to the 20 before it, and 32 passes the 30 needed.
    wipe->OnTouchUpdate(Stroke(Vector2{30, 32}, Vector2{30, 20}));
    EXPECT_TRUE(wipe->get_IsSolved()) << "32 of 30";
    const float before = TotalAlpha(wipe->get_Mask());
    // The pixels around (45, 10) lie away from both earlier strokes, so there is still alpha to
    // remove.
    wipe->OnTouchUpdate(Stroke(Vector2{40, 10}, Vector2{50, 10}));
    EXPECT_LT(TotalAlpha(wipe->get_Mask()), before) << "a solved surface still wipes";
    EXPECT_EQ(solves, 1);
    EXPECT_FLOAT_EQ(TotalAlpha(shared), float(kMaskSize * kMaskSize)) << "the shared mask is never changed";
    wipe->Update();
    EXPECT_EQ(static_cast<::Material*>(GetCachedNativePointer(material.get()))->GetCustomRenderQueue(), 2001);
}

TEST_F(WipeSurfaceTest, TheParticlesFollowTheStrokeAndPlayOnlyWhereMuchIsRemovedAndUnsetOnesAreSkipped)
{
    qv::Ref<TarvoEngine::GameObject> dust = Make("Dust");
    ParticleSystem* ps = ::AddComponent<ParticleSystem>(static_cast<::GameObject*>(GetCachedNativePointer(dust.get())));
    // With play on awake off, a playing system can only have been started by the item.
    ps->GetSettings().playOnAwake = false;
    qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe", {}, false);
    wipe->particles = dust;
    wipe->particleHeight = 0.5f;
    // The threshold is compared with the alpha a stroke removes, not with its length, which is why
    // repeating the same stroke stops the particles.
    wipe->particleThreshold = 10.0f;
    Begin(wipe);
    qv::Ref<TarvoEngine::ParticleSystem> system = dust->GetComponent<TarvoEngine::ParticleSystem>();
    wipe->OnTouchUpdate(Stroke(Vector2{10, 32}, Vector2{30, 32}));
    // The emitter sits at the stroke's older point, raised by particleHeight: (0, 0.6875, -0.05)
    // becomes (0, 1.1875, -0.05). Its forward axis follows the stroke, here straight down.
    const Vector3 from = WipeWorldAt(10, 32) + Vector3{0, 0.5f, 0};
    const Vector3 to = WipeWorldAt(30, 32) + Vector3{0, 0.5f, 0};
    EXPECT_LT((dust->get_transform()->get_position() - from).get_magnitude(), 1e-4f);
    EXPECT_LT((dust->get_transform()->get_forward() - (to - from).get_normalized()).get_magnitude(), 1e-4f);
    EXPECT_TRUE(system->get_isPlaying()) << "more than 10 removed";
    wipe->OnTouchUpdate(Stroke(Vector2{10, 32}, Vector2{30, 32}));
    EXPECT_FALSE(system->get_isPlaying()) << "nothing left to remove there";
    // Row 10 is 22 pixels from the first stroke, so the brush finds untouched mask again.
    wipe->OnTouchUpdate(Stroke(Vector2{10, 10}, Vector2{30, 10}));
    EXPECT_TRUE(system->get_isPlaying());
    wipe->OnTouchRemoved(nullptr);
    EXPECT_FALSE(system->get_isPlaying()) << "the finger lifted";

    // An emitter object without a particle system is skipped.
    qv::Ref<PuzzleItemWipeSurface> bare = Surface("Bare", {}, false);
    bare->particles = Make("No system");
    Begin(bare);
    FailedAsserts asserts;
    bare->OnTouchUpdate(Stroke(Vector2{10, 32}, Vector2{30, 32}));
    bare->OnTouchRemoved(nullptr);
    EXPECT_NEAR(bare->get_WipedDistance(), 20.0f, 1e-3f);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(WipeSurfaceTest, TheRubSoundStartsAtTheFingersSpeedAndStopsWithTheFinger)
{
    qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe", {}, false);
    wipe->rubSound = Add<TarvoEngine::AudioSource>(wipe->get_gameObject());
    wipe->rubSound->set_clip(Clip("rubbing", 1.0f));
    // The volume is the speed as a share of this value: 1 screen a second out of 2 gives 0.5.
    wipe->fullVolumeSpeed = 2.0f;
    Begin(wipe);
    wipe->OnTouchAdded(Stroke(Vector2{10, 32}, Vector2{30, 32}, 0.1f)); // 1 screen a second
    EXPECT_TRUE(wipe->rubSound->get_isPlaying());
    EXPECT_FLOAT_EQ(wipe->rubSound->get_volume(), 0.5f);
    // At 0.5 of the screen in 0.1 s the finger is above fullVolumeSpeed, so a volume updated
    // during play would no longer be 0.5.
    wipe->OnTouchUpdate(Stroke(Vector2{30, 32}, Vector2{40, 32}, 0.5f));
    EXPECT_FLOAT_EQ(wipe->rubSound->get_volume(), 0.5f) << "not changed while it plays";
    wipe->OnTouchRemoved(nullptr);
    EXPECT_FALSE(wipe->rubSound->get_isPlaying());
}

TEST_F(WipeSurfaceTest, TheRecordKeepsTheDistanceAndASolvedLoadClearsEveryPixel)
{
    const struct
    {
        const char* what;
        float distance;
        bool solved;
        float restored;
        bool clear;
        int warnings;
    } rows[] = {
        {"unsolved: the distance only", 12.5f, false, 12.5f, false, 0},
        {"solved: entirely clear", 40.0f, true, 40.0f, true, 0},
        {"negative", -3.0f, false, 0.0f, false, 1},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), false, 0.0f, false, 1},
        {"infinite, solved", std::numeric_limits<float>::infinity(), true, 0.0f, true, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        qv::Ref<PuzzleItemWipeSurface> source = Surface("Source");
        qv::Ref<PuzzleItemWipeSurface::State> record = qv::As<PuzzleItemWipeSurface::State>(source->CreateState());
        ASSERT_FALSE(record.IsNull());
        // SaveState fills the record as a real save would, and then just the two fields under test
        // are replaced.
        source->SaveState(record);
        record->wipedDistance = row.distance;
        record->Solved = row.solved;

        qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Wipe");
        // The target starts partly wiped, so an unsolved load that reset or rewrote the mask would
        // change the total.
        wipe->EraseStroke(Vector2{30, 32}, Vector2{10, 32});
        const float partly = TotalAlpha(wipe->get_Mask());
        FailedAsserts asserts;
        // Warnings from earlier rows are still in the log, so this row is judged by the
        // difference.
        const int warned = Warnings(Game::Names::kWipeSurfaceBadRecord);
        wipe->LoadState(record, 1);
        EXPECT_EQ(asserts.size(), size_t(row.warnings));
        EXPECT_EQ(Warnings(Game::Names::kWipeSurfaceBadRecord) - warned, row.warnings) << "named once";
        EXPECT_EQ(wipe->get_WipedDistance(), row.restored);
        EXPECT_EQ(wipe->get_IsSolved(), row.solved);
        if (row.clear)
        {
            qv::Ref<qv::Array<Color>> all = wipe->get_Mask()->GetPixels(0);
            bool zero = true;
            for (int i = 0; i < all->Length(); ++i)
                zero = zero && all->Data()[i].r == 0 && all->Data()[i].g == 0 && all->Data()[i].b == 0 &&
                       all->Data()[i].a == 0;
            EXPECT_TRUE(zero) << "every channel of every pixel 0";
        }
        else
        {
            EXPECT_FLOAT_EQ(TotalAlpha(wipe->get_Mask()), partly) << "erasures are not restored";
        }
        TarvoEngine::Object::DestroyImmediate(source->get_gameObject());
        TarvoEngine::Object::DestroyImmediate(wipe->get_gameObject());
    }
}

TEST_F(WipeSurfaceTest, AMissingOrUnreadableMaskOrANonBoxColliderIsReportedAtStartAndNothingIsEdited)
{
    const struct
    {
        const char* what;
        WipeOptions options;
        const char* report;
    } rows[] = {
        {"no renderer", {false, true, true, true}, Game::Names::kWipeSurfaceNoMask},
        {"no mask", {true, false, true, true}, Game::Names::kWipeSurfaceNoMask},
        {"an unreadable mask", {true, true, false, true}, Game::Names::kWipeSurfaceUnreadableMask},
        {"a sphere collider", {true, true, true, false}, Game::Names::kWipeSurfaceNoBox},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Set up before Surface, because the report comes from the Start call inside it.
        FailedAsserts asserts;
        // The row's text makes the object's name unique, so the warning count below can't include
        // another row's report.
        const std::string name = std::string("Bad ") + row.what;
        qv::Ref<PuzzleItemWipeSurface> wipe = Surface(name.c_str(), row.options);
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_EQ(asserts[0], std::string(row.report) + name);
        EXPECT_EQ(Warnings((std::string(row.report) + name).c_str()), 1);
        // Both ways in are tried, by touch and by direct call. A faulty surface has to turn them
        // away without a second report.
        wipe->OnTouchAdded(Stroke(Vector2{10, 32}, Vector2{30, 32}));
        EXPECT_EQ(wipe->EraseStroke(Vector2{30, 32}, Vector2{10, 32}), 0.0f);
        EXPECT_EQ(wipe->get_WipedDistance(), 0.0f);
        // An unreadable mask can't be summed, and rows built without a mask have nothing in
        // `shared`.
        if (qv::IsLive(shared.get()) && row.options.readable)
        {
            EXPECT_FLOAT_EQ(TotalAlpha(shared), float(kMaskSize * kMaskSize));
        }
        EXPECT_EQ(asserts.size(), 1u) << "reported once";
        // Otherwise a following row without a mask would find this one's texture.
        shared = nullptr;
    }
}

// The relay before a dented, wiped surface: a grid mesh for the scraper on the surface's object.
TEST_F(WipeSurfaceTest, TheRelayHandsEachLandingAndMovingTouchToTheScraperAndThenTheBrush)
{
    qv::Ref<PuzzleItemWipeSurface> wipe = Surface("Rubbed", {}, false);
    qv::Ref<TarvoEngine::GameObject> go = wipe->get_gameObject();
    qv::Ref<TarvoEngine::Mesh> grid = TarvoEngine::Mesh::Create();
    m_Assets.push_back(grid);
    qv::Ref<qv::Array<Vector3>> v = qv::Array<Vector3>::New(9);
    // Nine vertices at -1, 0 and 1 on both axes, lying on the box's face. Number 4 is the one in
    // the centre.
    for (int i = 0; i < 9; ++i)
        v->Data()[i] = Vector3{float(i % 3) - 1.0f, float(i / 3) - 1.0f, kFace};
    qv::Ref<qv::Array<int32_t>> t = qv::Array<int32_t>::New(24);
    int k = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int corner : {0, 3, 1, 1, 3, 4})
                t->Data()[k++] = y * 3 + x + corner;
    grid->set_vertices(v);
    grid->set_triangles(t);
    Add<TarvoEngine::MeshFilter>(go)->set_sharedMesh(grid);
    qv::Ref<Game::TouchDentMesh> dent = Add<Game::TouchDentMesh>(go);
    // The path stays within 0.0625 of the centre and the other vertices are more than 0.9 away, so
    // a radius of 0.6 reaches the middle vertex alone. The floor at -1 leaves it room to sink from
    // -0.05 on each touch.
    dent->radius = 0.6f;
    dent->floorZ = -1.0f;
    dent->depthPerSpeed = 0.01f;
    dent->Start();
    Begin(wipe);
    qv::Ref<PuzzleItemScrapeRelay> relay = Add<PuzzleItemScrapeRelay>(Make("Relay"));
    relay->scraper = dent;
    relay->wipeSurface = wipe;
    FailedAsserts asserts;
    relay->Start();
    EXPECT_TRUE(asserts.empty());
    // The filter's mesh is handed to TearDown along with the grid made above.
    m_Assets.push_back(go->GetComponent<TarvoEngine::MeshFilter>()->get_mesh());

    // The mesh and its vertices are fetched again on each call, so the value is current after a
    // dent.
    auto centreZ = [&] { return go->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_vertices()->Data()[4].z; };
    // Lands on the centre (the mesh's middle vertex under it), then moves through it twice.
    const Vector2 path[] = {{30, 32}, {34, 32}, {30, 32}};
    float z = centreZ(), distance = 0.0f;
    for (size_t f = 0; f < std::size(path); ++f)
    {
        SCOPED_TRACE(f);
        // The first touch has a path of length 0 but still the default speed, so it dents the mesh
        // and adds nothing to the distance. The next two add 4 each.
        qv::Ref<Game::TouchInfo> touch = Stroke(f == 0 ? path[0] : path[f - 1], path[f]);
        if (f == 0)
            relay->OnTouchAdded(touch);
        else
            relay->OnTouchUpdate(touch);
        EXPECT_LT(centreZ(), z) << "the scraper dented the mesh";
        z = centreZ();
        if (f > 0)
            distance += 4.0f;
        EXPECT_NEAR(wipe->get_WipedDistance(), distance, 1e-3f) << "the brush wiped the same path";
    }
    // Pixel (32, 32) lies on the path between 30 and 34, so the brush has passed straight over it.
    EXPECT_LT(Alpha(wipe, 32, 32), 1.0f);

    // Either part unset: reported once each at Start, and the other still gets the touches.
    qv::Ref<PuzzleItemScrapeRelay> half = Add<PuzzleItemScrapeRelay>(Make("Half relay"));
    half->wipeSurface = wipe;
    qv::Ref<PuzzleItemScrapeRelay> none = Add<PuzzleItemScrapeRelay>(Make("Empty relay"));
    half->Start();
    none->Start();
    // The collector has been running since before the first relay started and was empty then, so
    // these three come from the two incomplete relays, in the order they were started.
    ASSERT_EQ(asserts.size(), 3u);
    EXPECT_EQ(asserts[0], std::string(Game::Names::kScrapeRelayNoScraper) + "Half relay");
    EXPECT_EQ(asserts[1], std::string(Game::Names::kScrapeRelayNoScraper) + "Empty relay");
    EXPECT_EQ(asserts[2], std::string(Game::Names::kScrapeRelayNoSurface) + "Empty relay");
    half->OnTouchUpdate(Stroke(Vector2{30, 32}, Vector2{34, 32}));
    none->OnTouchAdded(Stroke(Vector2{30, 32}, Vector2{34, 32}));
    none->OnTouchUpdate(Stroke(Vector2{30, 32}, Vector2{34, 32}));
    // The half relay adds 4 to the 8 reached above. The empty one adds nothing, though it gets
    // both kinds of touch.
    EXPECT_NEAR(wipe->get_WipedDistance(), distance + 4.0f, 1e-3f);
}
} // namespace WipeSurfaceTests
} // namespace GameTest
