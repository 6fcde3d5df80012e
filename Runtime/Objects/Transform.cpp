// In this file: tree queries; hierarchy storage; local values; world space; change notification; parenting; object
// life.

#include "Runtime/Objects/Transform.h"

#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace transform_detail
{
// Turns a stored instance ID into a pointer of class T while a Transform is being read. An ID that
// resolves to nothing, or to an object of another class, gives null instead of a wrongly cast
// pointer, so the lists filled from it can hold nulls until CheckConsistency or BuildHierarchy
// drops them.
template <typename T, typename TransferFunction> T* ResolveTransformReference(TransferFunction& transfer, int32_t id)
{
    Object* o;
    if (transfer.NeedsInstanceIDRemapping())
        o = ResolvePPtrForRead(id, (transfer.GetFlags() & kLoadForPersistentManager) != 0);
    else
        o = DereferencePPtr(id);
    return o != nullptr && o->IsDerivedFrom<T>() ? static_cast<T*>(o) : nullptr;
}

// Null maps to ID 0. SetParent depends on this to take the ID of a parent that may be absent, and
// Transfer to write an empty reference.
inline int32_t TransformInstanceID(const Object* o)
{
    return o != nullptr ? o->GetInstanceID() : 0;
}

void SendToGameObject(Transform& t, const MessageDescriptor& message)
{
    if (GameObject* go = t.GetGameObjectPtr())
    {
        MessageData data;
        go->SendMessage(message, data);
    }
}

// Depth-first (parent before children, m_Children order) without recursion.
template <typename Visit> void ForEachInSubtree(Transform& root, Visit visit)
{
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        // The visitor runs before the children are read, so it must leave the transform alive;
        // what it does to the child list decides what is visited next.
        visit(*t);
        // Pushed last to first because the stack hands them back in reverse: for children A, B, C
        // the stack receives C, B, A, and A with its whole subtree is visited before B.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
}

// Sends the message to the game object of each transform of the subtree. The targets are taken
// before the first send and looked up again by instance ID: a receiver may destroy or move any.
void SendToSubtreeGameObjects(Transform& root, const MessageDescriptor& message)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ForEachInSubtree(root,
                     [&ids](Transform& t)
                     {
                         if (GameObject* go = t.GetGameObjectPtr())
                             ids.push_back(go->GetInstanceID());
                     });
    for (int32_t id : ids)
    {
        // The lookup does not load, so a receiver destroyed by an earlier message is skipped and
        // not brought back. The class check keeps the cast below valid whatever the ID answers
        // with now.
        Object* o = InstanceIDToObjectNoLoad(id);
        if (o == nullptr || !o->IsDerivedFrom<GameObject>())
            continue;
        MessageData data;
        static_cast<GameObject*>(o)->SendMessage(message, data);
    }
}

// The transform the ID found when it was taken, if it is still there.
Transform* TransformStillThere(Transform* t, int32_t id)
{
    // The pointer is compared and never followed, because it may point at freed memory by now. A
    // null transform gives null, which lets SetParent compare the result with a parent that was
    // null from the start.
    return t != nullptr && InstanceIDToObjectNoLoad(id) == t ? t : nullptr;
}

// Null transforms and transforms without a game object count as not being destroyed, so SetParent
// can pass a missing parent straight in.
inline bool IsBeingDestroyed(const Transform* t)
{
    const GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
    return go != nullptr && (go->GetActivationState() & kBeingDestroyed) != 0;
}

// True when any of the low four bits of the game object's activation state is set. SetParent
// refuses to move a transform while this holds for the old or the new parent.
inline bool IsChangingActivation(const Transform* t)
{
    const GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
    return go != nullptr && (go->GetActivationState() & 0xF) != 0;
}

inline float FiniteOrZero(float f)
{
    return std::isfinite(f) ? f : 0.0f;
}

// False when no entry of the list can appear twice: each entry's pointer sets one of 256 bits, and
// a bit met again (a repeat, or two entries sharing a bit) answers true. Lists of a few children
// then skip the pairwise search for repeats.
inline bool MayRepeatAnEntry(const dynamic_array<Transform*>& list)
{
    // One bit for each of the 256 possible values of the top eight hash bits. The multiplication
    // spreads a pointer's varying bits upwards, as the low bits of aligned pointers are alike.
    // Value 200, for example, lands in word 200 >> 6 = 3 at bit 200 & 63 = 8.
    uint64_t seen[4] = {};
    for (const Transform* entry : list)
    {
        const uint64_t bits = reinterpret_cast<uintptr_t>(entry) * 0x9E3779B97F4A7C15ull;
        const uint32_t bit = static_cast<uint32_t>(bits >> 56);
        uint64_t& word = seen[bit >> 6];
        const uint64_t mask = uint64_t(1) << (bit & 63);
        if ((word & mask) != 0)
            return true;
        word |= mask;
    }
    return false;
}

// Exact answer for a long list that MayRepeatAnEntry could not clear (its 256 bits fill up from a
// few dozen entries): a sorted copy has any repeat side by side. Keeps a loaded parent of
// thousands of children from a pass over its list per child.
bool HasRepeatedEntry(const dynamic_array<Transform*>& list)
{
    // The copy is sorted, not the list itself, because the order of m_Children is the sibling
    // order and must survive the check.
    dynamic_array<Transform*> sorted(list, kMemTempAlloc);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// The nodes of a subtree whose Transforms go away while the block lives on: they must not be
// reached through the block any more.
void ForgetRunTransforms(TransformHierarchy& h, uint32_t node)
{
    // A subtree is one unbroken run of the m_NextIndices chain starting at its own node, and
    // m_DeepChildCount counts that node too (1 for a leaf), so following n links covers exactly
    // the subtree. Call this before FreeSubtreeNodes, while links and count still describe the
    // run.
    const uint32_t n = h.m_DeepChildCount[node];
    int32_t x = static_cast<int32_t>(node);
    for (uint32_t i = 0; i < n; ++i, x = h.m_NextIndices[x])
        h.m_Transforms[x] = nullptr;
}

// Number of Transform::Find calls now nested in one another, shared by all transforms. Find
// returns null once it passes 2000, so a very long path or a loop in the tree cannot exhaust the
// stack.
int g_FindDepth = 0;
} // namespace transform_detail

using namespace transform_detail;

// The scale starts at one, not zero, so a transform that is never loaded or reset still has a
// usable local matrix.
Transform::Transform(MemLabel label) : Component(label), m_LocalScale(1.0f, 1.0f, 1.0f), m_Children(label)
{
    // The list node has to lead back to its transform: walking a scene's root list yields nodes,
    // and the owner is how the transform is reached from one.
    m_SceneRootNode.owner = this;
}

Transform::~Transform()
{
    // Everything shared (the block, the scene list, the parent and the children) went in
    // ReleaseBeforeDestroy: the destructor may run on the deletion worker.
}

// Cuts each shared link in turn: scene list, hierarchy block, parent, children. Values held in the
// block are copied back into the transforms that outlive it, so orphaned children keep their local
// position, rotation and scale and can get a block of their own later.
void Transform::ReleaseBeforeDestroy()
{
    // Never leave the block, a scene list, a parent or children pointing at freed memory.
    if (m_SceneRootNode.IsLinked())
        SceneRootList::Remove(*this);
    if (m_Hierarchy != nullptr)
    {
        // The node may already have been given up by a detached ancestor (ForgetRunTransforms
        // clears its entry), in which case the block is no longer this transform's to change. Only
        // the transform at node 0 takes the whole block down; others free just their own subtree's
        // nodes.
        const bool stillUsed = m_Hierarchy->m_Transforms[m_HierarchyIndex] == this;
        if (m_HierarchyIndex == 0 && stillUsed)
            DestroyHierarchy();
        else if (stillUsed && m_Father != nullptr)
            RemoveFromParent(1); // destroyed without being detached first
    }
    // RemoveFromParent frees the nodes but leaves m_Hierarchy set, so the pointer is cleared here.
    // It also clears m_Father, which turns the unlink below into a no-op on that path.
    m_Hierarchy = nullptr;
    NoteTransformStructureChange();
    UnlinkFromParentList();
    m_Father = nullptr;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // A child that names another father belongs to that one; clearing its m_Father would tear
        // it out of a tree that is still valid.
        if (child->m_Father != this)
            continue;
        child->m_Father = nullptr;
        // An orphaned subtree keeps its values but leaves the storage it shared with us.
        ForEachInSubtree(*child,
                         [](Transform& t)
                         {
                             if (t.m_Hierarchy != nullptr)
                             {
                                 const TransformTRS& trs = t.m_Hierarchy->m_LocalTRS[t.m_HierarchyIndex];
                                 t.m_LocalPosition = trs.position;
                                 t.m_LocalRotation = trs.rotation;
                                 t.m_LocalScale = trs.scale;
                                 // Has to come before the pointer is cleared: it takes the
                                 // renderer chain and the systems' bits out of the node, and
                                 // BuildHierarchy puts them into the next one.
                                 t.KeepNodeState(*t.m_Hierarchy, t.m_HierarchyIndex);
                                 t.m_Hierarchy = nullptr;
                                 NoteTransformStructureChange();
                             }
                         });
    }
    m_Children.clear();
}

