// Texture units with shared samplers, sparse-texture bookkeeping and the texture registry.
#include "GLESTestSupport.h"

#include <atomic>
#include <thread>

TEST(DeviceTextureUnitsGLES, SharedSamplersAndRedundantBinds)
{
    // The wrapper and state are set up by hand: the state only borrows the wrapper by pointer, so
    // f has to be declared first and outlive it.
    FakeWrapper f(kGLContextLevelES3);
    f.wrapper.Caps().hasComputeShaders = true;
    DeviceStateGLES state;
    state.gl = &f.wrapper;
    // Texture 5 goes to unit 2 with sampler kind 3. One texture is bound, yet unitsInUse becomes 2
    // + 1 = 3, because it reaches up to the highest unit used instead of counting bound textures.
    SetDeviceTextureGLES(state, 5, GL_TEXTURE_2D, 2, 3);
    EXPECT_EQ(f.fake.Count("glGenSamplers"), 1u);
    EXPECT_EQ(f.fake.Count("glBindTexture"), 1u);
    EXPECT_EQ(state.unitsInUse, 3);
    // Bilinear and repeat for kind 3.
    EXPECT_TRUE(f.fake.Has("glSamplerParameteri(" + std::to_string(state.sharedSamplers[3]) + "," +
                           std::to_string(GL_TEXTURE_WRAP_S) + "," + std::to_string(GL_REPEAT) + ")"));
    // With the call log emptied, an identical bind must leave it empty. This holds only if the
    // state remembers both the texture and the sampler of the unit.
    f.fake.ClearCalls();
    SetDeviceTextureGLES(state, 5, GL_TEXTURE_2D, 2, 3);
    EXPECT_TRUE(f.fake.calls.empty());
    // Kind 4 binds no sampler object: the texture's own parameters apply.
    SetDeviceTextureGLES(state, 5, GL_TEXTURE_2D, 2, 4);
    EXPECT_TRUE(f.fake.Has("glBindSampler(2,0)"));
    // The shared samplers live in the state but are released through its wrapper pointer, so this
    // has to run while f still exists.
    ReleaseDeviceSamplersGLES(state);
}

