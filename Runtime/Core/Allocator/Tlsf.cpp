/*
 * Serves aligned requests from one caller-supplied pool, keeping free blocks in lists by size
 * class and finding a fitting list through two levels of bitmaps. MemAlign takes a block off its
 * list, cuts away what it does not need and marks the rest used; Free merges the block with its
 * free neighbours and lists the result. A neighbour is reached forwards through the size word and
 * backwards through a pointer kept in the previous free block's tail. CreateWithPool must run
 * first, because allocating and freeing find the lists in the Control at the start of the memory.
 * Nothing here locks, so calls on one instance must not overlap.
 */
#include "Runtime/Core/Allocator/Tlsf.h"

#include "Runtime/Core/Logging/Log.h"

#include <cstdint>

namespace tlsf
{
namespace
{
constexpr int kAlignSizeLog2 = 3;
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kFlIndexMax = 32;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
// Sizes below 2^8 = 256 share class 0, whose 32 lists are 8 bytes apart. From 256 up, each power
// of two has its own class.
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

// Laid over pool memory so that its first word overlaps the previous block's payload. A used block
// costs only its size word: the caller's data starts at nextFree, so both list links are valid
// only while the block is free.
struct Block
{
    // Valid only while the previous physical block is free: it lives in that block's last word.
    Block* prevPhys;
    size_t size; // low bits: free, previous free
    Block* nextFree;
    Block* prevFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kBlockHeaderOverhead = sizeof(size_t);
constexpr size_t kBlockStartOffset = offsetof(Block, size) + sizeof(size_t);
// Once freed, a payload must hold nextFree, prevFree and the following block's prevPhys: 32 - 8 =
// 24 bytes.
constexpr size_t kBlockSizeMin = sizeof(Block) - sizeof(Block*);
constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
// One size word for the first block and one for the zero-sized end marker.
constexpr size_t kPoolOverhead = 2 * kBlockHeaderOverhead;

struct Control
{
    // Ends the free lists in place of null. Its links can be written like any other block's, so
    // inserting and removing need no null tests.
    Block blockNull;
    // A set bit here means that slBitmap for that class is not zero, and a set bit there means a
    // non-empty list. Searches rely on this, so bits and lists must change together.
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    Block* blocks[kFlIndexCount][kSlIndexCount];
};

inline int Fls(size_t v)
{
    return v ? 63 - __builtin_clzll(v) : -1;
}
inline int Ffs(uint32_t v)
{
    return v ? __builtin_ctz(v) : -1;
}

inline size_t BlockGetSize(const Block* b)
{
    return b->size & ~(kFreeBit | kPrevFreeBit);
}
// Keeps the two flag bits already in the word, so a header cut from raw memory must have its size
// zeroed first.
inline void BlockSetSize(Block* b, size_t size)
{
    b->size = size | (b->size & (kFreeBit | kPrevFreeBit));
}
inline bool BlockIsLast(const Block* b)
{
    return BlockGetSize(b) == 0;
}
inline bool BlockIsFree(const Block* b)
{
    return (b->size & kFreeBit) != 0;
}
inline void BlockSetFree(Block* b)
{
    b->size |= kFreeBit;
}
inline void BlockSetUsed(Block* b)
{
    b->size &= ~kFreeBit;
}
inline bool BlockIsPrevFree(const Block* b)
{
    return (b->size & kPrevFreeBit) != 0;
}
inline void BlockSetPrevFree(Block* b)
{
    b->size |= kPrevFreeBit;
}
inline void BlockSetPrevUsed(Block* b)
{
    b->size &= ~kPrevFreeBit;
}
inline Block* BlockFromPtr(const void* p)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockStartOffset);
}
inline void* BlockToPtr(const Block* b)
{
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kBlockStartOffset;
}
inline Block* OffsetToBlock(const void* p, ptrdiff_t offset)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) + offset);
}
inline Block* BlockPrev(const Block* b)
{
    return b->prevPhys;
}
// The step is 8 bytes short of the payload because the next header overlaps the payload's last
// word. Not valid on the end marker, whose size is 0.
inline Block* BlockNext(const Block* b)
{
    return OffsetToBlock(BlockToPtr(b), static_cast<ptrdiff_t>(BlockGetSize(b) - kBlockHeaderOverhead));
}
inline Block* BlockLinkNext(Block* b)
{
    Block* next = BlockNext(b);
    next->prevPhys = b;
    return next;
}
inline void BlockMarkAsFree(Block* b)
{
    Block* next = BlockLinkNext(b);
    BlockSetPrevFree(next);
    BlockSetFree(b);
}
// The next block's prevPhys is not reset: with its flag cleared, that word is part of the caller's
// data.
inline void BlockMarkAsUsed(Block* b)
{
    Block* next = BlockNext(b);
    BlockSetPrevUsed(next);
    BlockSetUsed(b);
}

