// The portal view follower's pose mapping, the progressive blur capture (camera renders and blits
// counted by pass through their internal calls) and the ripple surface's grid: splash values and
// clipping, the two pixel layouts of a flat grid, the wave step's spread and damping, a grid per
// surface and the settings that would divide by zero or index nothing.
#include "Game/Objects/ViewEffects.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::ViewEffectsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// The recorders below are plain functions installed in place of engine calls and can hold no state
// of their own, so they share this list. SetUp empties it for each test.
std::vector<std::string>& BlurCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Stands in for the camera's render call: nothing is drawn, only the fact and the order of the
// call are kept.
void RecordRender(qv::Ref<TarvoEngine::Camera>)
{
    BlurCalls().push_back("render");
}
void RecordBlit(qv::Ref<TarvoEngine::Texture>, qv::Ref<TarvoEngine::RenderTexture>, qv::Ref<TarvoEngine::Material>,
                int32_t pass, bool)
{
    // The pass number alone tells the blur's two blits apart. The textures and the material are
    // ignored.
    BlurCalls().push_back("pass " + std::to_string(pass));
}

class ViewEffectsTest : public SpriteFixture
{
  protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        BlurCalls().clear();
        // Cleared after the base set-up, so that the tests that count log lines see only what
        // their own surfaces write.
        LogLines().clear();
    }
    // Joins the calls made since the last reading and empties the list, so each expectation covers
    // only the steps between two readings. A second call in a row returns an empty string.
    static std::string Calls()
    {
        std::string s;
        for (const std::string& c : BlurCalls())
            s += (s.empty() ? "" : ", ") + c;
        BlurCalls().clear();
        return s;
    }
    // Each call makes a new surface on its own object. It calls CreateGrid and not Start, so the
    // height tests work on the buffers without setting up a graphics device.
    qv::Ref<Game::RippleSurface> Grid(int32_t size)
    {
        qv::Ref<Game::RippleSurface> r = Add<Game::RippleSurface>(Make("Water"));
        r->CreateGrid(size, size);
        return r;
    }
};

TEST_F(ViewEffectsTest, ThePortalCameraStandsAtTheExitWhereTheViewerStandsAtTheEntrance)
{
    qv::Ref<Game::PortalPair> portal = Add<Game::PortalPair>(Make("Portal"));
    portal->Entrance = Make("Entrance")->get_transform();
    portal->Exit = Make("Exit")->get_transform();
    portal->Exit->set_position(Vector3{10, 0, 0});
    portal->Exit->set_rotation(Quaternion::Euler(0, 90, 0));
    qv::Ref<TarvoEngine::Transform> viewer = Make("Viewer")->get_transform();
    viewer->set_position(Vector3{0, 0, -2});
    qv::Ref<Game::PortalViewFollower> follower = Add<Game::PortalViewFollower>(Make("Portal Camera"));
    // The follower has neither viewer nor portal yet. This call must leave the transform alone and
    // not fail on the empty references.
    follower->LateUpdate();
    EXPECT_TRUE(follower->get_transform()->get_position() == (Vector3{0, 0, 0})) << "no viewer: nothing moves";
    follower->Viewer = viewer;
    follower->Portal = portal;
    follower->LateUpdate();
    const Vector3 p = follower->get_transform()->get_position();
    // The entrance is unturned at the origin, so the viewer's offset from it is (0, 0, -2). The
    // exit's 90 degree yaw turns +z into +x, which makes that offset (-2, 0, 0), and adding the
    // exit's position gives (8, 0, 0).
    EXPECT_NEAR(p.x, 8.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    const Vector3 forward = follower->get_transform()->get_rotation() * Vector3{0, 0, 1};
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f) << "facing +x";
}