TEST(SparseTexturesGLES, TilesCommitAndUploadInsideTheLevel)
{
    ScopedTextureIdMap registry;
    FakeWrapper f(kGLContextLevelES3);
    // The extension list is filled in before LoadEntryPoints runs, so that the load finds the
    // sparse texture extension.
    f.fake.extensions = {"GL_EXT_sparse_texture"};
    f.wrapper.LoadEntryPoints(kGLContextLevelES3);
    // Pages of 256 x 256 and three sparse levels: a 512 x 512 texture has levels of 512, 256 and
    // 128 texels a side, and level 3, 64 a side, starts the tail.
    f.fake.integers[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 256;
    f.fake.integers[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 256;
    f.fake.integers[GL_NUM_SPARSE_LEVELS_ARB] = 3;
    const TextureID id{7001};
    const uint64_t tile = CreateSparseTexture(f.wrapper, id, 512, 512, 3, 8);
    // The tile size comes back packed into one 64-bit value, one dimension in each 32-bit half.
    EXPECT_EQ(tile, 256ull | (256ull << 32));
    // The mip tail (level 3 on) is committed whole at creation.
    EXPECT_TRUE(f.fake.Has("glTexPageCommitment(" + std::to_string(GL_TEXTURE_2D) + ",3,0,0,0,64,64,1,1)"));

    // Exactly one full tile at 4 bytes a texel, 262144 bytes.
    std::vector<uint8_t> pixels(256 * 256 * 4, 1);
    f.fake.ClearCalls();
    // Tile (1, 0) of level 0 starts at texel 1 x 256 = 256 across and 0 down. The last argument of
    // the commitment call is 1 to commit and 0 to decommit.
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
        // 100 bytes against the 262144 a full tile needs: the upload is refused with a console
        // message, not cut down to the bytes at hand.
        UploadSparseTextureTile(f.wrapper, id, 0, 0, 0, pixels.data(), 100);
        EXPECT_TRUE(console.Contains("too short"));
    }
    EXPECT_EQ(f.fake.Count("glTexSubImage2D"), 0u);

    ForgetSparseTexture(id);
    f.fake.ClearCalls();
    // The same arguments worked before the ID was forgotten. Now the upload must not reach GL at
    // all, not even to commit a page.
    UploadSparseTextureTile(f.wrapper, id, 0, 0, 0, pixels.data(), pixels.size());
    EXPECT_TRUE(f.fake.calls.empty());
    EXPECT_FALSE(IsSparseTexture(TextureID{7002}));
    // Forgetting the sparse bookkeeping does not stand in for destroying the texture record, which
    // has its own call while the registry still exists.
    DestroyTextureRecordGLES(id);
}

TEST(TextureRecordsGLES, LiveInTheDeviceRegistryAndIgnoreForeignEntries)
{
    ScopedTextureIdMap registry;
    const TextureID a{8101}, b{8102}, foreign{8103};
    // A new record has no GL name yet, takes the requested target and starts as 1 x 1 with one
    // mip.
    TextureRecordGLES* first = GetOrCreateTextureRecordGLES(a, GL_TEXTURE_2D);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, 0u);
    EXPECT_EQ(first->target, static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(first->width, 1);
    EXPECT_EQ(first->mipCount, 1);
    // The name 77 marks this record, so that the check on the reused slot further down can tell a
    // reset record from a leftover one.
    first->name = 77;
    // Lookup goes by ID alone: asking with another target returns the existing record.
    EXPECT_EQ(GetOrCreateTextureRecordGLES(a, GL_TEXTURE_3D), first); // found, not replaced
    TextureRecordGLES* second = GetOrCreateTextureRecordGLES(b, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(TextureIdMap::Count(), 2u);
    EXPECT_EQ(GetTextureRecordCountGLES(), 2u);
    // An entry another registrant made (a plain native pointer) is never read as a record.
    TextureIdMap::Register(foreign, 1, kTexDim2D);
    // One foreign value is as small as a slot number might be, the other far beyond the two
    // records. Neither may lead the lookup to a record.
    TextureIdMap::Register(TextureID{8104}, 0x7FFFFFFF, kTexDim2D);
    EXPECT_EQ(FindTextureRecordGLES(foreign), nullptr);
    EXPECT_EQ(FindTextureRecordGLES(TextureID{8104}), nullptr);
    EXPECT_EQ(FindTextureRecordGLES(TextureID{8105}), nullptr);
    // A freed slot is reused for the next ID; the old ID stays unknown.
    DestroyTextureRecordGLES(a);
    EXPECT_EQ(FindTextureRecordGLES(a), nullptr);
    TextureRecordGLES* third = GetOrCreateTextureRecordGLES(TextureID{8106}, GL_TEXTURE_2D);
    // The name is 0 again, not the 77 written before the destroy, so nothing carries over from the
    // record that was removed.
    EXPECT_EQ(third->name, 0u);
    EXPECT_EQ(FindTextureRecordGLES(a), nullptr);
    // The pointer to b's record stays good while other records are destroyed and created.
    EXPECT_EQ(FindTextureRecordGLES(b), second);
    DestroyAllTextureRecordsGLES();
    EXPECT_EQ(GetTextureRecordCountGLES(), 0u);
    EXPECT_EQ(TextureIdMap::Count(), 2u); // only the foreign entries remain
}

TEST(TextureRecordsGLES, WithoutARegistryTheRecordsMakeOneAndTakeItAway)
{
    // This test needs a process without a registry, so it stops here if one is still set up.
    ASSERT_FALSE(TextureIdMap::IsInitialized());
    // The first record sets up the registry by itself, and destroying all records takes that
    // registry down again.
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(TextureID{8201}, GL_TEXTURE_2D);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    EXPECT_EQ(FindTextureRecordGLES(TextureID{8201}), record);
    DestroyAllTextureRecordsGLES();
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    // A registry someone else made stays.
    ScopedTextureIdMap registry;
    GetOrCreateTextureRecordGLES(TextureID{8202}, GL_TEXTURE_2D);
    // Here the registry was there before the first record, so only the record's own entry goes:
    // the count drops to 0 but the registry stays.
    DestroyAllTextureRecordsGLES();
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    EXPECT_EQ(TextureIdMap::Count(), 0u);
}

// Records belong to the device thread; other threads ask the registry whether an ID is known
// while that thread creates and destroys records.
TEST(TextureRecordsGLES, RegistryReadersDuringRecordChangesStress)
{
    ScopedTextureIdMap registry;
    constexpr int kReaders = 4, kRounds = 5000;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back(
            [&done, &bad, r]
            {
                int i = 0;
                while (!done.load(std::memory_order_acquire))
                {
                    NativeTextureEntry entry;
                    // IDs stay within 1 to 5000, and r offsets the readers from each other. Reader
                    // 2 asks for 3, 10, 17 and so on; as 7 shares no factor with 5000, each reader
                    // steps through every ID.
                    const TextureID id{(i++ * 7 + r) % kRounds + 1};
                    // Not finding an ID is fine, since its record may not exist yet or may be
                    // gone. A found entry must hold a value from 1 to kRounds, which a
                    // half-written one might not.
                    if (TextureIdMap::Find(id, entry) && (entry.nativeTexture <= 0 || entry.nativeTexture > kRounds))
                        ++bad;
                }
            });
    }
    for (int i = 0; i < kRounds; ++i)
    {
        const TextureID id{i + 1};
        TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id, GL_TEXTURE_2D);
        ASSERT_NE(record, nullptr);
        // Naming each record after its ID lets the last loop detect a lookup that lands on another
        // ID's record.
        record->name = static_cast<uint32_t>(id.m_ID);
        if (i % 3 == 0)
            DestroyTextureRecordGLES(id);
    }
    // The readers borrow done and bad by reference, so they are stopped and joined before the
    // results are read and the locals go away.
    done.store(true, std::memory_order_release);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    // Every third round, starting with round 0, destroyed its record: (5000 + 2) / 3 = 1667
    // destroyed, 3333 left.
    EXPECT_EQ(GetTextureRecordCountGLES(), static_cast<size_t>(kRounds - (kRounds + 2) / 3));
    for (int i = 0; i < kRounds; ++i)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(TextureID{i + 1});
        if (i % 3 == 0)
            EXPECT_EQ(record, nullptr);
        else
            ASSERT_TRUE(record != nullptr && record->name == static_cast<uint32_t>(i + 1));
    }
    DestroyAllTextureRecordsGLES();
    EXPECT_EQ(TextureIdMap::Count(), 0u);
}

