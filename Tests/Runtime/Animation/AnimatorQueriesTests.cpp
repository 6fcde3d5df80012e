/*
 * Checks that a clip info record yields an instance ID only while its reference leads to a loaded
 * animation clip, and that a new controller parameter record starts with its defaults.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorQueries.h"
#include "Runtime/Animation/Avatar.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

TEST(AnimatorQueries, ClipInfoResolvesOnlyALoadedClip)
{
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimatorClipInfoRecord info{PPtr<AnimationClip>(clip), 0.25f};
    EXPECT_EQ(ResolveClipInfoInstanceID(info), clip->GetInstanceID());
    // Saved first, because the pointer is dead after the next line. A reference made from the bare
    // ID then leads to no loaded object.
    const int32_t gone = clip->GetInstanceID();
    DestroySingleObject(clip);
    info.m_Clip = PPtr<AnimationClip>(gone);
    EXPECT_EQ(ResolveClipInfoInstanceID(info), 0);
    // Resolving reads the reference only and leaves the weight alone.
    EXPECT_EQ(info.m_Weight, 0.25f);
    // Another class behind the reference is no clip either.
    Object* other = Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault);
    info.m_Clip = PPtr<AnimationClip>(other->GetInstanceID());
    EXPECT_EQ(ResolveClipInfoInstanceID(info), 0);
    DestroySingleObject(other);

    const AnimatorControllerParameterRecord p = InitControllerParameter();
    EXPECT_TRUE(p.m_Name.empty());
    EXPECT_EQ(p.m_Type, 1);
    EXPECT_EQ(p.m_DefaultFloat, 0.0f);
    EXPECT_EQ(p.m_DefaultInt, 0);
    EXPECT_FALSE(p.m_DefaultBool);
}
