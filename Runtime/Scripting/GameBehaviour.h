#pragma once
// GameBehaviour: the component that carries one managed script object. It binds the script's
// instance, calls its lifecycle messages (Awake, OnEnable, Start, OnDisable, OnDestroy), joins the
// Update / FixedUpdate / LateUpdate lists for the messages the script implements, owns the
// script's running coroutines and delivers engine messages and calls by name to it. The same class
// hosts scriptable-object scripts, which have no game object.
//
// Which messages a class implements is decided once per class by its script cache; a behaviour
// holds a counted reference to the cache and a pointer to its method table.
#include "Runtime/Modules/IMGUIInterfaces.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

class AudioCustomFilter;
namespace FMOD
{
class DSP;
}
class GameScript;
class GameBehaviour;
struct GameScriptCache;
struct Coroutine;
struct MessageData;

// Intrusive circular list of a behaviour's coroutines (the head is a sentinel in the behaviour).
struct CoroutineListNode
{
    CoroutineListNode* prev = nullptr;
    CoroutineListNode* next = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

class GameBehaviour : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(GameBehaviour, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit GameBehaviour(MemLabel label);
    ~GameBehaviour() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetWithContext() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool HasInstanceDefinedLayout() const override { return true; }
    void BindScriptBeforeRead(int32_t scriptInstanceID, Object* script) override;
    bool GetInstanceDataRange(const void** base, int32_t* size) const override;
    bool ReportLayoutMismatch(uint32_t expectedBytes, uint64_t readBytes) const override;
    uint32_t GetMessageMask() const override;
    void WillDestroy() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;      // enter the update lists
    void RemoveFromManager() override; // leave the update lists

    // ---- binding a script ---------------------------------------------------------------------
    void SetScript(const PPtr<GameScript>& script, ScriptingObjectPtr existing = nullptr);
    void CreateScriptInstanceOfClass(ScriptingClassPtr klass, ScriptingObjectPtr existing = nullptr);
    void CopyScriptFrom(const GameBehaviour& other);
    // Binds a class (and optionally a script asset) and creates or binds the managed instance;
    // the object loader calls it when it produces a behaviour, before the data is read.
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, GameScript* script);
    int32_t GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    void SetScriptInstanceIDInternal(int32_t instanceID) { m_Script.SetInstanceID(instanceID); }

