// The screen overlays: the frame texture chosen by the main camera's aspect (3:2 and wider the wide
// one, within 0.01 of 1.5 too; else the narrow one), no material without a shader (the image passes
// through), and the corner logo's rectangle for each anchor from pixel and percent offsets of the
// own camera's pixel size, else the main camera's.
#include "Game/Scripts/Scene/ScreenOverlayEffect.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedResourceManager.h"

#include <cctype>
#include <optional>

namespace GameTest::ScreenOverlaySuite
{
using Game::LogoOverlay;
using Game::ScreenOverlayEffect;
using TarvoEngine::Vector2;
namespace L = Game::GraphRuntimeLiterals;

// Puts small textures into a resource manager of its own under the names the overlays load, so
// that the tests can see which one was picked.
class ScreenOverlayTest : public PuzzleFixture
{
  protected:
    // The textures must be stored before a test adds a component, because the logo loads its
    // texture as it is added. Their size of 24 x 12 is the size expected of the logo's rectangle.
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        resources.emplace();
        for (auto name : {L::FrameNarrowTexture(), L::FrameWideTexture(), L::LogoTexture()})
            Stored(name->ToUtf8(), 24, 12);
    }
    // The manager goes before the textures, so its container does not outlive what its entries
    // refer to.
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        resources.reset();
        for (::Texture2D* t : textures)
            DestroySingleObject(t);
    }
    void Stored(const std::string& name, int width, int height)
    {
        auto* t = static_cast<::Texture2D*>(
            Object::Produce(::TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        t->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0);
        t->SetName(name.c_str());
        textures.push_back(t);
        // The container is keyed by the lower-case name, while the texture keeps its original
        // spelling, which the tests compare with.
        std::string key = name;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The entry refers to the texture by instance ID and does not own it, so the list above is
        // what TearDown destroys from.
        resources->Manager()->GetContainer().insert(
            std::make_pair(core::string(key.c_str()), PPtr<Object>(t->GetInstanceID())));
    }
    // Being optional lets SetUp and TearDown decide when the manager exists, instead of tying it
    // to the fixture's own lifetime.
    std::optional<ScopedResourceManager> resources;
    std::vector<::Texture2D*> textures;
};

TEST_F(ScreenOverlayTest, WideScreensAndThreeToTwoLoadTheWideTextureAndFourToThreeTheNarrowOne)
{
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    // 1.495 lies 0.005 below 3:2, inside the tolerance of 0.01, and still counts as wide; 4:3 is
    // well outside it.
    const struct
    {
        float aspect;
        bool wide;
    } cases[] = {{1.78f, true}, {1.5f, true}, {1.495f, true}, {4.0f / 3.0f, false}, {1.2f, false}};
    for (const auto& c : cases)
    {
        // The aspect is set before Start, which is where the effect chooses its texture.
        main->set_aspect(c.aspect);
        qv::Ref<ScreenOverlayEffect> effect = Add<ScreenOverlayEffect>(Make("Overlay"));
        effect->Start();
        ASSERT_TRUE(qv::IsLive(effect->get_OverlayTexture().get())) << c.aspect;
        EXPECT_EQ(effect->get_OverlayTexture()->get_name()->ToUtf8(),
                  (c.wide ? L::FrameWideTexture() : L::FrameNarrowTexture())->ToUtf8())
            << c.aspect;
        // The aspect reported is that of the chosen texture's format, not the camera's: a screen
        // of 1.78 gives 1.5, and one of 1.2 gives 4:3.
        EXPECT_EQ(effect->get_TextureAspect(), c.wide ? 1.5f : 1.3333334f) << c.aspect;
        EXPECT_FALSE(effect->CheckResources()) << "no shader, no material: the image passes through";
        EXPECT_TRUE(effect->get_Material().IsNull());
    }
}

TEST_F(ScreenOverlayTest, TheLogoSitsAtItsAnchorsCornerByPixelAndPercentOffsetsOfTheCamerasPixels)
{
    // The main camera covers the 1000 x 500 screen; the logo is 24 x 12.
    const struct
    {
        // Anchors 1 and 3 measure x from the far side, and 2 and 3 do so for y: 1000 - 10 - 24 =
        // 966 and 500 - 10 - 12 = 478. Pixel and percent offsets add up: for anchor 3 with 5
        // pixels and 10 percent, x is 1000 - 5 - 100 - 24 = 871.
        int32_t anchor;
        Vector2 pixels, percent;
        TarvoEngine::Rect expected;
    } cases[] = {
        {0, {10, 10}, {0, 0}, {10, 10, 24, 12}},   {1, {10, 10}, {0, 0}, {966, 10, 24, 12}},
        {2, {10, 10}, {0, 0}, {10, 478, 24, 12}},  {3, {10, 10}, {0, 0}, {966, 478, 24, 12}},
        {0, {0, 0}, {10, 20}, {100, 100, 24, 12}}, {3, {5, 0}, {10, 20}, {871, 388, 24, 12}},
        {7, {10, 10}, {0, 0}, {1, 2, 24, 12}},
    };
    for (const auto& c : cases)
    {
        qv::Ref<LogoOverlay> logo = Add<LogoOverlay>(Make("Logo"));
        ASSERT_TRUE(qv::IsLive(logo->texture.get())) << "loaded as it wakes";
        logo->anchor = c.anchor;
        logo->pixelOffset = c.pixels;
        logo->percentOffset = c.percent;
        // The preset values show what an unknown anchor leaves alone: for 7 the position stays at
        // 1, 2 while the size still becomes the texture's.
        logo->rectangle = TarvoEngine::Rect{1, 2, 3, 4};
        logo->UpdateRectangle();
        const TarvoEngine::Rect r = logo->rectangle;
        EXPECT_EQ(r.m_XMin, c.expected.m_XMin) << c.anchor;
        EXPECT_EQ(r.m_YMin, c.expected.m_YMin) << c.anchor;
        EXPECT_EQ(r.m_Width, c.expected.m_Width) << c.anchor;
        EXPECT_EQ(r.m_Height, c.expected.m_Height) << c.anchor;
    }
    // A camera of its own, on the left half of the screen, gives the size.
    qv::Ref<TarvoEngine::GameObject> go = Make("Logo Camera");
    // Half the screen's width makes this camera 500 pixels wide.
    go->AddComponent<TarvoEngine::Camera>()->set_rect(TarvoEngine::Rect{0.0f, 0.0f, 0.5f, 1.0f});
    qv::Ref<LogoOverlay> logo = Add<LogoOverlay>(go);
    logo->anchor = 3;
    logo->percentOffset = Vector2{10, 0};
    logo->UpdateRectangle();
    // Ten percent of 500 is 50, which gives 426. The main camera's 1000 pixels would have given
    // 876.
    EXPECT_EQ(logo->rectangle.m_XMin, 500.0f - 50.0f - 24.0f);
}
} // namespace GameTest::ScreenOverlaySuite
