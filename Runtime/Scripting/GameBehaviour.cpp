// In this file: construction and destruction; queries; calls; update lists; image filter; audio filter; loading and
// destruction; binding a script; loading; serialization of the native part; registration.

#include "Runtime/Scripting/GameBehaviour.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Modules/ImageFilterHooks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameBehaviourPropertyBinding.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/GameScriptExecutionOrder.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

// Binds a native behaviour to an instance of a managed script class and carries engine events to
// it. Binding takes a shared script cache, borrows its method table and creates or adopts the
// instance; the slot numbers checked below index that table. Joining the update lists wakes and
// enables the script, and the first frame, GUI or render call, or a queued call, runs its start
// step once. Script code may destroy or disable its own behaviour during a call, so the code tests
// the instance again before going on. Serialization binds the script first and then transfers the
// managed fields.
static_assert(int(kScriptUpdate) == int(kScriptMessageUpdate) &&
                  int(kScriptOnRenderObject) == int(kScriptMessageOnRenderObject) &&
                  int(kScriptStartCoroutine) == int(kScriptMessageCoroutineStart) &&
                  int(kScriptOnDidApplyAnimationProperties) == int(kScriptMessageOnDidApplyAnimationProperties) &&
                  int(kScriptFirstEngineMessage) == int(kScriptMessageCount),
              "the behaviour's slots are the script cache's message numbers");

namespace
{
// An object of another type counts as no script, so callers need only a null test.
GameScript* BehaviourScriptAssetOf(Object* object)
{
    return object != nullptr && object->IsDerivedFrom<GameScript>() ? static_cast<GameScript*>(object) : nullptr;
}

// The script asset of that instance ID, loaded when needed.
GameScript* BehaviourScriptAsset(int32_t instanceID)
{
    return instanceID != 0 ? BehaviourScriptAssetOf(DereferencePPtr(instanceID)) : nullptr;
}

// The script asset of that instance ID when it is in memory.
GameScript* BehaviourLoadedScript(int32_t instanceID)
{
    return instanceID != 0 ? BehaviourScriptAssetOf(InstanceIDToObjectNoLoad(instanceID)) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

GameBehaviour::GameBehaviour(MemLabel label)
    : Behaviour(label), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_RenderObjectNode(this)
{
    // The list is circular with the head as its own sentinel: an empty list is the head linked to
    // itself.
    m_Coroutines.prev = m_Coroutines.next = &m_Coroutines;
}

GameBehaviour::~GameBehaviour()
{
    // Every record left the list when the behaviour was deactivated or destroyed.
    m_Coroutines.prev = m_Coroutines.next = nullptr;
    m_GUINode.Unlink();
    if (m_GUILayoutCache != nullptr)
        m_GUILayoutCache->destroy(m_GUILayoutCache);
}

// Order matters here. Coroutines stop while the owner is still whole, the update nodes leave their
// lists before the script data goes, and the borrowed method table is cleared before the cache
// that owns it is released.
void GameBehaviour::ReleaseBeforeDestroy()
{
    // Coroutines still running (a behaviour never activated, or destroyed without deactivation)
    // must not call back into a freed owner.
    StopAllCoroutines();
    Behaviour::ReleaseBeforeDestroy();
    // The pointer is forgotten even when the audio module is absent, since there is then nobody to
    // hand the filter back to.
    if (m_AudioFilter != nullptr)
    {
        if (IAudio* audio = GetAudioModule())
            audio->DestroyScriptFilter(m_AudioFilter);
        m_AudioFilter = nullptr;
    }
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    m_Methods = nullptr;
    m_MethodCount = 0;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

ScriptingObjectPtr GameBehaviour::GetInstance() const
{
    const ScriptingGCHandle& h = GetManagedWrapper();
    return h.HasTarget() ? ScriptingGCHandleRecordTarget(h) : nullptr;
}

// Stricter than GetInstance: a managed object can outlive its native side, and its cached native
// pointer is then null. Code that has just called into a script tests this, because the script may
// have destroyed the behaviour during the call.
bool GameBehaviour::IsInstanceAlive() const
{
    ScriptingObjectPtr instance = GetInstance();
    return instance != nullptr && GetCachedNativePointer(instance) != nullptr;
}

ScriptingClassPtr GameBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

// Without a cache the kind is -1, which matches none of the kinds 0, 1 and 2 that the binding code
// accepts.
int32_t GameBehaviour::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : -1;
}

bool GameBehaviour::IsScriptableObjectKind() const
{
    const int32_t kind = GetScriptKind();
    return m_ScriptCache != nullptr && (kind == 1 || kind == 2);
}

bool GameBehaviour::IsStateMachineScript() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour;
}

// Behaviours without a cache sort as order 0, the same order AcquireScriptCache gives a class
// bound without a script asset.
int32_t GameBehaviour::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

bool GameBehaviour::HasStartOrMain() const
{
    return HasMethod(kScriptStart) || HasMethod(kScriptMain) || HasMethod(kScriptStartCoroutine) ||
           HasMethod(kScriptMainCoroutine);
}

// A script asset already in memory supplies the name; none is loaded for it. Otherwise the name is
// built from the bound class: namespace "Game" and class "Door" give "Game.Door", a class without
// a namespace gives "Door", and no class gives an empty string.
core::string GameBehaviour::GetScriptFullClassName() const
{
    if (GameScript* script = BehaviourLoadedScript(m_Script.GetInstanceID()))
        return script->GetScriptFullClassName();
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return core::string();
    core::string name;
    const char* ns = ScriptingClassGetNamespace(klass);
    if (ns != nullptr && ns[0] != '\0')
    {
        name = ns;
        name += ".";
    }
    name += ScriptingClassGetName(klass);
    return name;
}

// On a game object the behaviour has no name of its own: reads and writes go to the object. m_Name
// serves only behaviours without one, such as scriptable objects.
const char* GameBehaviour::GetName() const
{
    if (GameObject* go = GetGameObjectPtr())
        return go->GetName();
    return m_Name.c_str();
}

void GameBehaviour::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Folds the engine messages the script handles into 32 bits. Message i is looked up in slot
// kScriptFirstEngineMessage + i, after the script's own slots. IDs that differ by 32 share a bit:
// 5 and 37 both set bit 5, so a set bit means the script may handle a message, while a clear bit
// rules it out.
uint32_t GameBehaviour::GetMessageMask() const
{
    if (GetInstance() == nullptr)
        return 0;
    uint32_t mask = 0;
    const size_t count = GetMessageCount();
    for (size_t i = 0; i < count; ++i)
    {
        const MessageDescriptor* m = GetMessageDescriptor(static_cast<int>(i));
        if ((m->options & kSendToScripts) == 0 || !HasMethod(kScriptFirstEngineMessage + static_cast<int>(i)))
            continue;
        if (m->options & kUseComponentMessageMask)
            mask |= 1u << (m->messageID % 32);
    }
    return mask;
}

// ---------------------------------------------------------------------------------------------
// Calls

bool GameBehaviour::CallMethod(ScriptingMethodPtr method)
{
    // Nothing to call counts as success. False is kept for a script that threw, which is what lets
    // CallAwake disable a behaviour on failure without disabling those that have no Awake.
    if (method.IsNull())
        return true;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return true;
    return InvokeLogged(instance, method);
}

bool GameBehaviour::InvokeLogged(ScriptingObjectPtr instance, ScriptingMethodPtr method)
{
    // What ScriptingInvocation does for a call without arguments and with exception logging, less
    // the argument list it would clear on every Update.
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(method, instance, nullptr, &exception);
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, GetInstanceID(), nullptr);
    return false;
}

