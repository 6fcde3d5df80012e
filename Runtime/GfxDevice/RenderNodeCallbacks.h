#pragma once
// Render nodes drawn from data of their own: a queue that frees that data, the callbacks of nodes
// that draw a mesh through shared mesh data (command-buffer mesh draws) and of line nodes whose
// ribbons sit in one dynamic vertex buffer chunk. Main thread (the real device's thread).
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class ThreadSharedObject;

// The nodes of one render pass. A node's cleanup callback runs when the node is cleared and when
// the queue is reset or destroyed. Variable node data (material slots, a type's own data) comes
// from the queue's pages ("RenderNodeQueue"), freed by Reset: building does no per-node heap
// allocation. The page source is thread-safe; each filling job cuts pieces with its own
// LinearFrameAllocator on it.
class RenderNodeQueue
{
  public:
    explicit RenderNodeQueue(MemLabel label = kMemRenderer) : m_Nodes(label), m_Pages("RenderNodeQueue", label) {}
    ~RenderNodeQueue() { Reset(); }
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Adds `count` empty nodes; answers the index of the first.
    int Grow(int count);
    // Runs the node's cleanup and makes it empty (no callbacks, no data).
    void ClearNode(int index);
    // Every node's cleanup, then no nodes, no pages, both counts 0.
    void Reset();
    // Sizes the array (new nodes empty, surplus nodes dropped without their cleanup: the build
    // packs nodes it has already moved).
    void Resize(int count);
    // The same without constructing new nodes: the caller constructs each before it is read, and
    // sizes the queue down past any it left unconstructed before anything else reads or resets it.
    void ResizeUninitialized(int count);

    int GetSize() const { return static_cast<int>(m_Nodes.size()); }
    RenderNode& GetNode(int index) { return m_Nodes[static_cast<size_t>(index)]; }
    const RenderNode& GetNode(int index) const { return m_Nodes[static_cast<size_t>(index)]; }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    PageAllocator& GetPages() { return m_Pages; }
    // Main-thread pieces of the queue's pages, and the allocator that cuts them.
    void* Allocate(uint32_t size);
    LinearFrameAllocator& GetMainAllocator();

    // Nodes written by the last build before its projector nodes, and the projector nodes.
    uint32_t builtCount = 0;
    uint32_t projectorCount = 0;

  private:
    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_Pages;
    LinearFrameAllocator m_MainAllocator;
    bool m_MainAllocatorReady = false;
};

// A mesh node's data: the mesh and the reference that keeps its data alive (released with its
// label by the cleanup).
struct MeshRenderingData
{
    const MeshBatchData* mesh = nullptr;
    ThreadSharedObject* keepAlive = nullptr;
    MemLabel keepAliveLabel = kMemGeometry;
};

// Gives the node the mesh (one reference on `mesh.sharedVertexData`) with MeshNodeRender and
// MeshNodeCleanup.
void SetMeshNodeData(RenderNode& node, const MeshBatchData& mesh);
void MeshNodeCleanup(RenderNode* nodes, int nodeIndex);
// Nothing when the mesh has no buffers for the channels (the property block untouched); else the
// node's property block, then one draw of the sub-mesh.
void MeshNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);

// A line renderer's ribbon: the chunk (shared by every line of the frame), where its vertices start
// and how many there are. Vertices are 24 bytes: position, colour bytes, one UV pair.
struct LineNodeData
{
    DynamicVBOChunk chunk;
    uint32_t vertexByteOffset = 0;
    uint32_t vertexCount = 0;
};
enum
{
    kLineVertexStride = 24,
    kLineBatchStackDraws = 99, // sub-draws of a batch kept on the stack
};
// World identity, the node's property block, one strip of the chunk.
void LineNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int subMeshIndex);
// Every node's property block in list order, then one draw of the first node's chunk with a strip
// per node.
void LineNodeRenderBatch(const RenderNode* nodes, const BatchItem* items, int count, uint32_t channelMask);
