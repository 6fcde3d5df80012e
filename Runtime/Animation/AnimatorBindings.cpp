/*
 * Ties clip curves and avatar nodes to scene transforms and properties, and writes evaluated
 * values back to them. The create functions hash the paths under a root, match them with the clip
 * set's bindings or the avatar's nodes, and fill a record allocated as one block; the write
 * functions then work from that record. Bound targets are listened to, so a destroyed object
 * becomes an empty slot, and the destroy functions must drop those listeners before freeing the
 * record. The last part holds an Euler approximation used when comparing poses and the job that
 * builds skinning matrices.
 */
#include "Runtime/Animation/AnimatorBindings.h"

#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Core/Callbacks/EventManager.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Objects/TransformLocalWrite.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
using kinetra::AvatarConstant;
using kinetra::memory::Allocator;

Vector3f ToVector(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const math::float4& v)
{
    return Quaternionf(v.x, v.y, v.z, v.w);
}
math::float4 ToFloat4(const Quaternionf& q)
{
    return math::float4{q.x, q.y, q.z, q.w};
}
// Value arrays hold SIMD lanes.
Vector3f LanesToVector(const ::float4& v)
{
    // Store writes all four lanes, so the buffer needs four floats although the last is dropped.
    float l[4];
    v.Store(l);
    return Vector3f(l[0], l[1], l[2]);
}
Quaternionf LanesToQuaternion(const ::float4& v)
{
    float l[4];
    v.Store(l);
    return Quaternionf(l[0], l[1], l[2], l[3]);
}
::float4 ToLanes(const Vector3f& v)
{
    return ::float4(v.x, v.y, v.z, 0.0f);
}
::float4 ToLanes(const Quaternionf& q)
{
    return ::float4(q.x, q.y, q.z, q.w);
}

// `running` is the unfinished CRC of the path down to `t`, so a child continues it instead of
// hashing its whole path again. The root has hash 0 and adds no name: its child Hips hashes "Hips"
// and the grandchild Spine hashes "Hips/Spine", with no leading slash.
void Collect(Transform& t, uint32_t running, const AvatarConstant* avatar, TransformIndexMode mode,
             dynamic_array<CollectedTransform>& out, bool isRoot)
{
    int32_t index = -1;
    // The finished value serves only for matching; the children go on from the unfinished one.
    const uint32_t hash = isRoot ? 0 : CRC32End(running);
    if (avatar != nullptr)
    {
        if (mode == TransformIndexMode::kBySkeleton)
        {
            if (!avatar->m_AvatarSkeleton.IsNull())
                index = kinetra::skeleton::FindNodeById(*avatar->m_AvatarSkeleton, hash);
        }
        else
        {
            // The index is the position in the ID list. The scan ends at the first equal hash, so
            // duplicates resolve to the lowest position.
            const auto& ids = avatar->m_SkeletonNameIDArray;
            for (uint32_t i = 0; i < ids.size() && index == -1; ++i)
                if (ids[i] == hash)
                    index = static_cast<int32_t>(i);
        }
    }
    // Pushed before the children, which gives pre-order. A transform without an index is kept with
    // -1, because it can still be found by its hash.
    out.push_back(CollectedTransform{hash, &t, index});
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        const char* name = child.GetGameObject().GetName();
        uint32_t next = running;
        if (!isRoot)
            next = UpdateCRC32(next, "/", 1);
        next = UpdateCRC32(next, name, std::strlen(name));
        Collect(child, next, avatar, mode, out, false);
    }
}

// ---- destroy listeners ---------------------------------------------------------------------------

void Listen(Object* target, EventCallback callback, void* record)
{
    // One transform often carries several bindings, such as position and rotation; the check keeps
    // it to one registration per target, callback and record.
    if (target != nullptr && !EventManager::HasEvent(target->GetEventIndex(), callback, record))
        EventManager::AddEvent(target->GetEventIndex(), callback, record);
}
void StopListening(Object* target, EventCallback callback, void* record)
{
    if (target != nullptr)
        EventManager::RemoveEvent(target->GetEventIndex(), callback, record);
}

// The slot is nulled in place and not removed, so node numbers keep their meaning and
// WriteSkeletonPose simply skips it.
void OnAvatarTargetDestroyed(void* record, Object* sender, int kind)
{
    if (kind != kEventWillDestroy)
        return;
    AvatarBindings& b = *static_cast<AvatarBindings*>(record);
    for (uint32_t i = 0; i < b.nodeCount; ++i)
        if (b.nodeTransforms[i] == sender)
            b.nodeTransforms[i] = nullptr;
    for (uint32_t i = 0; i < b.exposedCount; ++i)
        if (b.exposed[i].transform == sender)
            b.exposed[i].transform = nullptr;
}

// Puts the property back in the state AllocateGenericBindings gives it before anything is bound.
void ClearProperty(BoundProperty& p)
{
    p = BoundProperty();
}

void OnGenericTargetDestroyed(void* record, Object* sender, int kind)
{
    if (kind != kEventWillDestroy)
        return;
    GenericBindings& b = *static_cast<GenericBindings*>(record);
    for (uint32_t i = 0; i < b.transformCount; ++i)
        if (b.transforms[i].target == sender)
            b.transforms[i].target = nullptr;
    // A transform can own several write entries, so the loop goes on after a match. The resolved
    // runs still cover the nulled entry and would write to its node; clearing writesResolvedAt
    // makes WriteTransformBindings build them again first.
    for (uint32_t i = 0; i < b.writeCount; ++i)
        if (b.writeTargets[i] == sender)
        {
            b.writeTargets[i] = nullptr;
            b.writesResolvedAt = nullptr; // its run is split at the next write
        }
    for (uint64_t i = 0; i < b.genericCount; ++i)
        if (b.generic[i].target == sender)
            ClearProperty(b.generic[i]);
    for (uint64_t i = 0; i < b.objectRefCount; ++i)
        if (b.objectRefs[i].target == sender)
            ClearProperty(b.objectRefs[i]);
}

// Call it once all binding is done, as a target set later would be missed. The write targets need
// no listener of their own: each is copied from a bound transform registered here with the same
// record.
void ListenToTargets(GenericBindings& b)
{
    for (uint32_t i = 0; i < b.transformCount; ++i)
        Listen(b.transforms[i].target, &OnGenericTargetDestroyed, &b);
    for (uint64_t i = 0; i < b.genericCount; ++i)
        Listen(b.generic[i].target, &OnGenericTargetDestroyed, &b);
    for (uint64_t i = 0; i < b.objectRefCount; ++i)
        Listen(b.objectRefs[i].target, &OnGenericTargetDestroyed, &b);
}

