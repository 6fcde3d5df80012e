// The temporary pool on the recording device: reuse by description, names, double releases,
// camera-relative sizes, refused descriptions, ageing; and the stereo eye textures over it.
#include "GraphicsTestSupport.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/GrabPass.h"

namespace
{
// Answers the camera hook with fixed sizes. Returning true reports that a camera exists, and the
// record is reset first so that nothing is carried over from the caller.
bool Camera1024x768(RenderTextureCameraInfo& out)
{
    out = {};
    out.pixelWidth = 1024;
    out.pixelHeight = 768;
    out.screenViewport = RectInt{0, 0, 1024, 768};
    return true;
}

class RenderBufferManagerTest : public RenderTargetTest
{
  protected:
    RenderBufferManager& Pool() { return GetRenderBufferManager(); }
    // Fields other than the size keep their defaults. Tests change a copy before asking the pool,
    // so each request differs only in what its test sets.
    RenderTextureDesc Desc(int width = 256, int height = 256) const
    {
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        return desc;
    }
    // Looks the object up by ID instead of through its pointer, so it can be asked about a texture
    // that has already been destroyed. Read the ID while the texture still lives.
    bool Alive(int32_t instanceID) const { return InstanceIDToObjectNoLoad(instanceID) != nullptr; }
};
} // namespace

TEST_F(RenderBufferManagerTest, ReleasedTextureIsHandedOutAgainWithItsName)
{
    RenderTexture* first = Pool().GetTempBuffer(Desc());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(Pool().GetCreatedCount(), 1);
    Pool().ReleaseTempBuffer(first);
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    RenderTexture* again = Pool().GetTempBuffer(Desc());
    // The same pointer together with a created count still at 1 shows that nothing new was made.
    // The number in the name is not used up either, which is why the next new texture is number 2.
    EXPECT_EQ(again, first);
    EXPECT_EQ(Pool().GetCreatedCount(), 1);
    EXPECT_STREQ(again->GetName(), "TempBuffer 1 256x256");
    EXPECT_EQ(again->GetFilterMode(), 1);
    EXPECT_EQ(again->GetWrapMode(), 1);
    // A different description makes another.
    RenderTexture* other = Pool().GetTempBuffer(Desc(128, 64));
    EXPECT_NE(other, first);
    EXPECT_STREQ(other->GetName(), "TempBuffer 2 128x64");
}

TEST_F(RenderBufferManagerTest, ReleasingTwiceLogsTheSecondTime)
{
    RenderTexture* texture = Pool().GetTempBuffer(Desc());
    ConsoleCapture console;
    Pool().ReleaseTempBuffer(texture);
    // Null is accepted silently: the console is still empty after one valid release and this one.
    Pool().ReleaseTempBuffer(nullptr);
    EXPECT_EQ(MessagesOf(console), "");
    Pool().ReleaseTempBuffer(texture);
    EXPECT_EQ(MessagesOf(console), "Attempting to release RenderTexture that were not gotten as a temp buffer\n");
    // The refused release adds no second entry. A duplicate in the free list would let two callers
    // receive the same texture.
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    // A texture the pool never handed out is refused the same way.
    RenderTexture* own = NewTexture();
    Pool().ReleaseTempBuffer(own);
    // The capture still holds the message of the double release, so a count of 2 means this
    // release logged exactly one more.
    EXPECT_EQ(console.Count("not gotten as a temp buffer"), 2u);
}

TEST_F(RenderBufferManagerTest, SizesBelowOneFollowTheCurrentCamera)
{
    // No camera hook is installed at this point, so a relative size has nothing to follow and the
    // request returns null.
    EXPECT_EQ(Pool().GetTempBuffer(Desc(-2, -2)), nullptr) << "no camera";
    RenderTextureCameraHooks hooks = {};
    hooks.getCurrentCamera = &Camera1024x768;
    SetRenderTextureCameraHooks(hooks);
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // Zero takes the camera's size and -n divides it: -2 gives 1024 / 2 = 512 and -4 gives 768 / 4
    // = 192. With a width of -2 the height of 100 is not kept; the camera's 768 is used. The
    // smallest int, written as a subtraction to stay in int, must end at 1 and not at 0.
    for (const Case& c :
         {Case{0, 0, 1024, 768}, Case{-2, -2, 512, 384}, Case{-2, 100, 512, 768}, Case{-0x7fffffff - 1, -4, 1, 192}})
    {
        RenderTexture* texture = Pool().GetTempBuffer(Desc(c.width, c.height));
        ASSERT_NE(texture, nullptr) << c.width;
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}

// In turn: a sample count of 3, a cube whose sides differ, a cube whose side is no power of two,
// and a cube with a camera-relative size.
TEST_F(RenderBufferManagerTest, DescriptionsThePoolRefuse)
{
    RenderTextureDesc samples = Desc();
    samples.samples = 3;
    RenderTextureDesc cube = Desc(256, 128);
    cube.dimension = kTexDimCube;
    RenderTextureDesc npotCube = Desc(300, 300);
    npotCube.dimension = kTexDimCube;
    RenderTextureDesc relativeCube = Desc(-2, -2);
    relativeCube.dimension = kTexDimCube;
    for (const RenderTextureDesc& desc : {samples, cube, npotCube, relativeCube})
        EXPECT_EQ(Pool().GetTempBuffer(desc), nullptr);
    // The refusals come before anything is made, so no texture is counted.
    EXPECT_EQ(Pool().GetCreatedCount(), 0);
}

TEST_F(RenderBufferManagerTest, MatchingIgnoresTheMipFlagAndTakesTheOldestRelease)
{
    RenderTextureDesc withMips = Desc();
    withMips.flags |= kRTFlagMipMap;
    RenderTexture* a = Pool().GetTempBuffer(withMips);
    RenderTexture* b = Pool().GetTempBuffer(Desc());
    // The order of these two releases decides the result: a goes back first and is handed out
    // first, although it was made with the mip flag and the request has none.
    Pool().ReleaseTempBuffer(a);
    Pool().ReleaseTempBuffer(b);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), a);
    EXPECT_EQ(Pool().GetTempBuffer(Desc()), b);
    // Random write is one of the compared bits.
    RenderTextureDesc randomWrite = Desc();
    randomWrite.flags |= kRTFlagRandomWrite;
    // a has to be free here. While taken it could not be handed out at all, and the check below
    // would prove nothing about the random write bit.
    Pool().ReleaseTempBuffer(a);
    GetGraphicsCaps().supportsRandomWriteFormat[0] = true;
    EXPECT_NE(Pool().GetTempBuffer(randomWrite), a);
}

