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
    // By bit position (14: the highest bit is 0x2000): when each GL bit was last issued, or, for a
    // pending bit, the time of the next flush. A use that needs a kind writes that time itself, at
    // the kind's fixed place, so a flush stores no time for what it issues and the next use's load
    // never waits on a store whose address depends on the bits a flush issued.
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
        // A branch, not a select: a use that needs nothing stores nothing, and the loads and
        // stores are at the kind's fixed place, so the next flush and use wait on no address.
        const int position = BitPosition(kind);
        if (issuedAt[position] < stamp)
        {
            pending |= kBarrierBitsGLES[kind];
            issuedAt[position] = time;
        }
    }
    // Issues the kind at once when the resource was written since it was last issued, or when
    // the kind is pending (its time is then the next flush's, not an issue).
    void IssueNow(int kind, uint64_t stamp, IssueFunction issue)
    {
        const uint32_t bit = kBarrierBitsGLES[kind];
        if (issuedAt[BitPosition(kind)] >= stamp && (pending & bit) == 0)
            return;
        issue(bit);
        // Covers every write stamped so far; writes of the next draw or dispatch (time + 1) stay
        // uncovered, so the time does not move.
        issuedAt[BitPosition(kind)] = time;
        pending &= ~bit;
    }
    // Before a draw or dispatch: issues the pending kinds the mask allows (the others stay
    // pending, their time moved on to the next flush); the mask returns to the draw mask.
    void Flush(IssueFunction issue)
    {
        const uint32_t all = pending;
        const uint32_t bits = all & mask;
        const uint64_t now = time;
        time = now + 1;
        mask = kBarrierMaskDrawGLES;
        const uint32_t left = all ^ bits;
        pending = left;
        if (left != 0) [[unlikely]]
        {
            for (uint32_t rest = left; rest != 0; rest &= rest - 1)
                issuedAt[__builtin_ctz(rest)] = now + 1;
        }
        if (bits == 0)
            return;
        issue(bits);
    }
};
