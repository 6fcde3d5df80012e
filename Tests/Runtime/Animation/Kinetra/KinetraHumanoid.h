/*
 * Builds the humanoid in two stages: it first gathers node definitions in a list, then sizes the
 * skeleton by that list and writes names, parents, offsets, bone mapping and masses from it. A
 * parent is always added before its children, and the later passes rely on that order. Tests reach
 * a bone's node through Node() and hold their working poses in PosePtr, which, like the default
 * humanoid, goes back to the shared test allocator.
 */
#pragma once
// A test humanoid: root, hips, legs, spine, optional chest and neck, head, arms (upper arm 0.3,
// forearm 0.25) and optionally five three-phalanx fingers per hand, each node with identity pre
// and post rotations, positive signs, limits of +-1 rad and convention 0; its human maps every
// bone it has. Owns its records.
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kinetra_test
{
using namespace kinetra::skeleton;
using namespace kinetra::human;

struct HumanoidOptions
{
    bool chest = true;
    bool neck = true;
    bool fingers = false;
};

struct Humanoid
{
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr;
    Human* human = nullptr;
    std::vector<std::string> names;
    // Decides in the destructor whether the records are freed; it compares the allocator's
    // address, not its kind.
    bool owned;

    // Made in `allocator`; released at the end only when it is the test allocator (an asset's
    // chained allocator releases its blocks itself).
    explicit Humanoid(HumanoidOptions options = {}, kinetra::memory::Allocator& allocator = TestAllocator())
        : owned(&allocator == &TestAllocator())
    {
        struct NodeDef
        {
            std::string name;
            int32_t parent;
            float x, y, z;
            // The human bone this node stands for, or -1 for nodes without one, such as the root
            // and the finger joints.
            int32_t bone;
        };
        std::vector<NodeDef> defs;
        // Returns the new node's index, which callers pass on as the parent of later nodes, so
        // parents always have the lower index.
        auto add = [&](const std::string& name, int32_t parent, float x, float y, float z, int32_t bone)
        {
            defs.push_back({name, parent, x, y, z, bone});
            return int32_t(defs.size() - 1);
        };
        const int32_t root = add("Root", -1, 0, 0, 0, -1);
        const int32_t hips = add("Hips", root, 0, 1, 0, kHips);
        for (int side = 0; side < 2; ++side)
        {
            // Side 0 is the left and lies at negative x.
            const float sx = side == 0 ? -1.0f : 1.0f;
            const int32_t upper = add(side ? "RightUpperLeg" : "LeftUpperLeg", hips, 0.1f * sx, -0.05f, 0,
                                      side ? kRightUpperLeg : kLeftUpperLeg);
            const int32_t lower = add(side ? "RightLowerLeg" : "LeftLowerLeg", upper, 0, -0.45f, 0,
                                      side ? kRightLowerLeg : kLeftLowerLeg);
            add(side ? "RightFoot" : "LeftFoot", lower, 0, -0.45f, 0, side ? kRightFoot : kLeftFoot);
        }
        int32_t top = add("Spine", hips, 0, 0.1f, 0, kSpine);
        if (options.chest)
            top = add("Chest", top, 0, 0.15f, 0, kChest);
        // Kept apart from `top`: the arms hang from the chest or spine even when there is a neck.
        int32_t headParent = top;
        if (options.neck)
            headParent = add("Neck", top, 0, 0.25f, 0, kNeck);
        // Without a neck the head takes both offsets, 0.25 + 0.1 = 0.35, and so stays at the same
        // height.
        add("Head", headParent, 0, options.neck ? 0.1f : 0.35f, 0, kHead);
        int32_t hands[2] = {};
        for (int side = 0; side < 2; ++side)
        {
            const float sx = side == 0 ? -1.0f : 1.0f;
            const int32_t upper = add(side ? "RightUpperArm" : "LeftUpperArm", top, 0.2f * sx, 0.2f, 0,
                                      side ? kRightUpperArm : kLeftUpperArm);
            const int32_t lower = add(side ? "RightLowerArm" : "LeftLowerArm", upper, 0.3f * sx, 0, 0,
                                      side ? kRightLowerArm : kLeftLowerArm);
            hands[side] = add(side ? "RightHand" : "LeftHand", lower, 0.25f * sx, 0, 0, side ? kRightHand : kLeftHand);
        }
        std::vector<int32_t> fingerNodes[2];
        if (options.fingers)
            for (int side = 0; side < 2; ++side)
                for (int f = 0; f < 5; ++f)
                {
                    int32_t parent = hands[side];
                    for (int p = 0; p < 3; ++p)
                    {
                        // Each phalanx becomes the parent of the next, so the offsets add up along
                        // the finger. The z step runs from -0.04 for finger 0 to 0.04 for finger
                        // 4, which fans the fingers out.
                        parent = add((side ? "R" : "L") + std::to_string(f) + "_" + std::to_string(p), parent,
                                     (side ? 0.03f : -0.03f), 0, 0.02f * float(f - 2), -1);
                        fingerNodes[side].push_back(parent);
                    }
                }
        const uint32_t n = uint32_t(defs.size());
        skeleton = CreateSkeleton(n, n, allocator);
        reference = AllocateXformPose(*skeleton, allocator);
        human = CreateHuman(allocator);
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(reference);
        for (uint32_t i = 0; i < n; ++i)
        {
            names.push_back(defs[i].name);
            skeleton->m_Node[i].m_ParentId = defs[i].parent;
            // Node i uses axes record i; the root has none, so muscles cannot be given to it
            // through an axes record.
            skeleton->m_Node[i].m_AxesId = i == 0 ? -1 : int32_t(i);
            skeleton->m_ID[i] = ComputeCRC32(defs[i].name.data(), defs[i].name.size());
            (*reference)[int32_t(i)].t = {defs[i].x, defs[i].y, defs[i].z, 0.0f};
            if (defs[i].bone >= 0)
            {
                human->m_BoneIndex[defs[i].bone] = int32_t(i);
                // Masses rise with the bone number, so no two bones weigh the same.
                human->m_BoneMass[defs[i].bone] = 1.0f + 0.1f * float(defs[i].bone);
            }
        }
        // Each bone's length is its child's offset (a foot 0.15).
        for (uint32_t i = 1; i < n; ++i)
        {
            float length = 0.15f;
            // The search may start after i because children follow their parents. The first child
            // decides: the hips get the distance to the left upper leg, about 0.112, not to the
            // spine. A node without children, such as the head, keeps 0.15.
            for (uint32_t c = i + 1; c < n; ++c)
                if (defs[c].parent == int32_t(i))
                {
                    length = std::sqrt(defs[c].x * defs[c].x + defs[c].y * defs[c].y + defs[c].z * defs[c].z);
                    break;
                }
            skeleton->m_AxesArray[i].m_BoneLength = length;
        }
        if (options.fingers)
        {
            human->m_LeftHandPresent = human->m_RightHandPresent = true;
            for (int k = 0; k < 15; ++k)
            {
                // The nodes were collected finger by finger, so k is 3 * finger + phalanx.
                human->m_LeftHandBones->m_HandBoneIndex[k] = fingerNodes[0][k];
                human->m_RightHandBones->m_HandBoneIndex[k] = fingerNodes[1][k];
            }
        }
    }
    ~Humanoid()
    {
        if (!owned)
            return;
        // Released in the reverse order of creation, the human before the pose and skeleton it
        // refers to.
        DestroyHuman(human, TestAllocator());
        FreeXformPose(reference, TestAllocator());
        DestroySkeleton(skeleton, TestAllocator());
    }
    // A copy would free the same three records a second time.
    Humanoid(const Humanoid&) = delete;
    Humanoid& operator=(const Humanoid&) = delete;

    // The result is used directly as a pose index, so ask only for bones this humanoid has; a
    // chest left out by the options has no node.
    int32_t Node(int32_t bone) const { return human->m_BoneIndex[bone]; }
};

// Owned poses of a skeleton.
struct PoseDeleter
{
    // Frees to the test allocator, so a PosePtr must hold only poses that came from it, as
    // MakePose's do.
    void operator()(SkeletonPose* p) const { FreeXformPose(p, TestAllocator()); }
};
using PosePtr = std::unique_ptr<SkeletonPose, PoseDeleter>;
// `count` has to be the node count of the skeleton the pose is used with.
inline PosePtr MakePose(uint32_t count)
{
    return PosePtr(AllocateXformPose(count, TestAllocator()));
}
} // namespace kinetra_test
