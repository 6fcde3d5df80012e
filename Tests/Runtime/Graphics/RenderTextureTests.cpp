// Render textures on the recording device with a capability record of the test's own: the
// description and its setters, the refusals of creation, sample fallback, memory figures,
// activation (resolve of outgoing targets, viewport, back-buffer fallback) and the stored form.
#include "GraphicsTestSupport.h"
#include "Runtime/Graphics/GraphicsScriptNatives.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
using RenderTextureTest = RenderTargetTest;
} // namespace

TEST_F(RenderTextureTest, ANewRenderTextureHasTheDefaultDescription)
{
    RenderTexture* texture = NewTexture();
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_TRUE(texture->GetAutoGenerateMips());
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_FALSE(texture->IsCreated());
    // 256 * 256 pixels at 4 bytes of colour and 4 of depth: 65536 * 8 = 524288.
    EXPECT_EQ(texture->GetMemoryUsage(), 524288u);
    texture->SetAntiAliasing(4);
    // Four samples multiply the whole figure by 4. Nothing is added for a resolve surface.
    EXPECT_EQ(texture->GetMemoryUsage(), 2097152u);
}

TEST_F(RenderTextureTest, MemorySizesAreSixtyFourBit)
{
    RenderTextureDesc desc;
    desc.width = desc.height = 16384;
    desc.colorFormat = 11; // 16 bytes per pixel
    desc.depthFormat = 0;
    // 2^14 * 2^14 * 2^4 = 2^32, the first value a 32-bit size cannot hold; it would wrap to 0. The
    // ull suffixes keep the expected side from overflowing as well.
    EXPECT_EQ(GetRenderTextureMemorySize(desc, false), 16384ull * 16384ull * 16ull);
    desc.dimension = kTexDimCube;
    EXPECT_EQ(GetRenderTextureMemorySize(desc, false), 16384ull * 16384ull * 16ull * 6ull);
    desc.dimension = kTexDim2D;
    desc.colorFormat = 0;
    desc.flags |= kRTFlagMipMap;
    // The mip chain adds a third: 2^30 bytes * 4 / 3 = 1431655765 after integer division. The
    // second argument decides whether it is counted, since the flag alone changes nothing in the
    // next check.
    EXPECT_EQ(GetRenderTextureMemorySize(desc, true), 16384ull * 16384ull * 4ull * 4ull / 3ull);
    EXPECT_EQ(GetRenderTextureMemorySize(desc, false), 16384ull * 16384ull * 4ull);
}