// Takes this transform out of its father's m_Children and keeps the order of the others. m_Father
// itself stays set, so the caller must clear or replace it afterwards; clearing it first would
// turn this call into a no-op.
void Transform::UnlinkFromParentList()
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    // Removing the last child needs no search or shifting, which keeps tearing children down from
    // the back cheap.
    if (!siblings.empty() && siblings.back() == this)
    {
        siblings.pop_back();
        return;
    }
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i] == this)
        {
            // Shifts the later siblings down one place: removing B from A, B, C, D moves C and D
            // forward, then the spare last entry is dropped, leaving A, C, D.
            for (size_t j = i + 1; j < siblings.size(); ++j)
                siblings[j - 1] = siblings[j];
            siblings.pop_back();
            return;
        }
    }
}

// Sets the serialized copies alone. While a hierarchy block exists, GetLocalPosition and its
// siblings answer from the block and not from these fields.
void Transform::ResetDefaults()
{
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Tree queries

Transform& Transform::GetRoot()
{
    // Follows father links to the end, so it relies on there being no cycle; CheckConsistency and
    // BuildHierarchy break those that come from loaded data.
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

// The walk starts at this transform, so a transform counts as a child of itself. SetParent uses
// that to refuse both itself and any of its descendants as the new parent. A null argument gives
// false.
bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == other)
            return true;
    return false;
}

// A root has depth 0 and its direct children depth 1.
int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// The transform itself is counted, so a leaf gives 1. The const_cast is needed only because
// ForEachInSubtree takes a mutable root; the visitor changes nothing.
size_t Transform::CountSubtree() const
{
    size_t count = 0;
    ForEachInSubtree(const_cast<Transform&>(*this), [&count](Transform&) { ++count; });
    return count;
}

// Returns the list's size when the child is not in it, so callers must compare with size() before
// using the result as an index. BuildHierarchy uses that to spot a father that does not list its
// child.
size_t Transform::FindChildEntry(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] == child)
            return i;
    return m_Children.size();
}

bool Transform::ListsChildFromLastFound(const Transform* child)
{
    // Loaded children are checked in the order their father lists them: the search starts after
    // the entry found last, so a father of n children costs n steps in all, not n * n / 2.
    const size_t count = m_Children.size();
    // The remembered start may lie past the end once the list has shrunk, and the search then
    // begins at 0. With five children and a start of 3 the first pass checks entries 3 and 4, the
    // second 0, 1 and 2, so each entry is looked at once at most.
    const size_t start = m_ChildSearchStart < count ? m_ChildSearchStart : 0;
    for (size_t pass = 0; pass < 2; ++pass)
    {
        const size_t from = pass == 0 ? start : 0;
        const size_t to = pass == 0 ? count : start;
        for (size_t i = from; i < to; ++i)
            if (m_Children[i] == child)
            {
                m_ChildSearchStart = static_cast<uint32_t>(i + 1);
                return true;
            }
    }
    return false;
}

// Only roots are linked into a scene's list, so a child answers with the scene of its topmost
// ancestor. The result can be null for a tree that never joined a scene; SetParent then falls back
// to the active one.
SceneRootList* Transform::GetScene() const
{
    if (m_SceneRootNode.IsLinked())
        return m_Scene;
    const Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t->m_Scene;
}

// Persistent transforms and those with a father stay out of the list, as does everything when
// there is no scene. A transform that joins goes to the end of the list, so callers first check
// that it is not linked already.
void Transform::JoinSceneRootList(SceneRootList* scene)
{
    if (scene == nullptr || IsPersistent() || m_Father != nullptr)
        return;
    scene->PushBack(*this);
}

// ---------------------------------------------------------------------------------------------
// Hierarchy storage

void Transform::BuildHierarchy()
{
    // The data may come from a damaged file: a cycle on the way up is broken by detaching the
    // transform that closes it (found with a visited set once two walkers show there is one).
    bool cycleAbove = false;
    // The slow walker takes one step and the fast one two, so they can meet only on a cycle. The
    // usual tree without one pays no allocation, since the visited set stays empty.
    for (const Transform *slow = this, *fast = this; fast != nullptr && fast->m_Father != nullptr && !cycleAbove;)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        cycleAbove = slow == fast;
    }
    core::hash_set<Transform*> visited;
    Transform* root = this;
    // The starting transform goes in first so that a cycle leading straight back to it is noticed
    // as well.
    if (cycleAbove)
        visited.insert(root);
    while (root->m_Father != nullptr)
    {
        // Take A with father B, B with father C, and C with father B. The walk enters A, B and C
        // in the set, then finds C's father B there already: C is detached and becomes the root of
        // C, B, A.
        if (cycleAbove && !visited.insert(root->m_Father).second)
        {
            ErrorStringObject("Transform hierarchy has a parent/child cycle; the transform was detached to the root",
                              root->GetInstanceID());
            // The unlink needs m_Father to find the list, so it must run before the pointer is
            // cleared.
            root->UnlinkFromParentList();
            root->m_Father = nullptr;
            break;
        }
        // A father that does not list the child would leave it out of the tree: it adopts it.
        if (root->m_Father->FindChildEntry(root) == root->m_Father->m_Children.size())
            root->m_Father->m_Children.push_back(root);
        root = root->m_Father;
    }

    // Pre-order list of the tree; children that do not name this parent or were met already are
    // dropped from the list (they belong elsewhere, or close a cycle). A child is taken only from
    // the father it names and every father's chain ends at the root, so a child is met again only
    // through a repeated entry of the same list: each list is checked for those alone.
    struct Node
    {
        // The position of an entry in order becomes the transform's node index in the new block;
        // parent is such a position too, and -1 marks the root.
        Transform* transform;
        int32_t parent;
    };
    dynamic_array<Node> order(kMemTempAlloc);
    dynamic_array<Node> stack(kMemTempAlloc);
    // Trees of a loaded scene run to hundreds of nodes: room for the usual ones at once instead of
    // a series of regrowths per array (temporary memory, cheap to ask for).
    constexpr size_t kUsualTree = 128;
    order.reserve(kUsualTree);
    stack.reserve(kUsualTree);
    stack.push_back(Node{root, -1});
    // Up to this length, comparing with the entries before is cheaper than filling a hash set;
    // longer lists go through the visited set so that the work does not grow with the square of
    // the child count.
    constexpr size_t kShortList = 32;
    while (!stack.empty())
    {
        const Node popped = stack.back();
        stack.pop_back();
        Transform* t = popped.transform;
        const int32_t node = static_cast<int32_t>(order.size());
        order.push_back(popped);
        dynamic_array<Transform*>& children = t->m_Children;
        const bool longList = children.size() > kShortList;
        // The set is shared between lists, so it has to be emptied for each long one; entries left
        // from another father's list have no bearing on this one.
        if (longList)
            visited.clear();
        // Long lists skip the bit test because their entries all pass through the hash set anyway.
        const bool mayRepeat = longList || MayRepeatAnEntry(children);
        for (size_t i = 0; i < children.size();)
        {
            Transform* child = children[i];
            bool repeated = false;
            if (child != nullptr && child->m_Father == t && mayRepeat)
            {
                if (longList)
                    repeated = !visited.insert(child).second;
                else
                    for (size_t j = 0; j < i && !repeated; ++j)
                        repeated = children[j] == child;
            }
            if (child == nullptr || child->m_Father != t || repeated)
            {
                // A repeated entry only goes from the list: the child stays in the tree once.
                if (repeated)
                    ErrorStringObject(
                        "Transform child is linked multiple times to parent; removed extraneous links from parent",
                        child->GetInstanceID());
                // The next entry slides into position i, so the index stays put after an erase.
                children.erase(children.begin() + i);
                continue;
            }
            ++i;
        }
        // Pushed in reverse so the first child is popped next, which gives pre-order. A root R
        // with children A (whose child is C) and B becomes R, A, C, B, with parents -1, 0, 1, 0.
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back(Node{children[i], node});
    }

    const uint32_t n = static_cast<uint32_t>(order.size());
    // Transform i of the order takes node i, which relies on a new block chaining its nodes in
    // index order. Whatever follows node n - 1 becomes the free list, and the -1 ends the used
    // chain there.
    TransformHierarchy* h = TransformHierarchy::Create(n);
    h->m_FirstFreeIndex = h->m_NextIndices[n - 1];
    h->m_NextIndices[n - 1] = -1;

    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const int hasChanged = GetHasChangedSystemIndex();
    // Without a registered has-changed system the index is negative and the bit stays 0, so the
    // flags below are left as they are.
    const uint32_t hasChangedBit = hasChanged >= 0 ? 1u << hasChanged : 0;
    dynamic_array<TransformHierarchy*> oldHierarchies(kMemTempAlloc);
    bool keptChanges = false;
    for (uint32_t node = 0; node < n; ++node)
    {
        Transform* t = order[node].transform;
        TransformHierarchy* old = t->m_Hierarchy;
        const uint32_t oldIndex = t->m_HierarchyIndex;
        t->m_Hierarchy = h;
        t->m_HierarchyIndex = node;
        NoteTransformStructureChange();
        h->m_ParentIndices[node] = order[node].parent;
        h->m_Transforms[node] = t;
        h->m_PendingChangeFlags[node] = 0;
        h->m_DeepChildCount[node] = 1;
        // A transform still in another block brings its node's state along from there; one without
        // a block starts from its serialized values and the state in m_Kept. In both cases the
        // transform already points at the new node, which is why the old pointer and index were
        // saved first.
        if (old != nullptr)
        {
            h->m_LocalTRS[node] = old->m_LocalTRS[oldIndex];
            h->m_ScaleFlags[node] = old->m_ScaleFlags[oldIndex];
            h->SetChangedMessage(node, old->HasChangedMessage(oldIndex));
            h->m_SystemChanged[node] = old->m_SystemChanged[oldIndex];
            h->m_SystemInterested[node] = old->m_SystemInterested[oldIndex];
            // Moved, not copied: an old block that lives on must not reach the renderers.
            h->m_Renderers[node] = old->m_Renderers[oldIndex];
            old->m_Renderers[oldIndex] = nullptr;
            h->m_HierarchySystemInterested[node] = old->m_HierarchySystemInterested[oldIndex];
            h->m_CombinedSystemChanged |= old->m_SystemChanged[oldIndex];
            bool listed = false;
            // Usually one or very few old blocks are involved, so a linear search is enough to
            // list each of them once; a block listed twice would be destroyed twice.
            for (size_t i = 0; i < oldHierarchies.size() && !listed; ++i)
                listed = oldHierarchies[i] == old;
            if (!listed)
                oldHierarchies.push_back(old);
        }
        else
        {
            TransformTRS& trs = h->m_LocalTRS[node];
            trs.position = t->m_LocalPosition;
            trs.positionPad = 0.0f;
            trs.rotation = t->m_LocalRotation;
            trs.scale = t->m_LocalScale;
            trs.scalePad = 0.0f;
            h->UpdateScaleFlags(node);
            GameObject* go = t->GetGameObjectPtr();
            h->SetChangedMessage(node, go != nullptr && go->WillHandleMessage(kOnTransformChanged));
            // What the transform kept from its last block (a tree rebuilt from nothing keeps its
            // renderers and followers).
            h->m_Renderers[node] = t->m_Kept.renderers;
            // A node made from serialized values starts out marked as changed for the has-changed
            // system, on top of what was kept from its last block.
            h->m_SystemChanged[node] = t->m_Kept.systemChanged | hasChangedBit;
            h->m_SystemInterested[node] = t->m_Kept.systemInterested | hasChangedBit;
            h->m_HierarchySystemInterested[node] = t->m_Kept.hierarchySystemInterested;
            h->m_CombinedSystemChanged |= h->m_SystemChanged[node];
            // The has-changed bit alone is no reason to queue the block; only changes kept for
            // other systems are.
            keptChanges |= (t->m_Kept.systemChanged & ~hasChangedBit) != 0;
            // The renderer chain now belongs to the node, so the kept copy is emptied to leave it
            // with a single holder.
            t->m_Kept = KeptNode();
        }
    }
    // Counts are summed from the back, because in pre-order a child always comes after its parent
    // and its own count is final when it is added. For R, A, C, B the passes add B to R, C to A
    // and A to R, giving 4, 2, 1, 1. Node 0 is left out, as it has no parent.
    for (uint32_t node = n; node-- > 1;)
        h->m_DeepChildCount[order[node].parent] += h->m_DeepChildCount[node];
    h->NoteMarkChange();
    // Changes kept from the last block are delivered as if it still stood.
    if (keptChanges && dispatch != nullptr)
        dispatch->QueueHierarchy(*h);

    // An old block goes only when none of its used nodes' transforms still points into it.
    for (size_t i = 0; i < oldHierarchies.size(); ++i)
    {
        TransformHierarchy* old = oldHierarchies[i];
        bool stillUsed = false;
        int32_t x = 0;
        // The walk follows the chain of used nodes and stops at the first transform that still
        // points here. That happens when only part of the old block's tree was taken into the new
        // one.
        for (uint32_t k = 0; k < old->m_DeepChildCount[0] && !stillUsed; ++k, x = old->m_NextIndices[x])
        {
            Transform* t = old->m_Transforms[x];
            stillUsed = t != nullptr && t->m_Hierarchy == old;
        }
        if (!stillUsed)
            TransformHierarchy::Destroy(old);
    }
    // Node indices and the block's address have changed, so systems that remember places in the
    // old storage must be told about every node.
    if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
        events->DispatchSelfAndAllChildren(*h, 0, kHierarchyChangeStorage);
}

