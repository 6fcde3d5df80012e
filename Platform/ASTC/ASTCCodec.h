#pragma once
// ASTC codec kit (decoding side): LDR 2D blocks of footprints up to 12 x 12 into 8-bit RGBA images.
// Written from the public ASTC format description: integer-sequence decoding, weight infill,
// partitions, dual plane, every endpoint mode and void-extent blocks. Every 16 bytes are a legal
// input: an illegal block (reserved modes, sizes that do not fit, an HDR void extent) decodes to the
// error colour, opaque magenta, and so do the texels of a partition whose endpoints are HDR, which
// the LDR profile cannot show.
#include <cstdint>

namespace astc
{
constexpr int kMaxBlockEdge = 12;
constexpr int kMaxTexelsPerBlock = kMaxBlockEdge * kMaxBlockEdge;
constexpr int kMaxWeights = 64;
constexpr int kMaxPartitions = 4;

// Tables built once before any other call; the caller serialises the two calls (both are
// idempotent, but they write the shared tables).
void InitQuantizationTables();
void InitBlockModeTables();
bool TablesReady();

struct BlockFootprint
{
    int x, y, z;
};

// An 8-bit RGBA image the kit owns: width x height x depth texels, rows of width x 4 bytes.
struct Image8
{
    int width, height, depth;
    uint8_t* data;
};
// Null for a non-positive size or a size whose byte count overflows; only border 0 is supported.
Image8* AllocateImage8(int width, int height, int depth, int border);
void FreeImage8(Image8* image);

struct PhysicalBlock
{
    uint8_t bytes[16];
};

// The decoded fields of one block.
struct SymbolicBlock
{
    bool error;          // illegal for the LDR profile: decodes to the error colour
    bool voidExtent;     // constant colour
    uint8_t constant[4]; // void extent: RGBA
    int partitionCount;
    int partitionIndex;
    int endpointModes[kMaxPartitions];
    bool hdrPartition[kMaxPartitions]; // HDR endpoints: the partition's texels take the error colour
    int gridWidth, gridHeight;
    bool dualPlane;
    int dualPlaneComponent;
    uint16_t endpoints[kMaxPartitions][2][4]; // per partition: two RGBA endpoints, 16-bit
    uint8_t weights[2][kMaxWeights + 16];     // unquantised 0..64, per plane, padded for infill reads
};
void PhysicalToSymbolic(const BlockFootprint& footprint, const PhysicalBlock& physical, SymbolicBlock* symbolic);

// The texels of one block, row by row, RGBA.
struct ImageBlock
{
    uint8_t texels[kMaxTexelsPerBlock][4];
    int xpos, ypos, zpos;
};
void DecompressSymbolicBlock(const BlockFootprint& footprint, int xpos, int ypos, int zpos,
                             const SymbolicBlock& symbolic, ImageBlock* block);

// Output channel order: each entry names the source channel (0-3 R, G, B, A; 4 zero; 5 one).
struct Swizzle
{
    uint8_t r, g, b, a;
};
constexpr Swizzle kSwizzleRGBA = {0, 1, 2, 3};
// Writes the texels of a block that lie inside the image.
void WriteImageBlock(Image8* image, const ImageBlock& block, const BlockFootprint& footprint, int xpos, int ypos,
                     int zpos, const Swizzle& swizzle);

// Reports states the decoder treats as its own fault; decoding continues after the call.
typedef void (*InternalErrorHook)(const char* file, int line);
void SetInternalErrorHook(InternalErrorHook hook);
} // namespace astc