inline size_t AlignUp(size_t x, size_t align)
{
    return (x + (align - 1)) & ~(align - 1);
}
inline size_t AlignDown(size_t x, size_t align)
{
    return x - (x & (align - 1));
}
inline char* AlignPtr(const void* p, size_t align)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + (align - 1)) & ~(align - 1));
}

// Rounds up to the alignment and to the 24-byte minimum: with 8-byte alignment, 1 gives 24 and 100
// gives 104. A result of 0 means no allocation, for a zero size or an aligned size of 4 GiB or
// more.
size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0)
        return 0;
    const size_t aligned = AlignUp(size, align);
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void MappingInsert(size_t size, int* fli, int* sli)
{
    int fl, sl;
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = static_cast<int>(size) / static_cast<int>(kSmallBlockSize / kSlIndexCount);
    }
    else
    {
        fl = Fls(size);
        // The shift keeps the top six bits and the xor drops the leading one. For 1000, Fls is 9,
        // 1000 >> 4 = 62 and 62 ^ 32 = 30, so it belongs to class 9 - 7 = 2, list 30, which covers
        // 992 to 1007.
        sl = static_cast<int>(size >> (fl - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
        fl -= (kFlIndexShift - 1);
    }
    *fli = fl;
    *sli = sl;
}

// Rounds up to the next list boundary so that whatever block heads the list fits, without a scan.
// 1000 becomes 1015 and maps to list 31, which starts at 1008; a free block of exactly 1000 bytes
// is passed over.
void MappingSearch(size_t size, int* fli, int* sli)
{
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (Fls(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fli, sli);
}

// Looks for an equal or larger list in the same class, then takes the lowest non-empty class above
// it. Every list there is large enough, so its lowest set bit gives the closest fit.
Block* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        const uint32_t flMap = fl + 1 >= 32 ? 0 : control->flBitmap & (~0u << (fl + 1));
        if (!flMap)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, Block* block, int fl, int sl)
{
    Block* prev = block->prevFree;
    Block* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->blockNull)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, Block* block, int fl, int sl)
{
    Block* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->blockNull;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= (1u << fl);
    control->slBitmap[fl] |= (1u << sl);
}