// Moves the whole tree into a new block of the given capacity. A request equal to the present
// capacity or too small for the used nodes is ignored. After a move the old block is gone, so
// references to it, to its TransformTRS entries and node indices taken earlier must be fetched
// again.
void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    TransformHierarchy& old = Hierarchy();
    if (capacity == old.m_Capacity || capacity < old.GetUsedCount())
        return;
    TransformHierarchy* h = TransformHierarchy::Create(capacity);
    // The order matters: the values are copied while the old block stands, the transforms are
    // pointed at the new block, and only then is the old one destroyed.
    TransformHierarchy::CopySubtree(old, 0, *h, 0, false);
    TransformHierarchy::RebindTransforms(*h, 0);
    TransformHierarchy::Destroy(&old);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(*h);
    if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
        events->DispatchSelfAndAllChildren(*h, 0, kHierarchyChangeStorage);
}

// Makes room for that many more nodes and doubles the need, so repeated additions do not
// reallocate each time. With 5 used, 3 more wanted and a capacity of 6, the need is 8 and the new
// capacity 16.
void Transform::EnsureHierarchyCapacity(uint32_t additional)
{
    TransformHierarchy& h = Hierarchy();
    const uint32_t needed = additional + h.GetUsedCount();
    if (h.m_Capacity < needed)
        SetHierarchyCapacity(2 * needed);
}

// Takes down the whole block and not just this transform's part: each transform named in it gets
// its local values back in its serialized fields, its renderers and system bits in m_Kept, and a
// null m_Hierarchy. BuildHierarchy can recreate the tree's storage from that.
void Transform::DestroyHierarchy()
{
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
        return;
    // The block goes: systems that keep places in it forget them, as when a block is made anew.
    if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
        events->DispatchSelfAndAllChildren(*h, 0, kHierarchyChangeStorage);
    const uint32_t n = h->m_DeepChildCount[0];
    int32_t x = 0;
    for (uint32_t i = 0; i < n; ++i, x = h->m_NextIndices[x])
    {
        Transform* t = h->m_Transforms[x];
        // Nodes given up by ForgetRunTransforms have no transform to hand anything to.
        if (t == nullptr)
            continue;
        const TransformTRS& trs = h->m_LocalTRS[x];
        t->m_LocalPosition = trs.position;
        t->m_LocalRotation = trs.rotation;
        t->m_LocalScale = trs.scale;
        t->KeepNodeState(*h, static_cast<uint32_t>(x));
        t->m_Hierarchy = nullptr;
        NoteTransformStructureChange();
    }
    // Cleared again for the case that no node named this transform and the loop passed it by;
    // otherwise it would point at the destroyed block.
    m_Hierarchy = nullptr;
    NoteTransformStructureChange();
    TransformHierarchy::Destroy(h);
}

// The renderer chain is moved, with the node's pointer set to null, so that it can be reached from
// one place only; the system bits are plain copies. It must run while the node is still valid.
void Transform::KeepNodeState(TransformHierarchy& hierarchy, uint32_t node)
{
    m_Kept.renderers = hierarchy.m_Renderers[node];
    hierarchy.m_Renderers[node] = nullptr;
    m_Kept.systemInterested = hierarchy.m_SystemInterested[node];
    m_Kept.systemChanged = hierarchy.m_SystemChanged[node];
    m_Kept.hierarchySystemInterested = hierarchy.m_HierarchySystemInterested[node];
}

void Transform::TakeKeptNodeOf(Transform& other)
{
    // A game object's renderers link on the one transform it answers with, so at most one of two
    // transforms of one object holds a chain.
    if (m_Kept.renderers == nullptr)
        m_Kept.renderers = other.m_Kept.renderers;
    // The bits are united, so a change pending or an interest held on either transform survives
    // the merge. The other one's kept state is then emptied, since its renderers may have been
    // handed over.
    m_Kept.systemInterested |= other.m_Kept.systemInterested;
    m_Kept.systemChanged |= other.m_Kept.systemChanged;
    m_Kept.hierarchySystemInterested |= other.m_Kept.hierarchySystemInterested;
    other.m_Kept = KeptNode();
}