TEST_F(RenderTextureTest, CreateRefusesDescriptionsTheDeviceCannotMake)
{
    struct Case
    {
        int width, height, dimension, format, volumeDepth;
        const char* message;
    };
    // The sizes called too large cannot be rescued by halving: 3000 x 2000 is no power of two. The
    // 0x7fffffff entries would overflow 32-bit arithmetic and must still be refused. A 3D texture
    // of depth 0 gets the same message as one that is too large.
    const Case cases[] = {
        {0, 64, kTexDim2D, 0, 1, "RenderTexture.Create failed: width & height must be larger than 0"},
        {64, -3, kTexDim2D, 0, 1, "RenderTexture.Create failed: width & height must be larger than 0"},
        {300, 300, kTexDimCube, 0, 1,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {256, 128, kTexDimCube, 0, 1,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {3000, 2000, kTexDim2D, 0, 1, "RenderTexture.Create failed: requested size is too large."},
        {0x7fffffff, 64, kTexDim2D, 0, 1, "RenderTexture.Create failed: requested size is too large."},
        {64, 64, kTexDim2DArray, 0, 0x7fffffff, "RenderTexture.Create failed: requested size is too large."},
        {64, 64, kTexDim3D, 0, 0, "RenderTexture.Create failed: requested size is too large."},
        {64, 64, kTexDim2D, 5, 1, "RenderTexture.Create failed: format unsupported - 5."},
        {64, 64, kTexDimCube, 1, 1, "RenderTexture.Create failed: cubemap not supported."},
        {64, 64, kTexDimCubeArray, 0, 6, "RenderTexture.Create failed: CubeArray textures are not supported."},
    };
    // Needed by the format 5 entry, and set before any texture in the loop is created.
    GetGraphicsCaps().supportsRenderTextureFormat[5] = false;
    for (const Case& c : cases)
    {
        // A fresh texture per case, so no setting carries over from the case before.
        RenderTexture* texture = NewTexture(c.width, c.height);
        texture->SetDimension(c.dimension);
        texture->SetColorFormat(c.format);
        texture->SetVolumeDepth(c.volumeDepth);
        ConsoleCapture console;
        EXPECT_FALSE(texture->Create()) << c.message;
        // The whole log is compared, so a refusal gives exactly one message and later checks add
        // none.
        EXPECT_EQ(MessagesOf(console), std::string(c.message) + "\n");
        EXPECT_FALSE(texture->IsCreated());
    }
    // Every refusal comes before the device is asked for a surface, and none leaves anything in
    // the memory total.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_CreateRenderColorSurface), 0u);
    EXPECT_EQ(RenderTexture::GetTotalCreatedMemory(), 0u);

    // A tiny device maximum refuses power-of-two sizes it cannot halve to.
    GetGraphicsCaps().maxRenderTextureSize = 2;
    // Halving stops at 4, and 4 is still above the maximum of 2, so the size cannot be made to fit
    // and creation fails.
    RenderTexture* texture = NewTexture(8, 8);
    ConsoleCapture console;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(MessagesOf(console), "RenderTexture.Create failed: maxRenderTextureSize(2) is too small\n");
}

TEST_F(RenderTextureTest, PowerOfTwoSizesAboveTheMaximumAreHalved)
{
    // One halving reaches the test device's maximum of 2048. It happens without a message, and the
    // description itself is rewritten, so GetWidth reports the new size.
    RenderTexture* square = NewTexture(4096, 4096);
    ConsoleCapture console;
    ASSERT_TRUE(square->Create());
    EXPECT_EQ(MessagesOf(console), "");
    EXPECT_EQ(square->GetWidth(), 2048);
    EXPECT_EQ(square->GetHeight(), 2048);
    EXPECT_EQ(square->GetColorSurfaceHandle()->width, 2048);
    // Both sides halve together, never below 4.
    RenderTexture* tall = NewTexture(8, 8192);
    ASSERT_TRUE(tall->Create());
    // 8192 needs two halvings to reach 2048. The width goes from 8 to 4 in the first and is held
    // at 4 in the second, where it would have become 2.
    EXPECT_EQ(tall->GetWidth(), 4);
    EXPECT_EQ(tall->GetHeight(), 2048);
}

TEST_F(RenderTextureTest, WidthZeroFallsBackToTheBackBuffer)
{
    RenderTexture* texture = NewTexture(0, 64);
    ConsoleCapture console;
    // Activation tries to create the texture. When that fails it still returns true, with the back
    // buffer bound and no active texture, so callers cannot read the result as proof that their
    // texture is bound.
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(MessagesOf(console), "RenderTexture.Create failed: width & height must be larger than 0\n");
    EXPECT_TRUE(m_Device.GetActiveRenderColorSurface(0)->backBuffer);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Without a camera or screen manager the viewport is the back buffer's.
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 320, 200}));
}

TEST_F(RenderTextureTest, SettersCheckValuesAndRefuseOnceCreated)
{
    RenderTexture* texture = NewTexture(64, 64);
    {
        ConsoleCapture console;
        texture->SetAntiAliasing(3);
        // 26 is the first value past the valid colour formats and -1 lies below them, so both ends
        // of the range are checked.
        texture->SetColorFormat(26);
        texture->SetColorFormat(-1);
        texture->SetDepthFormat(3);
        texture->SetDimension(7);
        EXPECT_EQ(MessagesOf(console), "Invalid antiAliasing value (must be 1, 2, 4 or 8)\n"
                                       "Invalid RenderTextureFormat!\n"
                                       "Invalid RenderTextureFormat!\n"
                                       "Invalid DepthBufferFormat!\n"
                                       "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, "
                                       "CubeArray are supported)\n");
    }
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    ASSERT_TRUE(texture->Create());
    ConsoleCapture console;
    // Equal values of these four are silent; width is refused even when equal.
    texture->SetDepthFormat(2);
    texture->SetDimension(kTexDim2D);
    texture->SetVolumeDepth(1);
    texture->SetAntiAliasing(1);
    EXPECT_EQ(MessagesOf(console), "");
    // The texture is already 64 wide, so this call would change nothing and is still refused.
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->SetAntiAliasing(2);
    texture->SetRenderTextureDesc(RenderTextureDesc());
    EXPECT_EQ(MessagesOf(console), "Setting width of already created render texture is not supported!\n"
                                   "Setting height of already created render texture is not supported!\n"
                                   "Setting anti-aliasing of already created render texture is not supported!\n"
                                   "Setting render texture desc of already created render texture is not supported!\n");
    // The 32 asked for above was not stored.
    EXPECT_EQ(texture->GetHeight(), 64);
}

