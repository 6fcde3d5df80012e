// Repairs of a game object after loading: its component list may come from damaged or older data.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <algorithm>
#include <cstdio>

class RectTransform;

namespace
{
const char* ClassNameOfTypeIndex(int32_t typeIndex)
{
    const RuntimeTypeArray& types = GetRuntimeTypes();
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= types.count || types.types[typeIndex] == nullptr)
        return "";
    return types.types[typeIndex]->className;
}

int32_t InstanceIDOfEntry(const ComponentPair& pair)
{
    return pair.component != nullptr ? pair.component->GetInstanceID() : 0;
}

// One transform at index 0; several that could not be merged are reported.
void KeepSingleTransform(GameObject& go)
{
    if (GameObject::EnsureSingleTransform(go, false, false))
    {
        ErrorStringObject(
            go.IsPersistent()
                ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                : "GameObject has multiple Transform components! Merged into single one.",
            go.GetInstanceID());
        if (go.IsPersistent())
            GameObject::DetachExtraTransformsBelowTheFirst(go);
    }
}
} // namespace

// Every entry whose component (0 for null) already appeared earlier is dropped, with one message
// naming the first entry's class. Sorting keeps this fast for the long lists damaged data can hold.
void GameObject::RemoveDuplicateEntries()
{
    dynamic_array<ComponentPair>& list = m_Component;
    const size_t count = list.size();
    if (count < 2)
        return;
    struct Entry
    {
        int32_t id;
        uint32_t index;
    };
    dynamic_array<Entry> byID(kMemTempAlloc);
    byID.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        byID[i] = Entry{InstanceIDOfEntry(list[i]), static_cast<uint32_t>(i)};
    std::sort(byID.begin(), byID.end(),
              [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.index < b.index; });

    // (first occurrence in `id`, duplicate) in the order a pairwise walk meets them.
    dynamic_array<Entry> drops(kMemTempAlloc);
    for (size_t k = 1, first = 0; k < count; ++k)
    {
        if (byID[k].id != byID[first].id)
        {
            first = k;
            continue;
        }
        drops.push_back(Entry{static_cast<int32_t>(byID[first].index), byID[k].index});
    }
    if (drops.empty())
        return;
    std::sort(drops.begin(), drops.end(),
              [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.index < b.index; });

    char text[1024];
    dynamic_array<uint8_t> dropped(count, 0, kMemTempAlloc);
    for (const Entry& d : drops)
    {
        snprintf(text, sizeof text,
                 "Object %s (named '%s') has multiple entries of the same %s component. Removing it!", GetClassName(),
                 GetName(), ClassNameOfTypeIndex(list[static_cast<size_t>(d.id)].typeIndex));
        ErrorStringObject(text, GetInstanceID());
        dropped[d.index] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
        if (!dropped[i])
            list[kept++] = list[i];
    list.resize_uninitialized(kept);
}

bool GameObject::IsComponentListSound() const
{
    // Longer lists take the full repair (its duplicate search sorts).
    const size_t count = m_Component.size();
    if (count == 0 || count > 16)
        return false;
    const TypeRecord* transformType = TypeOf<Transform>();
    for (size_t i = 0; i < count; ++i)
    {
        const Component* c = m_Component[i].component;
        if (c == nullptr || c->GetGameObjectPtr() != this)
            return false;
        // A registered object's header carries its class's index (unless the index is too large
        // for it): the class record is asked only then.
        const uint32_t headerIndex = c->GetRuntimeTypeIndex();
        const uint32_t typeIndex = headerIndex != Object::kTypeIndexNotInHeader
                                       ? headerIndex
                                       : static_cast<uint32_t>(c->GetTypeRecord()->runtimeTypeIndex);
        if (m_Component[i].typeIndex != static_cast<int32_t>(typeIndex) ||
            (typeIndex - transformType->runtimeTypeIndex < transformType->descendantCount) != (i == 0))
            return false;
        const int32_t id = c->GetInstanceID();
        for (size_t j = 0; j < i; ++j)
            if (m_Component[j].component->GetInstanceID() == id)
                return false;
        if (!c->IsKnownRegistered() && !IsObjectAvailable(id))
            return false;
    }
    return true;
}

void GameObject::CheckConsistency()
{
    // Most loaded game objects are sound: the checks below would neither change nor report anything,
    // and each component's own check need not search the list for itself.
    if (IsComponentListSound())
    {
        const uint32_t edit = CurrentComponentListEdit();
        for (const ComponentPair& pair : m_Component)
            pair.component->m_ListedAtEdit = edit;
        return;
    }
    NoteComponentListEdit();
    char text[1024];
    dynamic_array<ComponentPair>& list = m_Component;

    RemoveDuplicateEntries();

    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (IsObjectAvailable(InstanceIDOfEntry(list[i])))
            list[kept++] = list[i];
        else
            ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", GetInstanceID());
    }
    list.resize_uninitialized(kept);

    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].component != nullptr)
            list[i].typeIndex = static_cast<int32_t>(list[i].component->GetTypeRecord()->runtimeTypeIndex);
        else
            list[i] = ComponentPair();
    }

    kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Component* c = list[i].component;
        if (c != nullptr && c->GetGameObjectPtr() == nullptr)
        {
            snprintf(text, sizeof text, "Component (%s) has a broken GameObject reference. Fixing!", c->GetClassName());
            ErrorStringObject(text, GetInstanceID());
            c->SetGameObjectInternal(this);
        }
        if (c != nullptr && c->GetGameObjectPtr() != this)
        {
            snprintf(text, sizeof text, "Failed to load component (%s)! Removing it!", c->GetClassName());
            ErrorStringObject(text, GetInstanceID());
            c->SetHideFlags(kHideFlagsHideAndDontSave);
            continue;
        }
        list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
    NoteMessageReceiverChange();

    KeepSingleTransform(*this);
}

