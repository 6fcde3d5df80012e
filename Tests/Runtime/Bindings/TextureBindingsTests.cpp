// Texture, Texture2D and Cubemap through their internal calls: script creation and its refusal,
// sampler settings and sizes, pixels, and the exception of a texture whose pixels scripts cannot
// reach.
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <string>

using TarvoEngine::Color;
using TarvoEngine::TextureFormat;

namespace
{
// These initialisers run in the order written, before the tests start, so the suite knows both
// class lists by the time a fixture is built. The bools exist only to carry the calls.
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_RenderTextureClasses = AddSuiteClassList(&RegisterGraphicsClasses);

// Fixture for the texture tests. One null device serves as both the current and the real graphics
// device, so textures can be created and uploaded without graphics hardware. The device is
// declared first and so outlives the two scopes that install it.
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
    // The last argument turns mipmaps off, which is why the count below is 1.
    qv::Ref<TarvoEngine::Texture2D> texture = TarvoEngine::Texture2D::Create(4, 2, TextureFormat::RGBA32, false);
    EXPECT_EQ(texture->get_width(), 4);
    EXPECT_EQ(texture->get_height(), 2);
    EXPECT_EQ(texture->get_format(), TextureFormat::RGBA32);
    EXPECT_EQ(texture->get_mipmapCount(), 1);
    // The texel size is the reciprocal of each side: 1 / 4 and 1 / 2.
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
    // With every texel the same green, any bilinear mix is green too, so the sample point does not
    // matter.
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0.3f, 0.6f).g, 1.0f);
    texture->SetPixel(1, 1, Color{1, 0, 0, 1});
    pixels = texture->GetPixels();
    // Pixels are stored row by row, so (1, 1) lies at 1 * 4 + 1 = 5. Index 4 is its left neighbour
    // and must still be green.
    EXPECT_FLOAT_EQ(pixels->Data()[5].r, 1.0f);
    EXPECT_FLOAT_EQ(pixels->Data()[4].r, 0.0f);
    // The arguments are x, y, width, height and mip level, so this reads the single texel just
    // set.
    EXPECT_FLOAT_EQ(texture->GetPixels(1, 1, 1, 1, 0)->Data()[0].r, 1.0f);
    {
        // A block past the image is refused by the engine before anything of its size is made.
        ConsoleCapture console;
        // A million texels fit in 32 bits, so this request gets as far as the engine. It answers
        // an empty array, not the null of the overflowing blocks below.
        EXPECT_EQ(texture->GetPixels(0, 0, 1000, 1000, 0)->Length(), 0);
        EXPECT_TRUE(console.Contains("out of bounds")) << console.Text();
    }
    // A negative block, or one whose texel count overflows 32 bits, answers no array at all; an
    // empty one an empty array.
    EXPECT_TRUE(texture->GetPixels(0, 0, 65536, 65536, 0).IsNull());
    // Wrapped to 32 bits, 65536 * 65536 becomes 0 and 0x7fffffff squared becomes 1. A test on the
    // wrapped product would take the first for an empty block and the second for a single texel.
    EXPECT_TRUE(texture->GetPixels(0, 0, 0x7fffffff, 0x7fffffff, 0).IsNull());
    // Each side is tried as the negative one, since either alone must be enough for the null
    // answer.
    EXPECT_TRUE(texture->GetPixels(0, 0, -1, 2, 0).IsNull());
    EXPECT_TRUE(texture->GetPixels(0, 0, 2, -1, 0).IsNull());
    // A zero width makes the block empty even though its height of 5 exceeds the texture's 2.
    EXPECT_EQ(texture->GetPixels(0, 0, 0, 5, 0)->Length(), 0);

    // The second argument gives up script access to the pixels, so this has to follow all the
    // pixel checks above.
    texture->Apply(false, true);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { texture->SetPixel(0, 0, Color{}); }).get()),
              "TarvoException: Texture '' is not readable, the texture memory can not be accessed from scripts. You "
              "can make the texture readable in the Texture Import Settings.");
    EXPECT_NE(qv::Catch([&] { texture->GetPixels(); }).get(), nullptr);
    EXPECT_EQ(texture->get_width(), 4) << "sizes stay readable";
    TarvoEngine::Object::DestroyImmediate(texture);
    // The managed object outlives the native one. Using it after destruction raises an exception.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { texture->get_width(); }).get()), "NullReferenceException: ");
}