// ---- records -------------------------------------------------------------------------------------

size_t AlignUp(size_t size, size_t alignment)
{
    // Valid for powers of two only, since the mask clears the low bits: size 13 with alignment 8
    // gives (13 + 7) & ~7 = 16, and 16 stays 16.
    return (size + alignment - 1) & ~(alignment - 1);
}

// Header, node table and exposed table share one block, so one Deallocate frees them together. The
// bind pose is not part of it. An empty table gets a null pointer.
AvatarBindings* AllocateAvatarBindings(uint32_t nodeCount, uint32_t exposedCount, Allocator& allocator)
{
    const size_t nodesAt = AlignUp(sizeof(AvatarBindings), alignof(Transform*));
    const size_t exposedAt = AlignUp(nodesAt + sizeof(Transform*) * nodeCount, alignof(ExposedTransform));
    const size_t size = exposedAt + sizeof(ExposedTransform) * exposedCount;
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, alignof(AvatarBindings)));
    if (block == nullptr)
        return nullptr;
    // Zeroing has to come before the placement new: it nulls the table slots, which no constructor
    // touches, and the header then sets its own initial values.
    std::memset(block, 0, size);
    AvatarBindings* b = new (block) AvatarBindings();
    b->nodeCount = nodeCount;
    b->nodeTransforms = nodeCount != 0 ? reinterpret_cast<Transform**>(block + nodesAt) : nullptr;
    b->exposedCount = exposedCount;
    b->exposed = exposedCount != 0 ? reinterpret_cast<ExposedTransform*>(block + exposedAt) : nullptr;
    return b;
}

// A missing avatar and an avatar without a skeleton both give 0, so loops over the nodes do not
// run and the skeleton is not dereferenced.
uint32_t NodeCount(const AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_AvatarSkeleton.IsNull() ? avatar->m_AvatarSkeleton->NodeCount() : 0;
}

// An index of -1, meaning the transform has no node in the avatar, counts as not driven, and so
// does a node beyond the reverse index table.
bool DrivenByHuman(const AvatarConstant* avatar, int32_t node)
{
    return avatar != nullptr && avatar->IsHuman() && node >= 0 &&
           static_cast<uint32_t>(node) < avatar->m_HumanSkeletonReverseIndexArray.size() &&
           avatar->m_HumanSkeletonReverseIndexArray[node] != -1;
}

// KeptTransformBindings steps through the packed constants by this width, so it must agree with
// the counts that SceneValue and PoseValue fill in.
int ConstantFloats(int32_t kind)
{
    return kind == kBindRotation ? 4 : 3;
}

// The slot a kind's values take: rotation and Euler share one count.
int KindSlot(int32_t kind)
{
    // The result indexes the three-entry counters named inKind, so it must stay within 0 to 2.
    switch (kind)
    {
    case kBindPosition:
        return 0;
    case kBindScale:
        return 2;
    default:
        return 1;
    }
}

// Component by component, within the tolerance.
bool Matches(const float* constant, const float* scene, int n)
{
    // The negated comparison makes a NaN on either side count as a difference, which a plain
    // "greater than" test would let pass as equal.
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(constant[i] - scene[i]) <= kConstantCurveTolerance))
            return false;
    return true;
}

// The scene's value of one transform binding as the constant stores it.
int SceneValue(int32_t kind, const Transform& t, float* out)
{
    switch (kind)
    {
    case kBindPosition:
    {
        const Vector3f v = t.GetLocalPosition();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return 3;
    }
    case kBindScale:
    {
        const Vector3f v = t.GetLocalScale();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return 3;
    }
    case kBindRotation:
    {
        const Quaternionf q = t.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return 4;
    }
    default:
    {
        // The factor is 180 / pi: an angle of 1.5707963 radians becomes about 90 degrees.
        const Vector3f e = QuaternionToEuler(t.GetLocalRotation(), kRotationOrderZXY) * 57.295776f;
        out[0] = e.x, out[1] = e.y, out[2] = e.z;
        return 3;
    }
    }
}

// The counterpart of SceneValue for the optimised form: it reads a node of a skeleton pose where
// SceneValue reads a live transform.
int PoseValue(int32_t kind, const math::xform& x, float* out)
{
    switch (kind)
    {
    case kBindPosition:
        out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z;
        return 3;
    case kBindScale:
        out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z;
        return 3;
    case kBindRotation:
        out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w;
        return 4;
    default:
    {
        const Vector3f e = ApproximateQuaternionToEulerXYZ(x.q);
        out[0] = e.x, out[1] = e.y, out[2] = e.z;
        return 3;
    }
    }
}

// The transform bindings kept: 1 + the last constant one whose scene value differs, or the first
// constant index when none does. `sceneValue` answers false for a binding it cannot compare.
template <typename SceneValueOf>
uint32_t KeptTransformBindings(const ClipCurveBindings& set, bool allowTrimming, SceneValueOf sceneValue)
{
    const uint32_t count = static_cast<uint32_t>(set.transformCount);
    if (!allowTrimming)
        return count;
    // The clamp keeps an animated count that is negative or larger than the table from starting
    // the loop outside it.
    const uint32_t first = static_cast<uint32_t>(std::clamp<int64_t>(set.animatedTransformCount, 0, count));
    // Only a tail can be cut. With 2 animated and 4 constant bindings `first` is 2; if just the
    // binding at index 3 differs from the scene, `kept` becomes 4. Indices 4 and 5 are dropped,
    // while 2 stays although it matches.
    uint32_t kept = first;
    uint64_t offset = 0;
    for (uint32_t i = first; i < count; ++i)
    {
        const int32_t kind = static_cast<int32_t>(set.transformBindings[i].attribute);
        const int n = ConstantFloats(kind);
        float scene[4];
        if (offset + n > set.constantValueCount)
            return count; // a short constant table compares nothing
        // A binding that cannot be compared does not raise `kept`, so it is cut too unless a later
        // one differs.
        if (sceneValue(i, kind, scene) && !Matches(set.constantValues + offset, scene, n))
            kept = i + 1;
        // The offset advances for skipped bindings as well, or the later ones would be compared
        // with the wrong constants. A rotation followed by a position reads from offsets 0 and 4.
        offset += n;
    }
    return kept;
}