TEST_F(RenderBufferManagerTest, AnUnusedTextureSurvivesFifteenStepsAndTheSixteenthDestroysIt)
{
    RenderTexture* texture = Pool().GetTempBuffer(Desc());
    // Kept because the pointer must not be used once the pool has destroyed the texture.
    const int32_t id = texture->GetInstanceID();
    Pool().ReleaseTempBuffer(texture);
    // The limit is exceeded, not reached: fifteen steps with a limit of 15 leave the texture
    // alive, and the next one removes it.
    for (int step = 1; step <= 15; ++step)
    {
        Pool().GarbageCollect(15);
        ASSERT_TRUE(Alive(id)) << step;
    }
    Pool().GarbageCollect(15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    // After a scene load every free texture goes at once; taken ones stay.
    RenderTexture* taken = Pool().GetTempBuffer(Desc());
    RenderTexture* freed = Pool().GetTempBuffer(Desc());
    const int32_t freedID = freed->GetInstanceID();
    Pool().ReleaseTempBuffer(freed);
    // With a limit of 0 one step is enough, by the same rule that needs sixteen steps for 15. The
    // taken texture is not touched.
    Pool().GarbageCollect(0);
    EXPECT_FALSE(Alive(freedID));
    EXPECT_TRUE(Alive(taken->GetInstanceID()));
}

TEST_F(RenderBufferManagerTest, AFreeTextureDestroyedElsewhereIsSkippedAndDropped)
{
    RenderTexture* texture = Pool().GetTempBuffer(Desc());
    Pool().ReleaseTempBuffer(texture);
    // The pool is not told, so its free list still has an entry for a texture that no longer
    // exists.
    DestroySingleObject(texture);
    RenderTexture* fresh = Pool().GetTempBuffer(Desc());
    ASSERT_NE(fresh, nullptr);
    // The request matched the dead entry's description, yet a second texture was made instead of a
    // stale pointer being returned.
    EXPECT_EQ(Pool().GetCreatedCount(), 2);
    // Sixteen steps at a limit of 15 are enough to drop the dead entry. The fresh texture is still
    // taken, so it does not show in the free count.
    for (int step = 0; step < 16; ++step)
        Pool().GarbageCollect(15);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
}

TEST_F(RenderBufferManagerTest, ScriptRequestsCreateOnFirstUseAndDiscardOnReuse)
{
    RenderTexture* texture = Pool().GetTempBuffer(64, 64, DepthFormatFromBits(24), 0, kRBCreateFromScript, 1, 0, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
    // Created by hand, so that the reuse below has surfaces whose contents can be discarded.
    ASSERT_TRUE(texture->Create());
    Pool().ReleaseTempBuffer(texture);
    // Clears the record so that the count below covers the reuse alone.
    m_Device.ClearCalls();
    EXPECT_EQ(Pool().GetTempBuffer(64, 64, DepthFormatFromBits(24), 0, kRBCreateFromScript, 1, 0, 1), texture);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_DiscardContents), 2u);
    // Zero depth bits give depth format 0, so this request cannot be met by the texture with
    // format 2.
    EXPECT_EQ(Pool().GetTempBuffer(64, 64, DepthFormatFromBits(0), 0, 0, 1, 0, 1)->GetDepthFormat(), 0);
}

