// The animation output's batched silent write against the silent setters it stands for: twin
// trees, one written each way, end with the same node values, scale flags, change bits and
// collected messages; a rotation already of unit length is stored as given.
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformLocalWrite.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace
{
using TransformLocalWrite = TransformFixture;

// Systems interested in one kind of change each, registered once for the process.
const int* KindSystems()
{
    static const int systems[3] = {GetTransformChangeDispatch()->RegisterSystem(kChangePosition),
                                   GetTransformChangeDispatch()->RegisterSystem(kChangeRotation),
                                   GetTransformChangeDispatch()->RegisterSystem(kChangeScale)};
    return systems;
}

// A root with an inner node and a leaf under it, each with a listener logging "<prefix>..." and
// the interest of the three kind systems.
struct Twin
{
    Transform *root, *inner, *leaf;
    Twin(TransformFixture& f, const std::string& prefix)
    {
        root = f.Make((prefix + "root").c_str());
        inner = f.Make((prefix + "inner").c_str(), root);
        leaf = f.Make((prefix + "leaf").c_str(), inner);
        for (Transform* t : {root, inner, leaf})
            AddComponent<RecordingComponent>(t->GetGameObjectPtr(), t->GetGameObjectPtr()->GetName());
        for (Transform* t : {root, inner, leaf})
        {
            for (int k = 0; k < 3; ++k)
                GetTransformChangeDispatch()->SetSystemInterested(*t->GetHierarchy(), t->GetHierarchyIndex(),
                                                                  KindSystems()[k], true);
            t->SetLocalPositionRotationAndScale(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            t->SetHasChanged(false);
            for (int k = 0; k < 3; ++k)
                t->GetHierarchy()->SetSystemChanged(t->GetHierarchyIndex(), 1u << KindSystems()[k], false);
        }
    }
};

// The log with each entry's twin prefix ("a" or "b") taken off.
std::vector<std::string> Unprefixed(std::vector<std::string> log)
{
    for (std::string& entry : log)
        entry.erase(0, 1);
    return log;
}
} // namespace

TEST_F(TransformLocalWrite, StoresMarksAndCollectsAsTheSilentSettersDo)
{
    const Quaternionf unit(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    const struct Case
    {
        const char* what;
        bool onLeaf; // else the inner node, whose subtree is marked
        std::optional<Vector3f> position;
        std::optional<Quaternionf> rotation;
        std::optional<Vector3f> scale;
    } cases[] = {
        {"all three on a leaf", true, Vector3f(4, 5, 6), unit, Vector3f(2, 2, 2)},
        {"all three inside the tree", false, Vector3f(4, 5, 6), unit, Vector3f(-1, 2, 3)},
        {"a rotation of length 2 is normalised", true, std::nullopt, Quaternionf(0, 2, 0, 0), std::nullopt},
        {"a zero rotation becomes the identity", true, std::nullopt, Quaternionf(0, 0, 0, 0), Vector3f(1, 1, 1)},
        {"unchanged values mark nothing", false, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)},
        {"a mirroring scale alone", false, std::nullopt, std::nullopt, Vector3f(-2, -2, -2)},
        {"a position alone", true, Vector3f(0, 0, 0), std::nullopt, std::nullopt},
    };
    for (int k = 0; k < 3; ++k)
        ASSERT_GE(KindSystems()[k], 0);
    for (const Case& c : cases)
    {
        Twin batched(*this, "a"), silent(*this, "b");
        TestEventLog().clear();
        Transform& a = c.onLeaf ? *batched.leaf : *batched.inner;
        Transform& b = c.onLeaf ? *silent.leaf : *silent.inner;
        WriteLocalValuesWithoutNotification(a, c.position ? &*c.position : nullptr, c.rotation ? &*c.rotation : nullptr,
                                            c.scale ? &*c.scale : nullptr);
        if (c.position)
            b.SetLocalPositionWithoutNotification(*c.position);
        if (c.rotation)
            b.SetLocalRotationWithoutNotification(*c.rotation);
        if (c.scale)
            b.SetLocalScaleWithoutNotification(*c.scale);

        EXPECT_EQ(a.GetLocalPosition(), b.GetLocalPosition()) << c.what;
        ExpectNear(a.GetLocalRotation(), b.GetLocalRotation(), 1e-6f);
        EXPECT_EQ(a.GetLocalScale(), b.GetLocalScale()) << c.what;
        const TransformAccess ta = a.GetTransformAccess(), tb = b.GetTransformAccess();
        EXPECT_EQ(ta.hierarchy->m_ScaleFlags[ta.index], tb.hierarchy->m_ScaleFlags[tb.index]) << c.what;
        EXPECT_EQ(ta.hierarchy->m_PendingChangeFlags[ta.index], tb.hierarchy->m_PendingChangeFlags[tb.index]) << c.what;
        for (Transform* t : {batched.root, batched.inner, batched.leaf})
        {
            Transform* twin = t == batched.root ? silent.root : t == batched.inner ? silent.inner : silent.leaf;
            EXPECT_EQ(t->GetHasChanged(), twin->GetHasChanged()) << c.what;
            EXPECT_EQ(t->GetHierarchy()->m_SystemChanged[t->GetHierarchyIndex()],
                      twin->GetHierarchy()->m_SystemChanged[twin->GetHierarchyIndex()])
                << c.what;
        }
        EXPECT_TRUE(TestEventLog().empty()) << c.what << ": both are silent";
        batched.root->SendPendingTransformChanged(0);
        const std::vector<std::string> sent = Unprefixed(TestEventLog());
        TestEventLog().clear();
        silent.root->SendPendingTransformChanged(0);
        EXPECT_EQ(sent, Unprefixed(TestEventLog())) << c.what;
        TestEventLog().clear();
    }
}

TEST_F(TransformLocalWrite, AUnitRotationIsStoredAsGiven)
{
    Transform* t = Make("t");
    // Squared lengths a few units in the last place from one: as given; further off: normalised.
    for (const Quaternionf q : {Quaternionf(0.6f, 0.0f, 0.0f, 0.8f), Quaternionf(0.5f, 0.5f, 0.5f, 0.50000006f)})
    {
        ASSERT_TRUE(IsUnitRotation(q));
        WriteLocalValuesWithoutNotification(*t, nullptr, &q, nullptr);
        EXPECT_EQ(t->GetLocalRotation(), q);
    }
    const Quaternionf longer(0.0f, 0.0f, 0.0f, 1.001f);
    EXPECT_FALSE(IsUnitRotation(longer));
    WriteLocalValuesWithoutNotification(*t, nullptr, &longer, nullptr);
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}