// One block holds the header and all tables, with one scale byte per exposed transform at the end.
// The three write tables are sized for the worst case, one write and one run per binding, which is
// why GroupTransformWrites and ResolveTransformWrites can append without a bounds check.
GenericBindings* AllocateGenericBindings(uint32_t transformCount, uint64_t genericCount, uint64_t objectRefCount,
                                         uint32_t exposedCount, Allocator& allocator)
{
    const size_t transformsAt = AlignUp(sizeof(GenericBindings), alignof(BoundTransform));
    const size_t writesAt = AlignUp(transformsAt + sizeof(BoundTransform) * transformCount, alignof(LocalValuesWrite));
    const size_t writeTargetsAt = AlignUp(writesAt + sizeof(LocalValuesWrite) * transformCount, alignof(Transform*));
    const size_t writeRunsAt =
        AlignUp(writeTargetsAt + sizeof(Transform*) * transformCount, alignof(TransformWriteRun));
    const size_t genericAt = AlignUp(writeRunsAt + sizeof(TransformWriteRun) * transformCount, alignof(BoundProperty));
    // Both tables hold the same type, so the references start correctly aligned where the float
    // properties end; the bytes after them need no alignment.
    const size_t refsAt = genericAt + sizeof(BoundProperty) * genericCount;
    const size_t scaleAt = refsAt + sizeof(BoundProperty) * objectRefCount;
    const size_t size = scaleAt + exposedCount;
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    GenericBindings* b = new (block) GenericBindings();
    b->transformCount = transformCount;
    b->transforms = reinterpret_cast<BoundTransform*>(block + transformsAt);
    b->writes = reinterpret_cast<LocalValuesWrite*>(block + writesAt);
    b->writeTargets = reinterpret_cast<Transform**>(block + writeTargetsAt);
    b->writeRuns = reinterpret_cast<TransformWriteRun*>(block + writeRunsAt);
    b->genericCount = genericCount;
    b->generic = reinterpret_cast<BoundProperty*>(block + genericAt);
    // Properties are constructed one by one, whereas the transform and write tables rely on the
    // zeroed memory alone.
    for (uint64_t i = 0; i < genericCount; ++i)
        new (&b->generic[i]) BoundProperty();
    b->objectRefCount = objectRefCount;
    b->objectRefs = reinterpret_cast<BoundProperty*>(block + refsAt);
    for (uint64_t i = 0; i < objectRefCount; ++i)
        new (&b->objectRefs[i]) BoundProperty();
    b->exposedCount = exposedCount;
    b->scaleAffected = block + scaleAt;
    // -1 marks a kind the root has no binding for. Zeroed memory would not do, because 0 is a
    // valid value index.
    b->rootPosition = b->rootRotation = b->rootScale = -1;
    return b;
}

// CreateValues also calls this on a half-built record, so some of the members may still be null.
void DestroyValues(BindingValues* values, Allocator& allocator)
{
    if (values == nullptr)
        return;
    kinetra::DestroyValueArray(values->defaults, allocator);
    kinetra::DestroyValueArrayConstant(values->constant, allocator);
    allocator.Deallocate(values->nodeBindings);
    allocator.Deallocate(values);
}

// The constant without the trimmed transform bindings (the set's value table lists them last), its
// defaults and one unanimated value binding per avatar node.
BindingValues* CreateValues(const ClipCurveBindings& set, uint32_t dropped, uint32_t nodeCount, Allocator& allocator)
{
    BindingValues* values =
        static_cast<BindingValues*>(allocator.Allocate(sizeof(BindingValues), alignof(BindingValues)));
    if (values == nullptr)
        return nullptr;
    *values = BindingValues{nullptr, nullptr, nodeCount, nullptr, &set};
    const kinetra::ValueArrayConstant* source = set.clipSet != nullptr ? set.clipSet->values : nullptr;
    const uint32_t total = source != nullptr ? source->m_ValueArray.size() : 0;
    // The trimmed bindings come off the end: of 10 values with 3 dropped, 7 are copied. Without
    // the min, the unsigned subtraction would wrap when the table lists fewer values than were
    // dropped.
    values->constant = kinetra::CopyValueArrayConstant(source, total - std::min(total, dropped), allocator);
    values->defaults = values->constant != nullptr ? kinetra::CreateValueArray(values->constant, allocator) : nullptr;
    if (nodeCount != 0)
    {
        values->nodeBindings = static_cast<kinetra::NodeValueBinding*>(
            allocator.Allocate(sizeof(kinetra::NodeValueBinding) * nodeCount, alignof(kinetra::NodeValueBinding)));
        if (values->nodeBindings != nullptr)
            std::uninitialized_default_construct_n(values->nodeBindings, nodeCount);
    }
    // The three allocations are checked together so that one cleanup covers each failure. Null
    // node bindings are an error only if there are nodes.
    if (values->constant == nullptr || values->defaults == nullptr ||
        (nodeCount != 0 && values->nodeBindings == nullptr))
    {
        DestroyValues(values, allocator);
        return nullptr;
    }
    return values;
}

// Euler curves go to m_QuaternionIndex along with rotations, matching the count they share in
// KindSlot. A second binding of the same kind on a node replaces the first.
void BindNodeValue(kinetra::NodeValueBinding& node, int32_t kind, int32_t indexInKind)
{
    switch (kind)
    {
    case kBindPosition:
        node.m_PositionIndex = indexInKind;
        break;
    case kBindScale:
        node.m_ScaleIndex = indexInKind;
        break;
    default:
        node.m_QuaternionIndex = indexInKind;
        break;
    }
}

// Floats of bound properties read back as their defaults.
void StorePropertyDefaults(const GenericBindings& b, kinetra::ValueArray& defaults)
{
    // Float binding i drives float value i, so one index serves both tables. An unbound property
    // keeps the default its array was created with.
    float* floats = defaults.m_FloatValues.IsNull() ? nullptr : defaults.m_FloatValues.Get();
    for (uint64_t i = 0; i < b.genericCount && i < defaults.m_FloatCount; ++i)
        if (floats != nullptr && b.generic[i].kind != kBindNone)
            floats[i] = ReadFloat(b.generic[i]);
}

