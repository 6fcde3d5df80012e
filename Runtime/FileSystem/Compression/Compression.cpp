/*
 * Wraps the LZ4 and LZMA libraries behind one compressor and one decompressor interface, chosen by
 * a type number in the factory functions. Sizes passed by pointer carry the capacity or input
 * length in and the amount used or produced out. LZ4 and both compressors handle whole buffers
 * only and refuse streams. LZMA data can also be decoded in pieces: BeginStream prepares a state,
 * the first DecompressStream call reads the properties and allocates the tables, and EndStream
 * frees everything. Every LZMA buffer starts with the properties, which EncodeLzma writes ahead of
 * the encoded bytes.
 */
#include "Runtime/FileSystem/Compression/Compression.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <limits>
#include <lz4.h>
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
#include <new>

namespace
{
// The LZ4 functions take int lengths, so larger 64-bit sizes have to be refused before the casts.
constexpr uint64_t kLz4MaxIO = 0x7FFFFFFE;
constexpr uint32_t kLz4MaxInput = 0x7E000000;
constexpr unsigned kLzmaPropsSize = LZMA_PROPS_SIZE;

class Lz4Compressor final : public ICompressor
{
  public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    uint32_t GetMaxCompressedSize(uint32_t size) const override
    {
        // This is LZ4's worst-case bound for data that does not compress: 65536 bytes give 65536 +
        // 257 + 16 = 65809. A result of 0 means the input is too large for one call.
        return size <= kLz4MaxInput ? size + size / 255 + 16 : 0;
    }
    bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize,
                  uint32_t) override
    {
        // Sizes refused here leave *destinationSize as it was, while a failure inside LZ4 sets it
        // to 0. The level parameter is ignored.
        if (sourceSize > kLz4MaxIO || *destinationSize > kLz4MaxIO)
            return false;
        const int n = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                           static_cast<int>(sourceSize), static_cast<int>(*destinationSize));
        *destinationSize = n > 0 ? static_cast<uint64_t>(n) : 0;
        return n > 0;
    }
    bool BeginStream(void**, uint32_t) override { return false; }
    void EndStream(void*) override {}
    bool CompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

class Lz4Decompressor final : public IDecompressor
{
  public:
    CompressionType GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, uint64_t* sourceSize, void* destination, uint64_t* destinationSize) override
    {
        if (*sourceSize > kLz4MaxIO || *destinationSize > kLz4MaxIO)
            return false;
        // LZ4 needs the exact compressed length here, while the destination size is only a
        // capacity. It answers a negative number for malformed input or a destination that is too
        // small. A result of zero bytes counts as failure too.
        const int n = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                          static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
        *destinationSize = n > 0 ? static_cast<uint64_t>(n) : 0;
        return n > 0;
    }
    bool BeginStream(void**, uint64_t) override { return false; }
    void EndStream(void*) override {}
    bool DecompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

void* LzmaAllocate(void*, size_t size)
{
    return size == 0 ? nullptr : TARVO_MALLOC_ALIGNED(kMemFile, size, 16);
}