// While a block exists the serialized fields are stale, so writing calls this first. Without a
// block the fields already hold the current values.
void Transform::CopyTRSToSerializedFields()
{
    if (m_Hierarchy == nullptr)
        return;
    const TransformTRS& trs = m_Hierarchy->m_LocalTRS[m_HierarchyIndex];
    m_LocalPosition = trs.position;
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.scale;
}

int32_t Transform::GetLastDescendantIndex()
{
    // Following the last child down ends at the last node of the subtree in pre-order. Linking new
    // nodes after it therefore makes them the last child's subtree; a leaf answers with its own
    // node.
    Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t->GetHierarchyIndex();
}

// ---------------------------------------------------------------------------------------------
// Local values

Vector3f Transform::GetLocalPosition() const
{
    // The block holds the truth while there is one, and the serialized field does otherwise. The
    // rotation and scale getters follow the same rule, so they can be called before loading has
    // built the storage.
    return m_Hierarchy != nullptr ? m_Hierarchy->m_LocalTRS[m_HierarchyIndex].position : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->m_LocalTRS[m_HierarchyIndex].rotation : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->m_LocalTRS[m_HierarchyIndex].scale : m_LocalScale;
}

// Writing an equal value returns early and marks nothing as changed. This differs from
// SetLocalPosition only in the false passed to FinishLocalChange; the rotation pair below is split
// the same way.
void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    TransformTRS& trs = Hierarchy().m_LocalTRS[m_HierarchyIndex];
    if (trs.position == position)
        return;
    trs.position = position;
    FinishLocalChange(kChangePosition, kTransformPositionChanged, false);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    TransformTRS& trs = Hierarchy().m_LocalTRS[m_HierarchyIndex];
    if (trs.position == position)
        return;
    trs.position = position;
    FinishLocalChange(kChangePosition, kTransformPositionChanged, true);
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    TransformTRS& trs = Hierarchy().m_LocalTRS[m_HierarchyIndex];
    // The comparison uses the normalized rotation because that is what gets stored; comparing the
    // raw input would report a change for a value that differs only in length.
    const Quaternionf q = NormalizeSafeRotation(rotation);
    if (trs.rotation == q)
        return;
    trs.rotation = q;
    // Turning a node also moves its descendants in the world, so a rotation is recorded as a
    // change of position and rotation together.
    FinishLocalChange(kChangePositionRotation, kTransformRotationChanged, false);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    TransformTRS& trs = Hierarchy().m_LocalTRS[m_HierarchyIndex];
    const Quaternionf q = NormalizeSafeRotation(rotation);
    if (trs.rotation == q)
        return;
    trs.rotation = q;
    FinishLocalChange(kChangePositionRotation, kTransformRotationChanged, true);
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    TransformTRS& trs = Hierarchy().m_LocalTRS[m_HierarchyIndex];
    if (trs.scale == scale)
        return;
    trs.scale = scale;
    // The scale flags are derived from the stored scale, so they have to be refreshed after the
    // write and before the change is announced.
    m_Hierarchy->UpdateScaleFlags(m_HierarchyIndex);
    FinishLocalChange(kChangeAll, kTransformScaleChanged, false);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    TransformTRS& trs = Hierarchy().m_LocalTRS[m_HierarchyIndex];
    if (trs.scale == scale)
        return;
    trs.scale = scale;
    m_Hierarchy->UpdateScaleFlags(m_HierarchyIndex);
    FinishLocalChange(kChangeAll, kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged, true);
}

void Transform::SetLocalPositionRotationAndScale(const Vector3f& position, const Quaternionf& rotation,
                                                 const Vector3f& scale)
{
    TransformHierarchy& h = Hierarchy();
    TransformTRS& trs = h.m_LocalTRS[m_HierarchyIndex];
    const Quaternionf q = NormalizeSafeRotation(NormalizeSafeRotation(rotation));
    // All three comparisons are made before the first write, since trs refers to the stored values
    // themselves.
    const bool positionChanged = !(trs.position == position);
    const bool rotationChanged = !(trs.rotation == q);
    const bool scaleChanged = !(trs.scale == scale);
    trs.position = position;
    trs.rotation = q;
    trs.scale = scale;
    // One mark covers both values: a changed rotation already includes position, so the plain
    // position kind is used only when the rotation stayed the same.
    if (positionChanged || rotationChanged)
        h.MarkChangedSystems(m_HierarchyIndex, rotationChanged ? kChangePositionRotation : kChangePosition);
    // A scale change announces all three kinds, so the position and rotation message is left to
    // the other branch and at most one message goes out per call.
    if (scaleChanged)
    {
        h.UpdateScaleFlags(m_HierarchyIndex);
        h.MarkChangedSystems(m_HierarchyIndex, kChangeAll);
        SendTransformChanged(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
    }
    else if (positionChanged || rotationChanged)
        SendTransformChanged(kTransformPositionChanged | kTransformRotationChanged);
}

uint32_t Transform::GetCombinedScaleFlags()
{
    return Hierarchy().CombinedScaleFlags(m_HierarchyIndex);
}

// The getters read the source whether or not it has a block. A target with a block goes through
// the setter, so systems and listeners learn of the change; one without only gets its fields
// filled, to be picked up by BuildHierarchy.
void Transform::CopyLocalValuesForMerge(const Transform& from)
{
    const Vector3f position = from.GetLocalPosition();
    const Quaternionf rotation = from.GetLocalRotation();
    const Vector3f scale = from.GetLocalScale();
    if (m_Hierarchy != nullptr)
    {
        SetLocalPositionRotationAndScale(position, rotation, scale);
        return;
    }
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
}

// ---------------------------------------------------------------------------------------------
// World space

Quaternionf Transform::GetRotation()
{
    return Hierarchy().GetRotation(m_HierarchyIndex);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    Hierarchy().GetPositionAndRotation(m_HierarchyIndex, position, rotation);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    return Hierarchy().TransformPoint(m_HierarchyIndex, point);
}

void Transform::TransformPoints(Vector3f* points, size_t n)
{
    Hierarchy().TransformPoints(m_HierarchyIndex, points, n);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    return Hierarchy().TransformDirection(m_HierarchyIndex, direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    return Hierarchy().InverseTransformPoint(m_HierarchyIndex, point);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    return Hierarchy().InverseTransformDirection(m_HierarchyIndex, direction);
}

void Transform::GetWorldRotationAndScale(Matrix3x3f& out)
{
    Hierarchy().GetWorldRotationAndScale(m_HierarchyIndex, out);
}

Vector3f Transform::GetWorldScaleLossy()
{
    Matrix3x3f m;
    GetWorldRotationAndScale(m);
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    Hierarchy().GetLocalToWorldMatrix(m_HierarchyIndex, out);
}

void Transform::GetWorldToLocalMatrix(Matrix4x4f& out)
{
    Hierarchy().CalculateWorldToLocalMatrix(m_HierarchyIndex, out);
}

// Made from world position and rotation alone, so scale is left out entirely, mirroring included.
// GetRigidLocalToWorld adds the mirroring back, and GetWorldToLocalMatrixNoScale builds the
// inverse from the same two values.
void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& out)
{
    Vector3f p;
    Quaternionf r;
    GetPositionAndRotation(p, r);
    out.SetTR(p, r);
}

void Transform::GetRigidLocalToWorld(Matrix4x4f& out)
{
    GetLocalToWorldMatrixNoScale(out);
    Vector3f sign(1.0f, 1.0f, 1.0f);
    // Counts negative scales per axis from here up to the root; two on the same axis cancel. A
    // transform scaled (-1, 1, 1) under an unscaled parent ends with sign (-1, 1, 1), and under a
    // parent that is also negative in x with (1, 1, 1).
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        const Vector3f scale = t->GetLocalScale();
        for (int c = 0; c < 3; ++c)
            if (scale[c] < 0.0f)
                sign[c] = -sign[c];
    }
    // Flips the basis column of each mirrored axis and leaves its length as it was. The
    // translation column is not touched, so the position stays.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) *= sign[c];
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& out)
{
    Vector3f p;
    Quaternionf r;
    GetPositionAndRotation(p, r);
    out.SetTRInverse(p, r);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    TransformHierarchy& h = Hierarchy();
    const int32_t parent = h.m_ParentIndices[m_HierarchyIndex];
    // Local values are relative to the parent, so the world position is first taken into the
    // parent's space. A node without a parent needs no conversion, as its local and world
    // positions are the same.
    const Vector3f local = (m_HierarchyIndex == 0 || parent == -1)
                               ? position
                               : h.InverseTransformPoint(static_cast<uint32_t>(parent), position);
    TransformTRS& trs = h.m_LocalTRS[m_HierarchyIndex];
    if (trs.position == local)
        return;
    trs.position = local;
    h.MarkChangedSystems(m_HierarchyIndex, kChangePosition);
}