// A block read's array is made without clearing (the read writes every colour): it is a colour
// array holding exactly the texture's colours, and a read the engine refuses answers cleared
// colours even in heap memory that held others just before.
TEST_F(TextureBindings, BlockReadsAnswerTheirOwnColoursOrClearedOnesInReusedMemory)
{
    constexpr int32_t kSize = 64;
    qv::Ref<TarvoEngine::Texture2D> texture =
        TarvoEngine::Texture2D::Create(kSize, kSize, TextureFormat::RGBA32, false);
    qv::Ref<qv::Array<Color>> written = qv::Array<Color>::New(kSize * kSize);
    // Every texel gets its own colour, so a shifted or swapped read shows up: i = 300 gives red
    // 44/255 and blue 1/255. Multiples of 1/255 also fit the 8-bit channels of RGBA32, which lets
    // the read be compared with what was written.
    for (int32_t i = 0; i < kSize * kSize; ++i)
        written->Data()[i] = Color{float(i % 256) / 255.0f, 0.0f, float(i / 256) / 255.0f, 1.0f};
    texture->SetPixels(written);
    // Whether the heap hands out the same memory again is its own choice, so several rounds give
    // it more chances.
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        // Blocks of the read's size left full of other colours for the heap to hand out again.
        for (int k = 0; k < 4; ++k)
        {
            // Each array loses its last reference at the end of the pass, which leaves it free for
            // the collection below to reclaim.
            qv::Ref<qv::Array<Color>> dirty = qv::Array<Color>::New(kSize * kSize);
            // No component is zero, so any colour left over from here would fail the comparison
            // with a cleared one.
            std::fill_n(dirty->Data(), kSize * kSize, Color{0.5f, 0.25f, 0.75f, 0.125f});
        }
        qv::Heap::Collect();
        qv::Ref<qv::Array<Color>> refused;
        {
            ConsoleCapture console;
            // The texture was made without mipmaps, so level 3 does not exist. Unlike a block
            // outside the image, this refusal still answers an array of the requested length, and
            // its content therefore has to be cleared.
            refused = texture->GetPixels(0, 0, kSize, kSize, 3);
            EXPECT_TRUE(console.Contains("Invalid mip level")) << console.Text();
        }
        ASSERT_EQ(refused->Length(), kSize * kSize);
        EXPECT_TRUE(std::all_of(refused->begin(), refused->end(), [](const Color& c) { return c.Equals(Color{}); }));
        qv::Ref<qv::Array<Color>> read = texture->GetPixels(0, 0, kSize, kSize, 0);
        // An array made without clearing must still carry the proper colour array class.
        EXPECT_EQ(read->GetClass(), qv::ArrayClassOf(qv::TypeOf<Color>()));
        ASSERT_EQ(read->Length(), kSize * kSize);
        EXPECT_TRUE(std::equal(read->begin(), read->end(), written->begin(),
                               [](const Color& a, const Color& b) { return a.Equals(b); }));
    }
}

