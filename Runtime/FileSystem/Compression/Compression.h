#pragma once
// Block compression behind two interfaces: archives, and anything else that stores compressed
// blocks, make their (de)compressors through the factories, which refuse what this build cannot do.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionTypeCount = 5,
};

class ICompressor
{
  public:
    virtual ~ICompressor() = default;
    virtual CompressionType GetCompressionType() const = 0;
    // Worst-case output for an input of the given size; 0 when the input is too large.
    virtual uint32_t GetMaxCompressedSize(uint32_t size) const = 0;
    // Sizes are in/out: available input and output capacity in, consumed and produced out.
    virtual bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize,
                          uint32_t level) = 0;
    virtual bool BeginStream(void** context, uint32_t level) = 0;
    virtual void EndStream(void* context) = 0;
    virtual bool CompressStream(void* context, const void* source, uint64_t* sourceSize, void* destination,
                                uint64_t* destinationSize, bool final) = 0;
};

class IDecompressor
{
  public:
    virtual ~IDecompressor() = default;
    virtual CompressionType GetCompressionType() const = 0;
    virtual bool Decompress(const void* source, uint64_t* sourceSize, void* destination, uint64_t* destinationSize) = 0;
    // Starts (or restarts) a stream. expectedSize is the most the stream may produce (0 when
    // unknown); decoders size their working memory by it instead of trusting the stream's header.
    virtual bool BeginStream(void** context, uint64_t expectedSize) = 0;
    virtual void EndStream(void* context) = 0;
    virtual bool DecompressStream(void* context, const void* source, uint64_t* sourceSize, void* destination,
                                  uint64_t* destinationSize, bool final) = 0;
};

// kCompressionNone gives null silently; unsupported types log and give null. Free the objects with
// DestroyCompressor/DestroyDecompressor under the label they were made with.
ICompressor* CreateCompressor(uint32_t type, MemLabel label);
IDecompressor* CreateDecompressor(uint32_t type, MemLabel label);
void DestroyCompressor(ICompressor* compressor, MemLabel label);
void DestroyDecompressor(IDecompressor* decompressor, MemLabel label);

// The LZMA SDK's 5 property bytes and the raw stream of `sourceSize` bytes, with an end mark only
// when asked (a block's reader knows its size). A dictionary of 0 takes the level's, cut to what the
// input can use. False, with 0 written, when the result passes `*destinationSize`.
bool EncodeLzma(const void* source, uint64_t sourceSize, void* destination, uint64_t* destinationSize, uint32_t level,
                uint32_t dictionary, bool endMark);

// The largest dictionary a streamed LZMA decoder allocates (after clamping it to the stream's
// expected size); streams that need more are refused.
constexpr uint64_t kMaxLzmaStreamDictionary = 128u * 1024 * 1024;
