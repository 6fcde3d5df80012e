// The buffer pool and the constant-buffer store against the recording GL.
#include "GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/BufferGLES.h"
#include "Runtime/GfxDevice/GLES/UniformBufferSetGLES.h"

namespace
{
// Frees a free-listed buffer of the given capacity through the pool's own path.
DataBufferGLES* MakeFree(DataBufferPoolGLES& pool, size_t size)
{
    // The buffer is never marked used, so its release puts it straight on the free list instead of
    // the pending one. The pool still owns it; callers use the returned pointer mainly to tell
    // whether a later Acquire handed out the same buffer.
    DataBufferGLES* buffer = pool.Acquire(size, kDataBufferConstants, false);
    pool.Release(buffer);
    return buffer;
}
} // namespace

TEST(DataBufferPoolGLES, ReuseTakesOnlyTheSmallestFitBelowOneAndAHalf)
{
    FakeWrapper f(kGLContextLevelES3);
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    // For a request of 1000 the limit is 1500, so 1100 and 1400 would both do and the smaller must
    // win.
    DataBufferGLES* b1100 = MakeFree(pool, 1100);
    MakeFree(pool, 1400);
    EXPECT_EQ(pool.Acquire(1000, kDataBufferConstants, false), b1100);
    b1100->Release();

    // A new pool keeps the 1100 and 1400 buffers out of the second case, where either would be a
    // valid fit.
    DataBufferPoolGLES::Destroy();
    DataBufferPoolGLES& fresh = DataBufferPoolGLES::Get();
    // 1500 is exactly one and a half times 1000. The limit itself is excluded, so a new buffer of
    // exactly the requested capacity is made.
    DataBufferGLES* b1500 = MakeFree(fresh, 1500);
    DataBufferGLES* made = fresh.Acquire(1000, kDataBufferConstants, false);
    EXPECT_NE(made, b1500);
    EXPECT_EQ(made->GetCapacity(), 1000u);
    made->Release();
    // Size 0 never reuses.
    DataBufferGLES* zero = MakeFree(fresh, 0);
    DataBufferGLES* again = fresh.Acquire(0, kDataBufferConstants, false);
    EXPECT_NE(again, zero);
    again->Release();
}

TEST(DataBufferPoolGLES, ClearOnReuseZeroesTheWholeCapacity)
{
    FakeWrapper f(kGLContextLevelES3);
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    // 1200 lies below the 1500 limit, so the request for 1000 gets this buffer with 200 bytes more
    // than it asked for; those must be zeroed too.
    MakeFree(pool, 1200);
    f.fake.ClearCalls();
    DataBufferGLES* buffer = pool.Acquire(1000, kDataBufferConstants, true);
    EXPECT_EQ(buffer->GetCapacity(), 1200u);
    EXPECT_TRUE(f.fake.Has("glMapBufferRange(" + std::to_string(GL_COPY_WRITE_BUFFER) + ",0,1200," +
                           std::to_string(GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT) + ")"));
    // The fake GL fills its mapped memory with 0xAB on each map. Zeros at 0 and 1199 therefore
    // come from the pool, and the 0xAB left at 1200 shows that clearing stopped at the capacity.
    EXPECT_EQ(f.fake.mapped[0], 0);
    EXPECT_EQ(f.fake.mapped[1199], 0);
    EXPECT_EQ(f.fake.mapped[1200], 0xAB);
    buffer->Release();
}

TEST(DataBufferPoolGLES, ES2BuffersReturnFourFramesLater)
{
    // The fake must exist before the wrapper is initialised, as the wrapper finds its GL functions
    // through it, and being declared first it is also destroyed last.
    FakeGL fake;
    fake.version = "OpenGL ES 2.0 Fake";
    GLWrapperGLES gl;
    int level = kGLContextLevelES2;
    {
        ConsoleCapture quiet;
        gl.Init(level);
    }
    {
        DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
        DataBufferGLES* buffer = pool.Acquire(64, kDataBufferDynamicVertex, false);
        // Marking the buffer used ties it to this frame, so the release has to park it as pending.
        // With frame N as the last use it is still pending at N + 3 and becomes free at N + 4.
        const uint32_t used = pool.GetCurrentFrame();
        buffer->MarkUsed();
        buffer->Release();
        EXPECT_EQ(pool.GetPendingCount(), 1u);
        while (pool.GetCurrentFrame() < used + 3)
            pool.EndOfFrame();
        EXPECT_EQ(pool.GetPendingCount(), 1u);
        pool.EndOfFrame();
        EXPECT_EQ(pool.GetCurrentFrame(), used + 4);
        EXPECT_EQ(pool.GetPendingCount(), 0u);
        EXPECT_EQ(pool.GetFreeCount(kDataBufferDynamicVertex), 1u);
        // Completion is judged by counting frames here, without fence objects.
        EXPECT_EQ(fake.Count("glFenceSync"), 0u);
        // The pool goes while the wrapper is still alive and current, since its buffers are
        // deleted through that wrapper.
        DataBufferPoolGLES::Destroy();
    }
    GLWrapperGLES::SetCurrent(nullptr);
}