// The transform writes: each bound transform but the root, its bindings in a row together, with
// each value's place in its kind's array. Resolved at the first write.
void GroupTransformWrites(GenericBindings& b, const Transform& root)
{
    // Take position of A, rotation of A, position of B and scale of A. They make three writes: A
    // with position 0 and rotation 0, B with position 1, and A again with scale 0. The last one
    // does not join the first, because only the most recent write stays open.
    int32_t inKind[3] = {0, 0, 0};
    LocalValuesWrite* open = nullptr;
    for (uint32_t i = 0; i < b.transformCount; ++i)
    {
        const BoundTransform& binding = b.transforms[i];
        const int slot = KindSlot(binding.kind);
        // Counted before the skip below: unbound bindings and those of the root still own a value,
        // and leaving them out would shift the indices of all later ones.
        const int32_t index = inKind[slot]++;
        if (binding.target == nullptr || binding.target == &root)
            continue;
        int32_t* place = nullptr;
        if (open != nullptr && b.writeTargets[open - b.writes] == binding.target)
            place = slot == 0 ? &open->position : slot == 1 ? &open->rotation : &open->scale;
        // A second value of the same kind, such as a rotation and an Euler curve on one transform,
        // finds its place taken and opens a new write, so both are applied in binding order.
        if (place == nullptr || *place != -1)
        {
            b.writeTargets[b.writeCount] = binding.target;
            open = &b.writes[b.writeCount++];
            *open = LocalValuesWrite{0, -1, -1, -1};
            place = slot == 0 ? &open->position : slot == 1 ? &open->rotation : &open->scale;
        }
        *place = index;
    }
    b.writesResolvedAt = nullptr;
}

// Every target gets its block first: making one may move targets resolved before it. A gone
// target ends a run.
void ResolveTransformWrites(GenericBindings& b, const Transform& root)
{
    for (uint32_t i = 0; i < b.writeCount; ++i)
        if (b.writeTargets[i] != nullptr && b.writeTargets[i] != &root)
            b.writeTargets[i]->EnsureHierarchy();
    // Read after the loop above: making hierarchies may itself change the structure version, and
    // an older number would cause the next write to resolve everything again.
    b.writesVersion = GetTransformStructureVersion();
    b.writeRunCount = 0;
    TransformWriteRun* run = nullptr;
    for (uint32_t i = 0; i < b.writeCount; ++i)
    {
        Transform* t = b.writeTargets[i];
        if (t == nullptr || t == &root)
        {
            run = nullptr;
            continue;
        }
        const TransformAccess access = t->GetTransformAccess();
        b.writes[i].node = access.index;
        // A run is an unbroken stretch of writes in one hierarchy, described by `first` and
        // `count` alone, so it cannot span a gap. Writes into hierarchies X, X, Y, X give three
        // runs of 2, 1 and 1 writes.
        if (run == nullptr || run->hierarchy != access.hierarchy)
        {
            run = &b.writeRuns[b.writeRunCount++];
            *run = TransformWriteRun{access.hierarchy, i, 0, {}};
        }
        ++run->count;
    }
    // The shape is derived from a run's node indices and final count, so it needs a second pass
    // after the runs are complete.
    for (uint32_t r = 0; r < b.writeRunCount; ++r)
        b.writeRuns[r].shape = ShapeLocalValuesRun(b.writes + b.writeRuns[r].first, b.writeRuns[r].count);
    // The root is part of what the runs depend on, since its own writes are left out; another root
    // has to resolve them anew.
    b.writesResolvedAt = &root;
}

// Lets a create function clean up and return in one statement. It removes no listeners, so it may
// be used only before ListenToTargets has run.
GenericBindings* Fail(GenericBindings* b, BindingValues* values, Allocator& allocator)
{
    DestroyValues(values, allocator);
    allocator.Deallocate(b);
    return nullptr;
}
} // namespace

// The entries hold raw pointers to scene transforms; use the list at once, before anything under
// the root is destroyed.
void CollectTransforms(Transform& root, const kinetra::AvatarConstant* avatar, TransformIndexMode mode,
                       dynamic_array<CollectedTransform>& out)
{
    out.clear();
    Collect(root, CRC32Begin(), avatar, mode, out, true);
}

// ---- avatar bindings -----------------------------------------------------------------------------

AvatarBindings* CreateAvatarBindings(Transform& root, const kinetra::AvatarConstant& avatar,
                                     kinetra::memory::Allocator& allocator)
{
    dynamic_array<CollectedTransform> collected(kMemTempAlloc);
    CollectTransforms(root, &avatar, TransformIndexMode::kBySkeleton, collected);
    const uint32_t n = NodeCount(&avatar);
    AvatarBindings* b = AllocateAvatarBindings(n, 0, allocator);
    if (b == nullptr)
        return nullptr;
    // The pose is a separate allocation, so a failure here frees the block alone, while
    // DestroyAvatarBindings has to free both.
    b->bindPose = n != 0 ? kinetra::skeleton::AllocateXformPose(n, allocator) : nullptr;
    if (n != 0 && b->bindPose == nullptr)
    {
        allocator.Deallocate(b);
        return nullptr;
    }
    // Wanted: the nodes the human maps to, and the ancestors of the one its hips map to.
    dynamic_array<uint8_t> wanted(n, uint8_t(0), kMemTempAlloc);
    const auto& humanToAvatar = avatar.m_HumanSkeletonIndexArray;
    if (humanToAvatar.size() != 0)
    {
        const kinetra::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
        // Entry 0 of the human index table is the hips. With the hips at node 3 and a parent chain
        // of 1 and then 0, nodes 3, 1 and 0 are marked; the walk stops at the first index outside
        // the skeleton.
        for (int32_t node = humanToAvatar[0]; node >= 0 && static_cast<uint32_t>(node) < n;
             node = skeleton.Parent(node))
            wanted[node] = 1;
        for (uint32_t i = 0; i < humanToAvatar.size(); ++i)
            if (humanToAvatar[i] >= 0 && static_cast<uint32_t>(humanToAvatar[i]) < n)
                wanted[humanToAvatar[i]] = 1;
    }
    // The list is in pre-order and a filled slot is not replaced, so of several transforms with
    // the same path the first one takes the node.
    for (const CollectedTransform& c : collected)
        if (c.index >= 0 && wanted[c.index] && b->nodeTransforms[c.index] == nullptr)
        {
            b->nodeTransforms[c.index] = c.transform;
            b->flags = 3;
        }
    // The scene's local position and rotation at this moment become the bind pose. Scales, and
    // nodes without a transform, keep what AllocateXformPose gave them.
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* t = b->nodeTransforms[i];
        if (t == nullptr)
            continue;
        (*b->bindPose)[i].t = math::float3{t->GetLocalPosition().x, t->GetLocalPosition().y, t->GetLocalPosition().z};
        (*b->bindPose)[i].q = ToFloat4(t->GetLocalRotation());
        // Listening starts after the last failure return, so no early exit can leave a listener
        // with a freed record.
        Listen(t, &OnAvatarTargetDestroyed, b);
    }
    return b;
}

