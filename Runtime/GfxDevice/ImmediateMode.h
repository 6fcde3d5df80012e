#pragma once
// Immediate-mode emulation of the base device: vertices written straight into chunks of the
// dynamic vertex buffer, drawn when a chunk fills or the primitive ends.
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstdint>

struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "immediate vertices are 88 bytes");

enum
{
    kImmediateChunkVertices = 768,
    kImmediateAllChannels = 127,
};

class GfxDevice;

struct ImmediateModeState
{
    GfxDevice* device = nullptr;
    uint32_t channelMask = 0;
    VertexChannelLayout layout;
    uint8_t* writePointer = nullptr;
    DynamicVBOChunk chunk;
    ImmediateVertexData current;
    ImmediateVertexData saved;
    int32_t primitiveType = 0;
    int32_t vertexCount = 0;
    bool passKnown = false;
};

void InitImmediateModeState(ImmediateModeState& state, GfxDevice* device);
void ResetImmediateVertexValues(ImmediateVertexData& vertex);
// Primitives drawn from n vertices of a primitive type (0 for an unknown type).
int ImmediatePrimitiveCount(int primitiveType, int vertexCount);
// Set while a pass is known to be bound, so ImmediateEnd does not ask the device.
inline void SetImmediatePassKnown(ImmediateModeState& state, bool known)
{
    state.passKnown = known;
}