// The result says whether a method was found, not whether it succeeded: a method that throws has
// its exception logged and still gives true. Only instance methods without arguments are
// considered, including inherited ones.
bool GameBehaviour::CallMethodByName(const char* name)
{
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr || GetInstance() == nullptr)
        return false;
    ScriptingMethodPtr method =
        FindScriptingMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly | kScriptingMethodNoArguments);
    if (method.IsNull())
        return false;
    CallMethod(method);
    return true;
}

void GameBehaviour::CallAwake()
{
    // Set before the script runs, so that a call which leads back here through activation does not
    // wake it a second time.
    m_DidAwake = 1;
    CallMethod(GetMethod(kScriptInternalAwake));
    // An Awake that throws disables the behaviour, unless it also destroyed it. The result of the
    // internal step before it is not examined.
    if (!CallMethod(GetMethod(kScriptAwake)) && IsInstanceAlive())
        SetEnabled(false);
}

// Reached from the queued call as well as from the update, GUI, render and image paths; whichever
// comes first does the work. The flag is set before any script code runs, so a nested call returns
// at once.
void GameBehaviour::CallStartOnce()
{
    if (m_DidStart)
        return;
    m_DidStart = 1;
    // Main runs before Start, and for each name the coroutine slot is tried first. A script whose
    // Start is a coroutine fills kScriptStartCoroutine; that slot runs, and the plain kScriptStart
    // slot is passed over.
    for (int slot : {kScriptMainCoroutine, kScriptMain, kScriptStartCoroutine, kScriptStart})
    {
        // Coroutine slots hold what the plain slots drop: each name runs from one of its two.
        ScriptingMethodPtr m = GetMethod(slot);
        if (m.IsNull())
            continue;
        if (slot == kScriptMain && HasMethod(kScriptMainCoroutine))
            continue;
        if (slot == kScriptStart && HasMethod(kScriptStartCoroutine))
            continue;
        CallMethodOrCoroutine(m, nullptr);
        // Main may destroy the behaviour, and Start must then not run on a dead instance.
        if (!IsInstanceAlive())
            return;
    }
}

namespace
{
int GameBehaviourDelayedStart(Object* object, void*)
{
    static_cast<GameBehaviour*>(object)->CallStartOnce();
    return 0;
}
} // namespace

// Runs one update slot with all the checks: instance present, started, alive, method present,
// active. With a list node it may also replace the node's entry by a direct call, so that later
// frames skip these checks. Update, FixedUpdate and LateUpdate pass no node and so stay on the
// checked path.
void GameBehaviour::CallUpdateMethod(int slot, BehaviourListNode* node)
{
    // A script's wrapper is strongly held, so the record's cached object is the instance: no
    // handle-table read per frame.
    const ScriptingGCHandle& wrapper = GetManagedWrapper();
    const bool strong = wrapper.HasTarget() && wrapper.weakness == kGCHandleStrong;
    ScriptingObjectPtr instance = strong ? static_cast<ScriptingObjectPtr>(wrapper.cachedObject) : GetInstance();
    if (instance == nullptr || (m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour))
        return;
    if (!m_DidStart)
    {
        CallStartOnce();
        // Start may have destroyed the behaviour or bound another script, so the earlier pointer
        // cannot be used any further.
        instance = GetInstance();
    }
    // The start step, or a script earlier in the frame, may have destroyed this behaviour.
    if (instance == nullptr || GetCachedNativePointer(instance) == nullptr)
        return;
    // Looked up after the start step, because rebinding a script there replaces the method table.
    ScriptingMethodPtr m = GetMethod(slot);
    if (m.IsNull() || !IsActive())
        return;
    // Started, alive, active and strongly held: nothing left to check until the behaviour leaves
    // the list or loses its instance (UseCheckedListCalls), so the entry calls the method straight.
    const ScriptingDirectCall direct = GetScriptingMethodDirectCall(m);
    // The node will keep a raw instance pointer, so the handle must be strong and the instance
    // must be the one it holds. The fault reporter has to be accepted before the swap, since a
    // direct call does not pass through InvokeLogged. This frame still uses the checked call
    // below; the direct one starts with the list's next call.
    if (node != nullptr && direct != nullptr && strong && instance == wrapper.cachedObject &&
        node->SetFaultReporter(&ReportListFault))
        node->SetCall(direct, instance);
    InvokeLogged(instance, m);
}

