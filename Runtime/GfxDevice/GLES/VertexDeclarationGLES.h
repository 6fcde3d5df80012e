#pragma once
// Vertex declarations of the OpenGL ES device and the binding of vertex attributes before a draw.
// A declaration is the channel layout itself; the engine holds it as an opaque VertexDeclaration
// handle made by the device's cache. Only the thread that holds the device binds attributes.
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstdint>

class GfxBuffer;
class GfxDevice;
class GLWrapperGLES;

class VertexDeclarationGLES
{
  public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& layout) : m_Layout(layout) {}
    virtual ~VertexDeclarationGLES() = default;
    const VertexChannelLayout& GetLayout() const { return m_Layout; }

    // The engine's handle is this object.
    static VertexDeclarationGLES* FromHandle(VertexDeclaration* handle)
    {
        return reinterpret_cast<VertexDeclarationGLES*>(handle);
    }
    VertexDeclaration* ToHandle() { return reinterpret_cast<VertexDeclaration*>(this); }

  private:
    VertexChannelLayout m_Layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
  public:
    ~VertexDeclarationCacheGLES() override;

  protected:
    VertexDeclaration* CreateDeclaration(const VertexChannelLayout& layout) override;
    void DestroyDeclaration(VertexDeclaration* declaration) override;
};

// What one draw reads: the declaration, its vertex streams (stream i of the declaration is
// buffers[i] with strides[i]), the first vertex and the most vertices any of its ranges reads.
struct VertexStreamsGLES
{
    const VertexDeclarationGLES* declaration = nullptr;
    GfxBuffer* const* buffers = nullptr;
    const int* strides = nullptr;
    int streamCount = 0;
    int baseVertex = 0;
    int vertexCount = 0;
    // Per shader channel, the attribute location the program bound it to (-1: not read); null
    // gives the channels of the mask locations 0, 1, 2, ... in channel order.
    const int8_t* locations = nullptr;
};

// Binds the attributes a program reads (channelMask: bit c for shader channel c). Channels of the
// mask take the program's locations (streams.locations), else attribute indices 0, 1, 2, ... in
// channel order, whether the declaration has them or not;
// a channel whose stream was not passed reads the device's default vertex data (white colour, zero
// texture coordinates, +Z normal, +X tangent) when a vertex count is given. Indices past the
// context's limit print a warning and are skipped; every other attribute but 0 is disabled. The
// buffers bound are marked as read by the GPU this frame. Answers the attributes bound.
int BindVertexAttributesGLES(GLWrapperGLES& gl, GfxDevice& device, uint32_t channelMask,
                             const VertexStreamsGLES& streams);
