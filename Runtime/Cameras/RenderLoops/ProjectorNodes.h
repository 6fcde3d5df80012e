#pragma once
// Projectors: a material drawn over the renderers inside a frustum. The render manager keeps the
// records in a map by key (the render queue they draw at); the node build appends one node per
// record after every renderer node, carrying its receivers (the nodes already built whose bounds
// meet the frustum and whose layer it does not ignore); the forward loop draws each node when its
// list reaches the key. The records' owner lives outside the engine: nothing here inserts them.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>
#include <map>

class Camera;
class RenderNodeQueue;
class SharedMaterialData;
class Transform;
struct PassContext;

struct ProjectorRecord
{
    // The owner's transform; its game object's layer is the projector's layer.
    Transform* transform = nullptr;
    float nearClip = 0.1f;
    float farClip = 100.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    uint32_t ignoreLayers = 0; // receivers on these layers are left out
    int32_t material = 0;      // instance ID
};

// Ordered by key; the records belong to their owner.
typedef std::map<int32_t, ProjectorRecord*> ProjectorMap;

// What a projector node carries (from the queue's pages).
struct ProjectorNodeData
{
    SharedMaterialData* material = nullptr; // one reference, released by the node's cleanup
    // World to the projector's texture space (x, y in 0..1 inside), depth over far, and depth
    // mapped 0..1 from near to far; the receiver's world matrix is applied at the draw.
    Matrix4x4f projector;
    Matrix4x4f distance;
    Matrix4x4f clip;
    const int32_t* receivers = nullptr;
    int32_t receiverCount = 0;
};

// The projection and the three matrices of a record whose owner has `worldToLocal`; answers
// the world-to-clip matrix the receivers are culled with.
Matrix4x4f ComputeProjectorMatrices(const ProjectorRecord& record, const Matrix4x4f& worldToLocal,
                                    ProjectorNodeData& out);

// Main thread, after the renderer nodes (the first builtCount nodes) are final: one node per
// record in key order, none for a record whose material does not resolve, whose layer the
// camera (may be null) does not render, when the camera has a replacement shader that resolves,
// or that has no receiver. Answers the count appended.
uint32_t AppendProjectorNodes(RenderNodeQueue& queue, const ProjectorMap& projectors, const Camera* camera);

// Draws a projector node over its receivers: for each, the three matrices times the receiver's
// world matrix, then every pass of the projector's material over every material slot whose
// shader does not ignore projectors. The device's view and world matrices come back afterwards.
void DrawProjectorNode(const RenderNodeQueue& queue, int nodeIndex, PassContext& passState);