TEST_F(RenderTextureTest, ScriptCallsMapDepthBitsAndUseThePool)
{
    RenderTexture* texture = CreateScriptRenderTexture();
    // Registered with the fixture's objects, as the test made it outside NewTexture.
    m_Objects.push_back(texture);
    EXPECT_TRUE(texture->GetFlags() & kRTFlagCreatedFromScript);
    EXPECT_FALSE(texture->IsCreated());
    // More than 16 bits give format 2, 1 to 16 give format 1, and 0 or less gives no depth. 17 and
    // 1 sit at the edges of those ranges.
    const std::pair<int, int> cases[] = {{24, 2}, {32, 2}, {17, 2}, {16, 1}, {1, 1}, {0, 0}, {-5, 0}};
    for (const auto& c : cases)
    {
        SetRenderTextureDepthBits(*texture, c.first);
        EXPECT_EQ(texture->GetDepthFormat(), c.second) << c.first;
    }
    // The texture was described but never created; activating it creates it.
    SetActiveRenderTextureFromScript(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    SetActiveRenderTextureFromScript(nullptr); // NOLINT(scoped-global): the setter's own case, null ends it
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    RenderTexture* temporary = GetTemporaryRenderTexture(32, 32, 24, 0, 0, 1, 0);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->GetDepthFormat(), 2);
    EXPECT_FALSE(temporary->IsCreated()) << "made on first use";
    // 3 is no valid sample count, so the pool returns null and keeps nothing: the free count below
    // is 1 after the single release.
    EXPECT_EQ(GetTemporaryRenderTexture(32, 32, 0, 0, 0, 3, 0), nullptr);
    ReleaseTemporaryRenderTexture(temporary);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1u);
}

TEST_F(RenderTextureTest, DepthTextureWithoutDepthBitsGetsSixteenBits)
{
    RenderTexture* texture = NewTexture(64, 64);
    texture->SetColorFormat(kRTFormatDepth);
    texture->SetDepthFormat(0);
    ConsoleCapture console;
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(MessagesOf(console), "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth "
                                   "buffer. Changing to a 16 bit depth buffer.\n");
    // The correction is written back to the description, so the getter agrees with the surface
    // that was made.
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    // The depth surface carries the texture; the colour surface is a record without storage.
    EXPECT_EQ(texture->GetDepthSurfaceHandle()->textureID, texture->GetTextureID().m_ID);
    EXPECT_EQ(texture->GetColorSurfaceHandle()->textureID, 0);
    EXPECT_NE(texture->GetColorSurfaceHandle()->flags & 0x40u, 0u);
}

TEST_F(RenderTextureTest, SamplesFallBackToWhatBothFormatsTake)
{
    RenderTexture* texture = NewTexture(64, 64);
    // The test's capability record offers no 8 samples for these formats, so creation goes down to
    // 4.
    texture->SetAntiAliasing(8);
    ASSERT_TRUE(texture->Create());
    // Colour, resolve and depth surfaces; the resolve surface carries the texture.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_CreateRenderColorSurface), 2u);
    EXPECT_EQ(texture->GetColorSurfaceHandle()->samples, 4);
    EXPECT_EQ(texture->GetColorSurfaceHandle()->textureID, 0);
    ASSERT_NE(texture->GetResolvedColorSurfaceHandle(), nullptr);
    EXPECT_EQ(texture->GetResolvedColorSurfaceHandle()->samples, 1);
    EXPECT_EQ(texture->GetResolvedColorSurfaceHandle()->textureID, texture->GetTextureID().m_ID);
    EXPECT_EQ(texture->GetDepthSurfaceHandle()->samples, 4);

    // A depth format that takes only one sample keeps the texture single-sampled.
    GetGraphicsCaps().msaaDepthSampleCountMask[2] = 1;
    RenderTexture* single = NewTexture(64, 64);
    single->SetAntiAliasing(4);
    ASSERT_TRUE(single->Create());
    EXPECT_EQ(single->GetColorSurfaceHandle()->samples, 1);
    // With one sample there is nothing to resolve, so no second surface is made.
    EXPECT_EQ(single->GetResolvedColorSurfaceHandle(), nullptr);
}