TEST_F(ViewEffectsTest, ACaptureBlursOneStepAFrameForItsIterationsAndASecondCaptureRestartsTheCount)
{
    // Both replacements last until the end of the test, so the whole capture runs without a real
    // render or blit.
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)> render{TarvoEngine::icall::Camera_Render,
                                                                           &RecordRender};
    ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Internal_BlitMaterial)> blit{
        TarvoEngine::icall::Graphics_Internal_BlitMaterial, &RecordBlit};
    qv::Ref<TarvoEngine::GameObject> go = Make("Backdrop");
    qv::Ref<Game::ProgressiveBlurCapture> blur = Add<Game::ProgressiveBlurCapture>(go);
    blur->SourceCamera = Add<TarvoEngine::Camera>(Make("Source"));

    blur->Capture();
    blur->Update();
    EXPECT_EQ(Calls(), "") << "no shader: the capture is ignored";
    EXPECT_FALSE(blur->EnsureMaterial());

    // The ignored capture above must not be remembered: work starts only with a new Capture once
    // the shader is set.
    blur->BlurShader = NamedShader("Hidden/Blur Test");
    blur->Capture();
    EXPECT_EQ(Calls(), "render");
    EXPECT_EQ(int32_t(blur->get_BlurMaterial()->get_hideFlags()), 52);
    for (int frame = 0; frame < 10; ++frame)
    {
        blur->Update();
        // One frame does one step, a blit with pass 2 and then one with pass 3. Reading the calls
        // also empties the list, so each frame is compared by itself.
        EXPECT_EQ(Calls(), "pass 2, pass 3") << "frame " << frame;
    }
    blur->Update();
    EXPECT_EQ(Calls(), "") << "ten steps, then idle";

    blur->Capture();
    blur->Update();
    blur->Update();
    blur->Capture();
    EXPECT_EQ(Calls(), "render, pass 2, pass 3, pass 2, pass 3, render");
    int steps = 0;
    // Two of the first capture's ten steps are done by now. Carrying on with the old count would
    // give 8 steps and adding both counts 18, which the limit of 12 frames would show as 12. Only
    // a restart gives 10.
    for (int frame = 0; frame < 12; ++frame)
    {
        blur->Update();
        steps += Calls().empty() ? 0 : 1;
    }
    EXPECT_EQ(steps, 10) << "the second capture counts from its own first step";
}

TEST_F(ViewEffectsTest, ASplashAddsTheSineRingAndSkipsCellsOutsideTheGrid)
{
    qv::Ref<Game::RippleSurface> r = Grid(16);
    // A cell gets strength x sin(pi x distance / radius), with the distance cut to a whole number.
    // At distance 1 of radius 2 that is 300 x sin(pi / 2) = 300.
    r->Splash(8, 8, 2, 300);
    EXPECT_EQ(r->GetHeight(8, 8, 0), 0) << "distance 0";
    EXPECT_EQ(r->GetHeight(9, 8, 0), 300) << "distance 1";
    EXPECT_EQ(r->GetHeight(9, 9, 0), 300) << "distance 1.41 counts as 1";
    EXPECT_EQ(r->GetHeight(10, 8, 0), 0) << "distance 2: sin(pi) truncates to 0";
    EXPECT_EQ(r->GetHeight(10, 10, 0), 0) << "distance 2.83 is beyond the radius";
    EXPECT_EQ(r->GetHeight(9, 8, 1), 0) << "only the current buffer";

    r->Splash(0, 0, 2, 300);
    // Most of this splash lies outside the grid. Cell (13, 15) is at distance 2 of radius 4, the
    // crest of the sine, so it gets the full 1000.
    r->Splash(15, 15, 4, 1000);
    EXPECT_EQ(r->GetHeight(1, 0, 0), 300);
    EXPECT_EQ(r->GetHeight(13, 15, 0), 1000) << "the corner splash reaches the cells inside";
    // The radius is a divisor in the ring's formula, so 0 and negative values have to be turned
    // away before the division.
    for (int32_t radius : {0, -3})
    {
        Grid(8)->Splash(4, 4, radius, 300);
        qv::Ref<Game::RippleSurface> g = Grid(8);
        g->Splash(4, 4, radius, 300);
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t y = 0; y < 8; ++y)
                ASSERT_EQ(g->GetHeight(x, y, 0), 0) << "radius " << radius << " splashes nothing";
    }
}

TEST_F(ViewEffectsTest, AFlatGridPacksTheNormalInEachPlatformsLayout)
{
    struct Case
    {
        int32_t platform;
        float r, g, b, a;
    } cases[] = {{8, 127, 127, 255, 0}, {7, 127, 127, 127, 127}};
    // A flat surface has no slope in x or y, and a slope of 0 sits in the middle of the 0 to 255
    // range, at 127. The layouts differ in where the remaining channels come from.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        qv::Ref<Game::RippleSurface> r = Grid(8);
        r->Step(c.platform);
        // An inner pixel, away from the border that the step leaves out. Colours are stored from 0
        // to 1, hence the factor of 255 below.
        const TarvoEngine::Color p = r->get_Pixels()->Data()[3 * 8 + 4];
        EXPECT_FLOAT_EQ(p.r * 255.0f, c.r);
        EXPECT_FLOAT_EQ(p.g * 255.0f, c.g);
        EXPECT_FLOAT_EQ(p.b * 255.0f, c.b);
        EXPECT_FLOAT_EQ(p.a * 255.0f, c.a);
        const TarvoEngine::Color border = r->get_Pixels()->Data()[0];
        EXPECT_EQ(border.a + border.r, 0.0f) << "border pixels stay transparent black";
    }
}

