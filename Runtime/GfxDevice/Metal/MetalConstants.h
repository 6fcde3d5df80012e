#pragma once
// The constant buffers of the current Metal programs in per-frame scratch memory: each draw's
// buffers form one block (every buffer 64-byte aligned) of a region taken from the device's ring in
// 256 KiB steps; after a draw binds its block the block is duplicated, so later writes of the frame
// never touch what an earlier draw reads. Also the built-in matrix slots and the writing of the
// prepared values (GpuProgram.h) into the blocks.
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"

#include <cstddef>
#include <cstdint>

class MTLComputeCommandEncoder;

enum
{
    kMetalShaderStages = 6, // 0 compute, 1 vertex, 2 fragment, 3 to 5 the further stages
    kMetalBindIndices = 31,
    kMetalConstantRegionStep = 256 * 1024,
    kMetalConstantAlignment = 64,
};

class MetalConstantBufferSet
{
  public:
    explicit MetalConstantBufferSet(MetalScratchBuffer* ring = nullptr) : m_Ring(ring) {}
    ~MetalConstantBufferSet();
    MetalConstantBufferSet(const MetalConstantBufferSet&) = delete;
    MetalConstantBufferSet& operator=(const MetalConstantBufferSet&) = delete;

    void SetScratchRing(MetalScratchBuffer* ring) { m_Ring = ring; }
    void BeginFrame();
    void EndFrame();
    void AcquireRegion(uint32_t length);
    void ReleaseRegion();
    void ResetBlock();
    void AddBuffer(int stage, int size, int bindIndex);
    void FinishLayout();
    void DuplicateBlock();
    void Save();
    void Restore();
    void MarkUsed();
    // The bytes of the stage's buffer at the bind index in the current block (null without a region
    // or for an index out of range).
    uint8_t* BufferData(int stage, int bindIndex) const;
    void BindBuffer(MTLRenderCommandEncoder& encoder, int stage, int bindIndex) const;
    // The compute stage's (0) buffer at the bind index.
    void BindBuffer(MTLComputeCommandEncoder& encoder, int bindIndex) const;

    const MTLRef<MTLBuffer>& GetRegionBuffer() const { return m_RegionBuffer; }
    uint32_t GetRegionOffset() const { return m_RegionOffset; }
    uint32_t GetRegionSize() const { return m_Allocation.size; }
    int32_t GetBlockPosition() const { return m_BlockPosition; }
    int32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetUsedEnd() const { return m_UsedEnd; }
    int32_t GetOffset(int stage, int bindIndex) const { return m_Offsets[stage][bindIndex]; }

  private:
    // A new block after the current one (a new region when it does not fit), holding `size` bytes
    // copied from `from`.
    void MoveBlockTo(const uint8_t* from, int32_t size);

    MTLRef<MTLBuffer> m_RegionBuffer;
    uint32_t m_RegionOffset = 0;
    uint8_t* m_RegionData = nullptr;
    uint8_t* m_SavedData = nullptr;
    MTLRef<MTLBuffer> m_SavedBuffer;
    int32_t m_BlockPosition = 0;
    int32_t m_SavedBlockPosition = 0;
    int32_t m_UsedEnd = 0;
    int32_t m_Offsets[kMetalShaderStages][kMetalBindIndices] = {};
    int32_t m_SavedOffsets[kMetalShaderStages][kMetalBindIndices] = {};
    int32_t m_BlockSize = 0;
    int32_t m_SavedBlockSize = 0;
    MetalScratchAllocation m_Allocation;
    MetalScratchBuffer* m_Ring = nullptr;
};

// The six built-in matrix kinds in slot order: object-to-world, world-to-object, view, inverse
// view, projection, view-projection. A slot's mask holds bit s-1 for each stage s whose program
// uses the matrix; per stage its byte offset (-1 none) and the bind index of its buffer (-1 none).
struct MetalBuiltinMatrixSlot
{
    uint8_t stageMask = 0;
    int32_t offset[kMetalShaderStages] = {-1, -1, -1, -1, -1, -1};
    int32_t bindIndex[kMetalShaderStages] = {-1, -1, -1, -1, -1, -1};
};
void FillBuiltinMatrixSlots(const GpuProgramParameters* const* params, MetalBuiltinMatrixSlot slots[6]);

// Writes the stage's constant-buffer values of a prepared-values stream into the block (converted
// to each parameter's type: 0 float, 1 int32, 2 bool as one byte, 3 half, 4 int16; one value per
// element for a single column, two for two, else four; matrices sixteen). Answers where the stream's
// texture bindings begin, or null when the stream names a parameter the list lacks.
const uint8_t* WriteConstantValues(const MetalConstantBufferSet& set, int stage, const GpuProgramParameters& params,
                                   const uint8_t* values);

// The bytes one element of a parameter takes in its buffer.
size_t MetalParameterElementBytes(const GpuValueParameter& parameter);

// F11's check at program use: bind indices in 0..30 and every parameter inside its buffer; false
// with one error naming the program otherwise.
bool ValidateMetalParameters(const GpuProgramParameters& params, const char* programName);
