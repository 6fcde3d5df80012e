#include "tools/datagen/content/HumanoidAvatar.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Core/Hashes/Checksums.h"

#include <cmath>
#include <cstring>

namespace HumanoidAvatar
{
namespace
{
using namespace kinetra::human;

struct Node
{
    int32_t bone;   // human bone, -1 for the root
    int32_t parent; // node
    float x, y, z;  // offset from the parent
    float limitMin[3], limitMax[3];
};
constexpr float kD = 0.017453292f; // one degree

// In node order, parents first. Limits per lane (twist x, then y, z) in radians.
const Node kNodes[] = {
    {-1, -1, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
    {kHips, 0, 0, 1.0f, 0, {0, 0, 0}, {0, 0, 0}},
    {kLeftUpperLeg, 1, -0.1f, -0.05f, 0, {-60 * kD, -60 * kD, -90 * kD}, {60 * kD, 60 * kD, 50 * kD}},
    {kLeftLowerLeg, 2, 0, -0.45f, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kLeftFoot, 3, 0, -0.45f, 0, {0, -30 * kD, -50 * kD}, {0, 30 * kD, 50 * kD}},
    {kRightUpperLeg, 1, 0.1f, -0.05f, 0, {-60 * kD, -60 * kD, -90 * kD}, {60 * kD, 60 * kD, 50 * kD}},
    {kRightLowerLeg, 5, 0, -0.45f, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kRightFoot, 6, 0, -0.45f, 0, {0, -30 * kD, -50 * kD}, {0, 30 * kD, 50 * kD}},
    {kSpine, 1, 0, 0.1f, 0, {-40 * kD, -40 * kD, -40 * kD}, {40 * kD, 40 * kD, 40 * kD}},
    {kHead, 8, 0, 0.5f, 0, {-40 * kD, -40 * kD, -40 * kD}, {40 * kD, 40 * kD, 40 * kD}},
    {kLeftUpperArm, 8, -0.2f, 0.35f, 0, {-90 * kD, -100 * kD, -60 * kD}, {90 * kD, 100 * kD, 100 * kD}},
    {kLeftLowerArm, 10, -0.3f, 0, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kLeftHand, 11, -0.25f, 0, 0, {0, -40 * kD, -80 * kD}, {0, 40 * kD, 80 * kD}},
    {kRightUpperArm, 8, 0.2f, 0.35f, 0, {-90 * kD, -100 * kD, -60 * kD}, {90 * kD, 100 * kD, 100 * kD}},
    {kRightLowerArm, 13, 0.3f, 0, 0, {-90 * kD, 0, -80 * kD}, {90 * kD, 0, 80 * kD}},
    {kRightHand, 14, 0.25f, 0, 0, {0, -40 * kD, -80 * kD}, {0, 40 * kD, 80 * kD}},
};
constexpr uint32_t kNodeCount = sizeof kNodes / sizeof kNodes[0];
} // namespace

bool Build(Avatar& avatar, const char* name, Fault fault)
{
    avatar.SetName(name);
    kinetra::memory::Allocator& allocator = avatar.GetAllocator();
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(kNodeCount, kNodeCount, allocator);
    kinetra::skeleton::SkeletonPose* pose =
        skeleton ? kinetra::skeleton::AllocateXformPose(*skeleton, allocator) : nullptr;
    Human* human = CreateHuman(allocator);
    if (pose == nullptr || human == nullptr)
        return false;
    for (uint32_t i = 0; i < kNodeCount; ++i)
    {
        const Node& n = kNodes[i];
        const char* nodeName = n.bone < 0 ? "Root" : kinetra::GetBoneName(n.bone);
        skeleton->m_Node[i].m_ParentId = n.parent;
        skeleton->m_Node[i].m_AxesId = n.bone < 0 ? -1 : int32_t(i);
        skeleton->m_ID[i] = ComputeCRC32(nodeName, strlen(nodeName));
        (*pose)[int32_t(i)].t = {n.x, n.y, n.z, 0.0f};
        kinetra::skeleton::BoneAxes& axes = skeleton->m_AxesArray[i];
        axes.m_LimitMin = {n.limitMin[0], n.limitMin[1], n.limitMin[2], 0.0f};
        axes.m_LimitMax = {n.limitMax[0], n.limitMax[1], n.limitMax[2], 0.0f};
        // A bone's length is its first child's offset; the feet 0.15, the head and hands 0.2.
        axes.m_BoneLength = n.bone == kLeftFoot || n.bone == kRightFoot ? 0.15f : 0.2f;
        for (uint32_t c = i + 1; c < kNodeCount; ++c)
            if (kNodes[c].parent == int32_t(i))
            {
                axes.m_BoneLength = std::sqrt(kNodes[c].x * kNodes[c].x + kNodes[c].y * kNodes[c].y);
                break;
            }
        if (n.bone >= 0)
        {
            human->m_BoneIndex[n.bone] = int32_t(i);
            human->m_BoneMass[n.bone] = n.bone == kHips || n.bone == kSpine ? 0.15f : 0.06f;
        }
    }
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    human->m_HumanScale = 1.0f;
    switch (fault)
    {
    case Fault::kParentAfterChild:
        skeleton->m_Node[3].m_ParentId = 9;
        break;
    case Fault::kBoneIndex999:
        human->m_BoneIndex[kHead] = 999;
        break;
    case Fault::kNaNPoseLane:
        (*pose)[4].q.y = NAN;
        break;
    case Fault::kNone:
        break;
    }
    kinetra::AvatarConstant* constant =
        kinetra::CreateAvatarConstant(skeleton, pose, nullptr, human, nullptr, -1, math::xform(), allocator);
    if (constant == nullptr)
        return false;
    avatar.SetAvatarConstant(constant);
    return true;
}
} // namespace HumanoidAvatar
