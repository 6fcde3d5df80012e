#pragma once
// GameObject (the scene entity: layer, tag, own active flag, ordered component list whose first
// entry is the transform) and Component (anything that can sit in that list).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class GameObject;
class Transform;
struct MessageDescriptor;
struct MessageData;

class Component : public EditorExtension
{
    TARVO_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Component(MemLabel label) : EditorExtension(label) {}
    ~Component() override;

    void OnAfterLoad(uint32_t) override {}
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Operations components add, in this order.
    virtual uint32_t GetMessageMask() const { return 0; }
    virtual void OnMessageMaskChanged(uint32_t /*newMask*/) {}
    virtual void WillDestroy() {}
    virtual void Deactivate(int /*mode*/) {}
    virtual bool HasEnabledFlag() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    void SetGameObjectInternal(GameObject* go)
    {
        m_GameObject = go;
        m_ListedAtEdit = 0;
    }
    // True when the game object this component names lists it (a search of its list, unless a
    // sound-list check saw it there and no list lost or replaced an entry since).
    bool IsListedInGameObject() const;
    // Registration of a loaded component remembers the instance-ID map's removal count: while it is
    // unchanged the component is known to be in the map without a look-up.
    void NoteRegisteredAtRemovalCount(uint64_t removals)
    {
        m_RegisteredAtRemoval = static_cast<uint32_t>(removals + 1);
    }
    void NoteRegistrationUnknown() { m_RegisteredAtRemoval = 0; }
    bool IsKnownRegistered() const
    {
        return m_RegisteredAtRemoval == static_cast<uint32_t>(GetInstanceIDMapRemovalCount() + 1);
    }
    bool IsActive() const;

    void SendMessage(const MessageDescriptor& message, MessageData& data);
    // Delivers to this component alone when its class handles the message.
    void InvokeMessage(const MessageDescriptor& message, MessageData& data);

    // The link to the game object ("m_GameObject"; left out under the don't-transfer-component-
    // game-object flag). Subclasses call it first from their own routine; it is instantiated for
    // the six transfer kinds in ObjectTransfers.cpp.
    static const char* GetTypeString() { return "Component"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    friend class GameObject;
    GameObject* m_GameObject = nullptr;
    // The component-list edit count at which the game object's sound list was seen holding this
    // component; 0 when unknown.
    uint32_t m_ListedAtEdit = 0;
    uint32_t m_RegisteredAtRemoval = 0; // removal count + 1 at registration; 0 when unknown
};

// Counts edits that may drop or replace an entry of any game object's component list (appending
// does not count). A component marked at the current count is still listed where it was seen.
namespace objects_internal
{
extern std::atomic<uint32_t> g_ComponentListEdits;
}
inline uint32_t CurrentComponentListEdit()
{
    return objects_internal::g_ComponentListEdits.load(std::memory_order_relaxed);
}
void NoteComponentListEdit();

struct ComponentPair
{
    int32_t typeIndex = -1;
    Component* component = nullptr;

    static ComponentPair FromComponent(Component* c)
    {
        return {static_cast<int32_t>(c->GetTypeRecord()->runtimeTypeIndex), c};
    }

    // One element of the stored component list: the reference "component" (PPtr<Component>).
    static const char* GetTypeString() { return "ComponentPair"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// Membership in one of the two active lists (tagged, untagged): a circular list with a head each.
struct GameObjectListNode
{
    GameObjectListNode* next = nullptr;
    GameObjectListNode* prev = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertAfter(GameObjectListNode& head);
};

struct GameObjectActiveLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};
GameObjectActiveLists* GetGameObjectActiveLists();

enum GameObjectActivationState : uint32_t
{
    kGameObjectIdle = 0,
    kActivatingChildren = 1,
    kActivatingComponents = 2,
    kDeactivatingChildren = 4,
    kDeactivatingComponents = 8,
    kBeingDestroyed = 16,
};

class GameObject : public EditorExtension
{
    TARVO_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit GameObject(MemLabel label);
    ~GameObject() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    const char* GetName() const override { return m_Name.c_str() ? m_Name.c_str() : ""; }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    // Activity
    // Active in the hierarchy; the cached answer is read inline (update lists ask every frame).
    bool IsActive() const { return m_CachedActivity != 255 ? m_CachedActivity != 0 : ComputeIsActive(); }
    bool IsSelfActive() const { return m_IsActive; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int mode);
    void ActivateAwakeRecursively(int mode);
    void RefreshActivation();
    void UpdateActiveList();
    uint32_t GetActivationState() const { return m_ActivationState; }

