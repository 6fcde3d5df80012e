/*
 * Gathers vertices given one at a time into chunks of the device's dynamic vertex buffer and draws
 * them. ImmediateBegin opens a chunk, ImmediateVertex copies the current attributes into it, and
 * ImmediateEnd draws what is left; a chunk that fills up in between is drawn and replaced. The
 * non-null write pointer in the shared state marks an open batch, and without it vertices and
 * ImmediateEnd are ignored.
 */
#include "Runtime/GfxDevice/ImmediateMode.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

// Zeroes the attributes but sets the colour to opaque white, so vertices without an explicit
// colour are not black and transparent.
void ResetImmediateVertexValues(ImmediateVertexData& vertex)
{
    std::memset(&vertex, 0, sizeof(vertex));
    for (float& c : vertex.color)
        c = 1.0f;
}

void InitImmediateModeState(ImmediateModeState& state, GfxDevice* device)
{
    state = ImmediateModeState();
    state.device = device;
    std::memset(&state.layout, 0, sizeof(state.layout));
    // Each offset is the previous one plus four bytes per component: the four-component channel at
    // 24 puts the next at 40. The table has to match the layout of ImmediateVertexData, which is
    // copied as raw bytes.
    static const uint8_t kOffsets[7] = {0, 12, 24, 40, 52, 64, 76};
    static const uint8_t kDimensions[7] = {3, 3, 4, 3, 3, 3, 3};
    for (int c = 0; c < 7; ++c)
        state.layout.channels[c] = ChannelInfo{0, kOffsets[c], 0, kDimensions[c]};
    ResetImmediateVertexValues(state.current);
    ResetImmediateVertexValues(state.saved);
}

// Incomplete primitives are dropped by the division: 7 vertices give 2 triangles. Strips can give
// zero or less, such as -2 for an empty triangle strip, so callers must test for at least 1.
int ImmediatePrimitiveCount(int primitiveType, int n)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangles:
        return n / 3;
    case kPrimitiveTriangleStrip:
        return n - 2;
    case kPrimitiveQuads:
        return n / 4;
    case kPrimitiveLines:
        return n / 2;
    case kPrimitiveLineStrip:
        return n - 1;
    case kPrimitivePoints:
        return n;
    default:
        return 0;
    }
}

static bool AcquireImmediateChunk(GfxDevice& device, ImmediateModeState& state)
{
    state.chunk = DynamicVBOChunk();
    state.writePointer = nullptr;
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo != nullptr && vbo->GetChunk(sizeof(ImmediateVertexData), kImmediateChunkVertices, 0,
                                        static_cast<GfxPrimitiveType>(state.primitiveType), state.chunk))
        state.writePointer = static_cast<uint8_t*>(state.chunk.vertices);
    return state.writePointer != nullptr;
}

static void FlushImmediateChunk(GfxDevice& device, ImmediateModeState& state)
{
    const int primitives = ImmediatePrimitiveCount(state.primitiveType, state.vertexCount);
    bool failed = false;
    // Without an active vertex shader the draw is skipped, but the chunk is still released and the
    // state reset.
    if (!state.passKnown && !device.IsShaderActive(kShaderVertex))
    {
        ErrorString("GL.End requires material.SetPass before!");
        failed = true;
    }
    VertexDeclaration* declaration = device.GetVertexDeclaration(state.layout);
    DynamicVBO* vbo = device.GetDynamicVBO();
    vbo->ReleaseChunk(state.chunk, static_cast<uint32_t>(state.vertexCount), 0);
    if (primitives >= 1 && !failed)
        vbo->DrawChunk(state.chunk, state.channelMask, state.layout, declaration, nullptr, 0);
    state.chunk = DynamicVBOChunk();
    state.writePointer = nullptr;
    state.vertexCount = 0;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, uint32_t channelMask)
{
    ImmediateModeState& state = *m_Immediate;
    // A second begin inside an open batch is ignored and the running batch keeps its type and
    // channels.
    if (state.writePointer != nullptr)
        return;
    state.channelMask = channelMask == 0xFFFFFFFFu ? static_cast<uint32_t>(kImmediateAllChannels) : channelMask;
    state.primitiveType = type;
    state.passKnown = false;
    state.vertexCount = 0;
    AcquireImmediateChunk(*this, state);
    // Attributes set before the begin are lost; they have to be set inside the batch.
    ResetImmediateVertexValues(state.current);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeState& state = *m_Immediate;
    uint8_t* const write = state.writePointer;
    if (write == nullptr)
        return;
    ImmediateVertexData& current = state.current;
    current.position[0] = x;
    current.position[1] = y;
    current.position[2] = z;
    std::memcpy(write, &current, sizeof(ImmediateVertexData));
    state.writePointer = write + sizeof(ImmediateVertexData);
    const int count = ++state.vertexCount;
    if (count < kImmediateChunkVertices - 1)
        return;
    if (count == kImmediateChunkVertices - 1)
    {
        // The next vertex fills the chunk, and a triangle strip needs this one again to continue
        // in the next chunk.
        if (state.primitiveType == kPrimitiveTriangleStrip)
            state.saved = state.current;
        return;
    }
    FlushImmediateChunk(*this, state);
    if (AcquireImmediateChunk(*this, state) && state.primitiveType == kPrimitiveTriangleStrip)
    {
        // The last two vertices are repeated because the strip's next triangle starts with them.
        // The count of 2 must match what is copied here.
        std::memcpy(state.writePointer, &state.saved, sizeof(ImmediateVertexData));
        std::memcpy(state.writePointer + sizeof(ImmediateVertexData), &state.current, sizeof(ImmediateVertexData));
        state.writePointer += 2 * sizeof(ImmediateVertexData);
        state.vertexCount = 2;
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* n = m_Immediate->current.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}

// Changes only the current attributes: it applies from the next ImmediateVertex on and stays until
// changed or reset.
void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* c = m_Immediate->current.color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* t : m_Immediate->current.texCoords)
    {
        t[0] = x;
        t[1] = y;
        t[2] = z;
    }
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    float* t = m_Immediate->current.texCoords[unit];
    t[0] = x;
    t[1] = y;
    t[2] = z;
}

void GfxDevice::ImmediateEnd()
{
    // A chunk opened just after a flush may hold no vertices, or only the two repeated ones; that
    // makes no primitive, so it is released without a draw.
    if (m_Immediate->writePointer != nullptr)
        FlushImmediateChunk(*this, *m_Immediate);
}
