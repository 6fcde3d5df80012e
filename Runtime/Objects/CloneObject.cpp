/*
 * Copies an object in memory; for a game object, or a component on one, that means the whole
 * subtree under its transform. Blank copies are produced first and noted in a table of source and
 * copy IDs, then filled by streaming each source's data across, and last have their references
 * redirected through the table. The public functions then rename the result, place it if asked and
 * only then wake the copies, so waking code sees final names and positions. The table is shared by
 * these stages and must be sorted by source ID before any reference is looked up in it.
 */
#include "Runtime/Objects/CloneObject.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>

namespace
{
// Instance IDs rather than pointers, so a copy destroyed partway through is noticed when its ID is
// looked up again.
struct CloneRemapPair
{
    int32_t source;
    int32_t clone;
};
using CloneRemapTable = dynamic_array<CloneRemapPair>;

// Redirects references to cloned objects; every other reference stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
  public:
    // Keeps a reference to the table, which must outlive the functor and already be sorted by
    // source.
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override { return Remap(instanceID); }
    // Binary search by source ID. With pairs 10→101 and 14→102, ID 14 gives 102; ID 12 lands on
    // the pair for 14, does not match and comes back as 12.
    int32_t Remap(int32_t instanceID) const
    {
        const CloneRemapPair* end = m_Table.data() + m_Table.size();
        const CloneRemapPair* it = std::lower_bound(m_Table.data(), end, instanceID,
                                                    [](const CloneRemapPair& p, int32_t id) { return p.source < id; });
        return it != end && it->source == instanceID ? it->clone : instanceID;
    }

  private:
    const CloneRemapTable& m_Table;
};

// Exactly the source's class; registered without taking the registry lock (the caller holds it).
Object* ProduceCloneObject(Object& source)
{
    return Object::Produce(source.GetTypeRecord(), 0, source.GetMemoryLabel(), kCreateObjectDefaultNoLock);
}

// Clones the subtree under `rootTransform` (pre-order) and links the copies; the copied root goes
// under `parent`. Returns the cloned root transform.
Transform* ProduceHierarchyClones(Transform& rootTransform, Transform* parent, CloneRemapTable& table)
{
    // `parentNode` is an index into `order`, and so into `clones`; -1 marks the subtree's root.
    struct Node
    {
        Transform* source;
        int32_t parentNode;
    };
    dynamic_array<Node> order(kMemTempAlloc);
    dynamic_array<Node> stack(kMemTempAlloc);
    stack.push_back({&rootTransform, -1});
    // An explicit stack replaces recursion, so deep hierarchies do not use up the call stack.
    // Children are pushed last to first and therefore popped in sibling order. For R with children
    // A and B, and A1 under A, `order` becomes R, A, A1, B with parent nodes -1, 0, 1, 0.
    while (!stack.empty())
    {
        // Taken by value: the pop and the pushes below would leave a reference into the stack
        // dangling.
        const Node node = stack.back();
        stack.pop_back();
        const int32_t index = static_cast<int32_t>(order.size());
        order.push_back(node);
        for (size_t i = node.source->GetChildrenCount(); i-- > 0;)
            stack.push_back({&node.source->GetChild(i), index});
    }

    dynamic_array<Transform*> clones(kMemTempAlloc);
    clones.resize_initialized(order.size(), nullptr);
    for (size_t n = 0; n < order.size(); ++n)
    {
        Transform& source = *order[n].source;
        GameObject* sourceGO = source.GetGameObjectPtr();
        Transform* cloneTransform = nullptr;
        // A transform without a game object is copied by itself, with one table entry.
        if (sourceGO == nullptr)
        {
            cloneTransform = static_cast<Transform*>(ProduceCloneObject(source));
            table.push_back({source.GetInstanceID(), cloneTransform->GetInstanceID()});
        }
        else
        {
            GameObject* cloneGO = static_cast<GameObject*>(ProduceCloneObject(*sourceGO));
            table.push_back({sourceGO->GetInstanceID(), cloneGO->GetInstanceID()});
            // The game object's own data is carried over here, which is why CloneObjectImpl leaves
            // game objects out of its stream pass.
            GameObject::CopyPropertiesForClone(*sourceGO, *cloneGO);
            for (size_t i = 0; i < sourceGO->GetComponentCount(); ++i)
            {
                Component& sourceComponent = sourceGO->GetComponentAtIndex(i);
                Component* cloneComponent = static_cast<Component*>(ProduceCloneObject(sourceComponent));
                // A component that cannot be produced gets no table entry, so references to it in
                // the copies keep pointing at the source's component.
                if (cloneComponent == nullptr)
                    continue;
                cloneGO->AppendComponentPair(cloneComponent);
                table.push_back({sourceComponent.GetInstanceID(), cloneComponent->GetInstanceID()});
                // The address tells which of the components is the transform this node stands for;
                // its copy is what the children link to.
                if (&sourceComponent == &source)
                    cloneTransform = static_cast<Transform*>(cloneComponent);
            }
        }
        clones[n] = cloneTransform;
        // Pre-order puts a parent before its children, so `p` is below `n` and its slot in
        // `clones` is already filled.
        const int32_t p = order[n].parentNode;
        Transform* cloneParent = p < 0 ? parent : clones[static_cast<size_t>(p)];
        if (cloneTransform != nullptr)
            cloneTransform->LinkAsCloneOf(source, cloneParent);
    }
    // One block for the copied subtree, or the parent's tree rebuilt with the copies in it.
    if (clones[0] != nullptr)
        clones[0]->BuildHierarchy();
    return clones[0];
}