    // Components
    size_t GetComponentCount() const { return m_Component.size(); }
    Component& GetComponentAtIndex(size_t i) const { return *m_Component[i].component; }
    const dynamic_array<ComponentPair>& GetComponentContainer() const { return m_Component; }
    void AddComponentInternal(Component* component);
    void AddComponentAtFront(Component* component);
    void AppendComponentPair(Component* component);
    // Adds the component (at the front or the end) and takes it into the game object's hide flags
    // and message mask, without the after-load call: the caller runs the component's own steps.
    void AttachComponentWithoutAwake(Component* component, bool atFront);
    void FinalizeAddedComponent(Component* component);
    void RemoveComponentAtIndex(size_t index);
    void ReplaceTransform(Transform* newTransform);
    int GetComponentIndex(const Component* component) const;
    Component* QueryComponentByType(const TypeRecord* type) const;
    Component* QueryComponentExactType(const TypeRecord* type) const;
    Transform* QueryTransform() const;
    template <typename T> T* QueryComponent() const { return static_cast<T*>(QueryComponentByType(TypeOf<T>())); }
    // What a visit of ForEachComponentOnce did with its component.
    enum class ComponentVisit
    {
        kSkipped, // not a receiver: not remembered
        kVisited,
        kStop, // the walk ends (the game object may be gone: it is touched no more)
    };
    // Visits each component that is there when the walk starts and still there when its turn
    // comes, and components a visit adds, once each. A visit may add or destroy components
    // (itself, earlier or later ones): the walk then starts again from the front and skips the
    // components already visited. A visit that destroys the game object itself ends the walk: the
    // game object is held by its instance ID and touched no more once the ID no longer finds it.
    // `visit` is called with (Component&, type index).
    template <typename Visit> void ForEachComponentOnce(Visit visit);

    // Messages
    void SendMessage(const MessageDescriptor& message, MessageData& data);
    bool WillHandleMessage(const MessageDescriptor& message)
    {
        // The answer FindMessageReceiver remembered for a message without scripts, while it holds.
        if ((message.options & kSendToScripts) == 0 && m_ReceiverAnswerAt == CurrentMessageReceiverChange() &&
            m_ReceiverAnswerMessage == message.messageID)
            return m_ReceiverAnswer;
        return FindMessageReceiver(message);
    }
    void UpdateMessageMask();
    uint32_t GetMessageMask() const { return m_MessageMask; }

    // Properties
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag);
    static void CopyPropertiesForClone(const GameObject& source, GameObject& target);

    // Lifecycle
    void WillDestroyGameObject();
    bool IsInActiveList() const { return m_ActiveListNode.IsLinked(); }
    bool IsInTaggedList() const;