// The list is worked out from the current size, so a block must be removed before its size
// changes.
void BlockRemove(Control* control, Block* block)
{
    int fl, sl;
    MappingInsert(BlockGetSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, Block* block)
{
    int fl, sl;
    MappingInsert(BlockGetSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

// The tail needs its own size word plus the 24-byte minimum payload, together sizeof(Block).
bool BlockCanSplit(const Block* block, size_t size)
{
    return BlockGetSize(block) >= sizeof(Block) + size;
}

// Returns the tail, marked free but not yet listed. Splitting 256 at 104 leaves 256 - (104 + 8) =
// 144. The tail's previous-free bit is left to the caller, which knows whether the front stays
// free.
Block* BlockSplit(Block* block, size_t size)
{
    Block* remaining = OffsetToBlock(BlockToPtr(block), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
    const size_t remainSize = BlockGetSize(block) - (size + kBlockHeaderOverhead);
    remaining->size = 0;
    BlockSetSize(remaining, remainSize);
    BlockSetSize(block, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

Block* BlockAbsorb(Block* prev, Block* block)
{
    // Sizes are multiples of 8, so the addition leaves the flag bits of prev alone. The extra 8
    // bytes are the absorbed block's size word, which becomes payload.
    prev->size += BlockGetSize(block) + kBlockHeaderOverhead;
    BlockLinkNext(prev);
    return prev;
}

Block* BlockMergePrev(Control* control, Block* block)
{
    if (BlockIsPrevFree(block))
    {
        Block* prev = BlockPrev(block);
        BlockRemove(control, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

// The end marker is never free, so merging stops at the end of the pool.
Block* BlockMergeNext(Control* control, Block* block)
{
    Block* next = BlockNext(block);
    if (BlockIsFree(next))
    {
        BlockRemove(control, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

// The front still counts as free here, so the tail is linked and flagged to match; BlockMarkAsUsed
// clears that flag later.
void BlockTrimFree(Control* control, Block* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        Block* remaining = BlockSplit(block, size);
        BlockLinkNext(block);
        BlockSetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

// The tail of a used block may border a free one. It is merged before listing, since two free
// blocks must not be neighbours.
void BlockTrimUsed(Control* control, Block* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        Block* remaining = BlockSplit(block, size);
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

Block* BlockTrimFreeLeading(Control* control, Block* block, size_t size)
{
    Block* remaining = block;
    if (BlockCanSplit(block, size))
    {
        // The tail's size word takes 8 bytes, so its payload starts exactly size bytes after the
        // old one: a gap of 80 leaves a free front block of 72.
        remaining = BlockSplit(block, size - kBlockHeaderOverhead);
        BlockSetPrevFree(remaining);
        BlockLinkNext(block);
        BlockInsert(control, block);
    }
    return remaining;
}

Block* BlockLocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding up a size just under 4 GiB can give class 25, one past the last.
    if (fl >= kFlIndexCount)
        return nullptr;
    Block* block = SearchSuitableBlock(control, &fl, &sl);
    if (block == nullptr || block == &control->blockNull)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

void* BlockPrepareUsed(Control* control, Block* block, size_t size)
{
    if (block == nullptr)
        return nullptr;
    BlockTrimFree(control, block, size);
    BlockMarkAsUsed(block);
    return BlockToPtr(block);
}

Block* FirstPoolBlock(Control* control)
{
    return OffsetToBlock(reinterpret_cast<char*>(control) + sizeof(Control),
                         -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
}
} // namespace

size_t MinimumPoolSize()
{
    return sizeof(Control) + kPoolOverhead + kBlockSizeMin;
}

Instance CreateWithPool(void* memory, size_t bytes)
{
    if (bytes < MinimumPoolSize())
    {
        PrintToConsole("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(MinimumPoolSize()));
        return nullptr;
    }
    Control* control = static_cast<Control*>(memory);
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->flBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSlIndexCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }

    // Control takes 6536 bytes, so 10000 bytes of memory give a first block of 10000 - 6536 - 16 =
    // 3448.
    size_t poolBytes = AlignDown(bytes - sizeof(Control) - kPoolOverhead, kAlignSize);
    // A larger block would map past the last class; memory beyond the clamp stays unused.
    if (poolBytes >= kBlockSizeMax)
        poolBytes = AlignDown(kBlockSizeMax - 1, kAlignSize);
    // The first block's previous-block word lies outside the pool; it is never read because the
    // block is marked as having a used predecessor.
    Block* block = FirstPoolBlock(control);
    block->size = 0;
    BlockSetSize(block, poolBytes);
    BlockSetFree(block);
    BlockSetPrevUsed(block);
    BlockInsert(control, block);
    // The end marker has size 0, which stops walks, and stays used. Its previous-free bit must
    // match the single free block before it.
    Block* next = BlockLinkNext(block);
    next->size = 0;
    BlockSetUsed(next);
    BlockSetPrevFree(next);
    return control;
}

// Nothing to undo: all state lives in the memory given to CreateWithPool, which is not freed here.
void Destroy(Instance) {}

void* MemAlign(Instance instance, size_t alignment, size_t size)
{
    Control* control = static_cast<Control*>(instance);
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    const size_t gapMinimum = sizeof(Block);
    // Asks for enough to move the start forward and still fit. Size 100 at alignment 64 gives
    // adjust 104, then 104 + 64 + 32 = 200, rounded up to 256.
    const size_t sizeWithGap = AdjustRequestSize(adjust + alignment + gapMinimum, alignment);
    const size_t alignedSize = (adjust && alignment > kAlignSize) ? sizeWithGap : adjust;
    Block* block = BlockLocateFree(control, alignedSize);
    if (block != nullptr && alignment > kAlignSize)
    {
        char* ptr = static_cast<char*>(BlockToPtr(block));
        char* aligned = AlignPtr(ptr, alignment);
        size_t gap = static_cast<size_t>(aligned - ptr);
        // A leading gap must hold a whole free block.
        if (gap && gap < gapMinimum)
        {
            // Moves on to a later aligned address. With alignment 64 and a first gap of 16, the
            // offset is 64 and the gap becomes 80; 80 + 104 still fits in 256.
            const size_t gapRemain = gapMinimum - gap;
            const size_t offset = gapRemain > alignment ? gapRemain : alignment;
            aligned = AlignPtr(aligned + offset, alignment);
            gap = static_cast<size_t>(aligned - ptr);
        }
        if (gap)
            block = BlockTrimFreeLeading(control, block, gap);
    }
    return BlockPrepareUsed(control, block, adjust);
}

// The block is marked free first so that the next block's flag and back pointer are right before
// merging. It is listed only once, after both merges, when its size is final.
void Free(Instance instance, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* control = static_cast<Control*>(instance);
    Block* block = BlockFromPtr(ptr);
    BlockMarkAsFree(block);
    block = BlockMergePrev(control, block);
    block = BlockMergeNext(control, block);
    BlockInsert(control, block);
}

// Grows only into a free block directly behind. With 104 bytes and a free 144 after it, combined
// is 256; a request for 200 merges both, then splits off 256 - 208 = 48. A size of 0 returns null
// and does not free the block.
void* ReallocInPlace(Instance instance, void* ptr, size_t size)
{
    Control* control = static_cast<Control*>(instance);
    Block* block = BlockFromPtr(ptr);
    Block* next = BlockNext(block);
    const size_t current = BlockGetSize(block);
    const size_t combined = current + BlockGetSize(next) + kBlockHeaderOverhead;
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0)
        return nullptr;
    if (adjust > current && (!BlockIsFree(next) || adjust > combined))
        return nullptr;
    if (adjust > current)
    {
        BlockMergeNext(control, block);
        // Clears the previous-free bit that the block after the absorbed one still carries.
        BlockMarkAsUsed(block);
    }
    BlockTrimUsed(control, block, adjust);
    return ptr;
}

// Gives the rounded payload, which can exceed the requested size, also when a leftover was too
// small to split off.
size_t BlockSize(const void* ptr)
{
    return ptr ? BlockGetSize(BlockFromPtr(ptr)) : 0;
}

void WalkPool(Instance instance, Walker walker, void* user)
{
    Block* block = OffsetToBlock(reinterpret_cast<char*>(instance) + sizeof(Control),
                                 -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    while (block && !BlockIsLast(block))
    {
        if (walker)
            walker(BlockToPtr(block), BlockGetSize(block), !BlockIsFree(block), user);
        // The size is read after the walker returns, so the walker must leave this block's header
        // intact.
        block = BlockNext(block);
    }
}

bool Check(Instance instance)
{
    Control* control = static_cast<Control*>(instance);
    bool ok = true;
    // Physical walk: a free block is never followed by another free block, and each block's
    // previous-free bit matches its predecessor.
    bool prevFree = false;
    for (Block* block = FirstPoolBlock(control);; block = BlockNext(block))
    {
        // Tested before the end check so that the end marker's bit is verified too.
        if (BlockIsPrevFree(block) != prevFree)
            ok = false;
        if (BlockIsLast(block))
            break;
        if (prevFree && BlockIsFree(block))
            ok = false;
        prevFree = BlockIsFree(block);
    }
    // Free lists: every listed block is free and belongs to its list.
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        for (int j = 0; j < kSlIndexCount; ++j)
        {
            const bool flBit = (control->flBitmap & (1u << i)) != 0;
            const bool slBit = (control->slBitmap[i] & (1u << j)) != 0;
            Block* block = control->blocks[i][j];
            if (!flBit && control->slBitmap[i])
                ok = false;
            if (!slBit)
            {
                if (block != &control->blockNull)
                    ok = false;
                continue;
            }
            for (; block != &control->blockNull; block = block->nextFree)
            {
                int fl, sl;
                if (!BlockIsFree(block) || BlockIsFree(BlockNext(block)) || !BlockIsPrevFree(BlockNext(block)))
                    ok = false;
                MappingInsert(BlockGetSize(block), &fl, &sl);
                if (fl != i || sl != j)
                    ok = false;
            }
        }
    }
    return ok;
}
} // namespace tlsf