void LzmaFree(void*, void* address)
{
    if (address)
        TARVO_FREE(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAllocate, LzmaFree};

// The state of one LZMA stream between calls. The SDK owns the layout of the probability tables,
// but the dictionary is allocated and freed here, so each has its own marker for what must be
// released.
struct LzmaStreamState
{
    CLzmaDec decoder;
    uint64_t expectedSize;
    bool started;
    bool probsAllocated;
    uint8_t* dictionary;
};

void FreeLzmaTables(LzmaStreamState* state)
{
    // LzmaDec_FreeProbs leaves the dictionary alone, which is why it is freed separately. Clearing
    // both markers afterwards makes a second call harmless and lets BeginStream reuse the state.
    if (state->probsAllocated)
        LzmaDec_FreeProbs(&state->decoder, &g_LzmaAllocator);
    if (state->dictionary)
        TARVO_FREE(kMemFile, state->dictionary);
    state->probsAllocated = false;
    state->dictionary = nullptr;
}

// Allocates the probability tables and a dictionary no larger than the stream can use: the
// dictionary size in the properties comes from the stream's bytes and may claim up to 4 GiB.
bool AllocateLzmaTables(LzmaStreamState* state, const uint8_t* props)
{
    CLzmaProps decoded;
    if (LzmaProps_Decode(&decoded, props, kLzmaPropsSize) != SZ_OK)
        return false;
    // Sizes below 4096 are raised to LZMA's minimum dictionary.
    uint64_t dictionary = std::max<uint64_t>(decoded.dicSize, 4096);
    // A match cannot reach back further than the output so far, so a stream of expectedSize bytes
    // needs no larger dictionary. If the properties claim 64 MiB, an expected size of 100000
    // allocates 100000 bytes and one of 1000 allocates 4096. An expected size of 0 means unknown
    // and leaves the claimed size standing.
    if (state->expectedSize != 0)
        dictionary = std::min<uint64_t>(dictionary, std::max<uint64_t>(state->expectedSize, 4096));
    // The limit is tested after the reduction, so a large claim is refused only when the stream
    // could really use it or its length is unknown.
    if (dictionary > kMaxLzmaStreamDictionary)
    {
        ErrorFormat("LZMA stream needs a dictionary of %llu bytes, more than this decoder allows",
                    static_cast<unsigned long long>(dictionary));
        return false;
    }
    // Construct clears the decoder's pointers, which AllocateProbs expects before it looks for old
    // tables to replace.
    LzmaDec_Construct(&state->decoder);
    if (LzmaDec_AllocateProbs(&state->decoder, props, kLzmaPropsSize, &g_LzmaAllocator) != SZ_OK)
        return false;
    state->probsAllocated = true;
    state->dictionary = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemFile, dictionary, 16));
    // AllocateProbs sets up no dictionary, so the decoder is given the buffer and its length by
    // hand; it wraps around at dicBufSize.
    state->decoder.dic = state->dictionary;
    state->decoder.dicBufSize = static_cast<SizeT>(dictionary);
    return true;
}

// Chunks only: a block's chunks are encoded whole, so no stream is kept between calls.
class LzmaCompressor final : public ICompressor
{
  public:
    CompressionType GetCompressionType() const override { return kCompressionLzma; }
    uint32_t GetMaxCompressedSize(uint32_t size) const override
    {
        // The SDK's own bound for data that does not compress: about 1/256 more, props and flush.
        const uint64_t bound = uint64_t(size) + size / 128 + 64 + kLzmaPropsSize;
        // The sum is made in 64 bits so that it cannot wrap. For 65536 bytes it is 65536 + 512 +
        // 64 + 5 = 66117; a bound that does not fit 32 bits is answered with 0.
        return bound <= 0xFFFFFFFFu ? static_cast<uint32_t>(bound) : 0;
    }
    bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize,
                  uint32_t level) override
    {
        // Dictionary 0 lets EncodeLzma fit it to the input. No end mark is written, so a reader
        // has to know the decoded size, which Decompress takes as the destination size.
        return EncodeLzma(source, sourceSize, destination, destinationSize, level, 0, false);
    }
    bool BeginStream(void**, uint32_t) override { return false; }
    void EndStream(void*) override {}
    bool CompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) override { return false; }
};

class LzmaDecompressor final : public IDecompressor
{
  public:
    CompressionType GetCompressionType() const override { return kCompressionLzma; }