TEST_F(TextureBindings, RefusedParametersRaiseAfterTheEngineLoggedWhy)
{
    // The capture spans the whole test, so it also takes in whatever the engine logs about the
    // cubemap.
    ConsoleCapture console;
    EXPECT_EQ(ManagedExceptionText(qv::Catch([] { TarvoEngine::Texture2D::Create(16385, 1); }).get()),
              "TarvoException: Failed to create texture because of invalid parameters.");
    EXPECT_TRUE(console.Contains("Texture has out of range width / height"));
    // The cubemap refusal raises the same text as the 2D one, here because of the format and not
    // the size.
    EXPECT_EQ(ManagedExceptionText(
                  qv::Catch([] { TarvoEngine::Cubemap::Create(4, static_cast<TextureFormat>(28), false); }).get()),
              "TarvoException: Failed to create texture because of invalid parameters.");

    // Accepted parameters still work right after the two refusals.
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
    // The small levels are read from the native cubemap, where faces are plain indices: 3 is
    // NegativeY, the face filled above, and 0 is PositiveX.
    Cubemap& native = *static_cast<Cubemap*>(GetCachedNativePointer(cube.get()));
    ColorRGBAf before{};
    // Reads one texel of level 1, which is 2 by 2 for a cubemap of size 4. The value is kept to
    // compare with after Apply.
    ASSERT_TRUE(native.GetPixels(0, 0, 1, 1, 1, &before, 3));
    EXPECT_LT(before.r, 0.9f) << "the smaller level is rebuilt only by Apply";

    cube->Apply(true);
    ColorRGBAf mip{};
    ASSERT_TRUE(native.GetPixels(0, 0, 1, 1, 1, &mip, 3));
    // Each level 1 texel averages four red ones, so red comes out as exactly 1.
    EXPECT_FLOAT_EQ(mip.r, 1.0f);
    ColorRGBAf otherFace{};
    ASSERT_TRUE(native.GetPixels(0, 0, 1, 1, 1, &otherFace, 0));
    // The earlier value came from face 3, yet it serves for face 0 as well, because all faces
    // start with the same content and face 0 was not written.
    EXPECT_FLOAT_EQ(otherFace.r, before.r) << "each face from its own pixels";
    EXPECT_TRUE(native.IsUploaded());
    EXPECT_EQ(qv::Catch([&] { cube->SetPixel(TarvoEngine::CubemapFace::PositiveX, 0, 0, Color{}); }).get(), nullptr)
        << "Apply(true) leaves the cubemap readable";

    // The second argument ends script access, after which even another Apply is refused.
    cube->Apply(false, true);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { cube->Apply(false); }).get()),
              "TarvoException: Texture '' is not readable, the texture memory can not be accessed from scripts. You "
              "can make the texture readable in the Texture Import Settings.");
    TarvoEngine::Object::DestroyImmediate(cube);
}

TEST_F(TextureBindings, RenderTexturesMapDepthBitsAndRefuseSizesOnceCreated)
{
    using TarvoEngine::RenderTexture;
    struct Case
    {
        int32_t bits;
        int depthFormat;
    };
    // 24 bits give depth format 2 and 16 bits give 1. A single bit is raised to format 1, and a
    // negative count is treated as no depth buffer.
    for (const Case& c : {Case{24, 2}, Case{16, 1}, Case{1, 1}, Case{0, 0}, Case{-8, 0}})
    {
        SCOPED_TRACE(c.bits);
        qv::Ref<RenderTexture> rt = RenderTexture::Create(8, 4, c.bits);
        // The reference is good only until the destruction at the end of the row.
        const auto& native = *static_cast<::RenderTexture*>(GetCachedNativePointer(rt.get()));
        EXPECT_EQ(native.GetDepthFormat(), c.depthFormat);
        EXPECT_NE(native.GetFlags() & kRTFlagCreatedFromScript, 0u);
        EXPECT_FALSE(native.IsCreated()) << "the surfaces wait for Create";
        TarvoEngine::Object::DestroyImmediate(rt);
    }

    // A device that makes 2D colour targets of every format.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    // The caps are global, so they are put back by a destructor, which also runs when a failed
    // ASSERT leaves the test early. The saved copy is declared before this object and therefore
    // outlives it.
    struct RestoreCaps
    {
        const GraphicsCaps& saved;
        ~RestoreCaps() { GetGraphicsCaps() = saved; }
    } restoreCaps{savedCaps};
    GetGraphicsCaps().maxRenderTextureSize = 2048;
    GetGraphicsCaps().npotRenderTextures = 2;
    for (bool& supported : GetGraphicsCaps().supportsRenderTextureFormat)
        supported = true;
    qv::Ref<RenderTexture> rt = RenderTexture::Create(8, 4, 16);
    rt->set_isPowerOfTwo(true);
    rt->set_width(16);
    EXPECT_EQ(rt->get_width(), 16) << "before Create the size changes";
    EXPECT_EQ(rt->get_height(), 4);
    ASSERT_TRUE(rt->Create());
    {
        ConsoleCapture console;
        // Once the surfaces exist a new width is only logged and ignored, and the old value of 16
        // stays. A plain texture, tried below, raises an exception instead.
        rt->set_width(32);
        EXPECT_TRUE(console.Contains("Setting width of already created render texture is not supported!"))
            << console.Text();
        EXPECT_EQ(rt->get_width(), 16);
    }
    // A texture's own size cannot be set at all.
    qv::Ref<TarvoEngine::Texture2D> plain = TarvoEngine::Texture2D::Create(2, 2);
    EXPECT_NE(qv::Catch([&] { static_cast<TarvoEngine::Texture*>(plain.get())->set_width(4); }).get(), nullptr);
    TarvoEngine::Object::DestroyImmediate(plain);

    RenderTexture::set_active(rt);
    EXPECT_EQ(::RenderTexture::GetActive(), GetCachedNativePointer(rt.get()));
    RenderTexture::set_active(nullptr);
    EXPECT_EQ(::RenderTexture::GetActive(), nullptr) << "null selects the back buffer";
    // Selected again so that the contents are discarded, released and destroyed while the texture
    // is the active one.
    RenderTexture::set_active(rt);
    rt->DiscardContents();
    rt->Release();
    // Release gives up the surfaces but leaves the native object alive, so it can still be asked.
    EXPECT_FALSE(static_cast<::RenderTexture*>(GetCachedNativePointer(rt.get()))->IsCreated());
    TarvoEngine::Object::DestroyImmediate(rt);
    // The managed reference is not null here, but its native object is gone, and the setter treats
    // it as null.
    RenderTexture::set_active(rt);
    EXPECT_EQ(::RenderTexture::GetActive(), nullptr) << "a destroyed texture selects the back buffer";
}