TEST_F(RenderTextureTest, SwitchingAwayFromAMultisampledTargetResolvesItOnce)
{
    RenderTexture* texture = NewTexture(64, 32);
    texture->SetAntiAliasing(4);
    // Creates the texture on the way, so no separate Create is needed.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 64, 32}));
    // Binding it again resolves nothing; switching away resolves once; again from the back buffer
    // nothing more.
    RenderTexture::SetActive(texture);
    // The target is outgoing and incoming at once here, so its samples must be left alone.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ResolveColorSurface), 0u);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ResolveColorSurface), 1u);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ResolveColorSurface), 1u);
    // The no-resolve flag of activation keeps the outgoing target as it is.
    RenderTexture::SetActive(texture);
    RenderTexture::SetActive(nullptr, 0, -1, 0, RenderTexture::kSetActiveNoResolve);
    // The count is cumulative: still 1 means this switch added no resolve.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ResolveColorSurface), 1u);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureFallsBackToTheBackBuffer)
{
    RenderTexture* texture = NewTexture(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    // It is the only created texture, so the total equals its own size. The check after Release
    // then expects exactly 0.
    EXPECT_EQ(RenderTexture::GetTotalCreatedMemory(), texture->GetCreatedMemorySize());
    // Fetched before Release and used afterwards only as a key for the lookup, never to read the
    // surface.
    RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
    EXPECT_EQ(RenderTexture::FindFromSurface(color), texture);
    ConsoleCapture console;
    texture->Release();
    EXPECT_EQ(MessagesOf(console), "Releasing render texture that is set to be RenderTexture.active!\n");
    EXPECT_TRUE(m_Device.GetActiveRenderColorSurface(0)->backBuffer);
    EXPECT_FALSE(texture->IsCreated());
    // The surface map must drop its entry on release, or a lookup could return a texture that no
    // longer has this surface.
    EXPECT_EQ(RenderTexture::FindFromSurface(color), nullptr);
    EXPECT_EQ(RenderTexture::GetTotalCreatedMemory(), 0u);
    // Described again: setters work, and a later Create makes fresh surfaces.
    texture->SetWidth(32);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetColorSurfaceHandle()->width, 32);
}

TEST_F(RenderTextureTest, CameraViewportAppliesToTheBackBuffer)
{
    // Static so that the lambda can use it without a capture; only a lambda without captures
    // converts to the plain function pointer the hook takes.
    static const RectInt kViewport{10, 20, 300, 150};
    RenderTextureCameraHooks hooks = {};
    hooks.getCurrentCamera = [](RenderTextureCameraInfo& out)
    {
        out = {};
        out.screenViewport = kViewport;
        out.pixelWidth = 300;
        out.pixelHeight = 150;
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
    RenderTexture::SetActive(nullptr);
    // The offset of 10, 20 is applied as well as the size.
    EXPECT_EQ(m_Device.GetViewport(), kViewport);
    // A render texture outside stereo rendering takes its own size at the mip.
    RenderTexture* texture = NewTexture(64, 64);
    // Has to come before SetActive, which creates the texture and so fixes its mip setting.
    texture->SetMipMap(true);
    RenderTexture::SetActive(texture, 2);
    // Mip 2 halves each side twice: 64 / 4 = 16. The camera hook is still installed and has no
    // effect on a render texture here.
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{0, 0, 16, 16}));
}

