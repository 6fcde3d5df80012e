// Animated hierarchies destroyed piece by piece by instance ID while the deletion worker frees them.
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

TEST_F(AnimationComponentTest, AnimatedHierarchiesDestroyedByIDInAnyOrderAreFreedOnce)
{
    // Each root animates through copied clips it owns and watches its children's renderers. Members
    // go by ID in a random order, interleaved with ID deletions of the copies that list each twice,
    // some after their owner destroyed them and some just before it does: every object is torn
    // down and freed once, and no destructor on the worker reaches an object freed before it.
    StartDeletionWorker();
    AnimationClip* shared = NewClip("move", kWrapLoop);
    AddPositionCurve(*shared, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
    std::mt19937 random(200);
    for (int round = 0; round < 30; ++round)
    {
        std::vector<int32_t> members;
        std::vector<int32_t> copies;
        for (int h = 0; h < 3; ++h)
        {
            GameObject* root = MakeGameObject("Animated", true);
            auto* animation = AddComponent<Animation>(root);
            animation->OnAfterLoad(0);
            animation->AddClip(shared, "copy", INT_MIN, INT_MAX, false);
            animation->AddClip(shared, "range", 0, 10, true);
            GameObject* parent = root;
            for (int c = 0; c < 4; ++c)
            {
                // Two children of the root, then a chain below the second.
                GameObject* child = MakeGameObject("Mesh", true);
                child->QueryTransform()->SetParent(parent->QueryTransform());
                if (c >= 1)
                    parent = child;
                members.push_back(child->GetInstanceID());
                members.push_back(AddComponent<AnimationTestRenderer>(child)->GetInstanceID());
            }
            animation->SetCullingType(Animation::kCullBasedOnRenderers);
            animation->Play("copy", 0);
            for (int s = 0; s < animation->GetStateCount(); ++s)
                if (AnimationClip* clip = animation->GetStateAtIndex(s)->GetClip(); clip != shared)
                    copies.push_back(clip->GetInstanceID());
            members.push_back(root->GetInstanceID());
            members.push_back(animation->GetInstanceID());
        }
        ASSERT_EQ(copies.size(), 6u);
        std::shuffle(members.begin(), members.end(), random);
        for (size_t i = 0; i < members.size(); ++i)
        {
            if (Object* o = InstanceIDToObjectNoLoad(members[i]))
                DestroyObjectChecked(o, false);
            if (i % 5 == 0)
            {
                std::vector<int32_t> ids = {copies[random() % copies.size()], copies[random() % copies.size()]};
                ids.push_back(ids[0]);
                DeleteObjectsByInstanceID(ids.data(), ids.size());
            }
        }
        DeleteObjectsByInstanceID(copies.data(), copies.size());
        for (int32_t id : copies)
            EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
        for (int32_t id : members)
            EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
    }
    StopDeletionWorker();
}