void Transform::SetPosition(const Vector3f& position)
{
    // The setter without notification reports nothing back, so the local value before and after
    // decides whether a message is due. Setting the position it already has sends none.
    const Vector3f before = GetLocalPosition();
    SetPositionWithoutNotification(position);
    if (!(m_Hierarchy->m_LocalTRS[m_HierarchyIndex].position == before))
        SendTransformChanged(kTransformPositionChanged);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    TransformHierarchy& h = Hierarchy();
    const int32_t parent = h.m_ParentIndices[m_HierarchyIndex];
    Quaternionf local = (m_HierarchyIndex == 0 || parent == -1)
                            ? rotation
                            : h.InverseTransformRotation(static_cast<uint32_t>(parent), rotation);
    // Normalized after the conversion to parent space, because the stored local rotation is the
    // one compared and kept.
    local = NormalizeSafeRotation(local);
    TransformTRS& trs = h.m_LocalTRS[m_HierarchyIndex];
    if (trs.rotation == local)
        return;
    trs.rotation = local;
    h.MarkChangedSystems(m_HierarchyIndex, kChangePositionRotation);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Quaternionf before = GetLocalRotation();
    SetRotationWithoutNotification(rotation);
    if (!(m_Hierarchy->m_LocalTRS[m_HierarchyIndex].rotation == before))
        SendTransformChanged(kTransformRotationChanged);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    TransformHierarchy& h = Hierarchy();
    Vector3f p = position;
    Quaternionf q = rotation;
    // Rewrites p and q in place from world space to the parent's space; from here on they are
    // local values.
    h.WorldToParentSpace(m_HierarchyIndex, p, q);
    q = NormalizeSafeRotation(q);
    TransformTRS& trs = h.m_LocalTRS[m_HierarchyIndex];
    const bool positionChanged = !(trs.position == p);
    const bool rotationChanged = !(trs.rotation == q);
    trs.position = p;
    trs.rotation = q;
    if (positionChanged || rotationChanged)
        h.MarkChangedSystems(m_HierarchyIndex, rotationChanged ? kChangePositionRotation : kChangePosition);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    const Vector3f beforePosition = GetLocalPosition();
    const Quaternionf beforeRotation = GetLocalRotation();
    SetPositionAndRotationWithoutNotification(position, rotation);
    const TransformTRS& trs = m_Hierarchy->m_LocalTRS[m_HierarchyIndex];
    if (!(trs.position == beforePosition) || !(trs.rotation == beforeRotation))
        SendTransformChanged(kTransformPositionChanged | kTransformRotationChanged);
}

// Moving a transform shifts its points by the same amount, so the new position is the old one plus
// the distance still missing. With the position at x = 1, the point at x = 3 and the target at x =
// 10, the transform goes to 10 - 3 + 1 = 8, which brings the point to 10.
void Transform::MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint)
{
    SetPosition(target - TransformPoint(localPoint) + GetPosition());
}

void Transform::RotateAround(const Vector3f& axis, float angle)
{
    if (Hierarchy().RotateAroundWorldAxis(m_HierarchyIndex, axis, angle))
        SendTransformChanged(kTransformRotationChanged);
}

// ---------------------------------------------------------------------------------------------
// Change notification

bool Transform::GetHasChanged()
{
    // Without a dispatch the mask is 0 and the answer is false whatever the node's bits hold.
    const uint32_t bit =
        GetTransformChangeDispatch() != nullptr ? GetTransformChangeDispatch()->GetHasChangedMask() : 0;
    return (Hierarchy().m_SystemChanged[m_HierarchyIndex] & bit) != 0;
}

void Transform::SetHasChanged(bool changed)
{
    const uint32_t bit =
        GetTransformChangeDispatch() != nullptr ? GetTransformChangeDispatch()->GetHasChangedMask() : 0;
    Hierarchy().SetSystemChanged(m_HierarchyIndex, bit, changed);
}

void Transform::SendTransformChanged(uint32_t flags)
{
    TransformHierarchy& h = Hierarchy();
    // Two routes carry the change: the message to the listeners of the subtree, then the queued
    // block, through which the change dispatch reaches the systems.
    h.SendTransformChanged(m_HierarchyIndex, flags);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(h);
}

void Transform::SendTransformChanged(Transform* const* transforms, size_t count, uint32_t flags)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    for (size_t i = 0; i < count; ++i)
    {
        // Looked up per transform: a message handler may have moved it to another hierarchy.
        TransformHierarchy& h = transforms[i]->Hierarchy();
        const uint32_t node = transforms[i]->m_HierarchyIndex;
        if (h.m_DeepChildCount[node] == 1 && !h.HasChangedMessage(node))
            h.m_PendingChangeFlags[node] = 0; // a leaf no one listens to: nothing to send
        else
            h.SendTransformChanged(node, flags);
        // A change list index of -1 means the block is not queued yet, so many transforms of one
        // block queue it once.
        if (dispatch != nullptr && h.m_ChangeListIndex == -1)
            dispatch->QueueHierarchy(h);
    }
}

// Sends the value change first and the tree change after it. A parent change goes to the whole
// subtree and takes precedence; a children change goes to the father's game object, so a root
// sends nothing for it.
void Transform::SendTransformChangedAndHierarchyMessages(uint32_t flags)
{
    Hierarchy().SendTransformChanged(m_HierarchyIndex, flags);
    if ((flags & kTransformParentChanged) != 0)
    {
        // Activation runs scripts, which may destroy this transform.
        const int32_t selfID = GetInstanceID();
        if (GameObject* go = GetGameObjectPtr())
            go->RefreshActivation();
        // The check has to come before anything of this transform is read again. If activation
        // destroyed it, the parent-changed message is dropped.
        if (TransformStillThere(this, selfID) != nullptr)
            SendToSubtreeGameObjects(*this, kOnTransformParentChanged);
    }
    else if ((flags & kTransformChildrenChanged) != 0 && m_Father != nullptr)
        SendToGameObject(*m_Father, kOnTransformChildrenChanged);
}

// Sends the changes that were recorded as pending in this subtree. Where a node has pending flags,
// one send covers its whole subtree and the walk jumps past it; other nodes are stepped over one
// at a time.
void Transform::SendPendingTransformChanged(uint32_t extraFlags)
{
    TransformHierarchy& h = Hierarchy();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(h);
    const uint32_t n = h.m_DeepChildCount[m_HierarchyIndex];
    int32_t x = static_cast<int32_t>(m_HierarchyIndex);
    uint32_t visited = 0;
    while (visited < n && x != -1)
    {
        if (h.m_PendingChangeFlags[x] != 0)
        {
            // Size and following node are read before the send, since message handlers may alter
            // the links. In a subtree of six nodes with node 1 pending and three nodes long,
            // visited goes 1, then 4, and the walk resumes at the fourth node after the root.
            const uint32_t size = h.m_DeepChildCount[x];
            const int32_t after = h.m_NextIndices[h.GetLastNodeOfSubtree(static_cast<uint32_t>(x))];
            h.SendTransformChanged(static_cast<uint32_t>(x), (extraFlags & 0x3C0) | h.m_PendingChangeFlags[x]);
            visited += size;
            x = after;
        }
        else
        {
            x = h.m_NextIndices[x];
            visited += 1;
        }
    }
}

// Tells the game object which message bits this component wants: the bit of kOnTransformChanged
// when the object will handle it, otherwise 0. An ID outside 0 to 31 gives 0, because it could not
// be shifted into a 32-bit mask.
uint32_t Transform::GetMessageMask() const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || (kOnTransformChanged.options & kUseComponentMessageMask) == 0 ||
        kOnTransformChanged.messageID < 0 || kOnTransformChanged.messageID > 31)
        return 0;
    return go->WillHandleMessage(kOnTransformChanged) ? 1u << kOnTransformChanged.messageID : 0;
}

void Transform::OnMessageMaskChanged(uint32_t newMask)
{
    // Without a block there is nowhere to keep the answer; BuildHierarchy asks the game object
    // itself when it creates the node.
    if (m_Hierarchy == nullptr)
        return;
    const int32_t id = kOnTransformChanged.messageID;
    const bool handles = (kOnTransformChanged.options & kUseComponentMessageMask) != 0 && id >= 0 && id <= 31 &&
                         (newMask & (1u << id)) != 0;
    // The answer is cached in the node so that sending a change need not ask each game object
    // whether it listens.
    m_Hierarchy->SetChangedMessage(m_HierarchyIndex, handles);
}

// ---------------------------------------------------------------------------------------------
// Parenting

