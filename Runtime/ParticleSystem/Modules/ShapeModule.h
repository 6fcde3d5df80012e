#pragma once
// Where particles are born and which way they start: a primitive shape (sphere, hemisphere, cone,
// box, disc, segment) or the surface of a mesh. The primitive kernels place four particles per
// step; the cone, disc and segment shapes pick their position on the circle or line with a
// multi-mode parameter (random, loop, ping-pong or burst spread).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
class SharedMeshData;
class ParticlePlaybackState;
struct EmissionState;
struct ParticleSystemSettings;

enum class ShapeType : int32_t
{
    SphereVolume = 0,
    SphereSurface = 1,
    HemisphereVolume = 2,
    HemisphereSurface = 3,
    ConeBase = 4,
    BoxVolume = 5,
    MeshAsset = 6,
    ConeBaseRim = 7,
    ConeVolume = 8,
    ConeSurface = 9,
    Disc = 10,
    DiscRim = 11,
    Segment = 12,
    MeshRendererMesh = 13,
    SkinnedRendererMesh = 14,
    BoxSurface = 15,
    BoxEdges = 16,
};

enum class MeshPlacement : int32_t
{
    Vertex = 0,
    Edge = 1,
    Triangle = 2,
};

enum class MultiModeParameterMode : int32_t
{
    Random = 0,
    Loop = 1,
    PingPong = 2,
    BurstSpread = 3,
};

// A range 0 to value and how successive particles pick a value in it.
struct MultiModeParameter
{
    float value;
    int32_t mode = 0;    // MultiModeParameterMode
    float spread = 0.0f; // above 0: picked values snap down to multiples of value x spread
    MinMaxCurve speed;   // sweep speed of Loop and PingPong

    explicit MultiModeParameter(float initialValue);
    void Reset(float initialValue);
    static const char* GetTypeString() { return "MultiModeParameter"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(mode, "mode");
        transfer.Transfer(spread, "spread");
        transfer.Transfer(speed, "speed");
    }
    // The Random mode's sweep values over range R with spread step s: one draw.
    static float4 RandomValue4(RandomGenerator4& random, float4 range, float4 spreadStep);
};

// A skinned renderer's deformation for sampling, made on the main thread for one update: the
// active blend shapes with their weights, and per bone a matrix from the bind pose into the
// system's local space with the mesh's influences (1, 2 or 4 per vertex, indices checked).
struct ShapeSkinningData
{
    const BlendShapeData* shapes = nullptr;
    dynamic_array<float> weights{kMemParticles};
    int blendCount = 0;
    dynamic_array<Matrix4x4f> matrices{kMemParticles};
    const void* influences = nullptr;
    int bonesPerVertex = 0;
    int boneCount = 0;
};

// Deforms four corners in place, rows x, y, z of four lanes: blend shapes first, then bones
// (normals by the matrices' 3 x 3 part, not renormalised).
void SkinShapeCorners(const ShapeSkinningData& skin, const int vertices[4], float positions[3][4], float normals[3][4]);

// One triangle of the mesh shape's cache: its area and corners, and the position of its sub-mesh
// among the contributing ones (an index into the sub-mesh colours).
struct MeshShapeTriangle
{
    float area;
    uint16_t index0, index1, index2;
    uint16_t slot;
};

class ShapeModule : public ParticleSystemModule
{
  public:
    ShapeModule();
    static const char* GetTypeString() { return "ShapeModule"; }

    int32_t type;
    MultiModeParameter radius;
    float angle;
    float length;
    float boxX, boxY, boxZ;
    MultiModeParameter arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    float m_MeshScale;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    bool alignToDirection;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;

    // Run-time state, not stored: the shape draws and the sweep phases (radius in distance
    // units, arc in turns; never wrapped) at the end and the start of the current step.
    RandomGenerator4 random;
    float radiusPhase = 0.0f, previousRadiusPhase = 0.0f;
    float arcPhase = 0.0f, previousArcPhase = 0.0f;

    // The mesh source (main thread) and the cache the kernel reads. meshData is held only while
    // an update runs; meshUserLink is this module's place in the mesh's list of users.
    Mesh* mesh = nullptr;
    AABB meshBounds = AABB::Zero();
    float totalArea = 0.0f;
    dynamic_array<MeshShapeTriangle> triangles;
    dynamic_array<ColorRGBA32> subMeshColors;
    SharedMeshData* meshData = nullptr;
    MeshUserNode meshUserLink;
    ShapeSkinningData* skinningData = nullptr; // skinned renderers only, held like meshData

    ~ShapeModule() override;
    // A copy takes the settings, the generator and the phases; it is bound to no mesh until it
    // resolves its own.
    ShapeModule(const ShapeModule& other);
    ShapeModule& operator=(const ShapeModule& other);

    ShapeType GetType() const { return static_cast<ShapeType>(type); }
    bool IsMeshType() const
    {
        return type == static_cast<int32_t>(ShapeType::MeshAsset) ||
               type == static_cast<int32_t>(ShapeType::MeshRendererMesh) ||
               type == static_cast<int32_t>(ShapeType::SkinnedRendererMesh);
    }

