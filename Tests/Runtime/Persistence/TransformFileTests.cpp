// Transform trees through a real serialized file: the moved values are written, the links come
// back through the persistent manager, and loading builds one storage block per tree.
#include "Runtime/Persistence/PersistentManager.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(TransformFile, MovedTreeRoundTripsAndLoadsIntoOneBlock)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path("scene.assets");
    {
        GameObject* root = MakeGameObject("root", false);
        GameObject* child = MakeGameObject("child", false);
        Transform* rootT = root->QueryTransform();
        Transform* childT = child->QueryTransform();
        ASSERT_TRUE(childT->SetParent(rootT, Transform::kLocalPositionStays));
        rootT->SetLocalScale(Vector3f(2, 2, 2));
        rootT->SetLocalPosition(Vector3f(1, 0, 0));
        // Moved after the tree was built: only the block holds these values.
        childT->SetLocalPosition(Vector3f(0, 3, 0));
        WriteObjectsToFile(path, {{root, 1}, {rootT, 2}, {child, 3}, {childT, 4}});
        DestroyGameObjectTree(root);
    }

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    pm.LoadFileCompletely(path.c_str());
    auto* rootT = static_cast<Transform*>(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 2)));
    auto* childT = static_cast<Transform*>(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 4)));
    ASSERT_NE(nullptr, rootT);
    ASSERT_NE(nullptr, childT);
    EXPECT_EQ(rootT, childT->GetParent());
    ASSERT_NE(nullptr, childT->GetHierarchy());
    EXPECT_EQ(rootT->GetHierarchy(), childT->GetHierarchy());
    CheckHierarchyInvariants(*rootT);
    EXPECT_EQ(Vector3f(0, 3, 0), childT->GetLocalPosition());
    ExpectNear(Vector3f(1, 6, 0), childT->GetPosition());

    GameObject* root = rootT->GetGameObjectPtr();
    ASSERT_NE(nullptr, root);
    rootT->SetIsPersistent(false);
    childT->SetIsPersistent(false);
    root->SetIsPersistent(false);
    childT->GetGameObjectPtr()->SetIsPersistent(false);
    DestroyGameObjectTree(root);
}
