#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Bytes = LabelVector<uint8_t>;
using TransformLoading = TransformFixture;

// The stored form of a transform, written by hand so that tests can store what the engine never
// would (cycles, duplicates, broken rotations).
struct StoredTransform
{
    PPtr<GameObject> gameObject;
    Quaternionf rotation;
    Vector3f position;
    Vector3f scale = Vector3f(1, 1, 1);
    std::vector<PPtr<Transform>> children;
    PPtr<Transform> father;

    static const char* GetTypeString() { return "Transform"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(rotation, "m_LocalRotation");
        t.Transfer(position, "m_LocalPosition");
        t.Transfer(scale, "m_LocalScale");
        t.Transfer(children, "m_Children");
        t.Transfer(father, "m_Father");
    }
};

Bytes WriteStored(StoredTransform& stored)
{
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(stored, "Transform");
    return bytes;
}

Bytes WriteObject(Object& o)
{
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    o.TransferBinaryStreamWriter(writer);
    return bytes;
}

void ReadObject(Object& o, const Bytes& bytes)
{
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    o.TransferBinaryStreamReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
}

// Loads `stored` into t as the loaders do: read, then the repair pass.
void Load(Transform& t, StoredTransform stored)
{
    stored.gameObject = PPtr<GameObject>(t.GetGameObjectPtr() != nullptr ? t.GetGameObjectPtr()->GetInstanceID() : 0);
    ReadObject(t, WriteStored(stored));
}

// A stored rect transform whose anchored position is still called "m_Position".
struct OldRect
{
    StoredTransform base;
    Vector2f anchorMin = Vector2f(0, 0), anchorMax = Vector2f(1, 1), position = Vector2f(5, 6),
             sizeDelta = Vector2f(0, 0), pivot = Vector2f(0.5f, 0.5f);
    static const char* GetTypeString() { return "RectTransform"; }
    template <typename TF> void Transfer(TF& t)
    {
        base.Transfer(t);
        t.Transfer(anchorMin, "m_AnchorMin");
        t.Transfer(anchorMax, "m_AnchorMax");
        t.Transfer(position, "m_Position");
        t.Transfer(sizeDelta, "m_SizeDelta");
        t.Transfer(pivot, "m_Pivot");
    }
};

PPtr<Transform> Ref(Transform* t)
{
    return PPtr<Transform>(t != nullptr ? t->GetInstanceID() : 0);
}
} // namespace

TEST_F(TransformLoading, RotationsAndNonFiniteValuesAreRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        Quaternionf stored;
        Quaternionf repaired;
    } rotations[] = {{{0, 0, 0, 0}, {0, 0, 0, 1}},
                     {{0, 2, 0, 0}, {0, 1, 0, 0}},
                     {{nan, 0, 0, 0}, {0, 0, 0, 1}},
                     {{0, 0, inf, 1}, {0, 0, 0, 1}},
                     {{0, 0, 0, 1e-6f}, {0, 0, 0, 1}}};
    for (const auto& c : rotations)
    {
        Transform* t = Make("t");
        StoredTransform stored;
        stored.rotation = c.stored;
        stored.position = Vector3f(1, nan, 3);
        stored.scale = Vector3f(inf, 2, -inf);
        Load(*t, stored);
        t->CheckConsistency();
        t->OnAfterLoad(0);
        EXPECT_EQ(c.repaired, t->GetLocalRotation());
        EXPECT_EQ(Vector3f(1, 0, 3), t->GetLocalPosition());
        EXPECT_EQ(Vector3f(0, 2, 0), t->GetLocalScale());
    }
}

