#pragma once
// The avatar variant's character: a humanoid of the fifteen bones every humanoid has (hips, spine,
// head, both legs and arms) below a root, identity pre and post rotations, positive axis signs and
// the joint limits the character scenes use, built in the avatar's own allocator with the
// runtime's create functions. A fault makes a hostile avatar of the broken preset.
#include <cstdint>

class Avatar;

namespace HumanoidAvatar
{
enum class Fault : int32_t
{
    kNone,
    kParentAfterChild,
    kBoneIndex999,
    kNaNPoseLane,
};
// Names the avatar and gives it its constant; false when a record cannot be made.
bool Build(Avatar& avatar, const char* name, Fault fault = Fault::kNone);
} // namespace HumanoidAvatar