    // ---- queries ------------------------------------------------------------------------------
    // The managed instance (strongly held object, else the handle's target), or null.
    ScriptingObjectPtr GetInstance() const;
    // The managed instance still wraps this native object (a script may destroy its own component).
    bool IsInstanceAlive() const;
    ScriptingClassPtr GetClass() const;
    int32_t GetScriptKind() const;
    bool IsScriptableObjectKind() const;
    bool IsStateMachineScript() const;
    int32_t GetExecutionOrder() const;
    GameScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // Method-table entry `slot` (fixed slot or 29 + engine message number), null when absent.
    ScriptingMethodPtr GetMethod(int slot) const
    {
        if (m_Methods == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= m_MethodCount)
            return ScriptingMethodPtr();
        return m_Methods[slot];
    }
    core::string GetScriptFullClassName() const;
    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }

    // ---- calls ----------------------------------------------------------------------------------
    // Invokes `method` without arguments on the instance; a managed exception is logged with this
    // behaviour's instance ID. True when no exception was thrown.
    bool CallMethod(ScriptingMethodPtr method);
    // A parameterless method of the class or its bases, by name; false when there is none.
    bool CallMethodByName(const char* name);
    void CallAwake();
    // The start step (Main, then Start; each may be a coroutine), at most once.
    void CallStartOnce();
    void CallOnRenderObject() override;
    // The camera's image-filter callback: the start step, then "OnRenderImage" (source, destination).
    void RenderImageFilter(Object* source, Object* destination);
    // The image-filter source: an enabled, active behaviour's OnRenderImage joins its camera again.
    static void AddImageFilterIfRunning(Component& component);
    // Backs the script property useGUILayout (read by the GUI module).
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    // The GUI module's call of OnGUI (layout flag, skin index, display), after the start step; false
    // without an instance or OnGUI. True when the event was used.
    bool DoGUI(int32_t layoutFlag, int32_t skinIndex, int32_t display);
    // The displays whose events the class's OnGUI takes (bit d for display d), set on joining.
    int32_t GetGUIDisplayMask() const { return m_GUIClassValue; }
    const OnGUIListNode& GetGUINode() const { return m_GUINode; }
    // Asset unloading and script-manager shutdown: the disable messages of scriptable objects and
    // state machine scripts. True when the instance is still alive afterwards.
    bool CallDisableBeforeUnload();
    // ResetDefaults, ResetWithContext, then OnAfterLoad(4) when `afterLoad`.
    void SmartReset(bool afterLoad);

    // ---- audio ------------------------------------------------------------------------------------
    // The kit unit of the script's OnAudioFilterRead through the audio module: made on demand while
    // the behaviour is active and its class reads audio; null without an audio module.
    FMOD::DSP* GetOrCreateAudioFilterDSP();
    FMOD::DSP* GetAudioFilterDSP() const;
    void SetAudioFilterBypass(bool bypass);
    // Mixer thread: OnAudioFilterRead(data, channels) with a managed float array; false when there
    // is no instance or the call threw (logged).
    bool CallAudioFilterRead(ScriptingObjectPtr data, int channels);

    // ---- messages and calls by name (MessageInvocation.cpp) -------------------------------------
    ScriptingMethodPtr FindMethod(const char* name) const;
    // Calls `method` with at most one argument, converting it to the parameter; the exception
    // goes to `exception` (not logged).
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                ScriptingExceptionPtr* exception);
    // Invoke, log an exception, and start a coroutine when the method returned an enumerator.
    Coroutine* CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    static void CallMessage(void* behaviour, int messageID, MessageData& data);
    static bool CanHandleMessage(void* behaviour, int messageID, MessageData& data);

    // ---- coroutines (Coroutine.cpp) --------------------------------------------------------------
    // False when the coroutine cannot be started or its first step threw; `outRecord` is null when
    // it already finished during its first step.
    bool StartCoroutineImpl(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** outRecord);
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    ScriptingObjectPtr StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    Coroutine* StartCoroutineIfEnumerator(ScriptingMethodPtr method, ScriptingObjectPtr result);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByRecord(Coroutine* record);
    void StopAllCoroutines();
    size_t GetCoroutineCount() const;
    CoroutineListNode& GetCoroutineList() { return m_Coroutines; }

    // Serialized native part: Behaviour's, "m_Script", "m_Name". The script's own fields are
    // transferred by the managed-object serialization, which plugs in after these.
    static const char* GetTypeString() { return "GameBehaviour"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void ReleaseScriptInstance();
    bool AcquireScriptCache(ScriptingClassPtr klass, GameScript* script);
    bool CanAssignScript(GameScript* script) const;
    void ReportMissingScript() const;
    // From a list entry (`node`) the call may switch the entry to the direct form below.
    void CallUpdateMethod(int slot, BehaviourListNode* node = nullptr);
    // The list's function for a member in the checked form (target: the behaviour).
    template <int Slot> static void CallFromList(void* target, void** fault);
    // Logs a managed exception that the direct form handed back to the list.
    static void ReportListFault(Behaviour* owner, void* exception);
    void UseCheckedListCalls();
    bool InvokeLogged(ScriptingObjectPtr instance, ScriptingMethodPtr method);
    bool HasStartOrMain() const;
    bool HasMethod(int slot) const { return !GetMethod(slot).IsNull(); }
    // Joins / leaves the image filters of the game object's camera when the class has "OnRenderImage".
    void AddImageFilter();
    void RemoveImageFilter();
    // Joins the GUI module's OnGUI list (or says the module is missing).
    void JoinGUIList();
    friend OnGUILayoutCache* GameBehaviourGUILayoutCache(void* behaviour);

    // Declared in the order of the per-frame walk: what an Update dispatch reads (list node, method
    // table, start flag) shares the object's second cache line with nothing cold in between.
    PPtr<GameScript> m_Script;
    GameScriptCache* m_ScriptCache = nullptr;
    const ScriptingMethodPtr* m_Methods = nullptr;
    uint32_t m_MethodCount = 0;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_IsDestroying = 0;
    uint8_t m_UseGUILayout = 1;
    AudioCustomFilter* m_AudioFilter = nullptr; // owned through the audio module
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    IntrusiveListNode<Behaviour> m_RenderObjectNode;
    OnGUIListNode m_GUINode;
    OnGUILayoutCache* m_GUILayoutCache = nullptr; // made by the GUI module, freed through itself
    int32_t m_GUIClassValue = 1;
    CoroutineListNode m_Coroutines;
    core::string m_Name;
};

// Fixed method-table slots of the script cache.
enum ScriptMessageSlot
{
    kScriptUpdate = 0,
    kScriptLateUpdate = 1,
    kScriptFixedUpdate = 2,
    kScriptAwake = 3,
    kScriptInternalAwake = 4,
    kScriptStart = 5,
    kScriptMain = 6,
    kScriptOnRenderObject = 7,
    kScriptOnEnable = 8,
    kScriptOnDisable = 9,
    kScriptOnDisableInternal = 10,
    kScriptStartCoroutine = 11,
    kScriptMainCoroutine = 12,
    kScriptOnRenderImage = 13,
    kScriptOnGUI = 15,
    kScriptOnDestroy = 19,
    kScriptOnAudioFilterRead = 20,
    kScriptOnDidApplyAnimationProperties = 21,
    kScriptFirstEngineMessage = 29,
};

// Fills GameBehaviour's implementation (factory, size, init callback) into its entry of the native
// class list; the scripting class list runs it. Idempotent.
void RegisterClass_GameBehaviour();
// The init callback: message dispatch to scripts and the delayed calls by name.
void InitializeGameBehaviourClass();