// One value that is not finite, wherever it is among the ten, is found and set to zero (the
// rotation then normalized); finite values, large and negative zeros included, are kept.
TEST_F(TransformLoading, ANonFiniteValueAnywhereIsRepairedAndFiniteOnesAreKept)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    StoredTransform finite;
    finite.rotation = Quaternionf(0, 0, 0, 1);
    finite.position = Vector3f(-0.0f, 3e38f, -3e38f);
    finite.scale = Vector3f(3e38f, 3e38f, -2);
    for (int slot = -1; slot < 10; ++slot)
        for (float value : bad)
        {
            SCOPED_TRACE(slot);
            StoredTransform stored = finite;
            StoredTransform repaired = finite;
            float* storedValues[] = {&stored.position.x, &stored.position.y, &stored.position.z, &stored.scale.x,
                                     &stored.scale.y,    &stored.scale.z,    &stored.rotation.x, &stored.rotation.y,
                                     &stored.rotation.z, &stored.rotation.w};
            float* repairedValues[] = {&repaired.position.x, &repaired.position.y, &repaired.position.z,
                                       &repaired.scale.x,    &repaired.scale.y,    &repaired.scale.z,
                                       &repaired.rotation.x, &repaired.rotation.y, &repaired.rotation.z,
                                       &repaired.rotation.w};
            if (slot >= 0)
            {
                *storedValues[slot] = value;
                *repairedValues[slot] = 0.0f;
            }
            if (slot == 9)
                repaired.rotation = Quaternionf(0, 0, 0, 1); // all zero: the identity
            Transform* t = Make("t");
            Load(*t, stored);
            t->CheckConsistency();
            EXPECT_EQ(repaired.position, t->GetLocalPosition());
            EXPECT_EQ(repaired.scale, t->GetLocalScale());
            EXPECT_EQ(repaired.rotation, t->GetLocalRotation());
            if (slot != 0)
            {
                EXPECT_TRUE(std::signbit(t->GetLocalPosition().x)); // kept as stored
            }
        }
}

TEST_F(TransformLoading, ChildListsAreRepaired)
{
    Transform* parent = Make("parent");
    Transform* a = Make("a");
    Transform* b = Make("b");
    Transform* elsewhere = Make("elsewhere");
    Transform* orphan = Make("orphan");
    Load(*a, {{}, {}, {}, {1, 1, 1}, {}, Ref(parent)});
    Load(*b, {{}, {}, {}, {1, 1, 1}, {}, Ref(elsewhere)});
    Load(*elsewhere, {{}, {}, {}, {1, 1, 1}, {Ref(b)}, {}});
    Load(*orphan, {{}, {}, {}, {1, 1, 1}, {}, Ref(parent)});
    // [A, B, A, missing]: B has another parent, the second A is extra, the last can't load.
    Load(*parent, {{}, {}, {}, {1, 1, 1}, {Ref(a), Ref(b), Ref(a), PPtr<Transform>(987654)}, {}});
    ConsoleCapture log;
    parent->CheckConsistency();
    orphan->CheckConsistency(); // not listed by its father: appended there
    ASSERT_EQ(2u, parent->GetChildrenCount());
    EXPECT_EQ(a, &parent->GetChild(0));
    EXPECT_EQ(orphan, &parent->GetChild(1));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child has another parent"));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child is linked multiple times to parent"));
    EXPECT_EQ(1, log.Count("CheckConsistency: Transform child can't be loaded"));
    parent->OnAfterLoad(0);
    elsewhere->OnAfterLoad(0);
    CheckHierarchyInvariants(*parent);
    CheckHierarchyInvariants(*elsewhere);
}

// A father of many children (past the short-list check): a repeat anywhere in the list is found
// and dropped once, and each child, checked in list order, backwards or from the middle, finds
// itself listed (none appended twice); an unlisted one is appended once.
TEST_F(TransformLoading, LongChildListsAreRepairedWhateverOrderTheChildrenAreCheckedIn)
{
    const int kCount = 150;
    for (int order = 0; order < 3; ++order)
    {
        SCOPED_TRACE(order);
        Transform* parent = Make("parent");
        std::vector<Transform*> children;
        StoredTransform stored;
        for (int i = 0; i < kCount; ++i)
        {
            children.push_back(Make("child"));
            stored.children.push_back(Ref(children.back()));
        }
        stored.children.insert(stored.children.begin() + 70, Ref(children[120])); // repeated, ahead of itself
        Load(*parent, stored);
        for (Transform* child : children)
            Load(*child, {{}, {}, {}, {1, 1, 1}, {}, Ref(parent)});
        Transform* orphan = Make("orphan");
        Load(*orphan, {{}, {}, {}, {1, 1, 1}, {}, Ref(parent)});
        ConsoleCapture log;
        parent->CheckConsistency();
        EXPECT_EQ(1, log.Count("CheckConsistency: Transform child is linked multiple times to parent"));
        ASSERT_EQ(static_cast<size_t>(kCount), parent->GetChildrenCount());
        for (int k = 0; k < kCount; ++k)
        {
            const int i = order == 0 ? k : order == 1 ? kCount - 1 - k : (k + kCount / 2) % kCount;
            children[static_cast<size_t>(i)]->CheckConsistency();
            if (k == kCount / 3)
                orphan->CheckConsistency();
        }
        orphan->CheckConsistency(); // listed by now: not appended again
        ASSERT_EQ(static_cast<size_t>(kCount) + 1, parent->GetChildrenCount());
        EXPECT_EQ(orphan, &parent->GetChild(static_cast<size_t>(kCount)));
        EXPECT_EQ(children[120], &parent->GetChild(70)) << "the first entry of the repeated child stays";
        parent->OnAfterLoad(0);
        CheckHierarchyInvariants(*parent);
        EXPECT_EQ(static_cast<size_t>(kCount) + 2, parent->CountSubtree());
    }
}