TEST(GLESStateCache, IndirectDrawsAndDispatchBindTheirBuffersOnce)
{
    FakeWrapper f(kGLContextLevelES3);
    GLWrapperGLES& gl = f.wrapper;
    // Two draws from buffer 9 at different offsets: the bind is issued once, while the offset goes
    // out with each draw, so the last call carries 16.
    gl.DrawArraysIndirect(0, 9, 0);
    gl.DrawArraysIndirect(0, 9, 16);
    EXPECT_EQ(f.fake.Count("glBindBuffer(" + std::to_string(GL_DRAW_INDIRECT_BUFFER) + ",9)"), 1u);
    EXPECT_EQ(f.fake.calls.back(), "glDrawArraysIndirect(" + std::to_string(GL_TRIANGLES) + ",16)");
    // Dispatches bind to a target of their own, so the draws before do not spare the first bind of
    // buffer 4; the second dispatch reuses it.
    gl.DispatchIndirect(4, 12);
    gl.DispatchIndirect(4, 24);
    EXPECT_EQ(f.fake.Count("glBindBuffer(" + std::to_string(GL_DISPATCH_INDIRECT_BUFFER) + ",4)"), 1u);
    EXPECT_EQ(f.fake.calls.back(), "glDispatchComputeIndirect(24)");
}
