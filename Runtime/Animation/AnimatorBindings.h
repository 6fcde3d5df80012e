#pragma once
// An Animator's bindings of hashed paths to the transforms and properties below its root, resolved
// once when it prepares and written through plain pointers every frame. The avatar bindings stand
// transforms for skeleton nodes; the generic bindings carry every animated transform component and
// property with the scene's defaults. With the transform hierarchy present targets are transforms;
// in the optimised form only the exposed transforms (the root's children) exist and the rest are
// skeleton nodes. Targets destroyed between two rebinds read as unbound. Main thread, except the
// skinning-matrices job.
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/TransformLocalWrite.h"

#include <cstddef>
#include <cstdint>

class Transform;
struct TransformHierarchy;
struct AnimatorSkinJobData;
struct ClipCurveBindings;

// What a collected transform's index names.
enum class TransformIndexMode
{
    kBySkeleton, // the avatar skeleton node whose identifier is the path hash
    kByPathList, // the position of the path hash in the avatar's node path identifiers
};

struct CollectedTransform
{
    uint32_t pathHash; // CRC-32 of the path below the root ("A/B"), 0 for the root
    Transform* transform;
    int32_t index; // -1 for none
};

// The root and every descendant in depth-first pre-order (children in their order).
void CollectTransforms(Transform& root, const kinetra::AvatarConstant* avatar, TransformIndexMode mode,
                       dynamic_array<CollectedTransform>& out);

struct ExposedTransform
{
    Transform* transform;
    int32_t exposedIndex;
    int32_t skeletonNode;
};

// One allocation: this record, then the node transforms and the exposed entries.
struct AvatarBindings
{
    uint32_t nodeCount;
    Transform** nodeTransforms; // hierarchy form: per avatar skeleton node, null when none
    int32_t flags;              // 3 when a node is bound
    uint32_t exposedCount;
    ExposedTransform* exposed;       // optimised form
    kinetra::SkeletonPose* bindPose; // hierarchy form: the bound nodes' local pose when bound
};

AvatarBindings* CreateAvatarBindings(Transform& root, const kinetra::AvatarConstant& avatar,
                                     kinetra::memory::Allocator& allocator);
AvatarBindings* CreateExposedAvatarBindings(Transform& root, const kinetra::AvatarConstant& avatar,
                                            kinetra::memory::Allocator& allocator);
void DestroyAvatarBindings(AvatarBindings* bindings, kinetra::memory::Allocator& allocator);
// Local position and rotation of every bound node from `firstNode` on (scale is not written),
// silently: the root's dispatch sends the changes.
void WriteSkeletonPose(const AvatarBindings& bindings, const kinetra::SkeletonPose& pose, int32_t firstNode);

struct BoundTransform
{
    int32_t kind;      // kBindPosition, kBindRotation, kBindScale or kBindEuler
    Transform* target; // null when the path matched nothing or the target went
};

// The values every frame writes from: the set's constant without the trimmed bindings, its
// defaults read from the scene and one value binding per avatar skeleton node.
struct BindingValues
{
    kinetra::ValueArrayConstant* constant;
    kinetra::ValueArray* defaults;
    uint32_t nodeCount;
    kinetra::NodeValueBinding* nodeBindings;
    const ClipCurveBindings* set;
};

// The transform writes: one LocalValuesWrite per bound transform other than the root (its node,
// resolved again when transforms changed block or node since, and its position, rotation and
// scale's places in the value arrays, -1 for none). A transform's bindings in a row make one
// record; a value bound twice starts another. Consecutive records of one block make a run, its
// shape found with it.
struct TransformWriteRun
{
    TransformHierarchy* hierarchy;
    uint32_t first, count;
    LocalValuesRunShape shape;
};

constexpr int32_t kTransformBound = 3;
constexpr int32_t kTransformScaleBound = 8;

// One 64-aligned allocation: this record, then the transform bindings, the transform writes,
// their targets and runs, the generic and object-reference properties and the exposed transforms' scale
// marks.
struct alignas(64) GenericBindings
{
    uint32_t transformCount;
    BoundTransform* transforms;
    uint64_t genericCount;
    BoundProperty* generic;
    uint64_t objectRefCount;
    BoundProperty* objectRefs;
    int32_t transformFlags; // kTransformBound | kTransformScaleBound
    BindingValues* values;
    bool constantCurvesMatch;                      // every constant transform binding was trimmed
    int32_t rootPosition, rootRotation, rootScale; // index within the kind, -1 when none
    uint32_t exposedCount;
    uint8_t* scaleAffected; // per exposed transform
    uint32_t writeCount;
    LocalValuesWrite* writes;
    Transform** writeTargets; // per write, null once destroyed
    uint32_t writeRunCount;
    TransformWriteRun* writeRuns;
    const Transform* writesResolvedAt; // the root the writes were resolved for, null for none yet
    uint32_t writesVersion;            // GetTransformStructureVersion() then
};

// Constant transform bindings whose values match the scene within this are trimmed.
constexpr float kConstantCurveTolerance = 1e-5f;

GenericBindings* CreateGenericBindings(const ClipCurveBindings& set, Transform& root,
                                       const kinetra::AvatarConstant* avatar, bool allowTrimming,
                                       kinetra::memory::Allocator& allocator);
GenericBindings* CreateExposedGenericBindings(const ClipCurveBindings& set, Transform& root,
                                              const kinetra::AvatarConstant& avatar,
                                              const AvatarBindings& avatarBindings, bool allowTrimming,
                                              kinetra::memory::Allocator& allocator);
void DestroyGenericBindings(GenericBindings* bindings, kinetra::memory::Allocator& allocator);

// The root's own bindings (position and rotation unless skipped, then scale), then its pending
// change notifications with reason 64 added in physics mode.
void WriteRootTransform(const GenericBindings& bindings, const kinetra::ValueArray& values, Transform& root,
                        bool skipPositionAndRotation, bool physicsMode);
bool HasRootTransformBinding(const GenericBindings& bindings, bool scaleOnly);
// Every bound transform binding except the root's, silently: the changes go out with the root's
// dispatch (WriteRootTransform or DispatchRootChange), once per changed subtree.
void WriteTransformBindings(GenericBindings& bindings, const kinetra::ValueArray& values, Transform& root);
void DispatchRootChange(Transform& root, bool physicsMode);

// Euler angles (radians, about X, then Y, then Z) by the polynomial arc tangent the optimised
// form's trimming compares with.
Vector3f ApproximateQuaternionToEulerXYZ(const math::float4& q);

// The skinning matrices of an optimised Animator's renderer from the Animator's global pose (null
// when none: an error and identity matrices). Releases the bind poses and the record when the job
// owns it.
void RunSkinningMatricesJob(AnimatorSkinJobData* job, const kinetra::AffinePose* globalPose);
