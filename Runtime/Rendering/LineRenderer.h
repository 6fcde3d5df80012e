#pragma once
// A polyline drawn as a flat ribbon (class 120, renderer type 6). Its points and its parameters
// live in two reference-counted blocks that every change copies first when a geometry job still
// holds them, so the jobs building this frame's ribbons read a consistent snapshot. For each camera
// that draws it, PrepareForCamera schedules one dynamic geometry job per line into one chunk of the
// device's dynamic vertex buffer; the line node callback draws the renderer's range of that chunk.
// Main thread only, except the geometry jobs.
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Rendering/LineGeometry.h"
#include "Runtime/Rendering/Renderer.h"

#include <cstdint>

struct RenderNode;
struct RendererJobData;
struct TransformAccess;
struct LineNodeData;

// Animation curves on the width multiplier ("m_Parameters.widthMultiplier").
constexpr int kLineRendererWidthBindingKind = 29;

class LineRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kRendererType = 6;

    explicit LineRenderer(MemLabel label);
    ~LineRenderer() override;

    void OnAfterLoad(uint32_t mode) override;
    // Width multiplier at least 0 (NaN is 0), rounding counts 0-90; the renderer's check is not run.
    void CheckConsistency() override;
    // World space, open, the points (0, 0, 0) and (0, 0, 1), default parameters.
    void ResetDefaults() override;
    static const char* GetTypeString() { return "LineRenderer"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Script operations (the messages are the scripting API's).
    void SetPositionCount(int count);
    int GetPositionCount() const { return static_cast<int>(m_Positions->points.size()); }
    void SetPosition(int index, const Vector3f& point);
    Vector3f GetPosition(int index) const;
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    void SetStartColor(const ColorRGBAf& color);
    void SetEndColor(const ColorRGBAf& color);
    void SetUseWorldSpace(bool world);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetLoop() const { return m_Loop; }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The parameters made exclusive to this renderer first.
    LineParameters& GetParametersForEdit() { return *UnshareParameters(); }
    const LinePoints& GetPoints() const { return *m_Positions; }

    // The bounds of the points (widened by half the width multiplier) for a local-to-world matrix:
    // the world box and the local box.
    void ComputeBounds(const Matrix4x4f& localToWorld, AABB& world, AABB& local) const;

    // One camera's (or shadow pass's) preparation: one geometry job per renderer with at least two
    // points, all writing into one chunk; renderers whose ribbons would not fit are skipped (logged).
    static void PrepareForCamera(LineRenderer* const* renderers, int count, const Matrix4x4f& view);
    // The draw record of the last preparation; false below two points.
    bool FillDrawRecord(LineNodeData& record) const;
    // Gives the node the draw record (from `allocate`), the line callbacks and its custom words;
    // false (no node) below two points.
    bool FillRenderNode(RenderNode& node, LineNodeData* record) const;
    // The line type's transform job (job threads, one writer per renderer): world matrix, previous
    // matrix at a frame's first update, and bounds from the points (ComputeBounds), so a world-space
    // line's culling bounds do not follow a transform move.
    static void UpdateTransformJob(RendererJobData* data, unsigned firstIndex, const TransformAccess* transforms,
                                   unsigned count);
    void UpdateTransform(const TransformAccess& transform, const RendererJobData& data);
    const DynamicVBOChunk& GetChunk() const { return m_Chunk; }
    uint32_t GetVertexByteOffset() const { return m_VertexByteOffset; }

  private:
    // The local bounds from the points and the transform's current matrix, after a load. The setters
    // only mark the bounds changed: the transform job computes them once at the next update.
    void RefreshBounds();
    LineParameters* UnshareParameters();
    LinePoints* UnsharePositions();
    uint32_t GetVertexCount() const;

    bool m_UseWorldSpace = true;
    bool m_Loop = false;
    LineParameters* m_Parameters;
    LinePoints* m_Positions;
    DynamicVBOChunk m_Chunk;
    uint32_t m_VertexByteOffset = 0;
};

// The class (its init callback registers the old field name and, with the animation module, the
// width binding).
void RegisterLineRendererClass();