template <int Slot> void GameBehaviour::CallFromList(void* target, void**)
{
    // The target was stored as a Behaviour pointer, so it is cast back to that type first and only
    // then down to this class. Going straight from void* would be wrong if the two addresses
    // differed.
    GameBehaviour* self = static_cast<GameBehaviour*>(static_cast<Behaviour*>(target));
    BehaviourListNode* node = Slot == kScriptUpdate        ? &self->m_UpdateNode
                              : Slot == kScriptFixedUpdate ? &self->m_FixedUpdateNode
                                                           : &self->m_LateUpdateNode;
    self->CallUpdateMethod(Slot, node);
}

// Logs what a direct call threw, against the owner's instance ID, or against 0 when there is no
// owner.
void GameBehaviour::ReportListFault(Behaviour* owner, void* exception)
{
    LogScriptingException(static_cast<ScriptingExceptionPtr>(exception), owner != nullptr ? owner->GetInstanceID() : 0,
                          nullptr);
}

// Puts the three nodes back on the checked path. ReleaseScriptInstance needs this before it drops
// the wrapper: a node left on its direct call would go on using the old instance pointer.
void GameBehaviour::UseCheckedListCalls()
{
    // The reporter stays: the direct call this replaces may be under way and still throw.
    const auto checked = [this](BehaviourListNode& node, BehaviourUpdateFunction update)
    { node.SetCall(update, static_cast<Behaviour*>(this)); };
    checked(m_UpdateNode, &CallFromList<kScriptUpdate>);
    checked(m_FixedUpdateNode, &CallFromList<kScriptFixedUpdate>);
    checked(m_LateUpdateNode, &CallFromList<kScriptLateUpdate>);
}

void GameBehaviour::Update()
{
    CallUpdateMethod(kScriptUpdate);
}

void GameBehaviour::FixedUpdate()
{
    CallUpdateMethod(kScriptFixedUpdate);
}

void GameBehaviour::LateUpdate()
{
    CallUpdateMethod(kScriptLateUpdate);
}

void GameBehaviour::CallOnRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    // The start step can destroy or deactivate the behaviour, hence the fresh tests before the
    // render call.
    CallStartOnce();
    if (IsInstanceAlive() && HasMethod(kScriptOnRenderObject) && IsActive())
        CallMethod(GetMethod(kScriptOnRenderObject));
}

// ---------------------------------------------------------------------------------------------
// Update lists

namespace
{
bool CallBehaviourGUI(void* behaviour, int32_t layoutFlag, int32_t skinIndex, int32_t display)
{
    return static_cast<GameBehaviour*>(behaviour)->DoGUI(layoutFlag, skinIndex, display);
}

bool BehaviourUsesGUILayout(void* behaviour)
{
    return static_cast<GameBehaviour*>(behaviour)->GetUseGUILayout();
}

int32_t BehaviourGUIDisplayMask(void* behaviour)
{
    return static_cast<GameBehaviour*>(behaviour)->GetGUIDisplayMask();
}
} // namespace

// The GUI module's calls on a member of its list (the cache getter is a friend: it reads the field).
OnGUILayoutCache* GameBehaviourGUILayoutCache(void* behaviour)
{
    return static_cast<GameBehaviour*>(behaviour)->m_GUILayoutCache;
}

namespace
{
const OnGUIBehaviourCalls kBehaviourGUICalls = {&CallBehaviourGUI, &GameBehaviourGUILayoutCache,
                                                &BehaviourUsesGUILayout, &BehaviourGUIDisplayMask};
} // namespace

// Without the GUI module the behaviour carries on and only its OnGUI stays uncalled; a console
// message says so.
void GameBehaviour::JoinGUIList()
{
    IIMGUI* gui = GetIMGUIModule();
    if (gui == nullptr)
    {
        PrintToConsole("OnGUI function detected on GameBehaviour, but not called, because IMGUI module is stripped.\n");
        return;
    }
    m_GUIClassValue = gui->GetOnGUITargetDisplays(GetClass());
    // The node is filled in before it is handed over, because the module reaches the behaviour
    // only through this pointer and the call table.
    m_GUINode.behaviour = this;
    m_GUINode.instanceID = GetInstanceID();
    m_GUINode.calls = &kBehaviourGUICalls;
    gui->AddOnGUIBehaviour(m_GUINode);
}

// False means that the behaviour took no part: no instance, no OnGUI, no module, or destroyed by
// its own start step. Otherwise the result is the module's. The module receives the address of the
// method's slot, so the table must stay in place during the call.
bool GameBehaviour::DoGUI(int32_t layoutFlag, int32_t skinIndex, int32_t display)
{
    if (GetInstance() == nullptr || !HasMethod(kScriptOnGUI))
        return false;
    CallStartOnce();
    IIMGUI* gui = GetIMGUIModule();
    if (gui == nullptr || !IsInstanceAlive())
        return false;
    return gui->DoOnGUI(display, m_GUILayoutCache, layoutFlag, skinIndex, &m_Methods[kScriptOnGUI], GetInstanceID());
}