AvatarBindings* CreateExposedAvatarBindings(Transform& root, const kinetra::AvatarConstant& avatar,
                                            kinetra::memory::Allocator& allocator)
{
    dynamic_array<CollectedTransform> collected(kMemTempAlloc);
    CollectTransforms(root, &avatar, TransformIndexMode::kByPathList, collected);
    dynamic_array<ExposedTransform> exposed(kMemTempAlloc);
    for (const CollectedTransform& c : collected)
    {
        // Only direct children of the root are taken; deeper transforms and the root itself fail
        // this test.
        if (c.transform->GetParent() != &root)
            continue;
        int32_t node = c.index;
        const SkinnedMeshRenderer* skin = c.transform->GetGameObject().QueryComponent<SkinnedMeshRenderer>();
        const Mesh* mesh = skin != nullptr ? skin->GetCachedMesh() : nullptr;
        // A skin stands for its mesh's root bone when the skeleton has that bone. The path index
        // is stored unchanged beside it, so a renderer whose own path gives -1 is still exposed
        // through its bone.
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0 && !avatar.m_AvatarSkeleton.IsNull())
        {
            const int32_t rootBone =
                kinetra::skeleton::FindNodeById(*avatar.m_AvatarSkeleton, mesh->GetRootBoneNameHash());
            if (rootBone != -1)
                node = rootBone;
        }
        if (node != -1)
            exposed.push_back(ExposedTransform{c.transform, c.index, node});
    }
    // The matches are gathered in a temporary list first because the block's size depends on their
    // number.
    AvatarBindings* b = AllocateAvatarBindings(0, static_cast<uint32_t>(exposed.size()), allocator);
    if (b == nullptr)
        return nullptr;
    for (size_t i = 0; i < exposed.size(); ++i)
    {
        b->exposed[i] = exposed[i];
        Listen(exposed[i].transform, &OnAvatarTargetDestroyed, b);
    }
    return b;
}

// Listeners go first: they were registered with `b` as their record, and a later destroy event
// would write into freed memory. Slots already nulled are passed over by StopListening.
void DestroyAvatarBindings(AvatarBindings* b, kinetra::memory::Allocator& allocator)
{
    if (b == nullptr)
        return;
    for (uint32_t i = 0; i < b->nodeCount; ++i)
        StopListening(b->nodeTransforms[i], &OnAvatarTargetDestroyed, b);
    for (uint32_t i = 0; i < b->exposedCount; ++i)
        StopListening(b->exposed[i].transform, &OnAvatarTargetDestroyed, b);
    if (b->bindPose != nullptr)
        kinetra::skeleton::FreeXformPose(b->bindPose, allocator);
    allocator.Deallocate(b);
}

void WriteSkeletonPose(const AvatarBindings& b, const kinetra::SkeletonPose& pose, int32_t firstNode)
{
    // The shorter of the two tables sets the limit. A negative firstNode starts at 0, and one at
    // or past the limit writes nothing.
    const uint32_t n = std::min(b.nodeCount, pose.Count());
    for (uint32_t i = static_cast<uint32_t>(std::max(firstNode, 0)); i < n; ++i)
    {
        Transform* t = b.nodeTransforms[i];
        if (t == nullptr)
            continue;
        // Only position and rotation are written; the pose's scale is ignored.
        t->SetLocalPositionWithoutNotification(Vector3f(pose[i].t.x, pose[i].t.y, pose[i].t.z));
        t->SetLocalRotationWithoutNotification(ToQuaternion(pose[i].q));
    }
}

// ---- generic bindings ----------------------------------------------------------------------------

