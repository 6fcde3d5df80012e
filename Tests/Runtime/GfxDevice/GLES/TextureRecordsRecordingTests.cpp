// Texture units with shared samplers, sparse-texture bookkeeping and the texture registry.
#include "GLESTestSupport.h"

#include <atomic>
#include <thread>

TEST(DeviceTextureUnitsGLES, SharedSamplersAndRedundantBinds)
{
    FakeWrapper f(kGLContextLevelES3);
    f.wrapper.Caps().hasComputeShaders = true;
    DeviceStateGLES state;
    state.gl = &f.wrapper;
    SetDeviceTextureGLES(state, 5, GL_TEXTURE_2D, 2, 3);
    EXPECT_EQ(f.fake.Count("glGenSamplers"), 1u);
    EXPECT_EQ(f.fake.Count("glBindTexture"), 1u);
    EXPECT_EQ(state.unitsInUse, 3);
    // Bilinear and repeat for kind 3.
    EXPECT_TRUE(f.fake.Has("glSamplerParameteri(" + std::to_string(state.sharedSamplers[3]) + "," +
                           std::to_string(GL_TEXTURE_WRAP_S) + "," + std::to_string(GL_REPEAT) + ")"));
    f.fake.ClearCalls();
    SetDeviceTextureGLES(state, 5, GL_TEXTURE_2D, 2, 3);
    EXPECT_TRUE(f.fake.calls.empty());
    // Kind 4 binds no sampler object: the texture's own parameters apply.
    SetDeviceTextureGLES(state, 5, GL_TEXTURE_2D, 2, 4);
    EXPECT_TRUE(f.fake.Has("glBindSampler(2,0)"));
    ReleaseDeviceSamplersGLES(state);
}

TEST(SparseTexturesGLES, TilesCommitAndUploadInsideTheLevel)
{
    FakeWrapper f(kGLContextLevelES3);
    f.fake.extensions = {"GL_EXT_sparse_texture"};
    f.wrapper.LoadEntryPoints(kGLContextLevelES3);
    f.fake.integers[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 256;
    f.fake.integers[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 256;
    f.fake.integers[GL_NUM_SPARSE_LEVELS_ARB] = 3;
    const TextureID id{7001};
    const uint64_t tile = CreateSparseTexture(f.wrapper, id, 512, 512, 3, 8);
    EXPECT_EQ(tile, 256ull | (256ull << 32));
    // The mip tail (level 3 on) is committed whole at creation.
    EXPECT_TRUE(f.fake.Has("glTexPageCommitment(" + std::to_string(GL_TEXTURE_2D) + ",3,0,0,0,64,64,1,1)"));

    std::vector<uint8_t> pixels(256 * 256 * 4, 1);
    f.fake.ClearCalls();
    UploadSparseTextureTile(f.wrapper, id, 1, 0, 0, pixels.data(), pixels.size());
    EXPECT_TRUE(f.fake.Has("glTexPageCommitment(" + std::to_string(GL_TEXTURE_2D) + ",0,256,0,0,256,256,1,1)"));
    EXPECT_EQ(f.fake.Count("glTexSubImage2D(" + std::to_string(GL_TEXTURE_2D) + ",0,256,0,256,256)"), 1u);
    // Level 2 is 128 x 128: the tile is clipped to it.
    f.fake.ClearCalls();
    UploadSparseTextureTile(f.wrapper, id, 0, 0, 2, pixels.data(), pixels.size());
    EXPECT_EQ(f.fake.Count("glTexSubImage2D(" + std::to_string(GL_TEXTURE_2D) + ",2,0,0,128,128)"), 1u);
    // A tile without data is decommitted and nothing is uploaded.
    f.fake.ClearCalls();
    UploadSparseTextureTile(f.wrapper, id, 0, 0, 0, nullptr, 0);
    EXPECT_TRUE(f.fake.Has("glTexPageCommitment(" + std::to_string(GL_TEXTURE_2D) + ",0,0,0,0,256,256,1,0)"));
    EXPECT_EQ(f.fake.Count("glTexSubImage2D"), 0u);
    // Short tile data is refused.
    f.fake.ClearCalls();
    {
        ConsoleCapture console;
        UploadSparseTextureTile(f.wrapper, id, 0, 0, 0, pixels.data(), 100);
        EXPECT_TRUE(console.Contains("too short"));
    }
    EXPECT_EQ(f.fake.Count("glTexSubImage2D"), 0u);

    ForgetSparseTexture(id);
    f.fake.ClearCalls();
    UploadSparseTextureTile(f.wrapper, id, 0, 0, 0, pixels.data(), pixels.size());
    EXPECT_TRUE(f.fake.calls.empty());
    EXPECT_FALSE(IsSparseTexture(TextureID{7002}));
    TextureRegistryGLES::Get().Remove(id);
}

TEST(TextureRegistryGLES, ConcurrentReadersAndWritersStress)
{
    TextureRegistryGLES registry;
    constexpr int kWriters = 2, kReaders = 4, kRounds = 5000;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
    {
        threads.emplace_back(
            [&registry, w]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    const TextureID id{w * kRounds + i + 1};
                    TextureRecordGLES record;
                    record.name = static_cast<uint32_t>(id.m_ID);
                    record.width = id.m_ID;
                    registry.Set(id, record);
                    if (i % 3 == 0)
                        registry.Remove(id);
                }
            });
    }
    for (int r = 0; r < kReaders; ++r)
    {
        threads.emplace_back(
            [&registry, &bad, r]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    TextureRecordGLES record;
                    const TextureID id{(i * 7 + r) % (kWriters * kRounds) + 1};
                    if (registry.Find(id, record) &&
                        (record.name != static_cast<uint32_t>(id.m_ID) || record.width != id.m_ID))
                        ++bad;
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(registry.Count(), static_cast<size_t>(kWriters * (kRounds - (kRounds + 2) / 3)));
}

TEST(GLESStateCache, IndirectDrawsAndDispatchBindTheirBuffersOnce)
{
    FakeWrapper f(kGLContextLevelES3);
    GLWrapperGLES& gl = f.wrapper;
    gl.DrawArraysIndirect(0, 9, 0);
    gl.DrawArraysIndirect(0, 9, 16);
    EXPECT_EQ(f.fake.Count("glBindBuffer(" + std::to_string(GL_DRAW_INDIRECT_BUFFER) + ",9)"), 1u);
    EXPECT_EQ(f.fake.calls.back(), "glDrawArraysIndirect(" + std::to_string(GL_TRIANGLES) + ",16)");
    gl.DispatchIndirect(4, 12);
    gl.DispatchIndirect(4, 24);
    EXPECT_EQ(f.fake.Count("glBindBuffer(" + std::to_string(GL_DISPATCH_INDIRECT_BUFFER) + ",4)"), 1u);
    EXPECT_EQ(f.fake.calls.back(), "glDispatchComputeIndirect(24)");
}