bool Transform::SetParent(Transform* newParent, uint32_t flags)
{
    // Moves this subtree under another parent, or to the root for null. Returns true when the
    // parent is already right or the move was made, and false when it was refused or given up,
    // with the tree unchanged by this call. The work runs in order: checks, advance message,
    // saving world values, relinking, restoring, events and messages.
    Transform* oldParent = m_Father;
    if (newParent == oldParent)
        return true;
    if (IsBeingDestroyed(this) || IsBeingDestroyed(newParent))
        return false;
    if (IsChangingActivation(oldParent) || IsChangingActivation(newParent))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    // Moving under itself or a descendant would close a cycle.
    if (newParent != nullptr && newParent->IsChildOf(this))
        return false;

    // A receiver may destroy or move this transform or either parent: the move is then given up.
    const int32_t selfID = GetInstanceID();
    const int32_t newParentID = TransformInstanceID(newParent);
    SendToSubtreeGameObjects(*this, kOnBeforeTransformParentChanged);
    // All conditions are tested again after the receivers ran. That this transform still exists is
    // tested first, since m_Father could not be read otherwise. An unchanged m_Father also shows
    // the old parent is still there, because a parent being released clears it in its children.
    if (TransformStillThere(this, selfID) == nullptr || m_Father != oldParent ||
        TransformStillThere(newParent, newParentID) != newParent || IsBeingDestroyed(this) ||
        IsBeingDestroyed(newParent) || (newParent != nullptr && newParent->IsChildOf(this)))
        return false;
    const int32_t oldParentID = TransformInstanceID(oldParent);

    // The relinking below reads m_Hierarchy of both sides directly, so each needs a block by now.
    EnsureHierarchy();
    if (newParent != nullptr)
        newParent->EnsureHierarchy();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    // World values must be read before the links change; afterwards the same local values would be
    // measured against the new parent.
    if ((flags & kWorldPositionStays) != 0)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        GetWorldRotationAndScale(worldScale);
    }
    RectTransform* rect = IsDerivedFrom<RectTransform>() ? static_cast<RectTransform*>(this) : nullptr;
    Vector3f rectWorldPosition;
    Vector2f rectSize;
    if (rect != nullptr)
        rect->GetWorldPositionAndSize(rectWorldPosition, rectSize);

    // Must come before the new parent's last descendant is looked up: under a shared ancestor that
    // could be a node of the very subtree being moved, and the run would be linked after itself.
    UnlinkFromParentList();

    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        // Nodes are needed only when the subtree arrives from another block. For a subtree of 3
        // joining a block with 6 used nodes the need is 9, and a capacity of 8 grows to 18.
        if (oldParent == nullptr || oldParent->m_Hierarchy != newParent->m_Hierarchy)
        {
            const uint32_t needed =
                m_Hierarchy->m_DeepChildCount[m_HierarchyIndex] + newParent->m_Hierarchy->GetUsedCount();
            if (newParent->m_Hierarchy->m_Capacity < needed)
                newParent->SetHierarchyCapacity(2 * needed);
        }
        // Taken after a possible growth, which can renumber nodes, and before this transform is
        // added to the children, or the search would end inside the moving subtree.
        insertAfter = newParent->GetLastDescendantIndex();
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    // Saved now because RebindTransforms changes m_Hierarchy and m_HierarchyIndex while the old
    // place is still needed.
    TransformHierarchy* oldHierarchy = m_Hierarchy;
    const uint32_t node = m_HierarchyIndex;
    const int32_t n = static_cast<int32_t>(oldHierarchy->m_DeepChildCount[node]);
    uint32_t eventKinds = kHierarchyChangeStorage | kHierarchyChangeParent;
    // Three ways to move the nodes. Within one block the run is only relinked and the storage
    // event is dropped, as the nodes stay where they are. Into another block they are copied to
    // its free nodes. To the root they get a block of their own with exactly n nodes.
    if (oldParent != nullptr && newParent != nullptr && oldParent->m_Hierarchy == newParent->m_Hierarchy)
    {
        TransformHierarchy& h = *oldHierarchy;
        const int32_t last = h.UnlinkSubtree(node);
        TransformHierarchy::AddToDeepChildCount(h, static_cast<int32_t>(oldParent->m_HierarchyIndex), -n);
        TransformHierarchy::LinkAfter(h, static_cast<uint32_t>(insertAfter), static_cast<int32_t>(node), last);
        TransformHierarchy::AddToDeepChildCount(h, static_cast<int32_t>(newParent->m_HierarchyIndex), n);
        TransformHierarchy::RebindTransforms(h, node);
        eventKinds = kHierarchyChangeParent;
    }
    else if (newParent != nullptr)
    {
        TransformHierarchy& dst = *newParent->m_Hierarchy;
        int32_t first = -1;
        int32_t last = -1;
        TransformHierarchy::CopySubtreeToFreeNodes(*oldHierarchy, node, dst, first, last, 0, false);
        // With an old parent, the left block lives on and only loses this run. Without one this
        // was its root, so the block held nothing else and is destroyed, after the transforms have
        // been pointed away from it.
        if (oldParent != nullptr)
        {
            oldHierarchy->FreeSubtreeNodes(node);
            TransformHierarchy::AddToDeepChildCount(*oldHierarchy, static_cast<int32_t>(oldParent->m_HierarchyIndex),
                                                    -n);
        }
        TransformHierarchy::LinkAfter(dst, static_cast<uint32_t>(insertAfter), first, last);
        TransformHierarchy::AddToDeepChildCount(dst, static_cast<int32_t>(newParent->m_HierarchyIndex), n);
        TransformHierarchy::RebindTransforms(dst, static_cast<uint32_t>(first));
        if (oldParent == nullptr)
            TransformHierarchy::Destroy(oldHierarchy);
    }
    else
    {
        TransformHierarchy* h = TransformHierarchy::Create(static_cast<uint32_t>(n));
        TransformHierarchy::CopySubtree(*oldHierarchy, node, *h, 0, false);
        // The old parent exists here: with both parents null the method returned at the start.
        oldHierarchy->FreeSubtreeNodes(node);
        TransformHierarchy::AddToDeepChildCount(*oldHierarchy, static_cast<int32_t>(oldParent->m_HierarchyIndex), -n);
        TransformHierarchy::RebindTransforms(*h, 0);
    }

    TransformHierarchy& h = *m_Hierarchy;
    // Marked before the restore below, as the new parent may have changed world position, rotation
    // and scale even though the local values were only copied.
    h.MarkChangedSystems(m_HierarchyIndex, kChangeAll);
    if ((flags & kWorldPositionStays) != 0)
        h.SetWorldPositionAndRotation(m_HierarchyIndex, worldPosition, worldRotation, worldScale);
    if (rect != nullptr)
        rect->RestoreWorldPositionAndSize(rectWorldPosition, rectSize, true);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(h);
    if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
    {
        events->DispatchSelfAndAllChildren(h, m_HierarchyIndex, eventKinds);
        if (oldParent != nullptr)
            events->DispatchSelfAndParents(*oldParent->m_Hierarchy, static_cast<int32_t>(oldParent->m_HierarchyIndex),
                                           kHierarchyChangeChildren);
        if (newParent != nullptr)
            events->DispatchSelfAndParents(*newParent->m_Hierarchy, static_cast<int32_t>(newParent->m_HierarchyIndex),
                                           kHierarchyChangeChildren);
    }
    // Keeps the scene list to roots only. A former root leaves it, and a new root joins the scene
    // its old parent's tree belongs to, or the active one when that tree has none.
    if (oldParent == nullptr)
    {
        if (m_SceneRootNode.IsLinked())
            SceneRootList::Remove(*this);
    }
    else if (newParent == nullptr)
    {
        SceneRootList* scene = oldParent->GetScene();
        if (scene == nullptr)
            scene = GetActiveSceneRoots();
        JoinSceneRootList(scene);
    }
    // The messages come last: a receiver may destroy this transform or either parent.
    SendTransformChangedAndHierarchyMessages(kTransformPositionChanged | kTransformRotationChanged |
                                             kTransformScaleChanged | kTransformParentChanged);
    if (Transform* parent = TransformStillThere(oldParent, oldParentID))
        SendToGameObject(*parent, kOnTransformChildrenChanged);
    if (Transform* parent = TransformStillThere(newParent, newParentID))
        SendToGameObject(*parent, kOnTransformChildrenChanged);
    return true;
}

void Transform::RemoveFromParent(int mode)
{
    // Mode 1 is the destroying removal: it also announces the destruction, frees the nodes and
    // informs the parent. Other modes only cut the link between child and father and leave the
    // block alone. The announcement comes first, while the subtree can still be walked, and goes
    // out for a root as well.
    if (mode == 1 && m_Hierarchy != nullptr)
    {
        if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
            events->DispatchSelfAndAllChildren(*m_Hierarchy, m_HierarchyIndex, kHierarchyChangeDestroy);
    }
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    UnlinkFromParentList();
    // The destructor may run later on another thread: it must not find the old parent.
    m_Father = nullptr;
    // A subtree already detached with an ancestor has no used nodes left to free.
    if (mode != 1 || m_Hierarchy == nullptr || m_Hierarchy != parent->m_Hierarchy ||
        m_Hierarchy->m_Transforms[m_HierarchyIndex] != this)
        return;
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t n = static_cast<int32_t>(h.m_DeepChildCount[m_HierarchyIndex]);
    // The count is read and the transform entries are cleared before the nodes are freed, since
    // both depend on the run still being linked. m_Hierarchy stays set in the subtree;
    // ReleaseBeforeDestroy or ReleaseSubtreeForDestroy clears it.
    ForgetRunTransforms(h, m_HierarchyIndex);
    h.FreeSubtreeNodes(m_HierarchyIndex);
    TransformHierarchy::AddToDeepChildCount(h, static_cast<int32_t>(parent->m_HierarchyIndex), -n);
    if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
        events->DispatchSelfAndParents(h, static_cast<int32_t>(parent->m_HierarchyIndex), kHierarchyChangeChildren);
    SendToGameObject(*parent, kOnTransformChildrenChanged);
}