GenericBindings* CreateGenericBindings(const ClipCurveBindings& set, Transform& root,
                                       const kinetra::AvatarConstant* avatar, bool allowTrimming,
                                       kinetra::memory::Allocator& allocator)
{
    dynamic_array<CollectedTransform> collected(kMemTempAlloc);
    // `find` and `targets` hand out pointers into this array, so it must not grow or be refilled
    // after this call.
    CollectTransforms(root, avatar, TransformIndexMode::kBySkeleton, collected);
    auto find = [&](uint32_t hash) -> const CollectedTransform*
    {
        for (const CollectedTransform& c : collected)
            if (c.pathHash == hash)
                return &c; // the first in pre-order
        return nullptr;
    };

    // 1: targets; transforms the humanoid pass writes stay unbound.
    const uint32_t count = static_cast<uint32_t>(set.transformCount);
    dynamic_array<const CollectedTransform*> targets(count, nullptr, kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A path without a transform leaves a null target and the binding stays in the list,
        // because its position there decides the value indices of those after it.
        const CollectedTransform* c = find(set.transformBindings[i].path);
        targets[i] = c != nullptr && !DrivenByHuman(avatar, c->index) ? c : nullptr;
    }
    // 2: constant curves already matching the scene cost nothing per frame.
    const uint32_t kept = KeptTransformBindings(set, allowTrimming,
                                                [&](uint32_t i, int32_t kind, float* scene)
                                                {
                                                    if (targets[i] == nullptr)
                                                        return false;
                                                    SceneValue(kind, *targets[i]->transform, scene);
                                                    return true;
                                                });
    const uint32_t first = static_cast<uint32_t>(std::clamp<int64_t>(set.animatedTransformCount, 0, count));

    // 3: the record.
    GenericBindings* b = AllocateGenericBindings(kept, set.floatCount, set.referenceCount, 0, allocator);
    if (b == nullptr)
        return nullptr;
    // Set when trimming left no constant binding, which includes a set that had none. With
    // trimming off it stays false even if each constant equals the scene.
    b->constantCurvesMatch = allowTrimming && kept == first;
    const uint32_t nodeCount = NodeCount(avatar);
    BindingValues* values = CreateValues(set, count - kept, nodeCount, allocator);
    if (values == nullptr)
        return Fail(b, values, allocator);
    b->values = values;
    int32_t inKind[3] = {0, 0, 0};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const int32_t kind = static_cast<int32_t>(set.transformBindings[i].attribute);
        const int slot = KindSlot(kind);
        // The value's place in the array of its kind. Bindings of position, Euler, rotation and
        // scale, in that order, get 0, 0, 1 and 0. The same counting is repeated in
        // GroupTransformWrites, and the two must agree.
        const int32_t index = inKind[slot]++;
        BoundTransform& binding = b->transforms[i];
        binding.kind = kind;
        binding.target = targets[i] != nullptr ? targets[i]->transform : nullptr;
        if (binding.target == nullptr)
            continue;
        b->transformFlags |= kTransformBound | (kind == kBindScale ? kTransformScaleBound : 0);
        // GroupTransformWrites leaves the root out, so its value indices are kept here for
        // WriteRootTransform. If the root has two bindings of one kind, the later index stays.
        if (binding.target == &root)
            (slot == 0 ? b->rootPosition : slot == 1 ? b->rootRotation : b->rootScale) = index;
        // 5: the node's slot, 7: the scene's value as the default.
        if (targets[i]->index >= 0 && static_cast<uint32_t>(targets[i]->index) < nodeCount)
            BindNodeValue(values->nodeBindings[targets[i]->index], kind, index);
        // Slot 1 includes Euler bindings, so their default is stored as a quaternion too. The
        // count checks keep an index beyond its array from being written.
        kinetra::ValueArray& d = *values->defaults;
        if (slot == 0 && static_cast<uint32_t>(index) < d.m_PositionCount)
            d.m_PositionValues[index] = ToLanes(binding.target->GetLocalPosition());
        else if (slot == 2 && static_cast<uint32_t>(index) < d.m_ScaleCount)
            d.m_ScaleValues[index] = ToLanes(binding.target->GetLocalScale());
        else if (slot == 1 && static_cast<uint32_t>(index) < d.m_QuaternionCount)
            d.m_QuaternionValues[index] = ToLanes(binding.target->GetLocalRotation());
    }
    // 4: properties, by the transform of their path.
    for (uint64_t i = 0; i < set.floatCount; ++i)
        if (const CollectedTransform* c = find(set.floatBindings[i].path))
            BindFloatProperty(set.floatBindings[i], *c->transform, b->generic[i]);
    // Defaults are read through the bound properties, so this must follow the binding loop; the
    // grouping likewise needs all kinds and targets in place.
    StorePropertyDefaults(*b, *values->defaults);
    GroupTransformWrites(*b, root);
    // 6: targets destroyed before the next rebind read as unbound.
    ListenToTargets(*b);
    return b;
}

// In this form curves bind to skeleton nodes and not to scene transforms, so the record has no
// transform or write entries. Constant curves are compared with the avatar's pose, which also
// supplies the defaults.
GenericBindings* CreateExposedGenericBindings(const ClipCurveBindings& set, Transform& root,
                                              const kinetra::AvatarConstant& avatar,
                                              const AvatarBindings& avatarBindings, bool allowTrimming,
                                              kinetra::memory::Allocator& allocator)
{
    const uint32_t count = static_cast<uint32_t>(set.transformCount);
    const uint32_t nodeCount = NodeCount(&avatar);
    const kinetra::SkeletonPose* pose =
        !avatar.m_DefaultPose.IsNull() ? avatar.m_DefaultPose.Get() : avatar.m_AvatarSkeletonPose.Get();
    // A pose with fewer nodes than the skeleton could be read past its end below, so it is treated
    // as absent and the value defaults stay as created.
    if (pose != nullptr && pose->Count() < nodeCount)
        pose = nullptr;
    auto nodeOf = [&](uint32_t hash)
    { return nodeCount != 0 ? kinetra::skeleton::FindNodeById(*avatar.m_AvatarSkeleton, hash) : -1; };
    const uint32_t kept = KeptTransformBindings(set, allowTrimming,
                                                [&](uint32_t i, int32_t kind, float* scene)
                                                {
                                                    const int32_t node = nodeOf(set.transformBindings[i].path);
                                                    if (node < 0 || pose == nullptr)
                                                        return false;
                                                    PoseValue(kind, (*pose)[node], scene);
                                                    return true;
                                                });
    const uint32_t first = static_cast<uint32_t>(std::clamp<int64_t>(set.animatedTransformCount, 0, count));

    GenericBindings* b =
        AllocateGenericBindings(0, set.floatCount, set.referenceCount, avatarBindings.exposedCount, allocator);
    if (b == nullptr)
        return nullptr;
    b->constantCurvesMatch = allowTrimming && kept == first;
    BindingValues* values = CreateValues(set, count - kept, nodeCount, allocator);
    if (values == nullptr)
        return Fail(b, values, allocator);
    b->values = values;

    dynamic_array<uint8_t> scaled(nodeCount, uint8_t(0), kMemTempAlloc);
    int32_t inKind[3] = {0, 0, 0};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const int32_t kind = static_cast<int32_t>(set.transformBindings[i].attribute);
        const int32_t index = inKind[KindSlot(kind)]++;
        const int32_t node = nodeOf(set.transformBindings[i].path);
        if (node < 0)
            continue;
        BindNodeValue(values->nodeBindings[node], kind, index);
        if (kind == kBindScale)
            scaled[node] = 1;
    }
    // Takes the node bindings as input, so it must follow the loop that fills them.
    if (pose != nullptr)
        kinetra::ValuesFromPose(nodeCount, *pose, values->nodeBindings, *values->defaults);
    // A scale reaches the node's descendants, but never into nodes the humanoid pass drives.
    for (uint32_t node = 1; node < nodeCount; ++node)
    {
        // One pass is enough only if parents come before their children. With a scale on node 1,
        // node 2 under it and node 3 under node 2, node 2 is marked first and node 3 through it. A
        // node driven by the human inherits no mark, so it passes none on unless it has a scale
        // curve itself.
        const int32_t parent = avatar.m_AvatarSkeleton->Parent(static_cast<int32_t>(node));
        if (parent >= 0 && scaled[parent] && !DrivenByHuman(&avatar, static_cast<int32_t>(node)))
            scaled[node] = 1;
    }
    for (uint32_t i = 0; i < avatarBindings.exposedCount; ++i)
    {
        const int32_t node = avatarBindings.exposed[i].skeletonNode;
        // The node may be a skin's root bone, in which case the mark is the bone's and not that of
        // the renderer's own path.
        b->scaleAffected[i] = node >= 0 && static_cast<uint32_t>(node) < nodeCount ? scaled[node] : 0;
    }
    // Properties bind on the exposed transform standing for their path's node.
    for (uint64_t i = 0; i < set.floatCount; ++i)
    {
        const int32_t node = nodeOf(set.floatBindings[i].path);
        // Several exposed transforms can share a node, for example skins with the same root bone;
        // the first one still alive takes the property.
        for (uint32_t e = 0; e < avatarBindings.exposedCount && node >= 0; ++e)
            if (avatarBindings.exposed[e].skeletonNode == node && avatarBindings.exposed[e].transform != nullptr)
            {
                BindFloatProperty(set.floatBindings[i], *avatarBindings.exposed[e].transform, b->generic[i]);
                break;
            }
    }
    (void)root;
    StorePropertyDefaults(*b, *values->defaults);
    // With no transform entries in this form, only property targets are registered. The exposed
    // transforms are watched through the avatar bindings' own record.
    ListenToTargets(*b);
    return b;
}