    // Serialized form, class version 5: "m_Component" (left out under the don't-transfer-component-
    // game-object flag; version 4 and older stored (class ID, reference) pairs), "m_Layer",
    // "m_Name", "m_Tag", "m_IsActive". Instantiated for the six kinds in ObjectTransfers.cpp.
    static const char* GetTypeString() { return "GameObject"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Load repair: drops duplicate, unloadable and foreign components, fixes broken back links and
    // leaves exactly one transform at index 0 (see EnsureSingleTransform).
    void CheckConsistency() override;
    // Keeps one transform, merging the others into it (never in a persistent game object unless
    // `repairPrefabs`), adds a Transform when there is none and moves it to index 0. A
    // RectTransform wins over a plain Transform unless `keepRectTransformOff`. Answers whether
    // several transforms were found.
    static bool EnsureSingleTransform(GameObject& go, bool keepRectTransformOff, bool repairPrefabs);
    // A loaded transform that names this game object but was missing from its list joined it: the
    // transform the repair added meanwhile gives way to it, so one transform is left.
    void AdoptLoadedTransform(Transform& loaded);
    // Takes every later transform that hangs below the first to the root (kept prefab objects,
    // whose extra transforms are not merged away).
    static void DetachExtraTransformsBelowTheFirst(GameObject& go);
    // After this game object's data was read again: components of `previous` (instance IDs) that
    // still name it but are no longer listed (the repair's transform, say) are listed again.
    void RelistComponentsAfterReread(const dynamic_array<int32_t>& previous);
    // Moves `from`'s place in the hierarchy and its children to `to`; with `copy` also its local
    // position, rotation and scale.
    static void MergeTransformInto(Transform& from, Transform& to, bool copy);
    // Deactivates the root game object of `t` while its hierarchy is rebuilt; `wasActive` tells
    // ResumeRootActivity whether to activate it again.
    static void SuspendRootActivity(Transform& t, bool& wasActive);
    static void ResumeRootActivity(Transform& t, bool wasActive);

    // Serialization support: raw field access.
    // Layers index 32-bit masks elsewhere: a value from data outside 0..31 is refused (layer 0).
    void SetLayerFromData(uint32_t layer);
    void SetTagFromData(uint16_t tag) { m_Tag = tag; }
    void SetSelfActiveFromData(bool active) { m_IsActive = active; }
    // Raw write access: any edit may follow, so the components' listed marks are dropped.
    dynamic_array<ComponentPair>& GetComponentContainerInternal()
    {
        NoteComponentListEdit();
        return m_Component;
    }

  private:
    friend class ActivationPass;
    bool ComputeIsActive() const;
    void ActivateAwakeRecursivelyInternal(int mode, class ActivationAwakeQueue& queue);
    // The components' part of one game object's activation change, after its children.
    void FinishActivation(int mode, bool active, bool changed, class ActivationAwakeQueue& queue);
    void RemoveDuplicateEntries();
    // True when the repair would change nothing: a short list of distinct, available components
    // that name this game object and carry their type index, with the only transform first.
    bool IsComponentListSound() const;
    // WillHandleMessage's search of the list, remembering the answer for a message without scripts.
    bool FindMessageReceiver(const MessageDescriptor& message);
    void InsertComponentPair(size_t index, Component* component);

    // Ahead of the component array: the activity byte shares the first cache line with the
    // object header, which the update lists touch anyway.
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    mutable uint8_t m_CachedActivity = 255;
    dynamic_array<ComponentPair> m_Component;
    uint32_t m_ActivationState = kGameObjectIdle;
    uint32_t m_MessageMask = 0;
    // WillHandleMessage's last answer for a message without scripts, and the receiver-change
    // count it holds for (0: none).
    int32_t m_ReceiverAnswerMessage = -1;
    bool m_ReceiverAnswer = false;
    uint64_t m_ReceiverAnswerAt = 0;
    InternedString m_Name;
    GameObjectListNode m_ActiveListNode;

  public:
    // The component list's first entries live in the game object (a transform and up to three
    // components): no allocation of their own for most game objects. A longer list, or one that
    // had an entry erased, moves to owned memory.
    static constexpr size_t kInlineComponentCount = 4;

  private:
    ComponentPair m_InlineComponents[kInlineComponentCount];
};

inline bool Component::IsListedInGameObject() const
{
    if (m_GameObject == nullptr)
        return false;
    return m_ListedAtEdit == CurrentComponentListEdit() || m_GameObject->GetComponentIndex(this) != -1;
}

template <typename Visit> void GameObject::ForEachComponentOnce(Visit visit)
{
    // Instance IDs of the visited components: a few inline (the common case allocates nothing).
    constexpr size_t kInline = 16;
    int32_t inlineIDs[kInline];
    size_t inlineCount = 0;
    dynamic_array<int32_t> moreIDs(kMemTempAlloc);
    bool restarted = false;
    const int32_t selfID = GetInstanceID();
    // While nothing leaves the instance-ID map this game object is alive: no lookup per visit.
    const uint64_t removals = GetInstanceIDMapRemovalCount();
    auto visited = [&](int32_t id)
    {
        for (size_t k = 0; k < inlineCount; ++k)
            if (inlineIDs[k] == id)
                return true;
        for (int32_t other : moreIDs)
            if (other == id)
                return true;
        return false;
    };
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
            continue;
        const int32_t id = component->GetInstanceID();
        if (restarted && visited(id))
            continue;
        const ComponentVisit result = visit(*component, m_Component[i].typeIndex);
        if (result == ComponentVisit::kStop)
            return;
        if (result == ComponentVisit::kSkipped)
            continue;
        if (GetInstanceIDMapRemovalCount() != removals && InstanceIDToObjectNoLoad(selfID) != this)
            return;
        if (inlineCount < kInline)
            inlineIDs[inlineCount++] = id;
        else
            moreIDs.push_back(id);
        if (i >= m_Component.size() || m_Component[i].component == nullptr ||
            m_Component[i].component->GetInstanceID() != id)
        {
            restarted = true;
            i = size_t(-1);
        }
    }
}

inline bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

// The awake queues, run in index order by game-object activation and the loaders' after-load
// queue. Indices without a name (6, 10, 14) are reached only through the scripting bridge's table.
enum AwakeQueue : int
{
    kAwakeQueueManagers = 0,
    kAwakeQueueGameObjects = 1,
    kAwakeQueueTransforms = 2,
    kAwakeQueueTextures = 3,
    kAwakeQueueShaders = 4,
    kAwakeQueueMaterials = 5,
    kAwakeQueueOther = 7,
    kAwakeQueueCanvases = 8,
    kAwakeQueueRigidbodies = 9,
    kAwakeQueueColliders2D = 11,
    kAwakeQueueComponents = 12,
    kAwakeQueueAnimators = 13,
    kAwakeQueueScripts = 15,
    kAwakeQueueCount = 16,
};

// The awake-queue index of a class (0..15): the scripting bridge's per-class table when installed,
// else the class rules above. Shared by game-object activation and the loaders' after-load queue.
int GetAwakeQueueIndex(const TypeRecord* type);
void SetAwakeQueueIndexOverride(int (*perClassQueue)(const TypeRecord* type));
// The execution order the after-load queue sorts its script queue (15) by; 0 for every object
// until the scripting bridge installs its rule.
int32_t GetAwakeExecutionOrder(int32_t instanceID);
void SetAwakeExecutionOrderOverride(int32_t (*orderOfObject)(int32_t instanceID));

// Game-object class callbacks (create and free the active lists).
void GameObjectClassInit();
void GameObjectClassCleanup();