void Transform::ReleaseSubtreeForDestroy()
{
    // Only a root that still owns node 0 may take the block down; a subtree that hung under a
    // parent had its nodes freed by RemoveFromParent.
    if (m_Father == nullptr && m_Hierarchy != nullptr && m_HierarchyIndex == 0 && m_Hierarchy->m_Transforms[0] == this)
        DestroyHierarchy();
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(this);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        // Nodes of a subtree detached from a parent's block were freed there already.
        t->m_Hierarchy = nullptr;
        NoteTransformStructureChange();
        // The children are collected before the list is cleared, and only those that name this
        // father, so a child belonging elsewhere is not torn down with it. The explicit stack
        // keeps deep trees from overflowing the call stack.
        for (size_t i = 0; i < t->m_Children.size(); ++i)
            if (t->m_Children[i] != nullptr && t->m_Children[i]->m_Father == t)
                stack.push_back(t->m_Children[i]);
        t->m_Children.clear();
        t->m_Father = nullptr;
    }
}

// Sets fields only and creates no block. The clone must not have a father yet, as m_Father is
// overwritten without leaving the old list. Cloned children keep their order because each is
// appended, so clones have to be linked in the order of their sources.
void Transform::LinkAsCloneOf(const Transform& source, Transform* parent)
{
    m_LocalPosition = source.GetLocalPosition();
    m_LocalRotation = source.GetLocalRotation();
    m_LocalScale = source.GetLocalScale();
    m_Father = parent;
    if (parent != nullptr)
        parent->m_Children.push_back(this);
}

int Transform::GetSiblingIndex() const
{
    // A root has no siblings and answers 0.
    return m_Father != nullptr ? static_cast<int>(m_Father->FindChildEntry(this)) : 0;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    dynamic_array<Transform*>& siblings = parent->m_Children;
    const size_t count = siblings.size();
    if (static_cast<size_t>(static_cast<unsigned>(index)) < count && siblings[index] == this)
        return;
    // Out-of-range indices go to the end. The unsigned cast makes a negative one huge: with 4
    // siblings, -1 becomes 4294967295 and the target is 3.
    const size_t target = static_cast<unsigned>(index) > count - 1 ? count - 1 : static_cast<size_t>(index);
    // The target counts in the list without this transform, which is the position it ends up at:
    // moving A to 2 in A, B, C, D gives B, C, D first and then B, C, A, D.
    UnlinkFromParentList();
    siblings.insert(siblings.begin() + target, this);

    if (m_Hierarchy != nullptr && m_Hierarchy == parent->m_Hierarchy)
    {
        TransformHierarchy& h = *m_Hierarchy;
        // The block's node chain has to follow the sibling order. The run is taken out and linked
        // again right after the parent's node for the first place, or after the last descendant of
        // the sibling now before it. The parent is the same, so the subtree counts stay valid.
        const int32_t last = h.UnlinkSubtree(m_HierarchyIndex);
        const uint32_t after = target == 0 ? parent->m_HierarchyIndex
                                           : static_cast<uint32_t>(siblings[target - 1]->GetLastDescendantIndex());
        TransformHierarchy::LinkAfter(h, after, static_cast<int32_t>(m_HierarchyIndex), last);
    }
    if (notify)
    {
        if (parent->m_Hierarchy != nullptr)
        {
            if (TransformHierarchyChangeDispatch* events = GetTransformHierarchyChangeDispatch())
                events->DispatchSelfAndParents(*parent->m_Hierarchy, static_cast<int32_t>(parent->m_HierarchyIndex),
                                               kHierarchyChangeChildren);
        }
        SendTransformChangedAndHierarchyMessages(kTransformChildrenChanged);
    }
}

