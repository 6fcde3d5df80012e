/*
 * Implements game objects and their component lists: activation through the hierarchy, component
 * edits and message delivery. Switching an object on or off walks its subtree, updates each cached
 * activity and collects the components that became active; these are woken only after the walk.
 * Component edits keep three things in step: the pair list, each component's back pointer and the
 * combined message mask. Active objects are also linked into one of two global lists, tagged or
 * untagged, which exist between GameObjectClassInit and GameObjectClassCleanup.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"

#include <atomic>
#include <cstdio>

class GameBehaviour;
class Animator;
class Rigidbody;
class Rigidbody2D;
class Collider2D;
class Canvas;
class GameManager;
class Material;
class Shader;
class Texture;

namespace
{
// Null before class initialisation and after cleanup; code that uses the lists tests for this.
GameObjectActiveLists* g_ActiveLists = nullptr;
int (*g_AwakeQueueOverride)(const TypeRecord*) = nullptr;
int32_t (*g_AwakeExecutionOrderOverride)(int32_t) = nullptr;
} // namespace

namespace objects_internal
{
// Starts at 1: a mark of 0 never matches. Loading threads edit the lists they read.
std::atomic<uint32_t> g_ComponentListEdits{1};
} // namespace objects_internal
using objects_internal::g_ComponentListEdits;

// For edits that take a pair out or replace it. fetch_add returns the old value, so adding 1 gives
// the new one: from 4294967295 the counter becomes 0, and the second add moves it on to 1.
void NoteComponentListEdit()
{
    NoteMessageReceiverChange();
    // Zero is skipped on wrap-around: it stands for "not marked".
    if (g_ComponentListEdits.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
        g_ComponentListEdits.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Awake-queue index and the activation pass's queue

int GetAwakeQueueIndex(const TypeRecord* type)
{
    // An override answer outside the queue range, such as -1, means no opinion and falls through
    // to the built-in rules.
    if (g_AwakeQueueOverride != nullptr)
    {
        const int q = g_AwakeQueueOverride(type);
        if (q >= 0 && q < kAwakeQueueCount)
            return q;
    }
    // The first match wins, so the order counts: a Transform is also a Component and must be
    // caught before the general Component test. Tests with == take that one class only, so a class
    // derived from Material does not land in the material queue.
    if (type->IsDerivedFrom(TypeOf<Transform>()))
        return kAwakeQueueTransforms;
    if (type == TypeOf<GameBehaviour>())
        return kAwakeQueueScripts;
    if (type == TypeOf<GameObject>())
        return kAwakeQueueGameObjects;
    if (type == TypeOf<Animator>())
        return kAwakeQueueAnimators;
    if (type == TypeOf<Rigidbody>() || type == TypeOf<Rigidbody2D>())
        return kAwakeQueueRigidbodies;
    if (type->IsDerivedFrom(TypeOf<Collider2D>()))
        return kAwakeQueueColliders2D;
    if (type == TypeOf<Canvas>())
        return kAwakeQueueCanvases;
    if (type->IsDerivedFrom(TypeOf<Component>()))
        return kAwakeQueueComponents;
    if (type->IsDerivedFrom(TypeOf<GameManager>()))
        return kAwakeQueueManagers;
    if (type == TypeOf<Material>())
        return kAwakeQueueMaterials;
    if (type == TypeOf<Shader>())
        return kAwakeQueueShaders;
    if (type->IsDerivedFrom(TypeOf<Texture>()))
        return kAwakeQueueTextures;
    return kAwakeQueueOther;
}

void SetAwakeQueueIndexOverride(int (*perClassQueue)(const TypeRecord* type))
{
    g_AwakeQueueOverride = perClassQueue;
    NoteSeamInstalled("SetAwakeQueueIndexOverride", perClassQueue != nullptr);
}

// Objects have order 0 unless an override is installed.
int32_t GetAwakeExecutionOrder(int32_t instanceID)
{
    return g_AwakeExecutionOrderOverride != nullptr ? g_AwakeExecutionOrderOverride(instanceID) : 0;
}

void SetAwakeExecutionOrderOverride(int32_t (*orderOfObject)(int32_t instanceID))
{
    g_AwakeExecutionOrderOverride = orderOfObject;
    NoteSeamInstalled("SetAwakeExecutionOrderOverride", orderOfObject != nullptr);
}

// Objects that became active wait here until the pass is over, then receive OnAfterLoad(8)
// bucket by bucket; objects destroyed in the meantime are skipped.
class ActivationAwakeQueue
{
  public:
    // The ID is kept beside the pointer because the object may be gone by the time the queue is
    // served; the wake-up goes by the ID and does not dereference the stored pointer.
    struct Item
    {
        Object* object;
        int32_t instanceID;
    };

    ActivationAwakeQueue()
    {
        for (auto& q : m_Queues)
            q.set_memory_label(kMemTempAlloc);
    }

    void Add(Object* object)
    {
        m_Queues[GetAwakeQueueIndex(object->GetTypeRecord())].push_back({object, object->GetInstanceID()});
    }

    // Serves the buckets in ascending queue index, and within a bucket in the order of adding. An
    // OnAfterLoad that activates something else runs a pass with a queue of its own, so this one
    // does not grow meanwhile.
    void AwakeFromLoad(uint32_t mode)
    {
        for (auto& q : m_Queues)
        {
            for (size_t i = 0; i < q.size(); ++i)
            {
                // Looked up just before the call, since the OnAfterLoad of an earlier item may
                // have destroyed this one.
                Object* o = q[i].instanceID != 0 ? InstanceIDToObjectNoLoad(q[i].instanceID) : nullptr;
                if (o != nullptr)
                    o->OnAfterLoad(mode);
            }
        }
    }

  private:
    dynamic_array<Item> m_Queues[kAwakeQueueCount];
};

// ---------------------------------------------------------------------------------------------
// Active lists

void GameObjectListNode::Unlink()
{
    // A null next marks a node that is in no list, which makes repeated calls harmless.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    next = prev = nullptr;
}

// The node must be unlinked, as its old links are overwritten. The old first node's prev is set
// before head.next changes, because it is reached through head.next. In an empty list head.next is
// the head itself, so both its links end up at this node.
void GameObjectListNode::InsertAfter(GameObjectListNode& head)
{
    next = head.next;
    prev = &head;
    head.next->prev = this;
    head.next = this;
}

GameObjectActiveLists* GetGameObjectActiveLists()
{
    return g_ActiveLists;
}

void GameObjectClassInit()
{
    if (g_ActiveLists != nullptr)
        return;
    g_ActiveLists = TARVO_NEW(GameObjectActiveLists, kMemBaseObject)();
    // Each head is a sentinel in a ring: pointing at itself means empty, so linking and unlinking
    // need no null checks for neighbours.
    g_ActiveLists->tagged.next = g_ActiveLists->tagged.prev = &g_ActiveLists->tagged;
    g_ActiveLists->untagged.next = g_ActiveLists->untagged.prev = &g_ActiveLists->untagged;
}

void GameObjectClassCleanup()
{
    if (g_ActiveLists == nullptr)
        return;
    // Leave no dangling links in game objects that outlive the lists.
    for (GameObjectListNode* head : {&g_ActiveLists->tagged, &g_ActiveLists->untagged})
        while (head->next != head)
            head->next->Unlink();
    TARVO_DELETE(g_ActiveLists, kMemBaseObject);
    // With the pointer null, a later UpdateActiveList leaves objects unlinked instead of using
    // freed heads.
    g_ActiveLists = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

// Repairs a component that points to a game object whose list lacks it. The repair is a full add
// at the end of the list, OnAfterLoad included. A component without a game object passes.
void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || IsListedInGameObject())
        return;
    char text[512];
    snprintf(text, sizeof text, "CheckConsistency: GameObject does not reference component %s. Fixing.",
             GetClassName());
    ErrorStringObject(text, m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

// Fallback for component classes without an enabled state: it only warns and changes nothing.
void Component::SetEnabled(bool)
{
    char text[512];
    snprintf(text, sizeof text,
             "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
             GetClassName());
    WarningString(text);
}

void Component::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

// Reaches this component alone, whereas SendMessage goes to the receivers on the whole game
// object.
void Component::InvokeMessage(const MessageDescriptor& message, MessageData& data)
{
    GetMessageHandler().SendMessageTo(this, GetRuntimeTypeIndex(), message, data);
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(MemLabel label) : EditorExtension(label), m_Component(label)
{
    m_ActiveListNode.owner = this;
    // The list starts out in room inside the object itself, for kInlineComponentCount pairs.
    m_Component.assign_external_room(m_InlineComponents, kInlineComponentCount);
}

GameObject::~GameObject()
{
    // Does nothing if ReleaseBeforeDestroy already ran, since the node is then unlinked.
    m_ActiveListNode.Unlink();
}

void GameObject::ReleaseBeforeDestroy()
{
    // The active lists belong to the main thread; the destructor may run on the deletion worker.
    m_ActiveListNode.Unlink();
}

void GameObject::ResetDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

// A null name is stored as the empty string.
void GameObject::SetName(const char* name)
{
    // Built-in names share the common block; others get a counted copy under the object's label.
    m_Name.Create(name ? name : "", GetMemoryLabel());
}

// Passes the flags on to the components present now; ones added later copy them in
// FinalizeAddedComponent.
void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
}

void GameObject::OnAfterLoad(uint32_t mode)
{
    // 255 means "not computed". It has to be set before UpdateActiveList below, which asks for the
    // activity and would otherwise go by the old answer.
    if (mode == 3)
        m_CachedActivity = 255;
    UpdateMessageMask();
    UpdateActiveList();
}

namespace
{
// Null without a Transform, without a parent, or when the parent Transform has no game object.
// ComputeIsActive treats all three as a root.
const GameObject* ParentGameObject(const GameObject& go)
{
    Transform* t = go.QueryTransform();
    Transform* parent = t != nullptr ? t->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}
} // namespace

// Takes root A, its child B and B's child C, none cached. If all are switched on, asking C climbs
// to A and stores 1 in C, B and A. If B is switched off, the climb ends at B, C and B get 0, and A
// stays uncomputed. A persistent object counts as inactive.
bool GameObject::ComputeIsActive() const
{
    // Up to the first object that decides (inactive itself, a root, or under a parent whose answer
    // is cached), then every object on the way takes the answer: no recursion in deep hierarchies.
    const GameObject* decider = this;
    bool active;
    for (;;)
    {
        if (!decider->m_IsActive || decider->IsPersistent())
        {
            active = false;
            break;
        }
        const GameObject* parent = ParentGameObject(*decider);
        if (parent == nullptr)
        {
            active = true;
            break;
        }
        // The climb stops below the cached parent, so the parent's own mark is not written again.
        if (parent->m_CachedActivity != 255)
        {
            active = parent->m_CachedActivity != 0;
            break;
        }
        decider = parent;
    }
    // Repeats the same climb from this object and ends at the decider, so the hierarchy must not
    // change between the two loops.
    for (const GameObject* go = this;; go = ParentGameObject(*go))
    {
        go->m_CachedActivity = active ? 1 : 0;
        if (go == decider)
            break;
    }
    return active;
}

// A node does not record which list holds it, so the tagged list is searched; the cost grows with
// the number of tagged active objects.
bool GameObject::IsInTaggedList() const
{
    if (!m_ActiveListNode.IsLinked() || g_ActiveLists == nullptr)
        return false;
    for (const GameObjectListNode* n = g_ActiveLists->tagged.next; n != &g_ActiveLists->tagged; n = n->next)
        if (n == &m_ActiveListNode)
            return true;
    return false;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    // This is the activity within the hierarchy, not the own flag. Under an inactive parent the
    // code goes on and sets the flag, but the pass then finds no change and wakes no component
    // here.
    if (IsActive())
        return;
    if (m_ActivationState & kBeingDestroyed)
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    // Refuse re-entry before touching the own flag, so that a refused call changes nothing.
    if (m_ActivationState & 0xF)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    // Must be set before the pass, which works out the new activity from it.
    m_IsActive = true;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int mode)
{
    // Only an object active in the hierarchy has components to switch off. Otherwise clearing the
    // own flag is enough, as the activity stays false.
    if (IsActive())
    {
        if (m_ActivationState & 0xF)
        {
            ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
            return;
        }
        m_IsActive = false;
        ActivateAwakeRecursively(mode);
    }
    else
        m_IsActive = false;
}

void GameObject::RefreshActivation()
{
    // While the activity was never computed there is no earlier answer that could be outdated, so
    // no pass is run.
    if (m_CachedActivity != 255)
        ActivateAwakeRecursively(0);
}

// Two phases: first the whole subtree is switched, then the queued components wake up. An
// OnAfterLoad therefore finds the rest of the subtree already switched. A pure deactivation queues
// nothing.
void GameObject::ActivateAwakeRecursively(int mode)
{
    ActivationAwakeQueue queue;
    ActivateAwakeRecursivelyInternal(mode, queue);
    queue.AwakeFromLoad(8);
}

// Objects are entered parent first and finished children first. With A over B and C, and D under
// B, the entry order is A, B, D, C and the finishing order D, B, C, A.
void GameObject::ActivateAwakeRecursivelyInternal(int mode, ActivationAwakeQueue& queue)
{
    // Children before the parent's own components, walked with an explicit stack: hierarchies can
    // be deeper than the thread's stack allows. The child count is read again at every step, as
    // components switched on or off may change the hierarchy.
    struct Frame
    {
        GameObject* go;
        // Index of the next child to enter; the frame is finished once it reaches the child count.
        size_t nextChild;
        bool active;
        // False when the activity equals the one cached before the pass; the components are then
        // left alone.
        bool changed;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    // Entering the parent first matters: its cached activity is already renewed when a child asks
    // for its own.
    auto enter = [&stack](GameObject& go)
    {
        // An object still in another pass is not pushed, so neither it nor its subtree is walked
        // here.
        if (go.m_ActivationState & 0xF)
        {
            ErrorStringObject("GameObject is already being activated or deactivated.", go.GetInstanceID());
            return;
        }
        // An object without a cached answer counts as changed. A child switched off by its own
        // flag had 0 and gets 0 again when its parent is switched on, so it counts as unchanged.
        bool changed = true;
        if (go.m_CachedActivity != 255)
        {
            const bool was = go.m_CachedActivity != 0;
            go.m_CachedActivity = 255;
            changed = was != go.IsActive();
        }
        const bool active = go.IsActive();
        // Marks the object as busy until FinishActivation, so that a SetActive from a callback
        // that would start another pass on it is refused.
        go.m_ActivationState = active ? kActivatingChildren : kDeactivatingChildren;
        stack.push_back({&go, 0, active, changed});
    };
    enter(*this);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        Transform* t = top.go->QueryTransform();
        if (t != nullptr && top.nextChild < t->GetChildrenCount())
        {
            // `top` is not used after the push below, which may move the stack.
            if (GameObject* child = t->GetChild(top.nextChild++).GetGameObjectPtr())
                enter(*child);
            continue;
        }
        // Copied because pop_back removes the entry that `top` refers to.
        const Frame done = top;
        stack.pop_back();
        done.go->FinishActivation(mode, done.active, done.changed, queue);
    }
}

// Second half of the pass for one object, run after its children. Deactivate is called on the
// components at once, while newly active ones are only queued.
void GameObject::FinishActivation(int mode, bool active, bool changed, ActivationAwakeQueue& queue)
{
    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        // The size is read again each round, as a Deactivate call may edit the list.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* c = m_Component[i].component;
            if (c == nullptr)
                continue;
            if (active)
            {
                c->SetGameObjectInternal(this);
                queue.Add(c);
            }
            else
                c->Deactivate(mode);
        }
        if (active)
            UpdateActiveList();
        else
            m_ActiveListNode.Unlink();
    }
    // Needed for unchanged objects too: the busy mark was set on entry, and if it stayed, every
    // later pass over this object would be refused.
    m_ActivationState = kGameObjectIdle;
}

void GameObject::UpdateActiveList()
{
    // Unlinking first lets the object change lists after a tag change and meets InsertAfter's
    // demand for an unlinked node.
    m_ActiveListNode.Unlink();
    if (g_ActiveLists == nullptr || !IsActive())
        return;
    // Tag 0 means untagged. New nodes go to the front, so the latest one comes first.
    m_ActiveListNode.InsertAfter(m_Tag != 0 ? g_ActiveLists->tagged : g_ActiveLists->untagged);
}

// Inserting X at 1 into A, B, C appends an empty pair, shifts B and C up and writes X, giving A,
// X, B, C. The index may be at most the current size. The back pointer is left to the caller.
void GameObject::InsertComponentPair(size_t index, Component* component)
{
    NoteMessageReceiverChange();
    m_Component.push_back(ComponentPair());
    for (size_t i = m_Component.size() - 1; i > index; --i)
        m_Component[i] = m_Component[i - 1];
    m_Component[index] = ComponentPair::FromComponent(component);
}

void GameObject::AddComponentInternal(Component* component)
{
    NoteMessageReceiverChange();
    m_Component.push_back(ComponentPair::FromComponent(component));
    FinalizeAddedComponent(component);
}

void GameObject::AddComponentAtFront(Component* component)
{
    InsertComponentPair(0, component);
    FinalizeAddedComponent(component);
}

// Sets only the pair and the back pointer. Hide flags, message mask and OnAfterLoad are left out,
// so the mask is out of date until UpdateMessageMask runs, for instance from the game object's own
// OnAfterLoad.
void GameObject::AppendComponentPair(Component* component)
{
    NoteMessageReceiverChange();
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->SetGameObjectInternal(this);
}

// Does what FinalizeAddedComponent does except for calling OnAfterLoad, which remains for the
// caller.
void GameObject::AttachComponentWithoutAwake(Component* component, bool atFront)
{
    NoteMessageReceiverChange();
    if (atFront)
        InsertComponentPair(0, component);
    else
        m_Component.push_back(ComponentPair::FromComponent(component));
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    UpdateMessageMask();
}

// The back pointer comes first, because the component reaches its game object through it, and
// OnAfterLoad last, so that it finds flags and mask up to date.
void GameObject::FinalizeAddedComponent(Component* component)
{
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    UpdateMessageMask();
    // Mode 8 is the one the activation pass uses, so a component added to an active object wakes
    // up the same way.
    component->OnAfterLoad(IsActive() ? 8 : 0);
}

// Detaches the component without destroying it; the caller decides what becomes of it. An index
// past the end is ignored.
void GameObject::RemoveComponentAtIndex(size_t index)
{
    if (index >= m_Component.size())
        return;
    NoteComponentListEdit();
    Component* removed = m_Component[index].component;
    for (size_t i = index + 1; i < m_Component.size(); ++i)
        m_Component[i - 1] = m_Component[i];
    m_Component.pop_back();
    if (removed != nullptr)
        removed->SetGameObjectInternal(nullptr);
    // Sent after the pair has left the list, so the remaining components hear of it but the
    // removed one does not. For an empty slot the message carries null.
    MessageData data = MessageData::FromObject(TypeOf<Component>(), removed);
    SendMessage(kOnDidRemoveComponent, data);
    UpdateMessageMask();
}

// Expects the Transform in slot 0 whenever the list is not empty, as the cast is unchecked. The
// new Transform takes over the hierarchy place while the old one still exists, and keeps slot 0.
void GameObject::ReplaceTransform(Transform* newTransform)
{
    Transform* old = m_Component.size() > 0 ? static_cast<Transform*>(m_Component[0].component) : nullptr;
    if (old != nullptr)
        newTransform->TakeHierarchyPlaceOf(*old);
    NoteComponentListEdit();
    if (m_Component.size() == 0)
        m_Component.push_back(ComponentPair::FromComponent(newTransform));
    else
        m_Component[0] = ComponentPair::FromComponent(newTransform);
    FinalizeAddedComponent(newTransform);
    if (old != nullptr)
    {
        // Cut before destruction, so that the old Transform no longer leads back to this object,
        // which already has its successor.
        old->SetGameObjectInternal(nullptr);
        DestroySingleObject(old);
    }
}

// Gives -1 when the component is not in the list.
int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    return -1;
}

// A type and its descendants occupy consecutive runtime indices, so one unsigned comparison is
// enough. With index 10 and a count of 5, indices 10 to 14 match; 8 - 10 wraps to 4294967294 and
// fails. The first match in list order wins, or null if there is none.
Component* GameObject::QueryComponentByType(const TypeRecord* type) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (static_cast<uint32_t>(m_Component[i].typeIndex) - type->runtimeTypeIndex < type->descendantCount)
            return m_Component[i].component;
    return nullptr;
}

// Components of derived classes do not match here.
Component* GameObject::QueryComponentExactType(const TypeRecord* type) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (static_cast<uint32_t>(m_Component[i].typeIndex) == type->runtimeTypeIndex)
            return m_Component[i].component;
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    return static_cast<Transform*>(QueryComponentByType(TypeOf<Transform>()));
}

void GameObject::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int id = message.messageID;
    // A game object without a receiver (a transform change reaching a whole subtree, a message
    // switched off for a while) is not walked: the walk would skip every component.
    bool receives = false;
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr && handler.HasMessageCallback(static_cast<uint32_t>(pair.typeIndex), id))
        {
            receives = true;
            break;
        }
    if (!receives)
        return;
    // Handlers may add or remove components, their own included.
    ForEachComponentOnce(
        [&](Component& component, int32_t typeIndex)
        {
            const uint32_t t = static_cast<uint32_t>(typeIndex);
            // Tested again for each component, since an earlier handler may have changed the list
            // after the check above.
            if (!handler.HasMessageCallback(t, id))
                return ComponentVisit::kSkipped;
            MessageHandler::HandleMessage(handler.GetEntry(t), &component, id, data);
            return ComponentVisit::kVisited;
        });
}

bool GameObject::FindMessageReceiver(const MessageDescriptor& message)
{
    // Without scripts the answer follows from the list's classes and the handler's tables alone:
    // it is remembered for one message until either changes (a game object's message mask and
    // its transform tree each ask for the transform-change message).
    const bool memo = (message.options & kSendToScripts) == 0;
    // Read before the walk: should something change during it, the answer is stored under the
    // older count and no longer matches the current one.
    const uint64_t change = memo ? CurrentMessageReceiverChange() : 0;
    const MessageHandler& handler = GetMessageHandler();
    bool handles = false;
    for (const ComponentPair& pair : m_Component)
    {
        const uint32_t t = static_cast<uint32_t>(pair.typeIndex);
        if (handler.HasMessageCallback(t, message.messageID) && handler.CanHandleMessage(pair.component, t, message))
        {
            handles = true;
            break;
        }
    }
    if (memo)
    {
        // One answer is kept at a time; asking about another message replaces it.
        m_ReceiverAnswerAt = change;
        m_ReceiverAnswerMessage = message.messageID;
        m_ReceiverAnswer = handles;
    }
    return handles;
}

// Combines the components' masks by OR and tells the components only when the result differs from
// before. An object being destroyed gets mask 0 without any notice.
void GameObject::UpdateMessageMask()
{
    const uint32_t old = m_MessageMask;
    m_MessageMask = 0;
    if (m_ActivationState & kBeingDestroyed)
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            mask |= m_Component[i].component->GetMessageMask();
    m_MessageMask = mask;
    if (mask == old)
        return;
    // Each component gets the combined mask of the whole object, not just its own part.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->OnMessageMaskChanged(mask);
}

void GameObject::SetLayer(uint32_t layer)
{
    // A layer outside 0 to 31 is refused and the old one kept; SetLayerFromData falls back to
    // layer 0 instead.
    if (layer >= 32)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

// For loaded values: it sends no message to the components, unlike SetLayer.
void GameObject::SetLayerFromData(uint32_t layer)
{
    if (layer >= 32)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          GetInstanceID());
        layer = 0;
    }
    m_Layer = layer;
}

void GameObject::SetTag(uint32_t tag)
{
    // Stored in 16 bits, so tags must stay below 65536.
    m_Tag = static_cast<uint16_t>(tag);
    // Going from tag 0 to another or back moves an active object to the other list.
    UpdateActiveList();
    MessageData data;
    SendMessage(kOnLayersChanged, data);
}

// Copies the object's own fields, not its components, and runs no activation pass.
void GameObject::CopyPropertiesForClone(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.SetName(source.GetName());
    // The source's answer depends on its own parents, so the clone has to compute its own.
    target.m_CachedActivity = 255;
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so that a WillDestroy handler cannot activate the object
    // again. It also makes UpdateMessageMask yield 0 from here on.
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillDestroy();
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterClass_EditorExtension()
{
    RegisterNativeClass({&TypeContainer<EditorExtension>::rtti, TypeOf<Object>(), "EditorExtension", "", 18,
                         sizeof(EditorExtension), nullptr, true, false, nullptr, nullptr, nullptr});
}

void RegisterClass_Component()
{
    // Unlike EditorExtension, which passes null in this place, Component is registered with a
    // producer function.
    RegisterNativeClass({&TypeContainer<Component>::rtti, TypeOf<EditorExtension>(), "Component", "Tarvo", 2,
                         sizeof(Component), &ProduceObjectOfClass<Component>, false, false, nullptr, nullptr, nullptr});
}

void RegisterClass_GameObject()
{
    // The last entries pair GameObjectClassInit with GameObjectClassCleanup, which create and free
    // the active lists.
    RegisterNativeClass({&TypeContainer<GameObject>::rtti, TypeOf<EditorExtension>(), "GameObject", "", 1,
                         sizeof(GameObject), &ProduceObjectOfClass<GameObject>, false, false, &GameObjectClassInit,
                         nullptr, &GameObjectClassCleanup});
}