// Fills `table` and leaves it sorted for the caller; the copies have their data and references but
// are not yet awake. `parent` matters only when there is a hierarchy to copy.
Object* CloneObjectImpl(Object& source, Transform* parent, CloneRemapTable& table)
{
    // A component stands for its whole game object, so cloning one copies that object's subtree.
    // With no transform found, the source is copied alone.
    Transform* hierarchyRoot = nullptr;
    if (source.IsDerivedFrom<GameObject>())
        hierarchyRoot = static_cast<GameObject&>(source).QueryTransform();
    else if (source.IsDerivedFrom<Component>() && static_cast<Component&>(source).GetGameObjectPtr() != nullptr)
        hierarchyRoot = static_cast<Component&>(source).GetGameObjectPtr()->QueryTransform();

    // No other thread may look up a half-built clone set.
    LockObjectRegistry();
    if (hierarchyRoot != nullptr)
        ProduceHierarchyClones(*hierarchyRoot, parent, table);
    else if (Object* clone = ProduceCloneObject(source))
        table.push_back({source.GetInstanceID(), clone->GetInstanceID()});
    // Released before the data passes, since the reads there can run script constructors.
    UnlockObjectRegistry();
    // Remap's binary search depends on this order. It also replaces production order, so later
    // walks of the table go by source ID, not by place in the hierarchy.
    std::sort(table.begin(), table.end(),
              [](const CloneRemapPair& a, const CloneRemapPair& b) { return a.source < b.source; });

    // Every copy gets its data before any is remapped: a script's reference to another copied
    // script resolves to that copy's instance, which its own read creates.
    dynamic_array<int32_t> copied(kMemTempAlloc);
    copied.reserve(table.size());
    LabelVector<uint8_t> buffer{LabelAllocator<uint8_t>(kMemTempAlloc)};
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Looked up anew for each pair, as an earlier read may have destroyed an object. A skipped
        // pair is not added to `copied`, so it is not remapped either.
        Object* from = InstanceIDToObjectNoLoad(table[i].source);
        Object* to = InstanceIDToObjectNoLoad(table[i].clone);
        if (from == nullptr || to == nullptr)
            continue;
        // The types are compared exactly, so a RectTransform, though derived from Transform, still
        // goes through the stream.
        const TypeRecord* type = from->GetTypeRecord();
        // The hierarchy copy carries game objects and plain transforms.
        if (type == TypeOf<Transform>() || type == TypeOf<GameObject>())
            continue;
        buffer.clear();
        // Writer and reader are given the same flag, so both agree on which fields are in the
        // stream.
        BinaryStreamWriter writer(kDontTransferComponentGameObject, buffer, 0);
        from->TransferBinaryStreamWriter(writer);
        BinaryStreamReader reader(kDontTransferComponentGameObject, to->GetMemoryLabel());
        MemoryRangeCacher bytes(buffer.data(), buffer.size(), "CloneStream");
        reader.GetCursor().Begin(bytes, 0, buffer.size());
        to->TransferBinaryStreamReader(reader);
        copied.push_back(table[i].clone);
    }
    RemapFunctorTempRemapTable functor(table);
    // By ID: a script constructor run by a read may have destroyed a copy.
    for (const int32_t id : copied)
        if (Object* to = InstanceIDToObjectNoLoad(id))
        {
            PPtrRemapper remapper(functor, kDontTransferComponentGameObject, true);
            to->TransferPPtrRemapper(remapper);
        }
    return InstanceIDToObjectNoLoad(functor.Remap(source.GetInstanceID()));
}

