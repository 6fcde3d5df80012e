#pragma once
// Instanced drawing of a run of render nodes that draw the same mesh with one pass, and of one
// mesh whose per-instance data comes from a caller's property sheet. One draw holds at most the
// layout's max instances (never more than 1023: the per-batch arrays stop there). Talks to the
// device only through its operations, on the thread that records rendering.
#include <cstdint>

class GfxDevice;
class ShaderPropertySheet;
struct BatchItem;
struct DrawBuffersRange;
struct InstancingLayout;
struct PreparedMeshBuffers;
struct RenderNode;

// Whether render loops build instancing layouts at all: the device's capability, read when asked
// (the capability record is filled once the device exists).
bool IsInstancingSupported();

void DrawInstancedNodes(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes,
                        const BatchItem* items, int count, uint32_t channelMask);
// range: the sub-mesh, base instance 0. A sheet without tarvo_ObjectToWorldArray draws nothing.
void DrawInstancedFromPropertySheet(GfxDevice& device, const InstancingLayout& layout, ShaderPropertySheet& sheet,
                                    const PreparedMeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t channelMask);
