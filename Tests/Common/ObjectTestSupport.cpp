/*
 * Brings up the object model for a test program and gives tests recording components, game object
 * builders and a matching teardown. A global googletest environment registers the engine's
 * classes, snapshots their numbering, adds the test classes and those of the suites, then builds
 * the message table. Handlers and component overrides append text to one shared event log, which
 * tests read to check what ran and in which order. The builders rely on the classes registered
 * during that set-up, so they are for use inside tests, not in static initialisers.
 */
#include "Tests/Common/ObjectTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
// The list is a local static so that it is constructed on first use. Suites add to it from static
// initialisers in other source files, whose order relative to this file's globals is not fixed.
std::vector<void (*)()>& SuiteClassLists()
{
    static std::vector<void (*)()> lists;
    return lists;
}

ClassTableSnapshot g_Snapshot;
std::string g_BuildLog;

// The receiver must be a RecordingComponent or a class derived from it, as nothing is checked
// here. The void pointer is read as a Component first and then cast down, so it must have been
// made from a Component pointer.
std::string TagOf(void* receiver)
{
    return static_cast<RecordingComponent*>(static_cast<Component*>(receiver))->tag;
}

void OnLayersChangedHandler(void* receiver, int, MessageData&)
{
    TestEventLog().push_back(TagOf(receiver) + ":layers");
}

// The message carries the removed component as an object pointer. A recording component is named
// by its tag, others by class name: receiver "a" logs "a:removed:b" for a component tagged "b".
void OnDidRemoveHandler(void* receiver, int, MessageData& data)
{
    Object* removed = static_cast<Object*>(data.value.objectValue);
    std::string what = removed->IsDerivedFrom<RecordingComponent>() ? static_cast<RecordingComponent*>(removed)->tag
                                                                    : removed->GetClassName();
    TestEventLog().push_back(TagOf(receiver) + ":removed:" + what);
}

void OnDidAddHandler(void* receiver, int, MessageData& data)
{
    Object* added = static_cast<Object*>(data.value.objectValue);
    std::string what = added->IsDerivedFrom<RecordingComponent>() ? static_cast<RecordingComponent*>(added)->tag
                                                                  : added->GetClassName();
    TestEventLog().push_back(TagOf(receiver) + ":added:" + what);
}

void OnTransformChangedHandler(void* receiver, int, MessageData& data)
{
    TestEventLog().push_back(TagOf(receiver) + ":tc:" + std::to_string(data.value.intValue));
}

// Logs a different text from the base class's ":tc:" entry, so the log shows which of the two
// handlers was chosen.
void OverridingTransformChangedHandler(void* receiver, int, MessageData&)
{
    TestEventLog().push_back(TagOf(receiver) + ":override-tc");
}

// Logs a fixed text, because WrongParameterComponent has no tag to read.
void WrongParameterHandler(void*, int, MessageData&)
{
    TestEventLog().push_back("wrong-parameter-handler");
}

void ScriptDispatch(void* receiver, int id, MessageData&)
{
    (void)receiver;
    TestEventLog().push_back(std::string("script:") + GetMessageDescriptor(id)->name);
}

// The answer comes from a flag on the instance, so a test can have two components of the same
// class answer differently.
bool ScriptCanHandle(void* receiver, int, MessageData&)
{
    return static_cast<ScriptedComponent*>(static_cast<Component*>(receiver))->scriptHasMethod;
}