// Only the object passed in is renamed; copies below it keep their sources' names. The suffix adds
// up: cloning "Tree(Clone)" gives "Tree(Clone)(Clone)".
void RenameClone(Object& clone)
{
    core::string name(clone.GetName());
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// Game objects first, then transforms, ... scripts last (the awake-queue order); table order
// within one queue.
Object* AwakeAndActivateClonedObjects(Object* result, const CloneRemapTable& table)
{
    dynamic_array<Object*> clones(kMemTempAlloc);
    for (size_t i = 0; i < table.size(); ++i)
        if (Object* clone = InstanceIDToObjectNoLoad(table[i].clone))
        {
            clone->SetHideFlags(0);
            clones.push_back(clone);
        }
    std::stable_sort(clones.begin(), clones.end(),
                     [](Object* a, Object* b)
                     { return GetAwakeQueueIndex(a->GetTypeRecord()) < GetAwakeQueueIndex(b->GetTypeRecord()); });
    // A pass of its own, so that an OnAfterLoad reaching another copy finds it already checked.
    for (size_t i = 0; i < clones.size(); ++i)
        clones[i]->CheckConsistency();
    // For a behaviour this is where it joins its update lists, provided it is enabled and its game
    // object is active.
    for (size_t i = 0; i < clones.size(); ++i)
        clones[i]->OnAfterLoad(4);
    // Waking may change which transform the game object holds, so the answer is the one it reports
    // now.
    if (result != nullptr && result->IsDerivedFrom<Transform>())
    {
        GameObject* go = static_cast<Transform*>(result)->GetGameObjectPtr();
        if (go != nullptr && go->QueryTransform() != nullptr)
            result = go->QueryTransform();
    }
    return result;
}

// Serves sources as well as copies. Null for an object without a game object, including a lone
// transform, which callers take as nothing to place.
Transform* TransformOfClone(Object* clone)
{
    if (clone == nullptr)
        return nullptr;
    if (clone->IsDerivedFrom<GameObject>())
        return static_cast<GameObject*>(clone)->QueryTransform();
    if (clone->IsDerivedFrom<Component>() && static_cast<Component*>(clone)->GetGameObjectPtr() != nullptr)
        return static_cast<Component*>(clone)->GetGameObjectPtr()->QueryTransform();
    return nullptr;
}

// Gives the copy the source's world placement under its new parent. With the source at world x 5
// and an unrotated, unscaled parent at x 10, the copy stays at world 5, which is local -5.
void CopyWorldTransform(Object& source, Object& clone)
{
    Transform* from = TransformOfClone(&source);
    Transform* to = TransformOfClone(&clone);
    if (from == nullptr || to == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    Matrix3x3f scale;
    from->GetPositionAndRotation(position, rotation);
    from->GetWorldRotationAndScale(scale);
    RectTransform* rect = from->IsDerivedFrom<RectTransform>() ? static_cast<RectTransform*>(from) : nullptr;
    Vector3f rectPosition;
    Vector2f rectSize;
    if (rect != nullptr)
        rect->GetWorldPositionAndSize(rectPosition, rectSize);
    // Must come before the hierarchy and the index are used in the next statement.
    to->EnsureHierarchy();
    to->GetHierarchy()->SetWorldPositionAndRotation(static_cast<uint32_t>(to->GetHierarchyIndex()), position, rotation,
                                                    scale);
    // Comes after the general placement, so the rectangle's position and size have the last word;
    // needs a RectTransform on both sides.
    if (rect != nullptr && to->IsDerivedFrom<RectTransform>())
        static_cast<RectTransform*>(to)->RestoreWorldPositionAndSize(rectPosition, rectSize, false);
}

void SendChildrenChanged(Transform* parent)
{
    if (parent == nullptr)
        return;
    MessageData data;
    parent->SendMessage(kOnTransformChildrenChanged, data);
}

// Clones, renames and places, but does not wake, which lets the caller act on the copy first. A
// result without a transform ignores `position` and `rotation`.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          CloneRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone);
    if (Transform* t = TransformOfClone(clone))
    {
        // Runs ahead of the placement below and in addition to the later call with mode 4, so a
        // RectTransform result gets OnAfterLoad twice.
        if (t->GetTypeRecord() == TypeOf<RectTransform>())
            t->OnAfterLoad(0);
        t->SetPosition(position);
        t->SetRotation(rotation);
    }
    return clone;
}
} // namespace

// The copy is linked under no parent, even when the source has one. The 64 reserved pairs are a
// starting size, not a limit: a game object with a transform and two more components uses 4.
Object* CloneObject(Object& source)
{
    CloneRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = CloneObjectImpl(source, nullptr, table);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone);
    return AwakeAndActivateClonedObjects(clone, table);
}

Object* CloneObjectWithParent(Object& source, Transform* parent, bool worldPositionStays)
{
    CloneRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = CloneObjectImpl(source, parent, table);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone);
    // Has to happen before waking, so OnAfterLoad already sees the kept world placement.
    if (worldPositionStays)
        CopyWorldTransform(source, *clone);
    clone = AwakeAndActivateClonedObjects(clone, table);
    SendChildrenChanged(parent);
    return clone;
}

Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return InstantiateObjectAt(source, position, rotation, nullptr, nullptr);
}

// `setUp` may be null. It runs once the copy is named and placed but before any OnAfterLoad, and
// gets `user` passed through untouched.
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneSetUp setUp,
                            void* user)
{
    CloneRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = InstantiateObject(source, nullptr, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    if (setUp != nullptr)
        setUp(*clone, user);
    return AwakeAndActivateClonedObjects(clone, table);
}

Object* InstantiateObjectAtWithParent(Object& source, Transform* parent, const Vector3f& position,
                                      const Quaternionf& rotation)
{
    CloneRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = InstantiateObject(source, parent, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    clone = AwakeAndActivateClonedObjects(clone, table);
    // Sent last, so the parent's handlers meet children that are already awake.
    SendChildrenChanged(parent);
    return clone;
}
