#pragma once
// Shared set-up of the object-model tests: the engine's start-up sequence once per process, plus a
// few test classes that record what happens to them.
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Index and descendant count of every registered class right after the engine's own classes were
// numbered, before the test classes joined the tree.
struct ClassTableSnapshot
{
    std::map<std::string, std::pair<uint32_t, uint32_t>> indices;
    size_t count = 0;
};
const ClassTableSnapshot& GetEngineClassTableSnapshot();

// Class lists of the layers above the object model that a suite needs (as the registration unit
// runs them in the player). Call from a static initialiser of the suite: the lists run once, after
// the test classes and before the message table is built, so they may register new classes.
bool AddSuiteClassList(void (*registerClasses)());

// Everything the recording test classes report, in order.
std::vector<std::string>& TestEventLog();

// A component that logs its after-load, deactivation and the messages it handles.
class RecordingComponent : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(RecordingComponent, Component)
  public:
    explicit RecordingComponent(MemLabel label) : Component(label) {}
    void OnAfterLoad(uint32_t mode) override;
    void Deactivate(int mode) override;
    uint32_t GetMessageMask() const override { return m_Mask; }
    void OnMessageMaskChanged(uint32_t mask) override;

    std::string tag;
    uint32_t m_Mask = 0;
    // Called from Deactivate / OnAfterLoad(8) when set.
    void (*onDeactivate)(RecordingComponent*) = nullptr;
    void (*onAwake)(RecordingComponent*) = nullptr;
    // Called from every instance's OnAfterLoad, any mode, when set (a loaded component cannot be
    // handed a hook of its own before it wakes).
    static inline void (*onAnyAfterLoad)(RecordingComponent*, uint32_t mode) = nullptr;
};

// Registers no handler of its own: handles messages through inheritance.
class InheritingComponent : public RecordingComponent
{
    TARVO_DECLARE_OBJECT_CLASS(InheritingComponent, RecordingComponent)
  public:
    explicit InheritingComponent(MemLabel label) : RecordingComponent(label) {}
};

// Registers its own handler for a message its base handles too.
class OverridingComponent : public RecordingComponent
{
    TARVO_DECLARE_OBJECT_CLASS(OverridingComponent, RecordingComponent)
  public:
    explicit OverridingComponent(MemLabel label) : RecordingComponent(label) {}
};

// Registers a handler with the wrong parameter type.
class WrongParameterComponent : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(WrongParameterComponent, Component)
  public:
    explicit WrongParameterComponent(MemLabel label) : Component(label) {}
};

// A behaviour whose class has script callbacks.
class ScriptedComponent : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(ScriptedComponent, Behaviour)
  public:
    explicit ScriptedComponent(MemLabel label) : Behaviour(label) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    bool scriptHasMethod = false;
};

// A behaviour with serialized fields: a number, its enabled flag and a reference.
class ReferencingBehaviour : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(ReferencingBehaviour, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit ReferencingBehaviour(MemLabel label) : Behaviour(label) {}
    void OnAfterLoad(uint32_t mode) override;
    void AddToManager() override {}
    void RemoveFromManager() override {}
    static const char* GetTypeString() { return "ReferencingBehaviour"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t value = 0;
    PPtr<Object> target;
    int awakeCount = 0;
};

// A concrete asset class over NamedObject.
class TestAsset : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(TestAsset, NamedObject)
  public:
    explicit TestAsset(MemLabel label) : NamedObject(label) {}
};

// A RectTransform that also records the 2D position it takes over in a merge.
class TestRectTransform : public RectTransform
{
  public:
    explicit TestRectTransform(MemLabel label) : RectTransform(label) {}
    void CopyLocalValuesForMerge(const Transform& from) override
    {
        RectTransform::CopyLocalValuesForMerge(from);
        anchoredX = from.GetLocalPosition().x;
        anchoredY = from.GetLocalPosition().y;
    }
    float anchoredX = 0.0f;
    float anchoredY = 0.0f;
};
// A registered TestRectTransform.
TestRectTransform* MakeTestRectTransform();

// Log text captured while the environment built the message matrix.
const std::string& BuildLogText();

// Convenience: a registered game object with a transform, named, optionally active.
GameObject* MakeGameObject(const char* name, bool active);
template <typename T> T* AddComponent(GameObject* go, const char* tag = "")
{
    T* c = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if constexpr (std::is_base_of_v<RecordingComponent, T>)
        c->tag = tag;
    go->AddComponentInternal(c);
    return c;
}
// Destroys the game object, its components and its children's subtrees.
void DestroyGameObjectTree(GameObject* go);
// Deeper than a recursive walk of the hierarchy survives on the main thread's stack.
constexpr size_t kDeepHierarchy = 100000;
// A chain of `depth` game objects, each the only child of the one before (names "0", "1", ...),
// linked in one go as a copy is (setting parents one by one takes time in the square of the
// depth). The root is activated when `active`; the others are active themselves. Answers the root.
GameObject* MakeGameObjectChain(size_t depth, bool active);
// The deepest game object below `root` along first children.
GameObject* DeepestFirstDescendant(GameObject* root);