TEST(DataBufferPoolGLES, FencesArePolledOldestFirstAndStopAtTheFirstUnsignalled)
{
    FakeWrapper f(kGLContextLevelES3);
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    pool.EndOfFrame();
    EXPECT_EQ(pool.GetFenceCount(), 1u);
    // From here the fences stay unsignalled, so each frame end adds one and retires none: 1 + 2 =
    // 3.
    f.fake.clientWaitAnswer = GL_TIMEOUT_EXPIRED;
    pool.EndOfFrame();
    pool.EndOfFrame();
    EXPECT_EQ(pool.GetFenceCount(), 3u);
    f.fake.ClearCalls();
    pool.EndOfFrame();
    // Three fences are outstanding, yet one wait is enough: if the oldest has not passed, the
    // newer ones need not be asked.
    EXPECT_EQ(f.fake.Count("glClientWaitSync"), 1u);
    f.fake.clientWaitAnswer = GL_ALREADY_SIGNALED;
    // Four fences are now waiting. This frame end retires them all, which completes the frames up
    // to before - 1, and then leaves one new fence for the frame that just ended.
    const uint32_t before = pool.GetCurrentFrame();
    pool.EndOfFrame();
    EXPECT_EQ(pool.GetCompletedFrame(), before - 1);
    EXPECT_EQ(pool.GetFenceCount(), 1u);
}

TEST(DataBufferPoolGLES, PruningByAgeAndSize)
{
    FakeWrapper f(kGLContextLevelES2 + 1);
    f.wrapper.Caps().glesAtLeastES3 = false; // the frame estimate, so frame numbers are exact
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    // Takes the buffer first and moves the frame on while holding it, so the pool cannot prune it
    // on the way. The mark then makes the given frame its last use. The frame can only move
    // forward, so calls need rising frame numbers.
    auto useAt = [&pool](size_t size, uint32_t frame)
    {
        DataBufferGLES* buffer = pool.Acquire(size, kDataBufferCompute, false);
        while (pool.GetCurrentFrame() < frame)
            pool.EndOfFrame();
        buffer->MarkUsed();
        buffer->Release();
        return buffer;
    };
    useAt(64, 4);
    // Last use in frame 4: prunes once (frame - 4) + 0.01 >= 59, at frame 70 (63 + 0.01 at frame 67 is not
    // a check frame; 66 at frame 70 is).
    while (pool.GetCurrentFrame() < 60)
        pool.EndOfFrame();
    // At frame 60 the age is 56, still short of the limit.
    EXPECT_EQ(pool.GetFreeCount(kDataBufferCompute), 1u);
    while (pool.GetCurrentFrame() < 70)
        pool.EndOfFrame();
    EXPECT_EQ(pool.GetFreeCount(kDataBufferCompute), 0u);

    // 300000 bytes: 9 frames without use are enough.
    useAt(300000, 91);
    // Age at frame 100 is 100 - 91 = 9, just enough for a buffer of this size.
    while (pool.GetCurrentFrame() < 100)
        pool.EndOfFrame();
    EXPECT_EQ(pool.GetFreeCount(kDataBufferCompute), 0u);
    // Used in 102, the buffer has an age of 8 at frame 110 and stays; at frame 120 the age is 18
    // and it goes.
    useAt(300000, 102);
    while (pool.GetCurrentFrame() < 110)
        pool.EndOfFrame();
    EXPECT_EQ(pool.GetFreeCount(kDataBufferCompute), 1u);
    while (pool.GetCurrentFrame() < 120)
        pool.EndOfFrame();
    EXPECT_EQ(pool.GetFreeCount(kDataBufferCompute), 0u);
}

