// Texture, Texture2D and Cubemap through their internal calls: script creation and its refusal,
// sampler settings and sizes, pixels, and the exception of a texture whose pixels scripts cannot
// reach.
#include "Managed/TarvoEngine/Texture.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>

using TarvoEngine::Color;
using TarvoEngine::TextureFormat;

namespace
{
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);

class TextureBindings : public QueryFixture
{
  protected:
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
};
} // namespace

TEST_F(TextureBindings, ScriptTexturesHoldTheirSettingsSizesAndPixels)
{
    qv::Ref<TarvoEngine::Texture2D> texture = TarvoEngine::Texture2D::Create(4, 2, TextureFormat::RGBA32, false);
    EXPECT_EQ(texture->get_width(), 4);
    EXPECT_EQ(texture->get_height(), 2);
    EXPECT_EQ(texture->get_format(), TextureFormat::RGBA32);
    EXPECT_EQ(texture->get_mipmapCount(), 1);
    EXPECT_FLOAT_EQ(texture->get_texelSize().x, 0.25f);
    EXPECT_FLOAT_EQ(texture->get_texelSize().y, 0.5f);
    texture->set_wrapMode(TarvoEngine::TextureWrapMode::Clamp);
    texture->set_filterMode(TarvoEngine::FilterMode::Point);
    texture->set_anisoLevel(3);
    EXPECT_EQ(texture->get_wrapMode(), TarvoEngine::TextureWrapMode::Clamp);
    EXPECT_EQ(texture->get_filterMode(), TarvoEngine::FilterMode::Point);
    EXPECT_EQ(texture->get_anisoLevel(), 3);

    qv::Ref<qv::Array<Color>> pixels = texture->GetPixels();
    ASSERT_EQ(pixels->Length(), 8);
    for (int32_t i = 0; i < 8; ++i)
        pixels->Data()[i] = Color{0, 1, 0, 1};
    texture->SetPixels(pixels);
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0.3f, 0.6f).g, 1.0f);
    texture->SetPixel(1, 1, Color{1, 0, 0, 1});
    pixels = texture->GetPixels();
    EXPECT_FLOAT_EQ(pixels->Data()[5].r, 1.0f);
    EXPECT_FLOAT_EQ(pixels->Data()[4].r, 0.0f);
    EXPECT_FLOAT_EQ(texture->GetPixels(1, 1, 1, 1, 0)->Data()[0].r, 1.0f);
    {
        // A block past the image is refused by the engine before anything of its size is made.
        ConsoleCapture console;
        EXPECT_EQ(texture->GetPixels(0, 0, 0x7fffffff, 0x7fffffff, 0)->Length(), 0);
        EXPECT_TRUE(console.Contains("out of bounds")) << console.Text();
    }

    texture->Apply(false, true);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { texture->SetPixel(0, 0, Color{}); }).get()),
              "TarvoException: Texture '' is not readable, the texture memory can not be accessed from scripts. You "
              "can make the texture readable in the Texture Import Settings.");
    EXPECT_NE(qv::Catch([&] { texture->GetPixels(); }).get(), nullptr);
    EXPECT_EQ(texture->get_width(), 4) << "sizes stay readable";
    TarvoEngine::Object::DestroyImmediate(texture);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { texture->get_width(); }).get()), "NullReferenceException: ");
}

TEST_F(TextureBindings, RefusedParametersRaiseAfterTheEngineLoggedWhy)
{
    ConsoleCapture console;
    EXPECT_EQ(ManagedExceptionText(qv::Catch([] { TarvoEngine::Texture2D::Create(16385, 1); }).get()),
              "TarvoException: Failed to create texture because of invalid parameters.");
    EXPECT_TRUE(console.Contains("Texture has out of range width / height"));
    EXPECT_EQ(ManagedExceptionText(
                  qv::Catch([] { TarvoEngine::Cubemap::Create(4, static_cast<TextureFormat>(28), false); }).get()),
              "TarvoException: Failed to create texture because of invalid parameters.");

    qv::Ref<TarvoEngine::Cubemap> cube = TarvoEngine::Cubemap::Create(4, TextureFormat::RGBA32, false);
    EXPECT_EQ(cube->get_width(), 4);
    cube->SetPixel(TarvoEngine::CubemapFace::PositiveY, 1, 2, Color{0, 0, 1, 1});
    TarvoEngine::Object::DestroyImmediate(cube);
}

TEST_F(TextureBindings, CubemapApplyRebuildsTheMipsOfEveryFaceAndKeepsThePixelsReadable)
{
    qv::Ref<TarvoEngine::Cubemap> cube = TarvoEngine::Cubemap::Create(4, TextureFormat::RGBA32, true);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            cube->SetPixel(TarvoEngine::CubemapFace::NegativeY, x, y, Color{1, 0, 0, 1});
    Cubemap& native = *static_cast<Cubemap*>(GetCachedNativePointer(cube.get()));
    ColorRGBAf before{};
    ASSERT_TRUE(native.GetPixels(0, 0, 1, 1, 1, &before, 3));
    EXPECT_LT(before.r, 0.9f) << "the smaller level is rebuilt only by Apply";

    cube->Apply(true);
    ColorRGBAf mip{};
    ASSERT_TRUE(native.GetPixels(0, 0, 1, 1, 1, &mip, 3));
    EXPECT_FLOAT_EQ(mip.r, 1.0f);
    ColorRGBAf otherFace{};
    ASSERT_TRUE(native.GetPixels(0, 0, 1, 1, 1, &otherFace, 0));
    EXPECT_FLOAT_EQ(otherFace.r, before.r) << "each face from its own pixels";
    EXPECT_TRUE(native.IsUploaded());
    EXPECT_EQ(qv::Catch([&] { cube->SetPixel(TarvoEngine::CubemapFace::PositiveX, 0, 0, Color{}); }).get(), nullptr)
        << "Apply(true) leaves the cubemap readable";

    cube->Apply(false, true);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { cube->Apply(false); }).get()),
              "TarvoException: Texture '' is not readable, the texture memory can not be accessed from scripts. You "
              "can make the texture readable in the Texture Import Settings.");
    TarvoEngine::Object::DestroyImmediate(cube);
}