// Writes one object, compares it with bytes assembled by hand, then reads it back three ways. The
// values differ from a new texture's, so a field that was not read would show.
TEST_F(RenderTextureTest, StoredFormRoundTripsUnderEveryTransferKind)
{
    RenderTexture* source = NewTexture(128, 64);
    source->SetName("target");
    source->SetAntiAliasing(2);
    source->SetDepthFormat(1);
    source->SetColorFormat(2);
    source->SetMipMap(true);
    source->SetDimension(kTexDim2DArray);
    source->SetVolumeDepth(3);
    source->GetSettingsForEdit() = GLTextureSettings{2, 3, 0.5f, 0};
    const LabelVector<uint8_t> bytes = WriteObject(*source);

    // Name, then width, height, anti-aliasing, depth format before colour format, three flag
    // bytes, alignment, the sampler settings, dimension and volume depth.
    LabelVector<uint8_t> expected;
    // Appends a word in native little-endian order, or swapped when big is set.
    auto u32 = [&](uint32_t v, bool big)
    {
        if (big)
            v = __builtin_bswap32(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        expected.insert(expected.end(), p, p + 4);
    };
    auto build = [&](bool big)
    {
        expected.clear();
        // The name is its length, 6, then six characters and two zero bytes, so that the next word
        // starts at a multiple of 4.
        u32(6, big);
        for (char c : std::string("target"))
            expected.push_back(static_cast<uint8_t>(c));
        expected.insert(expected.end(), {0, 0});
        for (uint32_t v : {128u, 64u, 2u, 1u, 2u})
            u32(v, big);
        // Mip map on, mip generation on, sRGB off, then one byte of padding.
        expected.insert(expected.end(), {1, 1, 0, 0});
        float bias = 0.5f;
        uint32_t biasBits;
        // The float is copied as its bits, so it goes through the same word writer and is swapped
        // like the integers.
        memcpy(&biasBits, &bias, 4);
        for (uint32_t v : {2u, 3u, biasBits, 0u, 5u, 3u})
            u32(v, big);
        // Returns a copy. The shared buffer is cleared on every call, so the little-endian result
        // must not refer to it.
        return expected;
    };
    const LabelVector<uint8_t> little = build(false);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(little.begin(), little.end()));
    const LabelVector<uint8_t> big = build(true);

    TypeTree tree;
    // The type tree describes the stored layout for the tolerant read, the third kind below.
    GenerateTypeTree(*source, "RenderTexture", tree, 0);
    for (int kind = 0; kind < 3; ++kind)
    {
        RenderTexture* read = NewTexture();
        // Both flags are set beforehand to tell them apart after the read. sRGB is stored as 0 and
        // must be cleared, while random write is not stored and must survive.
        read->SetFlagBits(kRTFlagSRGB, true);
        read->SetFlagBits(kRTFlagRandomWrite, true);
        ConsoleCapture console;
        // Kind 0 reads native bytes, kind 1 reads the big-endian copy with swapping, and kind 2
        // matches fields through the type tree.
        if (kind == 0)
            ReadObject<BinaryStreamReader>(*read, bytes);
        else if (kind == 1)
            ReadObject<SwappedBinaryStreamReader>(*read, big);
        else
            ReadObjectTolerant(*read, bytes, tree);
        EXPECT_EQ(MessagesOf(console), "") << kind;
        EXPECT_STREQ(read->GetName(), "target");
        EXPECT_EQ(read->GetWidth(), 128);
        EXPECT_EQ(read->GetHeight(), 64);
        EXPECT_EQ(read->GetAntiAliasing(), 2);
        EXPECT_EQ(read->GetDepthFormat(), 1);
        EXPECT_EQ(read->GetColorFormat(), 2);
        EXPECT_EQ(read->GetDimension(), kTexDim2DArray);
        EXPECT_EQ(read->GetVolumeDepth(), 3);
        EXPECT_EQ(read->GetSettings().m_FilterMode, 2);
        EXPECT_FLOAT_EQ(read->GetSettings().m_MipBias, 0.5f);
        // Exactly the three stored bits change.
        EXPECT_EQ(read->GetFlags() & 0x17u, uint32_t(kRTFlagMipMap | kRTFlagGenerateMips | kRTFlagRandomWrite)) << kind;
        // Written again in native order, all three reads must give the first bytes back, the
        // swapped one included.
        const LabelVector<uint8_t> again = WriteObject(*read);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) << kind;
    }

    // The remapper has no references to visit and changes nothing.
    struct Identity : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } identity;
    PPtrRemapper remapper(identity, 0, true);
    source->TransferPPtrRemapper(remapper);
    const LabelVector<uint8_t> after = WriteObject(*source);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), bytes.begin(), bytes.end()));
}

