#pragma once
// The vertex streams of particle geometry: the stream kinds a renderer may list, the layout one
// list makes (stride, texture-coordinate packing, the device format, the hash for material
// variants), and the writer that fills the per-particle part of every vertex. One layout record
// gives both the stride and the writer's offsets, and position is always part of a custom list,
// so written vertices never outgrow the stride.
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstddef>
#include <cstdint>

class Mesh;
class MeshVertexFormat;
class ParticleArrays;
struct ParticleRenderScratch;
struct StaticVertexFormat;

// One byte per stream in the stored list; 39 ends it, 40 and more are no kind.
enum ParticleVertexStreamKind : uint8_t
{
    kParticleStreamPosition = 0,
    kParticleStreamNormal = 1,
    kParticleStreamTangent = 2,
    kParticleStreamColor = 3,
    kParticleStreamUV = 4,
    kParticleStreamUV2 = 5,
    kParticleStreamUV3 = 6,
    kParticleStreamUV4 = 7,
    kParticleStreamAnimBlend = 8,
    kParticleStreamAnimFrame = 9,
    kParticleStreamCenter = 10,
    kParticleStreamVertexID = 11,
    kParticleStreamSizeX = 12,
    kParticleStreamSizeXY = 13,
    kParticleStreamSizeXYZ = 14,
    kParticleStreamRotation = 15,
    kParticleStreamRotation3D = 16,
    kParticleStreamRotationSpeed = 17,
    kParticleStreamRotationSpeed3D = 18,
    kParticleStreamVelocity = 19,
    kParticleStreamSpeed = 20,
    kParticleStreamAgePercent = 21,
    kParticleStreamInvStartLifetime = 22,
    kParticleStreamStableRandomX = 23,
    kParticleStreamStableRandomXYZW = 26,
    kParticleStreamVaryingRandomX = 27,
    kParticleStreamVaryingRandomXYZW = 30,
    kParticleStreamCustom1X = 31,
    kParticleStreamCustom1XYZW = 34,
    kParticleStreamCustom2X = 35,
    kParticleStreamCustom2XYZW = 38,
    kParticleStreamEnd = 39,
    kParticleStreamKindCount = 39,
};

constexpr int kParticleStreamStorage = 40; // 39 kinds and the end marker
constexpr int kMaxParticleStreams = 39;
constexpr uint32_t kParticleStreamHashSeed = 0x8F37154Bu;
// The format of batched particle draws: position, colour, UV 0; 24 bytes (channel mask 13).
constexpr int32_t kParticleStaticVertexChannels = 13;
StaticVertexFormat& ParticleStaticVertexFormat();
// The source file's static initialiser: registers that format (false once the table is full).
bool RegisterParticleRendererStatics();

// Bytes a kind adds to a vertex (0 for the end marker and anything invalid).
uint32_t ParticleStreamBytes(uint8_t kind);
// The number of entries before the end marker (at most 39).
int ParticleStreamCount(const uint8_t* streams);

// The layout in effect: the list it was built from and where everything lies in a vertex
// (position | normal | colour | custom part | tangent).
struct ParticleVertexLayout
{
    bool cachedUseCustomStreams = true; // unequal to the default: the first check builds the layout
    uint32_t vertexStreamsHash = 0;
    uint8_t cachedVertexStreams[kParticleStreamStorage] = {kParticleStreamEnd};
    uint16_t vertexStride = 0;
    uint16_t customStreamBytes = 0;
    uint16_t uvStreamCount = 0;
    uint16_t normalOffset = 0, colorOffset = 0, customOffset = 0, tangentOffset = 0;
    uint32_t presentFixed = 0; // bit per fixed kind 0-3
    VertexChannelLayout channels = {};
    MeshVertexFormat* format = nullptr;
};

// Rebuilds `layout` when the settings changed (always for a non-custom mesh renderer). `mesh` is
// the first resolved mesh of mesh mode (null otherwise). Invalid kinds log "Unexpected Particle
// System vertex stream (%d)" once each and add nothing; position is put first in a custom list
// that lacks it. `resolveFormat` asks the format registry (main thread) for the device format.
void UpdateParticleVertexLayout(ParticleVertexLayout& layout, bool useCustomStreams, const uint8_t* streams,
                                bool meshMode, const Mesh* mesh, bool resolveFormat = true);

// The per-particle part of every vertex the stream writer fills: one record of `stride` bytes per
// particle (only the custom part is laid out; the generators place the fixed kinds). Every record
// is zeroed first. `slots` gets, for the kinds the generators write per corner (UVs, centre,
// vertex index, velocity, speed), the address of their place in particle 0's record; for fixed
// kinds the staging base as a presence mark. Returns the custom bytes laid out.
struct ParticleStreamInputs
{
    const ParticleArrays* arrays;
    const ParticleRenderScratch* scratch;
    float tileCount; // frames of the texture sheet (1 without one)
    bool rotation3D; // the generator's 3D-rotation flag
};
uint32_t WriteParticleStreams(const uint8_t* streams, uint8_t* staging, uint32_t stride, size_t count,
                              const ParticleStreamInputs& in, uint8_t* slots[kMaxParticleStreams]);

// The seeded random value in [0, 1) of the stream kinds (the first output of a xorshift128 state
// seeded from x).
float ParticleStreamRandom(uint32_t x);