// Walks the same three tables as ListenToTargets. The two must change together, or a listener
// would outlive the record it points to.
void DestroyGenericBindings(GenericBindings* b, kinetra::memory::Allocator& allocator)
{
    if (b == nullptr)
        return;
    for (uint32_t i = 0; i < b->transformCount; ++i)
        StopListening(b->transforms[i].target, &OnGenericTargetDestroyed, b);
    for (uint64_t i = 0; i < b->genericCount; ++i)
        StopListening(b->generic[i].target, &OnGenericTargetDestroyed, b);
    for (uint64_t i = 0; i < b->objectRefCount; ++i)
        StopListening(b->objectRefs[i].target, &OnGenericTargetDestroyed, b);
    DestroyValues(b->values, allocator);
    allocator.Deallocate(b);
}

void WriteRootTransform(const GenericBindings& b, const kinetra::ValueArray& values, Transform& root,
                        bool skipPositionAndRotation, bool physicsMode)
{
    // The flag spares only position and rotation; a bound scale is written either way.
    if (!skipPositionAndRotation)
    {
        if (b.rootPosition >= 0 && static_cast<uint32_t>(b.rootPosition) < values.m_PositionCount)
            root.SetLocalPosition(LanesToVector(values.m_PositionValues[b.rootPosition]));
        if (b.rootRotation >= 0 && static_cast<uint32_t>(b.rootRotation) < values.m_QuaternionCount)
            root.SetLocalRotation(LanesToQuaternion(values.m_QuaternionValues[b.rootRotation]));
    }
    if (b.rootScale >= 0 && static_cast<uint32_t>(b.rootScale) < values.m_ScaleCount)
        root.SetLocalScale(LanesToVector(values.m_ScaleValues[b.rootScale]));
    // Sent even if none of the branches above wrote anything, so changes already pending on the
    // root go out too.
    DispatchRootChange(root, physicsMode);
}

bool HasRootTransformBinding(const GenericBindings& b, bool scaleOnly)
{
    if (scaleOnly)
        return b.rootScale != -1;
    return b.rootPosition != -1 || b.rootRotation != -1 || b.rootScale != -1;
}

void WriteTransformBindings(GenericBindings& b, const kinetra::ValueArray& values, Transform& root)
{
    // The runs hold hierarchy pointers and node indices, which go stale when the transform
    // structure changes or another root is passed. A destroyed target has the same effect by
    // clearing writesResolvedAt.
    if (b.writesResolvedAt != &root || b.writesVersion != GetTransformStructureVersion())
        ResolveTransformWrites(b, root);
    const auto lanes = [](const auto& array, uint32_t count, uint32_t& usable)
    {
        // A null array reports no usable values whatever its count says, so the two can never
        // disagree in the writer's input.
        usable = array.IsNull() ? 0 : count;
        return array.IsNull() ? nullptr : array.Get();
    };
    LocalValueLanes in;
    in.positions = lanes(values.m_PositionValues, values.m_PositionCount, in.positionCount);
    in.rotations = lanes(values.m_QuaternionValues, values.m_QuaternionCount, in.rotationCount);
    in.scales = lanes(values.m_ScaleValues, values.m_ScaleCount, in.scaleCount);
    for (uint32_t r = 0; r < b.writeRunCount; ++r)
    {
        TransformWriteRun& run = b.writeRuns[r];
        // Each call touches a single hierarchy. All runs share `in`, because the indices in the
        // writes refer to the whole value arrays.
        WriteLocalValuesWithoutNotification(*run.hierarchy, b.writes + run.first, run.count, in, run.shape);
    }
}

void DispatchRootChange(Transform& root, bool physicsMode)
{
    root.SendPendingTransformChanged(physicsMode ? 64u : 0u);
}

// ---- the optimised form's Euler angles -----------------------------------------------------------

namespace
{
float PolynomialAtan(float t)
{
    auto core = [](float x)
    {
        const float x2 = x * x;
        return x * (0.99999946f +
                    x2 * (-0.3332646f +
                          x2 * (0.19881524f +
                                x2 * (-0.13487266f + x2 * (0.08387136f + x2 * (-0.037013143f + x2 * 0.007862508f))))));
    };
    // The polynomial is applied to arguments from 0 to 1; larger ones use pi/2 - atan(1/a). For t
    // = -2, core(0.5) is about 0.4636, the difference about 1.1071, and the sign makes it -1.1071.
    const float a = std::fabs(t);
    const float r = a <= 1.0f ? core(a) : 1.5707963f - core(1.0f / a);
    return t < 0.0f ? -r : r;
}
float PolynomialAtan2(float y, float x)
{
    // Handled first because the quotient below divides by x. Both arguments at 0 give 0.
    if (x == 0.0f)
        return y > 0.0f ? 1.5707963f : y < 0.0f ? -1.5707963f : 0.0f;
    const float r = PolynomialAtan(y / x);
    if (x > 0.0f)
        return r;
    // The quotient loses the signs of x and y, so a negative x needs half a turn added or taken
    // off: y = 1, x = -1 gives -0.7854, and adding pi gives about 2.3562.
    return y >= 0.0f ? r + 3.1415927f : r - 3.1415927f;
}
float PolynomialAsin(float s)
{
    // Rounding can leave s slightly beyond 1, and the max keeps the square root from receiving a
    // negative number. For s = 0.5, c is about 0.866 and the result is the arctangent of 0.577,
    // about 0.5236.
    const float c = std::sqrt(std::max(0.0f, 1.0f - s * s));
    if (c == 0.0f)
        return s > 0.0f ? 1.5707963f : -1.5707963f;
    return PolynomialAtan(s / c);
}
} // namespace