void RegisterTestClasses()
{
    RegisterNativeClass({&TypeContainer<RecordingComponent>::rtti, TypeOf<Component>(), "RecordingComponent", "",
                         990001, sizeof(RecordingComponent), &ProduceObjectOfClass<RecordingComponent>, false, false,
                         nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<InheritingComponent>::rtti, TypeOf<RecordingComponent>(), "InheritingComponent",
                         "", 990002, sizeof(InheritingComponent), &ProduceObjectOfClass<InheritingComponent>, false,
                         false, nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<OverridingComponent>::rtti, TypeOf<RecordingComponent>(), "OverridingComponent",
                         "", 990003, sizeof(OverridingComponent), &ProduceObjectOfClass<OverridingComponent>, false,
                         false, nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<WrongParameterComponent>::rtti, TypeOf<Component>(), "WrongParameterComponent",
                         "", 990004, sizeof(WrongParameterComponent), &ProduceObjectOfClass<WrongParameterComponent>,
                         false, false, nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<ScriptedComponent>::rtti, TypeOf<Behaviour>(), "ScriptedComponent", "", 990005,
                         sizeof(ScriptedComponent), &ProduceObjectOfClass<ScriptedComponent>, false, false, nullptr,
                         nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<TestAsset>::rtti, TypeOf<NamedObject>(), "TestAsset", "", 990006,
                         sizeof(TestAsset), &ProduceObjectOfClass<TestAsset>, false, false, nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<ReferencingBehaviour>::rtti, TypeOf<Behaviour>(), "ReferencingBehaviour", "",
                         990007, sizeof(ReferencingBehaviour), &ProduceObjectOfClass<ReferencingBehaviour>, false,
                         false, nullptr, nullptr, nullptr});
}

// InheritingComponent is left out on purpose of the table, having only its base's handlers to fall
// back on. OverridingComponent registers the transform message alone. WrongParameterComponent
// declares float for that message where the others declare int. These calls must come before
// Build.
void RegisterTestHandlers()
{
    MessageHandler& h = GetMessageHandler();
    h.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnLayersChanged, &OnLayersChangedHandler, nullptr);
    h.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnDidRemoveComponent, &OnDidRemoveHandler,
                              TypeOf<Component>());
    h.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnTransformChanged, &OnTransformChangedHandler,
                              TypeOf<int>());
    h.RegisterMessageCallback(TypeOf<RecordingComponent>(), kOnDidAddComponent, &OnDidAddHandler, TypeOf<Component>());
    h.RegisterMessageCallback(TypeOf<OverridingComponent>(), kOnTransformChanged, &OverridingTransformChangedHandler,
                              TypeOf<int>());
    h.RegisterMessageCallback(TypeOf<WrongParameterComponent>(), kOnTransformChanged, &WrongParameterHandler,
                              TypeOf<float>());
    h.SetScriptCallbacks(TypeOf<ScriptedComponent>(), &ScriptDispatch, &ScriptCanHandle);
}

class ObjectModelEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The engine's start-up order: static init, class registration, indices, messages,
        // manager types, class init callbacks; then the graphics half and the matrix.
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        const RuntimeTypeArray& types = GetRuntimeTypes();
        g_Snapshot.count = types.count;
        // Copies the numbers under the class name, so the second index assignment below cannot
        // change the snapshot.
        for (size_t i = 0; i < types.count; ++i)
            g_Snapshot.indices[types.types[i]->className] = {types.types[i]->runtimeTypeIndex,
                                                             types.types[i]->descendantCount};

        // Test classes join the tree (indices are re-assigned; the snapshot keeps the engine's).
        RegisterTestClasses();
        // Suite lists run before the second numbering and before the message handler is
        // initialised, so classes they register take part in both. A list added after this loop is
        // not run.
        for (void (*registerClasses)() : SuiteClassLists())
            registerClasses();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        RegisterTestHandlers();
        CallTypeGraphicsInitCallbacks(*GetTypeRegistry());
        // The capture starts just before Build, which keeps output from the earlier start-up steps
        // out of the build log.
        ConsoleCapture capture;
        GetMessageHandler().Build();
        g_BuildLog = capture.Text();
    }

    void TearDown() override
    {
        CallTypeCleanupCallbacks(*GetTypeRegistry());
        ObjectModelStaticCleanup();
    }
};

// Initialising this constant registers the environment before main runs. Googletest takes
// ownership of the object, so it must not be deleted here.
const ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace

// The result is true for a new and for a repeated list alike, so a suite can use the call to
// initialise a static. Skipping repeats keeps a list from registering its classes twice.
bool AddSuiteClassList(void (*registerClasses)())
{
    // Two support headers of one suite may name the same list.
    for (void (*listed)() : SuiteClassLists())
        if (listed == registerClasses)
            return true;
    SuiteClassLists().push_back(registerClasses);
    return true;
}

const ClassTableSnapshot& GetEngineClassTableSnapshot()
{
    return g_Snapshot;
}

const std::string& BuildLogText()
{
    return g_BuildLog;
}