TEST_F(ViewEffectsTest, ARaisedCellSpreadsLosingOneSixtyFourthAStepAndEachSurfaceStepsItsOwnGrid)
{
    qv::Ref<Game::RippleSurface> small = Grid(64);
    qv::Ref<Game::RippleSurface> large = Grid(128);
    // The two grids differ in size, and cell (100, 100) does not exist in the smaller one. Buffers
    // or a row length shared between surfaces would give wrong heights here.
    small->SetHeight(10, 10, 0, 6400);
    large->SetHeight(100, 100, 0, 6400);
    small->Step(8);
    large->Step(8);
    EXPECT_EQ(small->get_Current(), 1) << "the buffers swap";
    // A new height is the sum of the eight neighbours / 4, less the cell's height two steps back,
    // less a 64th of the result: 6400 / 4 = 1600, and 1600 - 25 = 1575. Diagonal neighbours count
    // as much as straight ones.
    EXPECT_EQ(small->GetHeight(11, 10, 1), 1575) << "6400 / 4 less its 64th";
    EXPECT_EQ(small->GetHeight(11, 11, 1), 1575);
    EXPECT_EQ(small->GetHeight(10, 10, 1), 0);
    EXPECT_EQ(large->GetHeight(101, 100, 1), 1575);
    EXPECT_EQ(small->GetHeight(10, 10, 0), 6400) << "the other surface's step leaves this grid alone";
    small->Step(8);
    // The second step writes over the older buffer, whose 6400 is subtracted first: 3150 - 6400 =
    // -3250. The shift rounds down, so -3250 >> 6 is -51 and the height becomes -3199. A division
    // by 64 would round towards 0 and give -3200.
    EXPECT_EQ(small->GetHeight(10, 10, 0), 8 * 1575 / 4 - 6400 - ((8 * 1575 / 4 - 6400) >> 6));

    // In a 4 x 4 grid cell (1, 1) has all eight neighbours inside, each at the largest 32-bit
    // value. A sum kept in 64 bits would not wrap and would give a huge height instead.
    qv::Ref<Game::RippleSurface> extreme = Grid(4);
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 4; ++y)
            extreme->SetHeight(x, y, 0, 2147483647);
    extreme->Step(8);
    // 8 x (2^31 - 1) wraps to -8; -8 >> 2 = -2; -2 - (-2 >> 6) = -1.
    EXPECT_EQ(extreme->GetHeight(1, 1, 1), -1) << "heights wrap in 32 bits";
}

TEST_F(ViewEffectsTest, AResolutionBelowThreeWarnsAtStartAndTheSurfaceIdles)
{
    qv::Ref<Game::RippleSurface> r = Add<Game::RippleSurface>(Make("Puddle"));
    // A grid needs at least 3 x 3 cells to have one cell with neighbours on every side. The single
    // log line expected below covers Start, Update and Splash together, so the later calls must
    // stay silent.
    r->Resolution = 0;
    r->Start();
    r->Update();
    r->Splash(0, 0, 2, 300);
    EXPECT_EQ(r->get_NormalMap(), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("2 RippleSurface:", 0), 0u) << LogLines()[0];

    // Start creates a texture here, which needs a graphics device. The device is declared before
    // the two scopes, so they put the old pointers back before it goes away.
    GfxDeviceNull device;
    ScopedGlobal<GfxDevice*> deviceScope{&SetGfxDevice, &device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> realDeviceScope{&SetRealGfxDevice, &device, nullptr};
    qv::Ref<Game::RippleSurface> pond = Add<Game::RippleSurface>(Make("Pond"));
    pond->Resolution = 16;
    pond->Start();
    ASSERT_NE(pond->get_NormalMap(), nullptr);
    EXPECT_EQ(pond->get_NormalMap()->get_width(), 16);
    EXPECT_EQ(pond->get_NormalMap()->get_mipmapCount(), 1);
    pond->Update();
    EXPECT_EQ(LogLines().size(), 1u);
    // Destroyed while the null device is still installed. The fixture's teardown runs only after
    // the device on this stack is gone.
    TarvoEngine::Object::DestroyImmediate(pond);
}
} // namespace GameTest::ViewEffectsSuite