Transform* Transform::Find(const char* path, bool activeOnly)
{
    struct DepthGuard
    {
        // The destructor counts down on every way out, including the early returns.
        DepthGuard() { ++g_FindDepth; }
        ~DepthGuard() { --g_FindDepth; }
    } guard;
    // Paths are resolved one name at a time, each level by a nested call on the rest. An empty
    // path is the transform itself, so "arm/" finds the same as "arm"; a leading slash searches
    // from the roots and ".." goes to the father.
    if (g_FindDepth > 2000 || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return this;
    if (*path == '/')
        return FindActiveTransformByPath(path);
    const char* slash = strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : strlen(path);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (slash == nullptr)
            return m_Father;
        return m_Father != nullptr ? m_Father->Find(slash + 1, false) : nullptr;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // The active test applies to this level only, because the nested calls below pass false.
        if (activeOnly)
        {
            GameObject* go = child->GetGameObjectPtr();
            if (go == nullptr || !go->IsActive())
                continue;
        }
        const char* name = child->GetName();
        // The part of the path is not terminated where it ends, so the lengths are compared too:
        // in "arm/hand" the length is 3, and a child named "armor" does not match.
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Siblings may share a name. If the rest of the path is not found under this one, the
        // search goes on with the next, so "arm/hand" succeeds when only the second "arm" has a
        // "hand".
        if (Transform* found = child->Find(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // With a leading slash the first name must belong to a root; without one it may match a
    // transform at any depth. A lone slash gives null.
    const bool absolute = *path == '/';
    if (absolute)
        ++path;
    if (*path == '\0')
        return nullptr;
    const char* slash = strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : strlen(path);
    GameObjectActiveLists* lists = GetGameObjectActiveLists();
    if (lists == nullptr)
        return nullptr;
    // Tagged objects are searched before untagged ones, so they win when names are equal.
    GameObjectListNode* heads[2] = {&lists->tagged, &lists->untagged};
    for (GameObjectListNode* head : heads)
    {
        if (!head->IsLinked())
            continue;
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* go = node->owner;
            const char* name = go != nullptr ? go->GetName() : "";
            if (strlen(name) != length || strncmp(name, path, length) != 0)
                continue;
            Transform* t = go->QueryTransform();
            if (t == nullptr || (absolute && t->GetParent() != nullptr))
                continue;
            if (slash == nullptr)
                return t;
            // The first level below the match is limited to active game objects by the true passed
            // here. A failed search moves on to the next object with the same name.
            if (Transform* found = t->Find(slash + 1, true))
                return found;
        }
    }
    return nullptr;
}

core::string Transform::GetPath(const Transform* ancestor) const
{
    core::string path(kMemString);
    // The ancestor's own name is left out, so the path to itself is empty, which Find resolves
    // back to the same transform.
    if (this == ancestor)
        return path;
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    // Collects from this transform upwards, and the loop below reads it backwards. For root, arm
    // and hand the path of hand is "arm/hand" relative to root and "root/arm/hand" for a null
    // ancestor. An ancestor that is not above this transform also gives the full path.
    for (const Transform* t = this; t != nullptr && t != ancestor; t = t->m_Father)
        chain.push_back(t);
    path.reserve(512);
    for (size_t i = chain.size(); i-- > 0;)
    {
        path.append(chain[i]->GetName());
        if (i != 0)
            path.append("/");
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Object life

void Transform::TakeHierarchyPlaceOf(Transform& old)
{
    // The block is rebuilt for the new transform: the replaced one's values travel through the
    // serialized copies, its renderer link and systems' bits through the kept ones.
    if (old.m_Hierarchy != nullptr)
        old.DestroyHierarchy();
    m_Father = old.m_Father;
    if (m_Father != nullptr)
    {
        // The entry is replaced where it stands, so the sibling order stays the same.
        for (size_t i = 0; i < m_Father->m_Children.size(); ++i)
            if (m_Father->m_Children[i] == &old)
                m_Father->m_Children[i] = this;
    }
    m_Children = old.m_Children;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->m_Father = this;
    m_LocalPosition = old.m_LocalPosition;
    m_LocalRotation = old.m_LocalRotation;
    m_LocalScale = old.m_LocalScale;
    TakeKeptNodeOf(old);
    if (old.m_SceneRootNode.IsLinked())
    {
        // The scene is read before the old transform leaves its list. The new one is appended, so
        // it becomes the last root and does not keep the old one's place.
        SceneRootList* scene = old.m_Scene;
        SceneRootList::Remove(old);
        scene->PushBack(*this);
    }
    // The old transform must let go of the father and children that are now this one's, or its
    // release would unlink them.
    old.m_Father = nullptr;
    old.m_Children.clear();
}

void Transform::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    // The first transform of a tree to get here builds the block for the whole tree; the others
    // find theirs set.
    if (m_Hierarchy == nullptr)
        BuildHierarchy();
    // The block may have been built earlier from other values, so the loaded ones are written into
    // the node and announced as a change of everything.
    if (mode == 0)
    {
        TransformHierarchy& h = *m_Hierarchy;
        TransformTRS& trs = h.m_LocalTRS[m_HierarchyIndex];
        trs.position = m_LocalPosition;
        trs.rotation = m_LocalRotation;
        trs.scale = m_LocalScale;
        h.UpdateScaleFlags(m_HierarchyIndex);
        h.MarkChangedSystems(m_HierarchyIndex, kChangeAll);
        SendTransformChanged(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged |
                             kTransformLayoutUpdate);
    }
    if (!m_SceneRootNode.IsLinked())
    {
        // A scene being loaded takes its own roots; otherwise they go to the active scene.
        // JoinSceneRootList turns away transforms with a father, so no test is needed here.
        SceneRootList* scene = GetLoadingSceneRoots();
        if (scene == nullptr)
            scene = GetActiveSceneRoots();
        JoinSceneRootList(scene);
    }
}

void Transform::CheckConsistency()
{
    GameObject* go = GetGameObjectPtr();
    const bool unlisted = go != nullptr && !IsListedInGameObject();
    if (unlisted)
        Component::CheckConsistency(); // a listed component's check has nothing to do
    if (unlisted && go->GetComponentIndex(this) != -1)
    {
        // Damaged data can make the merge with the game object's stand-in destroy this very
        // transform: nothing of it may be touched after that.
        const int32_t id = GetInstanceID();
        go->AdoptLoadedTransform(*this);
        if (InstanceIDToObjectNoLoad(id) != this)
            return;
    }
    // Each value times zero is zero when it is finite, NaN otherwise: one test for all ten.
    const Vector3f& p = m_LocalPosition;
    const Vector3f& s = m_LocalScale;
    const Quaternionf& r = m_LocalRotation;
    const float zeros = (p.x * 0.0f + p.y * 0.0f + p.z * 0.0f) + (s.x * 0.0f + s.y * 0.0f + s.z * 0.0f) +
                        (r.x * 0.0f + r.y * 0.0f + r.z * 0.0f + r.w * 0.0f);
    // NaN compares unequal to everything, so this branch is entered exactly when some value is
    // infinite or NaN. Only the offending components become 0.
    if (zeros != 0.0f)
    {
        m_LocalPosition = Vector3f(FiniteOrZero(p.x), FiniteOrZero(p.y), FiniteOrZero(p.z));
        m_LocalScale = Vector3f(FiniteOrZero(s.x), FiniteOrZero(s.y), FiniteOrZero(s.z));
        m_LocalRotation = Quaternionf(FiniteOrZero(r.x), FiniteOrZero(r.y), FiniteOrZero(r.z), FiniteOrZero(r.w));
    }
    const Quaternionf q = m_LocalRotation;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A rotation too short to give a direction becomes identity instead of being divided by nearly
    // zero: (0, 0, 0, 0) gives identity, while (0, 0, 0, 2) is scaled to (0, 0, 0, 1).
    m_LocalRotation = length < 1e-5f ? Quaternionf::identity() : q / length;

    // A cycle through the father links would hang every walk up the tree: break it here. Two
    // walkers, one twice as fast, meet only on a cycle (no allocation: this runs for every loaded
    // transform). When they do not meet, the way up ends at a root, so this transform is not
    // above its father either.
    {
        const Transform* slow = this;
        const Transform* fast = this;
        while (fast != nullptr && fast->m_Father != nullptr)
        {
            slow = slow->m_Father;
            fast = fast->m_Father->m_Father;
            // A transform that is its own father is caught in the first step. The cycle may also
            // lie further up; this transform is then detached all the same, which makes its own
            // way up end.
            if (slow == fast)
            {
                ErrorStringObject(
                    "Transform hierarchy has a parent/child cycle; the transform was detached to the root",
                    GetInstanceID());
                UnlinkFromParentList();
                m_Father = nullptr;
                break;
            }
        }
    }

    // The child's m_Father decides: a father that does not list it takes it in as its last child.
    if (m_Father != nullptr && !m_Father->ListsChildFromLastFound(this))
        m_Father->m_Children.push_back(this);

    // The quick bit test settles most lists. A possible repeat in a short list goes straight to
    // the pairwise search, and a long one is first sorted to see whether there is a repeat at all.
    const bool mayRepeat =
        MayRepeatAnEntry(m_Children) && (m_Children.size() <= kShortChildList || HasRepeatedEntry(m_Children));
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        if (!mayRepeat)
        {
            ++i;
            continue;
        }
        bool removed = false;
        // The first entry stays and later ones go, so A, B, A becomes A, B and the child keeps its
        // earliest place.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            ErrorStringObject(
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from "
                "parent",
                child->GetInstanceID());
        ++i;
    }
}

template <typename TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    // Reading and writing need opposite preparations: before reading, the block goes so that the
    // loaded fields become the current values; before writing, the block's values are brought into
    // those fields.
    if constexpr (TransferFunction::IsReading())
    {
        // Stored values replace the live tree's: its block is rebuilt after loading.
        if (m_Hierarchy != nullptr)
            DestroyHierarchy();
    }
    if constexpr (TransferFunction::IsWriting())
        CopyTRSToSerializedFields();
    Component::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    // With this flag only the local values are transferred, and the links to children and father
    // stay as they are.
    if ((transfer.GetFlags() & kDontTransferComponentGameObject) != 0)
        return;

    // References travel as instance IDs, so the child pointers are turned into a temporary list; a
    // missing child is stored as ID 0.
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        children.resize_uninitialized(m_Children.size());
        for (size_t i = 0; i < m_Children.size(); ++i)
            children[i] = PPtr<Transform>(TransformInstanceID(m_Children[i]));
    }
    transfer.Transfer(children, "m_Children", kNotEditableMetaFlag | kStrongPPtrMetaFlag);
    PPtr<Transform> father(TransformInstanceID(m_Father));
    transfer.Transfer(father, "m_Father", kNotEditableMetaFlag);

    if constexpr (TransferFunction::IsReading())
    {
        // Entries that do not resolve to a Transform are kept as null here. CheckConsistency
        // reports and removes them, so code running before it must expect nulls in the list.
        m_Children.resize_uninitialized(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            m_Children[i] = ResolveTransformReference<Transform>(transfer, children[i].GetInstanceID());
        m_Father = ResolveTransformReference<Transform>(transfer, father.GetInstanceID());
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remapper may have changed the IDs; only one that writes back has the results put into
        // the live pointers. The double bound guards against a list whose length was altered on
        // the way.
        if (transfer.IsWriteBack())
        {
            for (size_t i = 0; i < children.size() && i < m_Children.size(); ++i)
                m_Children[i] = children[i].Dereference();
            m_Father = father.Dereference();
        }
    }
}

// Transfer is defined only in this file, so derived classes that transfer Transform as their base
// from their own files link against the explicit instantiations below. They have to come after the
// template's definition.
TARVO_IMPLEMENT_TRANSFERS(Transform)

#define TARVO_INSTANTIATE_TRANSFORM_TRANSFER(Kind) template void Transform::Transfer<Kind>(Kind&);
TARVO_INSTANTIATE_TRANSFORM_TRANSFER(BinaryStreamWriter)
TARVO_INSTANTIATE_TRANSFORM_TRANSFER(BinaryStreamReader)
TARVO_INSTANTIATE_TRANSFORM_TRANSFER(PPtrRemapper)
TARVO_INSTANTIATE_TRANSFORM_TRANSFER(TypeTreeBuilder)
TARVO_INSTANTIATE_TRANSFORM_TRANSFER(SwappedBinaryStreamReader)
TARVO_INSTANTIATE_TRANSFORM_TRANSFER(VersionTolerantReader)
#undef TARVO_INSTANTIATE_TRANSFORM_TRANSFER

namespace transform_detail
{
// Runs as the class's initialization hook given in RegisterClass_Transform. The dispatches exist
// from here until CleanupTransformClass, which is why their users in this file test the pointers
// for null.
void InitializeTransformClass()
{
    CreateTransformDispatches();
}
void CleanupTransformClass()
{
    DestroyTransformDispatches();
}
} // namespace transform_detail

// Registers the class with Component as its base, along with its factory and the two hooks that
// create and destroy the dispatches.
void RegisterClass_Transform()
{
    RegisterNativeClass({&TypeContainer<Transform>::rtti, TypeOf<Component>(), "Transform", "", 4, sizeof(Transform),
                         &ProduceObjectOfClass<Transform>, false, false, &InitializeTransformClass, nullptr,
                         &CleanupTransformClass});
}