// One log serves the whole process and is returned by reference, so a test can clear it before the
// steps it wants to compare.
std::vector<std::string>& TestEventLog()
{
    static std::vector<std::string> log;
    return log;
}

// The log entry is written before the hooks run, so anything a hook logs follows it. In mode 8 the
// instance's own hook runs first, then the one shared by all instances; in other modes only the
// shared one can run.
void RecordingComponent::OnAfterLoad(uint32_t mode)
{
    TestEventLog().push_back(tag + ":awake:" + std::to_string(mode));
    if (mode == 8 && onAwake != nullptr)
        onAwake(this);
    if (onAnyAfterLoad != nullptr)
        onAnyAfterLoad(this, mode);
}

void RecordingComponent::Deactivate(int mode)
{
    TestEventLog().push_back(tag + ":deactivate:" + std::to_string(mode));
    if (onDeactivate != nullptr)
        onDeactivate(this);
}

void RecordingComponent::OnMessageMaskChanged(uint32_t mask)
{
    TestEventLog().push_back(tag + ":mask:" + std::to_string(mask));
}

// The transform is attached before activation, so the object already has it when Activate runs.
GameObject* MakeGameObject(const char* name, bool active)
{
    GameObject* go =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->ResetDefaults();
    go->SetName(name);
    Transform* t =
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentAtFront(t);
    if (active)
        go->Activate();
    return go;
}

// TestRectTransform declares no object class of its own, so it is not made through Produce by
// type. It is constructed in place in object memory and then given an instance id. It comes back
// without a game object.
TestRectTransform* MakeTestRectTransform()
{
    void* memory = TarvoObjectAllocate(sizeof(TestRectTransform), alignof(TestRectTransform), kMemBaseObject);
    return static_cast<TestRectTransform*>(
        Object::AllocateAndAssignInstanceID(new (memory) TestRectTransform(kMemBaseObject)));
}

// Only the root starts with its own active flag off, so no activation happens until the whole
// chain is linked. A depth of 3 gives "0", "1" and "2", each the parent of the next; a depth of 0
// gives null.
GameObject* MakeGameObjectChain(size_t depth, bool active)
{
    GameObject* root = nullptr;
    Transform* parent = nullptr;
    for (size_t i = 0; i < depth; ++i)
    {
        auto* go =
            static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetDefaults();
        go->SetName(std::to_string(i).c_str());
        go->SetSelfActiveFromData(i != 0);
        auto* t =
            static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The transform is passed as its own source, so no other object's values come in. The
        // parent is null for the first one.
        t->LinkAsCloneOf(*t, parent);
        go->AttachComponentWithoutAwake(t, true);
        if (root == nullptr)
            root = go;
        parent = t;
    }
    if (root == nullptr)
        return nullptr;
    // Runs once from the root, after the last link is made, rather than once per level.
    root->QueryTransform()->BuildHierarchy();
    if (active)
        root->Activate();
    return root;
}

// Walks in a loop, so a very deep chain uses no extra stack. A root without children is its own
// answer.
GameObject* DeepestFirstDescendant(GameObject* root)
{
    Transform* t = root->QueryTransform();
    while (t->GetChildrenCount() != 0)
        t = &t->GetChild(0);
    return t->GetGameObjectPtr();
}

// Does nothing for null, or when the instance id no longer leads to this same object.
void DestroyGameObjectTree(GameObject* go)
{
    if (go == nullptr || InstanceIDToObjectNoLoad(go->GetInstanceID()) != go)
        return;
    // A test may have started the destruction itself; the checked form would refuse a second one.
    if (go->GetActivationState() & kBeingDestroyed)
        DestroyGameObjectHierarchy(*go);
    else
        DestroyObjectChecked(go, false);
}

// The base class runs first, and the count rises for every mode, not just one.
void ReferencingBehaviour::OnAfterLoad(uint32_t mode)
{
    Behaviour::OnAfterLoad(mode);
    ++awakeCount;
}

// Calls Component's transfer rather than Behaviour's and handles the enabled flag itself. The
// order of these calls is the order of the stored fields, so moving one changes the stored form.
// The awake count is not stored.
template <typename TransferFunction> void ReferencingBehaviour::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(value, "value");
    transfer.Transfer(target, "target");
}

TARVO_IMPLEMENT_TRANSFERS(ReferencingBehaviour)