    // The stored defaults (the mesh references keep their values) and zero phases.
    void Reset();
    template <typename TF> void Transfer(TF& transfer);
    // The post-transfer clamps.
    void Validate();
    // The generator from the main settings' seed (lane i from seed + 367 i) and zero phases:
    // after a load and at every restart.
    void Reseed(const ParticleSystemSettings& settings);

    // Leaves the mesh's user list, binds to the owning system, resolves the mesh and reseeds.
    void AfterLoad(Object* owner, const ParticleSystemSettings& settings);
    // Main thread. The mesh by shape type (references resolve only to their declared classes),
    // then the user list, the material index clamp and the cache.
    void ResolveMesh();
    // The triangles of the contributing sub-meshes, largest first. A sub-mesh without usable
    // index data (missing, past the index bytes, an index past the vertices) or of another
    // topology than triangles and strips makes the mesh unusable: mesh null, cache empty.
    void BuildTriangleCache();
    void CollectSubMeshColors();
    // Main thread, before each update: checks the source (re-resolving when it changed) and
    // takes a reference on the mesh data. ReleaseMeshData (any thread) gives it back.
    void AcquireMeshData(const Matrix4x4f& worldToLocal);
    void ReleaseMeshData();
    void DetachFromMesh() { meshUserLink.Unlink(); }
    void ForgetMesh() { mesh = nullptr; }
    bool HasMeshData() const { return mesh != nullptr && meshData != nullptr && !triangles.empty(); }

    // Once per simulation step of the whole buffer, before the step's emission.
    void UpdatePhases(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, float deltaTime);
    // Places particles [first, count of the buffer) (in whole blocks of four: the arrays have
    // room up to the next multiple of four) and turns their velocities into the shape's
    // directions. emitterMatrix: only its upper 3 x 3 applies.
    void Emit(const ParticlePlaybackState& state, ParticleArrays& particles, const EmissionState& emission,
              const Matrix4x4f& emitterMatrix, size_t first, bool writeAxis, uint64_t emittedCount);
    // The final step of one block: normalises the directions, blends them, scales and transforms
    // the offsets into positions, sets velocities, the rotation and the axis of rotation.
    void ApplyShape4(const Matrix4x4f& emitterMatrix, const Vector3f& emitterScale, ParticleArrays& particles,
                     size_t block, float4 offset[3], float4 direction[3], float randomAmount, bool writeAxis);
    // box: min x, y, z then max x, y, z, in the emitter's local space; near and far the travel of
    // the slowest and the fastest particle.
    void CalculateBounds(float box[6], const Vector3f& scale, float nearTravel, float farTravel) const;

  private:
    static ShapeSkinningData* PrepareSkinningForSampling(SkinnedMeshRenderer& renderer, Mesh& source,
                                                         const Matrix4x4f& worldToLocal);
    template <bool FloatColors>
    void EmitFromMesh(const ParticlePlaybackState& state, ParticleArrays& particles, const Matrix4x4f& emitterMatrix,
                      size_t first, bool writeAxis);
    bool IsContributing(int subMesh) const { return !m_UseMeshMaterialIndex || subMesh == m_MeshMaterialIndex; }
    void ClampMaterialIndex();
    void EmitPrimitive(const Vector3f& scale, ParticleArrays& particles, const Matrix4x4f& emitterMatrix, size_t first,
                       bool writeAxis);
    template <ShapeType Shape, MultiModeParameterMode Mode>
    void EmitSwept(const ParticlePlaybackState& state, ParticleArrays& particles, const EmissionState& emission,
                   const Matrix4x4f& emitterMatrix, size_t first, bool writeAxis, uint64_t emittedCount);
    template <ShapeType Shape>
    void EmitFamily(const ParticlePlaybackState& state, ParticleArrays& particles, const EmissionState& emission,
                    const Matrix4x4f& emitterMatrix, size_t first, bool writeAxis, uint64_t emittedCount);
};

// The corner weights of an edge placement: t = 3 (1 - r) walks the perimeter corner 0 -> 1 -> 2 ->
// 0, each edge equally likely whatever its length (r = 0 is corner 0).
void MeshEdgeWeights(float r, float weights[3]);

// Interns "_Color" and "_TintColor" for the mesh shapes' material colours (class start-up).
void RegisterShapeModuleConstants();

template <typename TF> void ShapeModule::Transfer(TF& transfer)
{
    transfer.SetVersion(4);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    bool oldParameters = false;
    if constexpr (TF::IsVersionTolerant())
        oldParameters = transfer.IsVersionSmallerOrEqual(3);
    if (oldParameters)
    {
        // Plain floats before the multi-mode parameters.
        radius.Reset(1.0f);
        arc.Reset(360.0f);
        transfer.Transfer(radius.value, "radius");
        transfer.Transfer(arc.value, "arc");
    }
    else
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_MeshScale, "m_MeshScale");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    transfer.Align();
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
}