void GameObject::AdoptLoadedTransform(Transform& loaded)
{
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* c = m_Component[i].component;
        if (c == &loaded || c == nullptr || !c->IsDerivedFrom<Transform>() ||
            !static_cast<Transform*>(c)->m_IsRepairStandIn)
        {
            ++i;
            continue;
        }
        Transform* standIn = static_cast<Transform*>(c);
        bool wasActive = false;
        SuspendRootActivity(*standIn, wasActive);
        MergeTransformInto(*standIn, loaded, false);
        RemoveComponentAtIndex(i);
        DestroySingleObject(standIn);
        ResumeRootActivity(loaded, wasActive);
    }
    KeepSingleTransform(*this);
}

void GameObject::RelistComponentsAfterReread(const dynamic_array<int32_t>& previous)
{
    for (int32_t id : previous)
    {
        Object* o = InstanceIDToObjectNoLoad(id);
        if (o == nullptr || !o->IsDerivedFrom<Component>())
            continue;
        Component* c = static_cast<Component*>(o);
        if (c->GetGameObjectPtr() == this && GetComponentIndex(c) == -1)
        {
            NoteMessageReceiverChange();
            m_Component.push_back(ComponentPair::FromComponent(c));
        }
    }
}

namespace
{
// True when `ancestor` is on the way up from `t`; false too when the way up loops (the transform's
// own check breaks such a loop).
bool HasAncestor(const Transform& t, const Transform& ancestor)
{
    const Transform* slow = &t;
    for (const Transform* fast = &t; fast->GetParent() != nullptr;)
    {
        fast = fast->GetParent();
        if (fast == &ancestor)
            return true;
        if (fast->GetParent() == nullptr)
            return false;
        fast = fast->GetParent();
        if (fast == &ancestor)
            return true;
        slow = slow->GetParent();
        if (slow == fast)
            return false;
    }
    return false;
}
} // namespace

void GameObject::DetachExtraTransformsBelowTheFirst(GameObject& go)
{
    // A second transform of a kept prefab object that hangs below the first makes every walk from
    // the game object down its tree come back to the game object: it is taken to the root.
    dynamic_array<ComponentPair>& list = go.m_Component;
    if (list.empty() || list[0].component == nullptr || !list[0].component->IsDerivedFrom<Transform>())
        return;
    Transform& first = *static_cast<Transform*>(list[0].component);
    for (size_t i = 1; i < list.size(); ++i)
    {
        Component* c = list[i].component;
        if (c == nullptr || !c->IsDerivedFrom<Transform>())
            continue;
        Transform& extra = *static_cast<Transform*>(c);
        if (!HasAncestor(extra, first))
            continue;
        ErrorStringObject("Transform hierarchy has a parent/child cycle; the transform was detached to the root",
                          extra.GetInstanceID());
        first.DestroyHierarchy();
        extra.DestroyHierarchy();
        extra.UnlinkFromParentList();
        extra.m_Father = nullptr;
    }
}