// Queues the start step, joins the lists the script has methods for, then runs Awake (once per
// lifetime) and OnEnable (each time), and adds the image and audio filters last. A script that
// destroys or disables itself in Awake or OnEnable gets none of the later steps.
void GameBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsStateMachineScript())
        return;
    // Start is queued, not called here. An update or GUI call may get to it earlier through
    // CallStartOnce; the queued call then finds m_DidStart set and does nothing.
    if (HasStartOrMain())
        GetDelayedCallManager().CallDelayed(&GameBehaviourDelayedStart, GetInstanceID(), nullptr, nullptr,
                                            kDelayedCallFixedStep | kDelayedCallDynamicFrame | kDelayedCallFrameStart,
                                            -10.0f, 0.0f);
    const int order = GetExecutionOrder();
    if (HasMethod(kScriptUpdate))
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order, &CallFromList<kScriptUpdate>);
    if (HasMethod(kScriptFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order, &CallFromList<kScriptFixedUpdate>);
    if (HasMethod(kScriptLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order, &CallFromList<kScriptLateUpdate>);
    if (HasMethod(kScriptOnRenderObject))
        GetRenderObjectBehaviours().PushBack(m_RenderObjectNode);
    if (HasMethod(kScriptOnGUI))
        JoinGUIList();
    if (!m_DidAwake)
    {
        CallAwake();
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    if (HasMethod(kScriptOnEnable))
    {
        // Awake can leave the behaviour enabled but its game object inactive, in which case
        // OnEnable is not called yet.
        if (IsActive())
            CallMethod(GetMethod(kScriptOnEnable));
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    AddImageFilter();
    SetAudioFilterBypass(false);
}

// The nodes are unlinked first, so no list can call the script while it is being disabled. A
// script that was never woken gets no OnDisable. The instance is tested before each further step,
// because OnDisable itself may destroy it.
void GameBehaviour::RemoveFromManager()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_RenderObjectNode.Unlink();
    m_GUINode.Unlink();
    if (GetInstance() != nullptr)
        RemoveImageFilter();
    if (IsStateMachineScript() || GetInstance() == nullptr)
        return;
    if (IsInstanceAlive() && m_DidAwake)
        CallMethod(GetMethod(kScriptOnDisable));
    if (IsInstanceAlive() && m_DidAwake)
        CallMethod(GetMethod(kScriptOnDisableInternal));
    // The cancel must name the same ID, callback and null data as the call queued in AddToManager.
    // If it stayed queued, the start step could run on a disabled behaviour.
    if (IsInstanceAlive() && HasStartOrMain())
        if (DelayedCallManager* dcm = GetDelayedCallManagerPtr())
            dcm->CancelCallDelayed(GetInstanceID(), &GameBehaviourDelayedStart, nullptr, nullptr);
    if (IsInstanceAlive())
        SetAudioFilterBypass(true);
}

// ---------------------------------------------------------------------------------------------
// Image filter

namespace
{
void GameBehaviourRenderImage(Component& owner, Object* source, Object* destination)
{
    static_cast<GameBehaviour&>(owner).RenderImageFilter(source, destination);
}

bool OnRenderImageHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}
} // namespace

// Registers the script's OnRenderImage with its game object. The two flags come from attributes on
// the method itself, and the execution order is passed along. Behaviours without a game object or
// without the method are left out.
void GameBehaviour::AddImageFilter()
{
    const ImageFilterHooks& hooks = GetImageFilterHooks();
    GameObject* go = GetGameObjectPtr();
    if (hooks.add == nullptr || go == nullptr || !HasMethod(kScriptOnRenderImage))
        return;
    const ScriptingMethodPtr method = GetMethod(kScriptOnRenderImage);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ImageFilter filter;
    filter.owner = this;
    filter.render = &GameBehaviourRenderImage;
    filter.transformsToLDR = OnRenderImageHasAttribute(method, core.imageEffectTransformsToLDR);
    filter.opaque = OnRenderImageHasAttribute(method, core.imageEffectOpaque);
    filter.executionOrder = GetExecutionOrder();
    hooks.add(*go, filter);
}

void GameBehaviour::AddImageFilterIfRunning(Component& component)
{
    if (!component.IsDerivedFrom<GameBehaviour>())
        return;
    GameBehaviour& behaviour = static_cast<GameBehaviour&>(component);
    // Only a behaviour in its update lists has its filter registered.
    if (behaviour.GetInstance() != nullptr && behaviour.IsInUpdateLists())
        behaviour.AddImageFilter();
}

void GameBehaviour::RemoveImageFilter()
{
    const ImageFilterHooks& hooks = GetImageFilterHooks();
    GameObject* go = GetGameObjectPtr();
    if (hooks.remove == nullptr || go == nullptr || !HasMethod(kScriptOnRenderImage))
        return;
    // Only the owner and the callback are filled in, so these are what the removal has to go by.
    // Both must equal those given in AddImageFilter.
    ImageFilter filter;
    filter.owner = this;
    filter.render = &GameBehaviourRenderImage;
    hooks.remove(*go, filter);
}

// An image pass can come before the first update, so the start step runs here too if it is still
// due. Source and destination reach the script as managed wrappers, created on demand.
void GameBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    if (IsStateMachineScript() || GetInstance() == nullptr)
        return;
    CallStartOnce();
    if (!IsInstanceAlive() || !HasMethod(kScriptOnRenderImage))
        return;
    ScriptingInvocation invocation(GetInstance(), GetMethod(kScriptOnRenderImage));
    invocation.logContextInstanceID = GetInstanceID();
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(source));
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(destination));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// ---------------------------------------------------------------------------------------------
// Audio filter