TEST_F(TransformLoading, ParentChildCyclesAreBrokenAndLogged)
{
    // a -> b -> c -> a through both father and children links.
    Transform* a = Make("a");
    Transform* b = Make("b");
    Transform* c = Make("c");
    Load(*a, {{}, {}, {}, {1, 1, 1}, {Ref(b)}, Ref(c)});
    Load(*b, {{}, {}, {}, {1, 1, 1}, {Ref(c)}, Ref(a)});
    Load(*c, {{}, {}, {}, {1, 1, 1}, {Ref(a)}, Ref(b)});
    {
        ConsoleCapture log;
        b->OnAfterLoad(0); // no repair pass ran: building the hierarchy must not hang
        EXPECT_EQ(1, log.Count("parent/child cycle"));
    }
    Transform& root = b->GetRoot();
    CheckHierarchyInvariants(root);
    EXPECT_EQ(3u, root.CountSubtree());

    // The same data through the repair pass.
    Transform* d = Make("d");
    Transform* e = Make("e");
    Load(*d, {{}, {}, {}, {1, 1, 1}, {Ref(e)}, Ref(e)});
    Load(*e, {{}, {}, {}, {1, 1, 1}, {Ref(d)}, Ref(d)});
    ConsoleCapture log;
    d->CheckConsistency();
    e->CheckConsistency();
    EXPECT_GE(log.Count("parent/child cycle"), 1);
    d->OnAfterLoad(0);
    CheckHierarchyInvariants(d->GetRoot());
    EXPECT_EQ(2u, d->GetRoot().CountSubtree());
}

// Without the repair pass, building the tree still takes each child once: a repeated entry, in a
// short list or a long one, goes from the list (the child stays, under its father), and an entry
// naming another father goes.
TEST_F(TransformLoading, RepeatedEntriesAreDroppedWhenTheTreeIsBuiltFromShortAndLongLists)
{
    for (int count : {3, 40})
    {
        SCOPED_TRACE(count);
        Transform* parent = Make("parent");
        Transform* other = Make("other");
        std::vector<Transform*> children;
        StoredTransform stored;
        for (int i = 0; i < count; ++i)
        {
            children.push_back(Make("child"));
            stored.children.push_back(Ref(children.back()));
        }
        stored.children.push_back(Ref(children[1]));         // repeated
        stored.children.push_back(Ref(other));               // names no father
        stored.children.push_back(Ref(children[count - 1])); // repeated, at the end
        Load(*parent, stored);
        Load(*other, {});
        for (Transform* child : children)
            Load(*child, {{}, {}, {}, {1, 1, 1}, {}, Ref(parent)});
        // A grandchild that lists itself: the entry names another father and goes.
        Transform* grandchild = Make("grandchild");
        Load(*grandchild, {{}, {}, {}, {1, 1, 1}, {Ref(grandchild)}, Ref(children[0])});
        Load(*children[0], {{}, {}, {}, {1, 1, 1}, {Ref(grandchild)}, Ref(parent)});
        ConsoleCapture log;
        parent->OnAfterLoad(0);
        EXPECT_EQ(2, log.Count("linked multiple times to parent"));
        EXPECT_EQ(0, log.Count("parent/child cycle"));
        CheckHierarchyInvariants(*parent);
        EXPECT_EQ(parent, children[1]->GetParent());
        EXPECT_EQ(static_cast<size_t>(count) + 2, parent->CountSubtree());
        ASSERT_EQ(static_cast<size_t>(count), parent->GetChildrenCount());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(children[static_cast<size_t>(i)], &parent->GetChild(static_cast<size_t>(i)));
        EXPECT_EQ(0u, grandchild->GetChildrenCount());
    }
}