bool GameObject::EnsureSingleTransform(GameObject& go, bool keepRectTransformOff, bool repairPrefabs)
{
    NoteComponentListEdit();
    dynamic_array<ComponentPair>& list = go.m_Component;
    Transform* kept = nullptr;
    int found = 0;
    bool merged = false;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Component* c = list[i].component;
        if (c == nullptr || !c->IsDerivedFrom<Transform>())
            continue;
        ++found;
        Transform* t = static_cast<Transform*>(c);
        if (kept == nullptr)
        {
            kept = t;
            continue;
        }
        // Merging inside a prefab could break the objects that refer into it.
        if (!repairPrefabs && go.IsPersistent())
            return true;

        Transform* goingAway = t;
        Transform* survivor = kept;
        bool copy = false;
        if (t->GetTypeRecord() == kept->GetTypeRecord() || merged)
            copy = false;
        else if (kept->IsDerivedFrom<RectTransform>() && !keepRectTransformOff)
            copy = true;
        else
        {
            goingAway = kept;
            survivor = t;
            copy = true;
        }
        merged = true;
        kept = survivor;

        bool wasActive = false;
        SuspendRootActivity(*goingAway, wasActive);
        MergeTransformInto(*goingAway, *survivor, copy);
        const int removedAt = go.GetComponentIndex(goingAway);
        if (removedAt >= 0)
        {
            go.RemoveComponentAtIndex(static_cast<size_t>(removedAt));
            if (static_cast<size_t>(removedAt) <= i)
                --i; // i >= 1 here: the kept transform sits before t
        }
        DestroySingleObject(goingAway);
        ResumeRootActivity(*survivor, wasActive);
    }

    if (kept == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", go.GetInstanceID());
        kept = static_cast<Transform*>(AddComponent(go, TypeOf<Transform>()));
        if (kept != nullptr)
            kept->m_IsRepairStandIn = true;
    }

    const int at = kept != nullptr ? go.GetComponentIndex(kept) : -1;
    if (at > 0)
    {
        const ComponentPair pair = list[at];
        for (int i = at; i > 0; --i)
            list[i] = list[i - 1];
        list[0] = pair;
    }
    return found > 1;
}

void GameObject::MergeTransformInto(Transform& from, Transform& to, bool copy)
{
    // The links are edited directly below: take both trees out of their storage blocks first
    // (values go back to the transforms); the blocks are built again when next needed.
    from.DestroyHierarchy();
    to.DestroyHierarchy();
    // Damaged data may hang one of the two under the other: undo that link first so that "to"
    // never becomes its own child nor keeps a parent that is about to be destroyed.
    if (to.m_Father == &from)
    {
        to.UnlinkFromParentList();
        to.m_Father = nullptr;
    }
    if (from.m_Father == &to)
    {
        from.UnlinkFromParentList();
        from.m_Father = nullptr;
    }
    if (Transform* parent = from.m_Father)
    {
        if (to.m_Father == nullptr)
        {
            dynamic_array<Transform*>& siblings = parent->m_Children;
            for (size_t i = 0; i < siblings.size(); ++i)
                if (siblings[i] == &from)
                    siblings[i] = &to;
            to.m_Father = parent;
            from.m_Father = nullptr;
        }
        else
        {
            from.UnlinkFromParentList();
            from.m_Father = nullptr;
        }
    }
    dynamic_array<Transform*>& adopted = to.m_Children;
    for (size_t i = 0; i < from.m_Children.size(); ++i)
    {
        Transform* child = from.m_Children[i];
        child->m_Father = &to;
        bool present = false;
        for (size_t j = 0; j < adopted.size() && !present; ++j)
            present = adopted[j] == child;
        if (!present)
            adopted.push_back(child);
    }
    from.m_Children.clear();
    // The renderers and systems that followed either node follow the one left.
    to.TakeKeptNodeOf(from);
    if (copy)
        to.CopyLocalValuesForMerge(from);
}

void GameObject::SuspendRootActivity(Transform& t, bool& wasActive)
{
    wasActive = false;
    GameObject* root = t.GetRoot().GetGameObjectPtr();
    if (root != nullptr && root->IsActive())
    {
        wasActive = true;
        root->Deactivate(0);
    }
}

void GameObject::ResumeRootActivity(Transform& t, bool wasActive)
{
    if (!wasActive)
        return;
    if (GameObject* root = t.GetRoot().GetGameObjectPtr())
        root->Activate();
}