    bool Decompress(const void* source, uint64_t* sourceSize, void* destination, uint64_t* destinationSize) override
    {
        // Input shorter than the properties has no header to decode, and the subtraction below
        // would wrap.
        if (*sourceSize < kLzmaPropsSize)
            return false;
        const uint8_t* src = static_cast<const uint8_t*>(source);
        SizeT inLength = static_cast<SizeT>(*sourceSize - kLzmaPropsSize);
        SizeT outLength = static_cast<SizeT>(*destinationSize);
        ELzmaStatus status;
        // The destination is the dictionary, so nothing is sized by the stream's properties.
        const SRes result = LzmaDecode(static_cast<Byte*>(destination), &outLength, src + kLzmaPropsSize, &inLength,
                                       src, kLzmaPropsSize, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
        // On failure both sizes keep the caller's values. Input that ends before the destination
        // is full fails as well, unless an end mark was reached.
        if (result != SZ_OK)
            return false;
        *sourceSize = inLength + kLzmaPropsSize;
        *destinationSize = outLength;
        return true;
    }

    // Starts a stream, creating the state when *context is null and otherwise reusing it with the
    // old tables freed. Nothing is allocated for decoding yet, because the dictionary size is only
    // known once the first input bytes arrive.
    bool BeginStream(void** context, uint64_t expectedSize) override
    {
        LzmaStreamState* state = static_cast<LzmaStreamState*>(*context);
        if (state == nullptr)
        {
            state = static_cast<LzmaStreamState*>(TARVO_MALLOC(kMemFile, sizeof(LzmaStreamState)));
            new (state) LzmaStreamState{};
            *context = state;
        }
        else
            FreeLzmaTables(state);
        state->expectedSize = expectedSize;
        state->started = false;
        return true;
    }

    void EndStream(void* context) override
    {
        // Works at any point after BeginStream, even when no data was decoded, since the state
        // starts with both markers cleared.
        LzmaStreamState* state = static_cast<LzmaStreamState*>(context);
        if (state == nullptr)
            return;
        FreeLzmaTables(state);
        TARVO_FREE(kMemFile, state);
    }

    bool DecompressStream(void* context, const void* source, uint64_t* sourceSize, void* destination,
                          uint64_t* destinationSize, bool final) override
    {
        LzmaStreamState* state = static_cast<LzmaStreamState*>(context);
        if (state == nullptr)
            return false;
        const uint8_t* src = static_cast<const uint8_t*>(source);
        uint64_t inLeft = *sourceSize;
        uint64_t consumed = 0;
        if (!state->started)
        {
            // The first call has to bring all the property bytes in one piece; they are not
            // collected across calls. On failure nothing is reported as consumed and the stream
            // stays unstarted.
            if (inLeft < kLzmaPropsSize || !AllocateLzmaTables(state, src))
            {
                *sourceSize = 0;
                *destinationSize = 0;
                return false;
            }
            // Init resets the decoder for a new stream and must follow the allocation of its
            // tables. It runs once, as later calls continue from the state kept in the decoder.
            LzmaDec_Init(&state->decoder);
            state->started = true;
            consumed = kLzmaPropsSize;
            inLeft -= kLzmaPropsSize;
        }
        uint8_t* dst = static_cast<uint8_t*>(destination);
        const uint64_t capacity = *destinationSize;
        uint64_t produced = 0;
        // With the last piece the decoder is told that the stream must end where the output does;
        // before that, a full destination is just a pause.
        const ELzmaFinishMode mode = final ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        for (;;)
        {
            SizeT outLength = static_cast<SizeT>(capacity - produced);
            SizeT inLength = static_cast<SizeT>(inLeft);
            ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
            // Both lengths go in as the space or input left and come back as the amount used. They
            // are added up before the result is checked, so a failure still reports how far
            // decoding came.
            const SRes result = LzmaDec_DecodeToBuf(&state->decoder, dst + produced, &outLength, src + consumed,
                                                    &inLength, mode, &status);
            consumed += inLength;
            inLeft -= inLength;
            produced += outLength;
            if (result != SZ_OK)
            {
                *sourceSize = consumed;
                *destinationSize = produced;
                return false;
            }
            // Stops when the destination is full, the end mark was read or the input ran out. The
            // last test ends the loop when a call makes no progress, which would otherwise repeat
            // forever. Running out of input also returns true, so the caller has to compare
            // *destinationSize with what it wanted.
            if (produced == capacity || status == LZMA_STATUS_FINISHED_WITH_MARK ||
                status == LZMA_STATUS_NEEDS_MORE_INPUT || (inLength == 0 && outLength == 0))
                break;
        }
        *sourceSize = consumed;
        *destinationSize = produced;
        return true;
    }
};
} // namespace