TEST_F(TransformLoading, AChildItsFatherDoesNotListIsAdoptedWhenTheTreeIsBuilt)
{
    Transform* father = Make("father");
    Transform* child = Make("child");
    Load(*father, {});
    Load(*child, {{}, {}, {0, 1, 0}, {1, 1, 1}, {}, Ref(father)});
    child->OnAfterLoad(0); // no repair pass ran first
    ASSERT_NE(nullptr, child->GetHierarchy());
    EXPECT_EQ(child, &father->GetChild(0));
    CheckHierarchyInvariants(*father);
    ExpectNear(Vector3f(0, 1, 0), child->GetPosition());
}

// A tree built over transforms that already have blocks takes each node's renderer link along
// (a marker, never followed here) and leaves none behind in a block that lives on.
TEST_F(TransformLoading, ATreeBuiltOverOldBlocksTakesTheirRendererLinks)
{
    Transform* father = Make("father");
    Transform* sibling = Make("sibling", father);
    Transform* child = Make("child");
    Load(*child, {{}, {}, {0, 1, 0}, {1, 1, 1}, {}, Ref(father)});
    char tokens[2];
    Renderer* const markers[2] = {reinterpret_cast<Renderer*>(&tokens[0]), reinterpret_cast<Renderer*>(&tokens[1])};
    TransformHierarchy* old = father->GetHierarchy();
    ASSERT_NE(nullptr, old);
    old->m_Renderers[father->GetHierarchyIndex()] = markers[0];
    old->m_Renderers[sibling->GetHierarchyIndex()] = markers[1];
    child->OnAfterLoad(0);
    ASSERT_EQ(father, child->GetParent());
    const TransformAccess fatherNode = father->GetTransformAccess();
    const TransformAccess siblingNode = sibling->GetTransformAccess();
    const TransformAccess childNode = child->GetTransformAccess();
    EXPECT_EQ(markers[0], fatherNode.hierarchy->m_Renderers[fatherNode.index]);
    EXPECT_EQ(markers[1], siblingNode.hierarchy->m_Renderers[siblingNode.index]);
    EXPECT_EQ(nullptr, childNode.hierarchy->m_Renderers[childNode.index]);
    CheckHierarchyInvariants(*father);
}

TEST_F(TransformLoading, WritingAfterAMoveWritesTheMovedValues)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    child->SetLocalPosition(Vector3f(7, 8, 9));
    Transform* copy = Make("copy");
    const Bytes bytes = WriteObject(*child);
    ReadObject(*copy, bytes);
    // The read replaced the copy's links with the stored ones: undo them before the teardown.
    EXPECT_EQ(root, copy->GetParent());
    EXPECT_EQ(Vector3f(7, 8, 9), copy->GetLocalPosition());
    Load(*copy, {});

    // Under the flag only the three local values are transferred.
    Bytes flagged;
    BinaryStreamWriter writer(kDontTransferComponentGameObject, flagged);
    child->TransferBinaryStreamWriter(writer);
    EXPECT_EQ(40u, flagged.size());
}

TEST_F(TransformLoading, RectTransformReadsTheOldPositionName)
{
    OldRect old;
    TypeTree tree;
    GenerateTypeTree(old, "RectTransform", tree, 0);
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(old, "RectTransform");

    GameObject* go = MakeGameObject("rect", false);
    made.push_back(go);
    RectTransform* rect =
        static_cast<RectTransform*>(Object::Produce(TypeOf<RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    rect->ResetDefaults();
    go->ReplaceTransform(rect);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    rect->TransferVersionTolerantReader(reader);
    EXPECT_EQ(5.0f, rect->GetAnchoredPosition().x);
    EXPECT_EQ(6.0f, rect->GetAnchoredPosition().y);
    EXPECT_EQ(1.0f, rect->GetAnchorMax().x);
    EXPECT_TRUE(rect->IsRectDirty());
}
