#pragma once
// The memory barriers between shader writes and later reads: every written resource carries a
// write stamp, and a barrier kind is issued only when a use needs it, that is when the kind was
// last issued before the resource was written. Uses note what they need; the next draw or
// dispatch flushes what its mask allows. Plain data: no allocation, no GL state of its own.
#include <cstdint>

enum MemoryBarrierKindGLES
{
    kBarrierVertexAttribArrayGLES = 0,
    kBarrierElementArrayGLES = 1,
    kBarrierUniformGLES = 2,
    kBarrierTextureFetchGLES = 3,
    kBarrierShaderImageAccessGLES = 4,
    kBarrierCommandGLES = 5,
    kBarrierPixelBufferGLES = 6,
    kBarrierTextureUpdateGLES = 7,
    kBarrierBufferUpdateGLES = 8,
    kBarrierFramebufferGLES = 9,
    kBarrierTransformFeedbackGLES = 10,
    kBarrierAtomicCounterGLES = 11,
    kBarrierShaderStorageGLES = 12,
    kBarrierKindCountGLES = 13,
};

// The GL bit of each kind (GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT ... GL_SHADER_STORAGE_BARRIER_BIT).
constexpr uint32_t kBarrierBitsGLES[kBarrierKindCountGLES] = {0x1,   0x2,   0x4,   0x8,   0x20,   0x40,  0x80,
                                                              0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
// What a flush may issue: after every flush (draws), before an indirect draw (adds the command
// bit), before a dispatch.
constexpr uint32_t kBarrierMaskDrawGLES = 0x3C2F;
constexpr uint32_t kBarrierMaskIndirectDrawGLES = 0x3C6F;
constexpr uint32_t kBarrierMaskDispatchGLES = 0x382C;

struct MemoryBarriersGLES
{
    using IssueFunction = void (*)(uint32_t bits);
    // 1 after a reset; every flush advances it, so a resource bound for writing by a draw or
    // dispatch (stamped time + 1) is written after that call's own barriers and before any later.
    uint64_t time = 1;
    // When each GL bit was last issued, by bit position (14: the highest bit is 0x2000).
    uint64_t issuedAt[14] = {};
    uint32_t pending = 0;
    uint32_t mask = kBarrierMaskDrawGLES;

    static int BitPosition(int kind) { return __builtin_ctz(kBarrierBitsGLES[kind]); }
    void Reset() { *this = MemoryBarriersGLES(); }
    uint64_t IssuedTime(int kind) const { return issuedAt[BitPosition(kind)]; }
    // The stamp of a resource bound for writing by the next draw or dispatch.
    uint64_t WriteStamp() const { return time + 1; }
    void Need(int kind, uint64_t stamp)
    {
        // A branch, not a select: the pending bits must not wait on the issue time just stored by
        // the last flush (that store-to-load chain cost most of a draw's bookkeeping), and most
        // uses need nothing, so the branch is predicted.
        if (issuedAt[BitPosition(kind)] < stamp)
            pending |= kBarrierBitsGLES[kind];
    }
    // Issues the kind at once when the resource was written since it was last issued.
    void IssueNow(int kind, uint64_t stamp, IssueFunction issue)
    {
        if (issuedAt[BitPosition(kind)] >= stamp)
            return;
        issue(kBarrierBitsGLES[kind]);
        issuedAt[BitPosition(kind)] = time++;
        pending &= ~kBarrierBitsGLES[kind];
    }
    // Before a draw or dispatch: issues the pending kinds the mask allows (the others stay
    // pending); the mask returns to the draw mask.
    void Flush(IssueFunction issue)
    {
        const uint32_t bits = pending & mask;
        const uint64_t now = time++;
        mask = kBarrierMaskDrawGLES;
        if (bits == 0)
            return;
        pending &= ~bits;
        // One store per issued kind (a flush issues one or two): cheaper than testing every
        // position a mask may hold, whose run of branches cost more than the stores they avoid.
        for (uint32_t rest = bits; rest != 0; rest &= rest - 1)
            issuedAt[__builtin_ctz(rest)] = now;
        issue(bits);
    }
};