bool EncodeLzma(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize, uint32_t level,
                uint32_t dictionary, bool endMark)
{
    // The capacity is saved and the output size zeroed first, so every failure below reports 0
    // bytes.
    const uint64_t capacity = *destinationSize;
    *destinationSize = 0;
    if (capacity <= kLzmaPropsSize || sourceSize > std::numeric_limits<SizeT>::max())
        return false;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = static_cast<int>(std::min<uint32_t>(level, 9));
    // A dictionary given by the caller is used as it stands, without fitting it to the source.
    if (dictionary != 0)
        props.dictSize = dictionary;
    else
    {
        // A dictionary larger than the input only costs memory, in the encoder and in every reader.
        LzmaEncProps_Normalize(&props);
        // Normalize has to come first: Init leaves dictSize at 0, and only Normalize fills it in
        // from the level. A source of 100000 bytes then gets at most 100000, and one of 1000 at
        // most 4096.
        props.dictSize = static_cast<UInt32>(std::min<uint64_t>(props.dictSize, std::max<uint64_t>(sourceSize, 4096)));
    }
    // One thread keeps the match finder on the calling thread.
    props.numThreads = 1;
    uint8_t* out = static_cast<uint8_t*>(destination);
    SizeT propsSize = kLzmaPropsSize;
    SizeT length = static_cast<SizeT>(capacity - kLzmaPropsSize);
    const SRes result =
        LzmaEncode(out + kLzmaPropsSize, &length, static_cast<const Byte*>(source), static_cast<SizeT>(sourceSize),
                   &props, out, &propsSize, endMark ? 1 : 0, nullptr, &g_LzmaAllocator, &g_LzmaAllocator);
    // The encoded bytes were placed at a fixed offset behind the properties, so properties of
    // another length would leave a buffer no reader could split. A destination that is too small
    // ends here as well.
    if (result != SZ_OK || propsSize != kLzmaPropsSize)
        return false;
    *destinationSize = kLzmaPropsSize + length;
    return true;
}

ICompressor* CreateCompressor(uint32_t type, MemLabel label)
{
    // Null without a message means that no compressor is needed; null for an unknown type comes
    // with a logged error. Callers tell the two apart by the type.
    if (type == kCompressionNone)
        return nullptr;
    if (type == kCompressionLz4)
        return TARVO_NEW(Lz4Compressor, label)();
    if (type == kCompressionLzma)
        return TARVO_NEW(LzmaCompressor, label)();
    ErrorFormat("Compressing this format (%d) is not supported on this platform.", static_cast<int>(type));
    return nullptr;
}

IDecompressor* CreateDecompressor(uint32_t type, MemLabel label)
{
    switch (type)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLzma:
        return TARVO_NEW(LzmaDecompressor, label)();
    case kCompressionLz4:
    // LZ4HC differs only in how hard the compressor searches; its output is the same LZ4 block
    // format, so one decompressor serves both. CreateCompressor has no such case and refuses the
    // type.
    case kCompressionLz4HC:
        return TARVO_NEW(Lz4Decompressor, label)();
    default:
        ErrorFormat("Decompressing this format (%d) is not supported on this platform.", static_cast<int>(type));
        return nullptr;
    }
}

void DestroyCompressor(ICompressor* compressor, MemLabel label)
{
    // Accepts the null that CreateCompressor returns for kCompressionNone.
    if (compressor)
        TARVO_DELETE(compressor, label);
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabel label)
{
    if (decompressor)
        TARVO_DELETE(decompressor, label);
}

// The LZMA SDK's short macro names end here.
#include "Runtime/FileSystem/Compression/EndLzmaSdk.h"