TEST(DataBufferPoolGLES, ForgetAllMakesNoGLCallAndDropsTheFences)
{
    FakeWrapper f(kGLContextLevelES3);
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    // Sets up one thing of each kind to forget: this buffer waits as pending, the 512-byte one
    // sits on the free list, and the frame end below leaves an unsignalled fence.
    DataBufferGLES* buffer = pool.Acquire(256, kDataBufferConstants, false);
    buffer->Upload(0, 0, nullptr);
    buffer->MarkUsed();
    buffer->Release();
    MakeFree(pool, 512)->Upload(0, 0, nullptr);
    f.fake.clientWaitAnswer = GL_TIMEOUT_EXPIRED;
    pool.EndOfFrame();
    f.fake.ClearCalls();
    pool.ForgetAll();
    // Not even glDeleteBuffers or glDeleteSync may be called: the GL names are dropped, not freed.
    EXPECT_TRUE(f.fake.calls.empty());
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(kDataBufferConstants), 0u);
    EXPECT_EQ(pool.GetFenceCount(), 0u);
    // Completion goes on advancing from just behind the current frame.
    EXPECT_EQ(pool.GetCompletedFrame(), pool.GetCurrentFrame() - 1);
    f.fake.clientWaitAnswer = GL_ALREADY_SIGNALED;
    const uint32_t frame = pool.GetCurrentFrame();
    // The first frame end places a fence for this frame, and the second finds it signalled, so two
    // are needed to complete it.
    pool.EndOfFrame();
    pool.EndOfFrame();
    EXPECT_EQ(pool.GetCompletedFrame(), frame);
}

TEST(DataBufferGLES, FirstWholeUploadIsOneBufferData)
{
    FakeWrapper f(kGLContextLevelES3);
    DataBufferGLES* buffer = DataBufferPoolGLES::Get().Acquire(64, kDataBufferStaticVertex, false);
    // Acquiring only sets the buffer up on the CPU side; its GL storage waits for the first
    // upload, which can then create and fill it in one call.
    EXPECT_TRUE(f.fake.calls.empty());
    const uint8_t data[64] = {};
    buffer->Upload(0, 64, data);
    EXPECT_EQ(f.fake.Count("glBufferData"), 1u);
    EXPECT_EQ(f.fake.Count("glBufferSubData"), 0u);
    f.wrapper.Caps().glesHasMapBufferRange = false;
    f.fake.ClearCalls();
    buffer->FlushMappedRange(0, 16);
    EXPECT_TRUE(f.fake.calls.empty());
    buffer->Release();
}