Vector3f ApproximateQuaternionToEulerXYZ(const math::float4& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float s = 2.0f * (x * z - y * w);
    // s is minus the sine of the middle angle. Within about 0.1 degrees of a quarter turn the x
    // and z axes line up and the general formulas lose their precision, so the branch below sets z
    // to 0 and leaves the turn to x. A quarter turn about x alone has s = 0 and gives (1.5708, 0,
    // 0).
    if (s * s < 0.99999595f)
        return Vector3f(PolynomialAtan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z), -PolynomialAsin(s),
                        PolynomialAtan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z));
    return Vector3f(PolynomialAtan2(2.0f * w * x, w * w - x * x), -PolynomialAsin(std::clamp(s, -1.0f, 1.0f)), 0.0f);
}

// ---- skinning matrices ---------------------------------------------------------------------------

namespace
{
Matrix4x4f AffineToMatrix(const math::affine& a)
{
    Matrix4x4f m;
    const math::float4* c[4] = {&a.m0, &a.m1, &a.m2, &a.t};
    for (int col = 0; col < 4; ++col)
    {
        // Columns are stored one after another, so the translation lands at indices 12 to 14. The
        // fourth component of each source column is ignored in favour of a bottom row of 0, 0, 0,
        // 1.
        m.m_Data[col * 4 + 0] = c[col]->x;
        m.m_Data[col * 4 + 1] = c[col]->y;
        m.m_Data[col * 4 + 2] = c[col]->z;
        m.m_Data[col * 4 + 3] = col == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// The inverse of the node's rotation and translation, its scale left out.
Matrix4x4f InverseRigid(const math::affine& a)
{
    Vector3f axes[3] = {ToVector(a.m0), ToVector(a.m1), ToVector(a.m2)};
    for (Vector3f& axis : axes)
    {
        const float length = Magnitude(axis);
        // An axis scaled to zero has no direction; it stays zero, which avoids a division by zero
        // and leaves a zero row in the result.
        axis = length > 0.0f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    const Vector3f t = ToVector(a.t);
    Matrix4x4f m;
    for (int row = 0; row < 3; ++row)
    {
        // Row `row` of the transposed rotation is column `row` of the rotation.
        m.m_Data[0 * 4 + row] = (&axes[row].x)[0];
        m.m_Data[1 * 4 + row] = (&axes[row].x)[1];
        m.m_Data[2 * 4 + row] = (&axes[row].x)[2];
        // The translation is turned by the inverse rotation and negated. Without rotation, t = (1,
        // 2, 3) gives a last column of (-1, -2, -3).
        m.m_Data[3 * 4 + row] = -Dot(axes[row], t);
        m.m_Data[row * 4 + 3] = 0.0f;
    }
    m.m_Data[15] = 1.0f;
    return m;
}
} // namespace

// Writes one matrix per bone: the bare node matrix when relativeToRoot is set, otherwise root
// inverse, node and bind pose multiplied in that order. `output` and `skeletonIndices` must hold
// at least boneCount entries.
void RunSkinningMatricesJob(AnimatorSkinJobData* job, const kinetra::AffinePose* pose)
{
    AnimatorSkinJobData& d = *job;
    // A negative count becomes 0, which also keeps the cast to size_t below from turning into a
    // huge number.
    const int32_t bones = std::max(d.boneCount, 0);
    const SharedMeshData* source = d.sourceData;
    // Bind poses are used only if there is one for each bone; a shorter table is ignored as a
    // whole, not just for the bones it lacks.
    const Matrix4x4f* bindPoses = source != nullptr && source->bindPoses.size() >= static_cast<size_t>(bones)
                                      ? source->bindPoses.data()
                                      : nullptr;
    auto nodeValid = [&](int32_t k) { return pose != nullptr && k >= 0 && static_cast<uint32_t>(k) < pose->Count(); };
    if (pose == nullptr)
    {
        // The output is still filled, so whoever reads it after the job finds defined matrices.
        ErrorString("no animated pose. thread failure.");
        for (int32_t i = 0; i < bones; ++i)
            d.output[i] = Matrix4x4f::identity;
    }
    else
    {
        // Computed once for all bones. If the root index is not a node of the pose, the identity
        // leaves the result in the pose's own space.
        const Matrix4x4f rootInverse = !d.relativeToRoot && nodeValid(d.skeletonRootIndex)
                                           ? InverseRigid((*pose)[d.skeletonRootIndex])
                                           : Matrix4x4f::identity;
        for (int32_t i = 0; i < bones; ++i)
        {
            const int32_t k = d.skeletonIndices[i];
            // A bone with no valid node falls back to the identity, so the pose is not read out of
            // range.
            const Matrix4x4f node = nodeValid(k) ? AffineToMatrix((*pose)[k]) : Matrix4x4f::identity;
            if (d.relativeToRoot)
            {
                d.output[i] = node;
                continue;
            }
            Matrix4x4f m;
            MultiplyMatrices4x4(rootInverse, node, m);
            if (bindPoses != nullptr)
                MultiplyMatrices4x4(m, bindPoses[i], d.output[i]);
            else
                d.output[i] = m;
        }
    }
    for (int32_t i = 0; i < bones; ++i)
    {
        float* m = d.output[i].m_Data;
        // These four indices are the bottom row. It is set exactly, whatever the products left
        // there, so each output matrix is affine.
        m[3] = m[7] = m[11] = 0.0f;
        m[15] = 1.0f;
    }
    // This has to come last: `d` refers to `*job`, and neither may be touched after the free. The
    // source data is released first because its pointer is in the record. With ownsRecord false,
    // both the record and the source data are left to the caller.
    if (d.ownsRecord)
    {
        if (d.sourceData != nullptr)
            d.sourceData->Release(d.sourceData->GetMemLabel());
        TARVO_FREE(kMemTempJobAlloc, job);
    }
}