FMOD::DSP* GameBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = GetAudioModule();
    if (audio == nullptr)
        return nullptr;
    // The filter is created lazily, and only for an active behaviour whose script reads audio. One
    // that exists is used whatever the active state, which is how RemoveFromManager can still
    // bypass it while the behaviour is going inactive.
    if (m_AudioFilter == nullptr && HasMethod(kScriptOnAudioFilterRead) && IsActive())
        m_AudioFilter = audio->CreateScriptFilter(*this);
    return m_AudioFilter != nullptr ? audio->GetOrCreateScriptFilterDSP(m_AudioFilter) : nullptr;
}

FMOD::DSP* GameBehaviour::GetAudioFilterDSP() const
{
    IAudio* audio = GetAudioModule();
    return audio != nullptr && m_AudioFilter != nullptr ? audio->GetScriptFilterDSP(m_AudioFilter) : nullptr;
}

void GameBehaviour::SetAudioFilterBypass(bool bypass)
{
    // A DSP is returned only when the audio module exists, so the module needs no null test of its
    // own below.
    if (FMOD::DSP* dsp = GetOrCreateAudioFilterDSP())
        GetAudioModule()->SetDSPBypass(dsp, bypass);
}

bool GameBehaviour::CallAudioFilterRead(ScriptingObjectPtr data, int channels)
{
    ScriptingMethodPtr method = GetMethod(kScriptOnAudioFilterRead);
    ScriptingObjectPtr instance = GetInstance();
    if (method.IsNull() || instance == nullptr || data == nullptr)
        return false;
    // Follows the runtime's calling convention: a reference argument is passed as the object
    // pointer, a value argument as the address of its value.
    void* arguments[2] = {data, &channels};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(method, instance, arguments, &exception);
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, GetInstanceID(), nullptr);
    return false;
}

// Coroutines end with deactivation and are not restarted by a later activation; the script has to
// start them again.
void GameBehaviour::Deactivate(int mode)
{
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

// ---------------------------------------------------------------------------------------------
// Loading and destruction

void GameBehaviour::OnAfterLoad(uint32_t mode)
{
    // The handled messages depend on the bound script, so the game object's mask is refreshed even
    // when no instance could be created.
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr)
        go->UpdateMessageMask();
    if (GetInstance() == nullptr)
    {
        Behaviour::OnAfterLoad(mode);
        return;
    }
    const bool stateMachine = IsStateMachineScript();
    const bool active = go != nullptr && go->IsActive();
    // Only a mode with bit 16 set reports applied animation properties. SmartReset passes 4, and 4
    // & 16 is 0, so a reset does not trigger it.
    if ((mode & 16) && active && !stateMachine)
    {
        CallMethod(GetMethod(kScriptOnDidApplyAnimationProperties));
        if (!IsInstanceAlive())
            return;
    }
    // An enabled behaviour on an active game object skips this branch, as AddToManager wakes it.
    // What remains is state machine scripts, disabled or inactive behaviours, and objects without
    // a game object.
    if (!(!stateMachine && GetEnabled() && active))
    {
        // Three cases, each at most once through m_DidAwake. A disabled behaviour on an active
        // object gets Awake alone. A scriptable object gets Awake and OnEnable. An enabled state
        // machine script gets both if it is shared between animators or is not persistent; a
        // persistent, unshared one gets neither.
        const bool awakeOnly = !stateMachine && !m_DidAwake && active;
        const bool scriptableObject =
            !m_DidAwake && m_ScriptCache != nullptr && !stateMachine && IsScriptableObjectKind();
        const bool stateMachineAwake =
            stateMachine && !m_DidAwake && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent()) && GetEnabled();
        if (awakeOnly || scriptableObject || stateMachineAwake)
        {
            CallAwake();
            if (!IsInstanceAlive())
                return;
        }
        // The flags were computed before CallAwake set m_DidAwake, so they still hold here.
        if (scriptableObject || stateMachineAwake)
        {
            CallMethod(GetMethod(kScriptOnEnable));
            if (!IsInstanceAlive())
                return;
        }
    }
    Behaviour::OnAfterLoad(mode);
}

void GameBehaviour::WillDestroy()
{
    // OnDisable or OnDestroy may ask for immediate destruction of the object being destroyed. The
    // flag turns that nested request into an error instead of running the callbacks again.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "GameBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = 1;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Scriptable objects never join the update lists, so RemoveFromManager does not send their
    // OnDisable; it is sent here, ahead of OnDestroy.
    if (IsScriptableObjectKind())
    {
        CallMethod(GetMethod(kScriptOnDisable));
        if (IsInstanceAlive())
            CallMethod(GetMethod(kScriptOnDisableInternal));
    }
    if (IsInstanceAlive())
        CallMethod(GetMethod(kScriptOnDestroy));
}

// Sends OnDisable to scriptable objects and to state machine scripts that are shared or not
// persistent. True also covers the cases with nothing to do; false means the instance is not alive
// at the end.
bool GameBehaviour::CallDisableBeforeUnload()
{
    if (GetInstance() == nullptr)
        return true;
    // The script asset is looked for in memory first and loaded only if it is not there. If
    // neither finds it, the instance is left without a call.
    if (m_Script.GetInstanceID() != 0 && BehaviourLoadedScript(m_Script.GetInstanceID()) == nullptr &&
        BehaviourScriptAsset(m_Script.GetInstanceID()) == nullptr)
        return true;
    if (m_ScriptCache != nullptr)
    {
        const bool stateMachine = IsStateMachineScript();
        if ((!stateMachine && IsScriptableObjectKind()) ||
            (stateMachine && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent())))
        {
            CallMethod(GetMethod(kScriptOnDisable));
            if (IsInstanceAlive())
                CallMethod(GetMethod(kScriptOnDisableInternal));
        }
    }
    return IsInstanceAlive();
}