TEST_F(RenderBufferManagerTest, CleanupDestroysTakenAndFreeTextures)
{
    const int32_t taken = Pool().GetTempBuffer(Desc())->GetInstanceID();
    RenderTexture* freed = Pool().GetTempBuffer(Desc());
    Pool().ReleaseTempBuffer(freed);
    // The pointer is still valid after the release, since the pool keeps the texture; only Cleanup
    // destroys it.
    const int32_t freedID = freed->GetInstanceID();
    Pool().Cleanup();
    EXPECT_FALSE(Alive(taken));
    EXPECT_FALSE(Alive(freedID));
    EXPECT_EQ(Pool().GetTakenCount(), 0u);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
}

TEST_F(RenderBufferManagerTest, StereoTexturesComeFromThePool)
{
    RenderTextureDesc desc = Desc(64, 64);
    {
        StereoRenderTexture stereo;
        EXPECT_TRUE(stereo.IsEmpty());
        stereo.Allocate(desc);
        RenderTexture* first = stereo.GetEyeTexture(0);
        ASSERT_NE(first, nullptr);
        // Without VR usage both eyes share one texture.
        EXPECT_EQ(stereo.GetEyeTexture(1), first);
        ConsoleCapture console;
        // A second Allocate is refused with a message and keeps the texture it has, so the first
        // one is not lost to the pool.
        stereo.Allocate(desc);
        EXPECT_EQ(MessagesOf(console), "StereoRenderTexture already allocated.\n");
        EXPECT_EQ(stereo.GetEyeTexture(0), first);
        stereo.Release();
        EXPECT_TRUE(stereo.IsEmpty());
        stereo.Release();
        EXPECT_EQ(console.Count("Can't release a temp StereoRenderTexture that is not allocated."), 1u);
        // The repeated Release gives nothing back a second time.
        EXPECT_EQ(Pool().GetFreeCount(), 1u);
    }
    // VR usage 1: a texture per eye; the holder returns both when it goes.
    desc.vrUsage = 1;
    {
        StereoRenderTexture stereo;
        stereo.Allocate(desc);
        EXPECT_NE(stereo.GetEyeTexture(0), stereo.GetEyeTexture(1));
        EXPECT_NE(stereo.GetEyeTexture(1), nullptr);
    }
    EXPECT_EQ(Pool().GetTakenCount(), 0u);
    // One texture from the first block plus two from this one. The free one was not reused for an
    // eye, so VR usage takes part in the matching.
    EXPECT_EQ(Pool().GetFreeCount(), 3u);
}

TEST_F(RenderBufferManagerTest, GrabTexturesAreTemporaryTexturesOfThePool)
{
    const GrabCameraInfo camera{RectInt{0, 0, 64, 32}, false, 0, 0, false, false};
    const int32_t name = PropertyIDFromName("_Refraction");
    // Starts as true so that the false checked below must have been written by the call.
    bool found = true;
    GrabTexture* grab = GetGrabTexture(camera, name, false, false, found);
    ASSERT_NE(grab, nullptr);
    EXPECT_FALSE(found);
    RenderTexture* texture = static_cast<RenderTexture*>(grab->pooled);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "GrabPass Temp");
    EXPECT_EQ(texture->GetDepthFormat(), 0);
    EXPECT_EQ(grab->color, texture->GetColorSurfaceHandle());
    EXPECT_EQ(grab->texture, texture->GetTextureID());
    EXPECT_EQ(grab->width, 64);
    EXPECT_EQ(grab->height, 32);
    // The frame's named grab is shared; the next frame takes the same texture from the pool.
    EXPECT_EQ(GetGrabTexture(camera, name, false, false, found), grab);
    EXPECT_TRUE(found);
    ReleaseGrabTextures();
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    grab = GetGrabTexture(camera, name, false, false, found);
    EXPECT_EQ(grab->pooled, texture);
    // The count is still 1, so the second grab came from the free list.
    EXPECT_EQ(Pool().GetCreatedCount(), 1);

    // Each default grab gives the previous one back first, so two in a row reuse one texture.
    m_Device.ClearCalls();
    GrabTexture* first = GetGrabTexture(camera, GetDefaultGrabTextureName(), true, true, found);
    ASSERT_NE(first, nullptr);
    // Saved now because the next default grab gives this one back; first should not be read after
    // that.
    void* firstTexture = first->pooled;
    GrabTexture* second = GetGrabTexture(camera, GetDefaultGrabTextureName(), true, true, found);
    EXPECT_EQ(second->pooled, firstTexture);
    // The named grab above is still held, so the default grabs needed a texture of their own: one
    // named, one default.
    EXPECT_EQ(Pool().GetCreatedCount(), 2);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_GrabIntoRenderTexture), 2u);
    ReleaseGrabTextures();
    EXPECT_EQ(Pool().GetTakenCount(), 0u);
    EXPECT_EQ(Pool().GetFreeCount(), 2u);

    // Emptying the pool forgets a grab texture still held.
    GetGrabTexture(camera, name, false, false, found);
    CleanupRenderBufferManager();
    EXPECT_EQ(GetGrabTextureSource().acquire, nullptr);
    // Must cope with a grab whose pooled texture was destroyed by the cleanup just before.
    ReleaseGrabTextures();
    // Brings the pool up again so that the fixture is not left without one.
    InitRenderBufferManager();
}