TEST_F(RenderTextureTest, HostileStoredDescriptionsLoadAsTheDefault)
{
    struct Case
    {
        // Named here in the order of the table's columns, with the depth format before the colour
        // format as in the stored bytes.
        int32_t width, height, samples, depthFormat, colorFormat, dimension, volumeDepth;
    };
    // Each row has at least one bad value: size, sample count, depth format, colour format,
    // dimension or volume depth. 4096 is refused here, although Create would halve such a side on
    // a power-of-two texture.
    const Case cases[] = {
        {0, 64, 1, 2, 0, 2, 1},           {64, -1, 1, 2, 0, 2, 1},
        {4096, 64, 1, 2, 0, 2, 1},        {0x7fffffff, 0x7fffffff, 1, 2, 0, 2, 1},
        {64, 64, 3, 2, 0, 2, 1},          {64, 64, 16, 2, 0, 2, 1},
        {64, 64, 1, 9, 0, 2, 1},          {64, 64, 1, 2, 26, 2, 1},
        {64, 64, 1, 2, -7, 2, 1},         {64, 64, 1, 2, 0, 1, 1},
        {64, 64, 1, 2, 0, 7, 1},          {64, 64, 1, 2, 0, 5, 0},
        {64, 64, 1, 2, 0, 3, 0x7fffffff},
    };
    RenderTexture* writer = NewTexture(64, 64);
    for (const Case& c : cases)
    {
        // Written through the fields' own transfer, then patched to the hostile values.
        LabelVector<uint8_t> bytes = WriteObject(*writer);
        // An empty name is stored as its length word alone, with no characters or padding, so the
        // width starts at byte 4.
        const size_t base = 4; // empty name
        const int32_t fields[5] = {c.width, c.height, c.samples, c.depthFormat, c.colorFormat};
        // Overwrites 20 bytes in one go, so the array has to follow the stored order exactly.
        memcpy(bytes.data() + base, fields, sizeof(fields));
        // Dimension and volume depth are the last two words. Counting from the end avoids
        // depending on the flags and sampler settings in between.
        const size_t tail = bytes.size() - 8;
        memcpy(bytes.data() + tail, &c.dimension, 4);
        memcpy(bytes.data() + tail + 4, &c.volumeDepth, 4);

        RenderTexture* read = NewTexture();
        ConsoleCapture console;
        ReadObject<BinaryStreamReader>(*read, bytes);
        EXPECT_TRUE(console.Contains("has an invalid description")) << c.width << " " << c.samples;
        // One bad field discards the whole description: a row of 64 x 64 with 3 samples loads as
        // 256 x 256 with 1 sample, not as 64 x 64 with the samples corrected.
        const RenderTextureDesc loaded = read->GetRenderTextureDesc();
        EXPECT_EQ(loaded.width, 256);
        EXPECT_EQ(loaded.height, 256);
        EXPECT_EQ(loaded.samples, 1);
        EXPECT_EQ(loaded.colorFormat, 0);
        EXPECT_EQ(loaded.depthFormat, 2);
        EXPECT_EQ(loaded.dimension, kTexDim2D);
        EXPECT_EQ(loaded.volumeDepth, 1);
        // Finishing the load must not create surfaces. The count after the loop confirms it for
        // all rows.
        read->OnAfterLoad(0);
        EXPECT_FALSE(read->IsCreated());
    }
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_CreateRenderColorSurface), 0u);
}

// Unlike loading, this call judges each field alone: a refused value keeps the old one and the
// valid ones are still taken.
TEST_F(RenderTextureTest, DescriptionValuesTheSettersRefuseKeepThePreviousOnes)
{
    RenderTexture* texture = NewTexture(64, 64);
    RenderTextureDesc desc;
    desc.width = 32;
    desc.height = 16;
    desc.samples = 3;
    desc.colorFormat = 40;
    desc.depthFormat = 9;
    desc.dimension = 1;
    ConsoleCapture console;
    texture->SetRenderTextureDesc(desc);
    // Samples, colour format and depth format each log a message with "Invalid". The dimension's
    // message is worded differently and is looked for on its own.
    EXPECT_EQ(console.Count("Invalid"), 3u);
    EXPECT_TRUE(console.Contains("Setting unsupported RenderTexture dimension 1"));
    const RenderTextureDesc& now = texture->GetRenderTextureDesc();
    // The new size went in although four other fields of the same description were refused.
    EXPECT_EQ(now.width, 32);
    EXPECT_EQ(now.height, 16);
    EXPECT_EQ(now.samples, 1);
    EXPECT_EQ(now.colorFormat, 0);
    EXPECT_EQ(now.depthFormat, 2);
    EXPECT_EQ(now.dimension, kTexDim2D);
}