void GameBehaviour::ResetWithContext()
{
    if (GetInstance() != nullptr && !IsGamePlaying())
        CallMethodByName("Reset");
}

// Native defaults come first and the script's own Reset second, so values the script sets are not
// overwritten.
void GameBehaviour::SmartReset(bool afterLoad)
{
    ResetDefaults();
    ResetWithContext();
    if (afterLoad)
        OnAfterLoad(4);
}

// ---------------------------------------------------------------------------------------------
// Binding a script

void GameBehaviour::ReportMissingScript() const
{
    // Warns only while playing, and only when no class is bound. An object without a game object,
    // or with an empty name, is shown as "<null>".
    if (!IsGamePlaying())
        return;
    if (m_ScriptCache != nullptr && m_ScriptCache->klass != nullptr)
        return;
    const GameObject* go = GetGameObjectPtr();
    const char* name = go != nullptr && go->GetName()[0] != '\0' ? go->GetName() : "<null>";
    WarningStringObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!", name).c_str(),
                        GetInstanceID());
}

// Null is always accepted, since it clears the script. On a game object, kinds 1 and 2 are
// refused. Without one, the first script may be of any kind; after that, an object holding kind 1
// or 2 refuses kind 0. For example, an object bound to kind 1 can change to kind 2 but not to 0.
bool GameBehaviour::CanAssignScript(GameScript* script) const
{
    if (script == nullptr)
        return true;
    const int32_t k = script->GetScriptType();
    if (GetGameObjectPtr() == nullptr)
    {
        if (m_Script.GetInstanceID() == 0)
            return true;
        if (IsScriptableObjectKind())
            return k != 0;
    }
    return k != 1 && k != 2;
}

void GameBehaviour::SetScript(const PPtr<GameScript>& scriptRef, ScriptingObjectPtr existing)
{
    // An unchanged reference leaves the current instance and its field values alone, and the
    // object passed as existing is not bound.
    if (scriptRef.GetInstanceID() == m_Script.GetInstanceID())
    {
        ReportMissingScript();
        return;
    }
    GameScript* script = BehaviourScriptAsset(scriptRef.GetInstanceID());
    if (CanAssignScript(script))
        m_Script = scriptRef;
    else
    {
        // A refused script leaves an empty reference, so the lookup below finds no asset and no
        // class.
        m_Script = PPtr<GameScript>();
        if (script != nullptr)
            script->ReleaseScriptCache();
    }
    GameScript* bound = BehaviourScriptAsset(m_Script.GetInstanceID());
    ScriptingClassPtr klass = bound != nullptr ? bound->GetClass() : nullptr;
    if (IsInUpdateLists())
    {
        // RemoveFromManager does not clear this flag itself. It is cleared first so that
        // UpdateListMembership can decide afresh afterwards. In between, the old instance gets its
        // OnDisable before it is replaced.
        m_InUpdateLists = 0;
        RemoveFromManager();
        CreateScriptInstance(klass, existing, bound);
        GameObject* go = GetGameObjectPtr();
        UpdateListMembership(go != nullptr && go->IsActive());
    }
    else
        CreateScriptInstance(klass, existing, bound);
    ReportMissingScript();
}

void GameBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    const bool wasInLists = IsInUpdateLists();
    if (wasInLists)
    {
        m_InUpdateLists = 0;
        RemoveFromManager();
    }
    // No asset is passed, so the cache comes from the class alone, with execution order 0.
    CreateScriptInstance(klass, existing, nullptr);
    if (wasInLists)
    {
        GameObject* go = GetGameObjectPtr();
        UpdateListMembership(go != nullptr && go->IsActive());
    }
}

// The list nodes go back to checked calls before the wrapper is dropped, and the method table is
// cleared before the cache is released, because it points into that cache.
void GameBehaviour::ReleaseScriptInstance()
{
    UseCheckedListCalls();
    if (GetManagedWrapper().HasTarget())
        SetManagedWrapper(nullptr);
    m_Methods = nullptr;
    m_MethodCount = 0;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

// With a script asset, both class and execution order come from the asset and the klass argument
// is not used. The reference taken here is given back in ReleaseScriptInstance or
// ReleaseBeforeDestroy.
bool GameBehaviour::AcquireScriptCache(ScriptingClassPtr klass, GameScript* script)
{
    GameScriptCache* cache = script != nullptr
                                 ? GetOrCreateScriptCache(script->GetClass(), this, script->GetExecutionOrder())
                                 : GetOrCreateScriptCache(klass, this, 0);
    if (cache == nullptr)
        return false;
    cache->AddRef();
    m_ScriptCache = cache;
    return true;
}

void GameBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, GameScript* script)
{
    ReleaseScriptInstance();
    if (!AcquireScriptCache(klass, script))
        return;
    const int32_t kind = m_ScriptCache->scriptType;
    if (IsGamePlaying() && kind != 0 && kind != 1 && kind != 2)
        WarningStringObject(ValidateScriptClass(kind, GetScriptFullClassName().c_str()).c_str(), GetInstanceID());
    // For other kinds the cache is kept, so the class can still be asked for, but there is no
    // method table and no instance: each later call finds nothing to run.
    if (kind != 0 && kind != 1 && kind != 2)
        return;
    // Kinds 1 and 2 are scriptable objects and do not get an instance on a game object.
    if ((kind == 1 || kind == 2) && GetGameObjectPtr() != nullptr)
        return;
    // Borrowed from the cache, valid only while this behaviour holds its reference. Set before the
    // instance exists, so that engine calls made by the constructor already find the slots.
    m_Methods = m_ScriptCache->methods.data();
    m_MethodCount = static_cast<uint32_t>(m_ScriptCache->methods.size());
    // An object that already exists is adopted as it is; no constructor runs for it here.
    if (existing != nullptr)
    {
        BindScriptingWrapper(existing, this);
        return;
    }
    // Bound before its constructor runs: the constructor may already call into the engine.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr instance = CreateScriptingWrapperWithConstructor(m_ScriptCache->klass, this, &exception);
    // An exception is logged in any mode, while the warning about a null instance is given only
    // during play.
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), nullptr);
    if (instance == nullptr && IsGamePlaying())
        WarningStringObject(
            Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()).c_str(),
            GetInstanceID());
}

