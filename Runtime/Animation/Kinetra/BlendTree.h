#pragma once
// Blend trees: the motion of a controller state as a tree of nodes whose leaves are clips and whose
// inner nodes weight their children from float parameters (one dimension, two dimensions simple
// directional, freeform directional or freeform cartesian, or one parameter per child). Evaluation
// is one forward pass over the nodes into a packed list of weighted leaves and the blended
// duration; it allocates nothing. Constants are checked once where they are built or loaded.
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

namespace kinetra
{
enum BlendTreeType : uint32_t
{
    kBlend1d = 0,
    kBlend2dSimpleDirectional = 1,
    kBlend2dFreeformDirectional = 2,
    kBlend2dFreeformCartesian = 3,
    kBlendDirect = 4,
};
constexpr uint32_t kNoBlendParameter = 0xFFFFFFFFu;
constexpr uint32_t kNoClip = 0xFFFFFFFFu;

struct BlendFloat2
{
    float x = 0.0f, y = 0.0f;

    static const char* GetTypeString() { return "BlendFloat2"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

struct Blend1dData
{
    OffsetArray<float> m_ChildThresholdArray; // ascending, one per child

    static const char* GetTypeString() { return "Blend1dData"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray"); }
};

struct BlendNeighbourList
{
    OffsetArray<uint32_t> m_NeighbourArray;

    static const char* GetTypeString() { return "BlendNeighbourList"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(m_NeighbourArray, "m_NeighbourArray"); }
};

// Pair arrays are n × n, entry [j · n + i] for child i and neighbour j.
struct Blend2dData
{
    OffsetArray<BlendFloat2> m_ChildPositionArray;
    OffsetArray<float> m_ChildMagnitudeArray;
    OffsetArray<BlendFloat2> m_ChildPairVectorArray;
    OffsetArray<float> m_ChildPairAvgMagInvArray;
    OffsetArray<BlendNeighbourList> m_ChildNeighbourListArray;

    static const char* GetTypeString() { return "Blend2dData"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_ChildPositionArray, "m_ChildPositionArray");
        t.Transfer(m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        t.Transfer(m_ChildPairVectorArray, "m_ChildPairVectorArray");
        t.Transfer(m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        t.Transfer(m_ChildNeighbourListArray, "m_ChildNeighbourListArray");
    }
};

struct BlendDirectData
{
    OffsetArray<uint32_t> m_ChildParameterIdArray;
    bool m_NormalisedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectData"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_ChildParameterIdArray, "m_ChildParameterIdArray");
        t.Transfer(m_NormalisedBlendValues, "m_NormalisedBlendValues");
        t.Align();
    }
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1d;
    uint32_t m_ParameterId = kNoBlendParameter;
    uint32_t m_ParameterYId = kNoBlendParameter;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dData> m_Blend1dData;
    OffsetPtr<Blend2dData> m_Blend2dData;
    OffsetPtr<BlendDirectData> m_BlendDirectData;
    uint32_t m_ClipIndex = kNoClip;
    float m_DurationScale = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    // Null blend data of the kinds a node does not use stays null through the stored form.
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_BlendType, "m_BlendType");
        t.Transfer(m_ParameterId, "m_ParameterId");
        t.Transfer(m_ParameterYId, "m_ParameterYId");
        TransferCountedArray(t, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        TransferOptional(t, m_Blend1dData, "m_Blend1dData");
        TransferOptional(t, m_Blend2dData, "m_Blend2dData");
        TransferOptional(t, m_BlendDirectData, "m_BlendDirectData");
        t.Transfer(m_ClipIndex, "m_ClipIndex");
        t.Transfer(m_DurationScale, "m_DurationScale");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_Mirror, "m_Mirror");
        t.Align();
    }
};

// Node 0 is the root; children come after their parents.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <typename TF> void Transfer(TF& t) { TransferCountedArray(t, m_NodeCount, m_NodeArray, "m_NodeArray"); }
};

struct BlendTreeParams
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight = 0.0f;
    int32_t m_ClipIndex = 0; // -1: no leaf (the list ends)
    float m_SpeedFactor = 1.0f;
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0.0f;
    int32_t m_LeafOrdinal = 0; // among all leaves in node order, zero weights counted
};

struct BlendTreeResult
{
    BlendTreeLeaf* m_Leaves = nullptr;
    uint32_t m_EntryCount = 0;
    float m_BlendedDuration = 0.0f;
};

struct BlendTreeScratch
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_LimitingNeighbours = nullptr;
    BlendFloat2* m_ChildCoordinates = nullptr;
    uint32_t m_Count = 0;
};

// The clips of a controller: entry i's constant gives clip i's length (0 when null or past the end).
struct BlendTreeClipList
{
    const ClipMuscleConstant* const* m_Constants = nullptr;
    uint32_t m_Count = 0;
};

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeParams& params, BlendTreeResult& result,
                       BlendTreeScratch& scratch, const BlendTreeClipList& clips);

// False with the reason when the tree breaks an invariant evaluation relies on: node records
// present, child indices in range and after their parent, one parent per node, the blend data of
// the node's type with one entry per child (pair arrays n × n, neighbours in range), known types.
bool CheckBlendTreeConstant(const BlendTreeConstant& tree, core::string& reason);

BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipIndex, memory::Allocator& allocator);
void DestroyBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator);
BlendTreeParams* CreateBlendTreeParams(memory::Allocator& allocator);
void DestroyBlendTreeParams(BlendTreeParams* params, memory::Allocator& allocator);
BlendTreeResult* CreateBlendTreeResult(uint32_t entryCount, memory::Allocator& allocator);
void DestroyBlendTreeResult(BlendTreeResult* result, memory::Allocator& allocator);
BlendTreeScratch* CreateBlendTreeScratch(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeScratch(BlendTreeScratch* scratch, memory::Allocator& allocator);

// The building side: a node as authored. Children are node indices; the 2D pair data and
// neighbour lists (every other child) are computed here. The result is checked; null with the
// reason when it fails or memory runs out.
struct BlendTreeNodeDesc
{
    uint32_t type = kBlend1d;
    uint32_t parameterId = kNoBlendParameter;
    uint32_t parameterYId = kNoBlendParameter;
    const uint32_t* children = nullptr;
    uint32_t childCount = 0;
    const float* thresholds = nullptr;          // 1D, per child
    const BlendFloat2* positions = nullptr;     // 2D, per child
    const uint32_t* directParameters = nullptr; // direct, per child
    bool normalise = false;
    uint32_t clipIndex = kNoClip;
    float durationScale = 1.0f;
    float cycleOffset = 0.0f;
    bool mirror = false;
};
BlendTreeConstant* BuildBlendTree(const BlendTreeNodeDesc* nodes, uint32_t count, memory::Allocator& allocator,
                                  core::string& reason);
} // namespace kinetra