TEST(UniformBufferSetGLES, PairsAreKeyedWhole)
{
    FakeWrapper f(kGLContextLevelES3);
    UniformBufferSetGLES set;
    const int a = set.SetData(7, 64, nullptr);
    EXPECT_EQ(set.SetData(7, 64, nullptr), a);
    EXPECT_EQ(set.Count(), 1u);
    // Null data gives zeroed contents, checked at the last of the 64 bytes.
    EXPECT_EQ(set.GetData(a)[63], 0);
    EXPECT_EQ(set.SetData(7, 128, nullptr), 1);
    // Packed as id | size << 16 these two pairs would share one key (0x110000) and one buffer.
    const int big = set.SetData(0x10000, 16, nullptr);
    const int small = set.SetData(0, 17, nullptr);
    EXPECT_NE(big, small);
    EXPECT_EQ(set.Find(0x10000, 16), big);
    EXPECT_EQ(set.Find(0, 17), small);
    const uint8_t pattern[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    set.SetData(0, 17, pattern);
    EXPECT_EQ(set.GetData(big)[0], 0);
    EXPECT_EQ(set.GetData(small)[16], 17);
    // No pair with id 5 was ever set, so there is nothing to bind.
    EXPECT_EQ(set.SetBindPoint(5, 0, 64), -1);
}

TEST(UniformBufferSetGLES, WritesCompareBeforeTheyDirty)
{
    FakeWrapper f(kGLContextLevelES3);
    UniformBufferSetGLES set;
    const int index = set.SetData(3, 64, nullptr);
    set.SetBindPoint(3, 2, 64);
    set.Commit();
    EXPECT_FALSE(set.IsDirty(index));
    // The contents start as zeros, so writing zero changes nothing and costs no upload, while
    // writing one does.
    const uint32_t zero = 0, one = 1;
    set.Write(index, 8, &zero, 4);
    EXPECT_FALSE(set.IsDirty(index));
    f.fake.ClearCalls();
    set.Commit();
    EXPECT_EQ(f.fake.Count("glBufferData") + f.fake.Count("glBufferSubData"), 0u);
    set.Write(index, 8, &one, 4);
    EXPECT_TRUE(set.IsDirty(index));
    // 62 + 4 = 66 exceeds the 64 bytes. The two writes after it name indices outside the set,
    // which holds one buffer.
    set.Write(index, 62, &one, 4); // past the end: dropped
    set.Write(-1, 0, &one, 4);
    set.Write(9, 0, &one, 4);

    // A dirty buffer whose GL buffer was used this frame gets a fresh one; the old one waits.
    set.MarkUsed();
    DataBufferGLES* old = set.GetBuffer(index);
    set.Commit();
    EXPECT_NE(set.GetBuffer(index), old);
    EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), 1u);

    // Without bind points, neither committing nor marking as used may bind anything.
    set.ResetBindPoints();
    f.fake.ClearCalls();
    set.Commit();
    set.MarkUsed();
    EXPECT_EQ(f.fake.Count("glBindBufferBase"), 0u);
    set.Clear();
}

// The access bits of each write kind, on the recording GL.
TEST(BufferGLES, MapAccessPerWriteKind)
{
    FakeWrapper f(kGLContextLevelES3);
    f.wrapper.Caps().glesHasMapBufferRange = true;
    GLWrapperGLES::SetCurrent(&f.wrapper);
    GfxBufferDesc desc;
    desc.size = 768;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStream;
    BufferGLES stream(desc, nullptr);
    f.fake.ClearCalls();
    // The three ranges of 256 fill the 768 bytes without overlap, so a write never touches bytes
    // handed out earlier.
    for (size_t offset : {0u, 256u, 512u})
    {
        ASSERT_NE(stream.BeginWrite(offset, 256), nullptr);
        stream.EndWrite(100);
    }
    // Storage is made once; three ranges are mapped unsynchronised without invalidation.
    EXPECT_EQ(f.fake.Count("glBufferData"), 1u);
    EXPECT_EQ(f.fake.Count("glMapBufferRange"), 3u);
    const std::string arrays = std::to_string(GL_COPY_WRITE_BUFFER);
    // 50 is write (2), explicit flush (16) and unsynchronised (32).
    EXPECT_TRUE(f.fake.Has("glMapBufferRange(" + arrays + ",512,256,50)"));
    // The flush offset counts from the start of the mapped range, hence 0 even for the range at
    // 512, and its length is the 100 bytes written rather than the 256 mapped.
    EXPECT_TRUE(f.fake.Has("glFlushMappedBufferRange(" + arrays + ",0,100)"));
    EXPECT_EQ(f.fake.Count("glUnmapBuffer"), 3u);

    desc.usage = kGfxBufferUsageDynamic;
    BufferGLES dynamic(desc, nullptr);
    f.fake.ClearCalls();
    // A size of 0 asks for the whole buffer, as the 768 in the recorded call shows. Its access 58
    // is the 50 from above plus whole-buffer invalidation (8).
    ASSERT_NE(dynamic.BeginWrite(0, 0), nullptr);
    dynamic.EndWrite(0); // nothing written: nothing flushed
    EXPECT_TRUE(f.fake.Has("glMapBufferRange(" + arrays + ",0,768,58)"));
    EXPECT_EQ(f.fake.Count("glFlushMappedBufferRange"), 0u);
    // A partial write invalidates only its range.
    ASSERT_NE(dynamic.BeginWrite(8, 8), nullptr);
    dynamic.EndWrite(8);
    // 54 is 50 plus range invalidation (4), so the bytes outside 8 to 15 keep their contents.
    EXPECT_TRUE(f.fake.Has("glMapBufferRange(" + arrays + ",8,8,54)"));
}