void GameBehaviour::CreateScriptInstanceOfClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    // Going through the script asset is preferred, because SetScript also records the reference.
    // When the asset exists but is unsuitable, the error is logged and binding by class is still
    // tried below.
    if (GameScript* script = FindScriptByClass(klass))
    {
        const int32_t kind = script->GetScriptType();
        if ((kind == 0 || kind == 1 || kind == 2) && script->GetClass() != nullptr)
        {
            SetScript(PPtr<GameScript>(script->GetInstanceID()), existing);
            return;
        }
        if (script->GetClass() == nullptr)
            ErrorStringObject(Format("Instance of %s couldn't be created. All script needs to successfully compile "
                                     "first!",
                                     ScriptingClassGetName(klass))
                                  .c_str(),
                              GetInstanceID());
        else
            ErrorStringObject(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                                     "ScriptableObject.",
                                     ScriptingClassGetName(klass))
                                  .c_str(),
                              GetInstanceID());
    }
    RebuildScriptInstance(klass, existing);
}

void GameBehaviour::CopyScriptFrom(const GameBehaviour& other)
{
    // A source whose asset is in memory passes on its reference; otherwise only its class is
    // copied.
    if (BehaviourLoadedScript(other.m_Script.GetInstanceID()) != nullptr)
        SetScript(other.m_Script, nullptr);
    else
        CreateScriptInstanceOfClass(other.GetClass(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Loading

void GameBehaviour::BindScriptBeforeRead(int32_t scriptInstanceID, Object* script)
{
    // Bound already when a reference read before this behaviour asked for its instance: the
    // reference holds that instance.
    if (scriptInstanceID != 0 && m_Script.GetInstanceID() == scriptInstanceID && GetInstance() != nullptr)
        return;
    // The ID is set directly, not through SetScript, so neither the kind check nor the list
    // handling runs. When Transfer later reads the same reference, SetScript sees an equal ID and
    // keeps this instance.
    m_Script.SetInstanceID(scriptInstanceID);
    GameScript* asset = BehaviourScriptAssetOf(script);
    CreateScriptInstance(asset != nullptr ? asset->GetClass() : nullptr, nullptr, asset);
}

bool GameBehaviour::GetInstanceDataRange(const void** base, int32_t* size) const
{
    // On false both outputs are left untouched.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return false;
    *base = instance;
    *size = ScriptingClassGetInstanceSize(GetScriptingObjectClass(instance));
    return true;
}

bool GameBehaviour::ReportLayoutMismatch(uint32_t expectedBytes, uint64_t readBytes) const
{
    core::string name = "script unknown or not yet loaded";
    // Looked up in memory only, so that reporting an error does not start a load.
    if (m_Script.GetInstanceID() != 0)
        if (GameScript* script = BehaviourLoadedScript(m_Script.GetInstanceID()))
            name = Format("probably %s?", script->GetScriptFullClassName().c_str());
    // The message prints the two counts in the opposite order to the parameters: an expected 40
    // and a read 44 give "Read 44 bytes but expected 40 bytes". The result is true in every case.
    ErrorFormat("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but "
                "expected %d bytes)\nDid you #ifdef TARVO_EDITOR a section of your serialized properties in any of "
                "your scripts?",
                name.c_str(), static_cast<int>(readBytes), static_cast<int>(expectedBytes));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Serialization of the native part

template <typename TransferFunction> void GameBehaviour::Transfer(TransferFunction& transfer)
{
    // The order of the fields is the serialized format: base part, script reference, name,
    // alignment, then the managed fields.
    Behaviour::Transfer(transfer);
    // The script is bound from a local copy: binding creates the instance whose fields follow.
    PPtr<GameScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
    }
    // Must come before the instance is fetched below, since on a first read this call creates it.
    // The default for the second argument applies, so no existing object is adopted.
    if constexpr (TransferFunction::IsReading())
        SetScript(script);
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remapping pass may only visit references. The script is bound again only when the pass
        // writes changed references back.
        if (transfer.IsWriteBack())
            SetScript(script);
    }
    ScriptingObjectPtr instance = GetInstance();
    // Without an instance the managed fields are not transferred; the native part above stands
    // alone.
    if (instance == nullptr)
        return;
    ScriptingClassPtr klass = GetScriptingObjectClass(instance);
    if constexpr (TransferFunction::IsVersionTolerant())
        transfer.SetExpectedTypeName(ScriptingClassGetName(klass));
    TransferManagedObject(transfer, instance, klass, m_ScriptCache);
}

// The template is defined in this source file, so its instantiations have to be made here as well.
TARVO_IMPLEMENT_TRANSFERS(GameBehaviour)

// ---------------------------------------------------------------------------------------------
// Registration

namespace
{
void CallBehaviourMethodByName(Object* behaviour, const char* methodName)
{
    if (behaviour != nullptr && behaviour->IsDerivedFrom<GameBehaviour>())
        static_cast<GameBehaviour*>(behaviour)->CallMethodByName(methodName);
}

// The script rules of adding a script component of class `klass` to a game object.
bool CheckScriptComponent(const GameObject& go, void* scriptClass, core::string* error)
{
    ScriptingClassPtr klass = static_cast<ScriptingClassPtr>(scriptClass);
    const char* className = ScriptingClassGetName(klass);
    if (GameScript* script = FindScriptByClass(klass))
    {
        const char* name = script->GetScriptClassName().c_str();
        // A script whose cache has not been built yet counts as not initialized, whatever type it
        // would report.
        const int32_t kind = script->GetScriptCache() != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;
        const char* text = nullptr;
        // The first matching test chooses the message, so an editor script that is also abstract
        // is reported as an editor script. Only kScriptTypeBehaviour outside the editor folder
        // passes with no text.
        if (kind == kScriptTypeClassNotFound)
            text = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                   "in the script!";
        else if (script->IsEditorScript())
            text = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                   "outside the 'Editor' folder.";
        else if (kind == kScriptTypeInterface)
            text = "Can't add script behaviour %s. The script can't be an interface!";
        else if (kind == kScriptTypeAbstract)
            text = "Can't add script behaviour %s. The script class can't be abstract!";
        else if (kind == kScriptTypeNotInitialized)
            text = "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                   "finished and try again.";
        else if (kind == kScriptTypeGeneric)
            text = "Can't add script behaviour %s. Generic GameBehaviours are not supported!";
        else if (kind != kScriptTypeBehaviour)
            text = "Can't add script behaviour %s. The script needs to derive from GameBehaviour!";
        if (text != nullptr)
        {
            // The caller may pass null when it wants only the verdict.
            if (error != nullptr)
                *error = Format(text, name);
            return false;
        }
    }
    // One instance per game object for classes whose ancestry says so.
    ScriptingClassPtr single = GetParentTypeDisallowingMultipleInclusion(klass);
    if (single == nullptr)
        return true;
    const dynamic_array<ComponentPair>& components = go.GetComponentContainer();
    for (size_t i = 0; i < components.size(); ++i)
    {
        Component* c = components[i].component;
        if (c == nullptr || !c->IsDerivedFrom<GameBehaviour>())
            continue;
        // Behaviours with no class bound cannot conflict and are passed over.
        ScriptingClassPtr existing = static_cast<GameBehaviour*>(c)->GetClass();
        if (existing == nullptr || !ScriptingClassIsSubclassOf(existing, single))
            continue;
        if (error != nullptr)
        {
            *error = Format("Can't add '%s' to %s because a '%s' is already added to the game object!", className,
                            go.GetName(), ScriptingClassGetName(existing));
            if (existing != single)
                *error += Format("\nA GameObject can only contain one '%s' component.", ScriptingClassGetName(single));
        }
        return false;
    }
    return true;
}

// Binding problems are only logged, so adding the component succeeds even if no instance could be
// created.
bool SetupScriptOfNewBehaviour(Component& component, void* scriptClass)
{
    if (!component.IsDerivedFrom<GameBehaviour>())
        return true;
    static_cast<GameBehaviour&>(component).CreateScriptInstanceOfClass(static_cast<ScriptingClassPtr>(scriptClass));
    return true;
}

const ScriptComponentRules kScriptComponentRules = {&CheckScriptComponent, &SetupScriptOfNewBehaviour};

// The output is written only for behaviours; for other objects it stays as the caller set it.
bool ExecutionOrderOfBehaviour(Object* object, int32_t* order)
{
    if (object == nullptr || !object->IsDerivedFrom<GameBehaviour>())
        return false;
    *order = static_cast<GameBehaviour*>(object)->GetExecutionOrder();
    return true;
}

// Withdraws the hooks set in InitializeGameBehaviourClass, so that the engine no longer calls
// through them once the class is cleaned up.
void CleanupGameBehaviourClass()
{
    CleanupGameBehaviourPropertyBinding();
    SetScriptBehaviourExecutionOrder(nullptr);
    SetImageFilterSource(nullptr);
    SetInvokeByNameHandler(nullptr);
    SetScriptComponentRules(nullptr);
}
} // namespace

// Installs the hooks through which other parts of the engine reach behaviours: messages, calls by
// name, execution order, image filters and the rules for adding a component. A hook added here
// that outlives the class needs a matching reset in CleanupGameBehaviourClass.
void InitializeGameBehaviourClass()
{
    GetMessageHandler().SetScriptCallbacks(TypeOf<GameBehaviour>(), &GameBehaviour::CallMessage,
                                           &GameBehaviour::CanHandleMessage);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("GameBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeGameBehaviourPropertyBinding();
    SetInvokeByNameHandler(&CallBehaviourMethodByName);
    SetScriptBehaviourExecutionOrder(&ExecutionOrderOfBehaviour);
    SetImageFilterSource(&GameBehaviour::AddImageFilterIfRunning);
    // Passed by address, which works because the table is a constant with static lifetime.
    SetScriptComponentRules(&kScriptComponentRules);
}

void RegisterClass_GameBehaviour()
{
    // The native class list registered the class's identity; this fills in its implementation.
    CompleteNativeClass({&TypeContainer<GameBehaviour>::rtti, TypeOf<Behaviour>(), "GameBehaviour", "", 114,
                         sizeof(GameBehaviour), &ProduceObjectOfClass<GameBehaviour>, false, true,
                         &InitializeGameBehaviourClass, nullptr, &CleanupGameBehaviourClass});
}