TEST_F(TextureBindings, TemporaryRenderTexturesComeFromThePoolAndOnlyTheyGoBack)
{
    using TarvoEngine::RenderTexture;
    qv::Ref<RenderTexture> temp = RenderTexture::GetTemporary(256, 256);
    ASSERT_FALSE(temp.IsNull());
    EXPECT_EQ(temp->get_width(), 256);
    const auto& native = *static_cast<::RenderTexture*>(GetCachedNativePointer(temp.get()));
    // No depth was asked for, so the temporary texture has none. The 24-bit request below gets
    // format 2, the same mapping as for created textures.
    EXPECT_EQ(native.GetDepthFormat(), 0);
    RenderTexture::ReleaseTemporary(temp);
    // Releasing null is accepted and does nothing.
    RenderTexture::ReleaseTemporary(nullptr);

    qv::Ref<RenderTexture> deep = RenderTexture::GetTemporary(64, 32, 24);
    EXPECT_EQ(static_cast<::RenderTexture*>(GetCachedNativePointer(deep.get()))->GetDepthFormat(), 2);
    RenderTexture::ReleaseTemporary(deep);

    qv::Ref<RenderTexture> own = RenderTexture::Create(8, 8, 0);
    {
        ConsoleCapture console;
        // The pool refuses a texture it did not hand out and logs this. Ownership stays with the
        // test, which destroys the texture itself.
        RenderTexture::ReleaseTemporary(own);
        EXPECT_TRUE(console.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"))
            << console.Text();
    }
    TarvoEngine::Object::DestroyImmediate(own);
}

TEST_F(TextureBindings, ANewRenderTextureAsksForSRGBByItsReadWriteModeAndTheColourSpace)
{
    using TarvoEngine::RenderTexture;
    using TarvoEngine::RenderTextureReadWrite;
    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(::TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(settings->GetInstanceID());
    // The slot refers to this same object, so changing its colour space inside the loop is enough
    // for each row.
    ScopedManager slot(kPlayerSettings, settings);
    struct Case
    {
        int colorSpace;
        RenderTextureReadWrite mode;
        bool sRGB;
    };
    // The engine grants sRGB in linear colour space only.
    for (const Case& c :
         {Case{0, RenderTextureReadWrite::Default, false}, Case{1, RenderTextureReadWrite::Default, true},
          Case{1, RenderTextureReadWrite::Linear, false}, Case{1, RenderTextureReadWrite::sRGB, true}})
    {
        // The last digit of the trace is the colour space and the part before it is the mode, so a
        // failing row can be told from the number.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.colorSpace);
        settings->m_ActiveColorSpace = c.colorSpace;
        qv::Ref<RenderTexture> rt = RenderTexture::Create(4, 4, 0, TarvoEngine::RenderTextureFormat::ARGB32, c.mode);
        EXPECT_EQ(static_cast<::RenderTexture*>(GetCachedNativePointer(rt.get()))->GetSRGBReadWrite(), c.sRGB);
        TarvoEngine::Object::DestroyImmediate(rt);
    }
}
