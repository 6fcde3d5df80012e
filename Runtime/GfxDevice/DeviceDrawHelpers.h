#pragma once
// Draws that need no material of their own: a mesh or one of its sub-meshes with a pass the caller
// applied, geometry-less (procedural) draws, the image-filter blit quad, the GL matrix stacks and
// render-target setups built from surfaces. Main thread (the real device's thread).
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
struct MeshBatchData;

// Transform type of a world matrix: 0 no scale, 1 uniform, 2 non-uniform scale (tolerance
// 0.00001), plus 4 when it mirrors.
int ComputeTransformTypeFromMatrix(const Matrix4x4f& matrix);

// One sub-mesh with the applied pass's channels: nothing when the mesh has no buffers for them or
// the sub-mesh has no indices; an index past the end draws the last sub-mesh.
void DrawSubmesh(GfxDevice& device, uint32_t channelMask, const MeshBatchData& mesh, int subMeshIndex);
// Sets the world matrix for the draw and puts the old one back after. Sub-mesh -1 draws every
// sub-mesh in order; any other negative index draws nothing.
void DrawMeshWithPass(GfxDevice& device, uint32_t channelMask, const MeshBatchData& mesh, int subMeshIndex,
                      const Matrix4x4f& matrix, int transformType = 1);
// Submesh 0 of an indexed mesh (the GUI's text meshes); nothing without indices.
void DrawMeshDynamic(GfxDevice& device, uint32_t channelMask, const MeshBatchData& mesh);

// Geometry-less draws; both refuse (logged every time) what the device cannot do.
void DrawProceduralNow(GfxDevice& device, int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirectNow(GfxDevice& device, int topology, ComputeBufferID argsBuffer, uint32_t argsOffset);

// The unit quad at z 0.1 with white vertices; texture coordinates cover `rect` (x, y, width,
// height), y swapped when flipped, the same on every unit.
void DrawBlitQuad(GfxDevice& device, bool flipY, const float rect[4]);

// The three GL matrix stacks (world, view, projection): 16 entries, entry 0 the identity, so
// fifteen nested pushes fit. Process-wide, main thread.
void GLPushMatrix(GfxDevice& device);
void GLPopMatrix(GfxDevice& device);
void GLLoadIdentity(GfxDevice& device);
// Projection left 0, right 1, bottom 0, top 1, near -1, far 100; view identity.
void GLLoadOrtho(GfxDevice& device);
// Back to one identity entry each (device start-up and tests).
void ResetGLMatrixStacks();
int GetGLMatrixStackDepth();

// A render-target setup from surfaces (at most 8 colours), each with the load and store action it
// has pending (the pending load action is taken: reset to 0); SetRenderTargets with it.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceHandle const* colors,
                                  RenderSurfaceHandle depth, int mipLevel, int cubeFace, int depthSlice,
                                  uint32_t flags);
