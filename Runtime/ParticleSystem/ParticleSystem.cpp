/*
 * Ties a particle component to its lifecycle, to the per-process list of systems to update and to
 * the data it shares with jobs. Settings and playback state belong to the component alone, while
 * the particle arrays and module set live until the last reference on the arrays is released. A
 * load or a reset prepares the modules and may list the system; deactivation and the release
 * before destruction first wait for jobs, then take it off the list. Class initialisation has to
 * run before systems can be listed or given automatic seeds, since both go through the globals it
 * creates.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/ParticleEmitter.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <ctime>

namespace
{
ParticleSystemGlobals* g_ParticleGlobals = nullptr;

constexpr int32_t kParticleSystemRendererClassID = 199;
// OnAfterLoad's mode of a load that only restores the object (nothing starts).
constexpr uint32_t kRestoreOnlyMode = 16;

// The module set has no count of its own: the arrays' count stands for both, so call this only
// after Release() on the arrays has returned true.
void FreeShared(ParticleArrays* arrays, ParticleModuleSet* modules)
{
    TARVO_DELETE(modules, kMemParticles);
    TARVO_DELETE(arrays, kMemParticles);
}
} // namespace

ParticleSystemGlobals* GetParticleSystemGlobals()
{
    return g_ParticleGlobals;
}

uint32_t GetParticleSeedGeneratorStart()
{
    const int64_t fixed = GetPlatformSettings().particleSeed;
    // Zero is a valid fixed seed; a negative setting selects the clock. The cast keeps the low 32
    // bits, so 4294967301 would start the generator at 5.
    if (fixed >= 0)
        return static_cast<uint32_t>(fixed);
    return static_cast<uint32_t>(std::time(nullptr));
}

void ReleaseParticleJobData(ParticleJobData& data)
{
    if (data.arrays != nullptr && data.arrays->Release())
        FreeShared(data.arrays, data.modules);
    // Clearing the pointers makes a second call on the same data do nothing instead of dropping
    // the count twice.
    data = ParticleJobData();
}

// No reference is added here: the one the destructor releases is the one the arrays start with.
ParticleSystem::ParticleSystem(MemLabel label)
    : Component(label), m_Arrays(TARVO_NEW(ParticleArrays, kMemParticles)()),
      m_Settings(TARVO_NEW(ParticleSystemSettings, kMemParticles)()),
      m_State(TARVO_NEW(ParticlePlaybackState, kMemParticles)()),
      m_Modules(TARVO_NEW(ParticleModuleSet, kMemParticles)())
{
}

ParticleSystem::~ParticleSystem()
{
    // The update job, the update list and the shape's mesh were let go in ReleaseBeforeDestroy:
    // the destructor may run on the deletion worker.
    TARVO_DELETE(m_State, kMemParticles);
    // State and settings are not reference counted, although update jobs hold plain pointers to
    // them, so no update job may still be running at this point.
    TARVO_DELETE(m_Settings, kMemParticles);
    // A job may still read the particles: only the last reference frees them.
    if (m_Arrays->Release())
        FreeShared(m_Arrays, m_Modules);
}

// Pair each call with one ReleaseParticleJobData. Copying the returned struct copies pointers
// without raising the count, so release just one of the copies.
ParticleJobData ParticleSystem::AcquireJobData()
{
    m_Arrays->AddReference();
    return ParticleJobData{m_Arrays, m_Modules};
}

template <typename TF> void ParticleSystem::Transfer(TF& transfer)
{
    Component::Transfer(transfer);
    TransferParticleSystemFields(transfer, *m_Settings, *m_State, *m_Modules, GetInstanceID());
}

TARVO_IMPLEMENT_TRANSFERS(ParticleSystem)
// For type trees built from a system directly (as the stored-form checks do).
template void ParticleSystem::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);

void ParticleSystem::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    if (mode == kRestoreOnlyMode)
        return;
    // Mode 0, a missing game object or an inactive component ends the load here: the modules are
    // not seeded and the system is neither played nor listed.
    if (GetGameObjectPtr() == nullptr || !IsActive() || mode == 0)
        return;
    m_Modules->initialModule.Reseed(*m_Settings);
    m_Modules->lightsModule.SeedDistribution(m_Settings->randomSeed);
    // The update job reads the mesh cache that resolving rebuilds.
    SyncJobs(false);
    m_Modules->shapeModule.AfterLoad(this, *m_Settings);
    m_Modules->forceModule.SeedFrameRandom(*m_Settings);
    m_Modules->noiseModule.ResetScrollOffset();
    m_Modules->collisionModule.SeedRandom(m_Settings->randomSeed);
    // With the script flags cleared, EnsureArraysForModules lets the 3D flags follow the modules
    // alone again.
    m_State->nonProcedural = false;
    m_State->scriptUsed3DRotation = false;
    m_State->scriptUsed3DSize = false;
    m_State->maxScriptParticleSize = 0.0f;
    if (IsGamePlaying() && m_Settings->playOnAwake)
        Play();
    // Particles already present need updating even when the system is not playing. If it is listed
    // by now, AddToUpdateList returns at once.
    if (m_Arrays->Count() > 0 || IsPlaying())
        AddToUpdateList();
}

void ParticleSystem::ResetWithContext()
{
    Component::ResetWithContext();
    if (GameObject* go = GetGameObjectPtr())
    {
        const TypeRecord* renderer = FindTypeByPersistentClassID(kParticleSystemRendererClassID);
        // A renderer is added just when the object has none, so repeated resets do not stack them
        // up. A failed add is logged if it gave a text, and the reset carries on.
        if (renderer != nullptr && go->QueryComponentByType(renderer) == nullptr)
        {
            core::string error;
            if (AddComponent(*go, renderer, &error) == nullptr && !error.empty())
                LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeError, GetInstanceID(), "%s", error.c_str());
        }
    }
    // Defaults come first, because the seed drawn next is stored in the same settings object.
    // Without the globals the default seed stays.
    m_Settings->ResetDefaults();
    if (g_ParticleGlobals != nullptr)
        m_Settings->randomSeed = g_ParticleGlobals->seedGenerator.Next();
    m_Modules->initialModule.Reset();
    m_Modules->emissionModule.Reset();
    m_Modules->collisionModule.Reset();
    m_Modules->triggerModule.Reset();
    m_Modules->subModule.Reset();
}

void ParticleSystem::ReleaseBeforeDestroy()
{
    // The update job reads the settings and the state the destructor frees.
    if (jobPending)
    {
        // This waits on the fence directly rather than through SyncJobs, so the results of the
        // last job are not applied to a component about to go.
        jobPending = false;
        WaitForJobFence(updateFence);
    }
    // The list holds raw pointers, so the system must leave it before its memory is freed.
    RemoveFromUpdateList();
    m_Modules->shapeModule.DetachFromMesh();
    m_Modules->lightsModule.Release();
    Component::ReleaseBeforeDestroy();
}

void ParticleSystem::Deactivate(int mode)
{
    // The geometry jobs read the arrays this clears.
    SyncJobs(true);
    Component::Deactivate(mode);
    m_State->playState = 0;
    m_Arrays->Resize(0);
    RemoveFromUpdateList();
    // No particles are left to bound (a removed system is deactivated first).
    if (ParticleSystemRenderer* renderer = FindParticleSystemRenderer(*this))
        renderer->ForgetWorldBounds();
}

void ParticleSystem::EnsureArraysForModules()
{
    EnsureArraysForModules(*m_Modules, *m_State, *m_Arrays);
}

// Enables what the modules need, then drops the 3D flags nobody asked for. For example, with
// size3D off but scriptUsed3DSize set, has3DSize keeps its value; once the script flag is cleared
// too, the next call turns it off.
void ParticleSystem::EnsureArraysForModules(const ParticleModuleSet& m, const ParticlePlaybackState& state,
                                            ParticleArrays& a)
{
    bool need3DRotation = false, need3DSize = false;
    if (m.initialModule.enabled)
    {
        if (m.initialModule.rotation3D)
        {
            a.Enable3DRotation();
            need3DRotation = true;
        }
        if (m.initialModule.size3D)
        {
            a.Enable3DSize();
            need3DSize = true;
        }
    }
    if (m.rotationModule.enabled || m.rotationBySpeedModule.enabled)
        a.EnableAngularVelocity();
    if ((m.rotationModule.enabled && m.rotationModule.separateAxes) ||
        (m.rotationBySpeedModule.enabled && m.rotationBySpeedModule.separateAxes))
    {
        a.Enable3DRotation();
        need3DRotation = true;
    }
    const MinMaxCurveMode inheritMode = m.inheritVelocityModule.m_Curve.GetMode();
    // Per-particle emitter velocity is requested just for the Initial mode with a curve that
    // varies; with the other curve modes this creates no array.
    if (m.inheritVelocityModule.enabled && m.inheritVelocityModule.GetMode() == InheritVelocityMode::Initial &&
        (inheritMode == MinMaxCurveMode::Curve || inheritMode == MinMaxCurveMode::RandomBetweenCurves))
        a.EnableEmitterVelocity();
    if (m.trailModule.enabled)
        a.EnableTrails();
    else
        a.hasTrails = false; // the trail memory stays
    if (m.lightsModule.enabled)
        a.EnableLightBits();
    for (int stream = 0; stream < CustomDataModule::kStreams; ++stream)
        if (m.customDataModule.UsesStream(stream))
            a.EnableCustomData(stream);
    if (!need3DSize && !state.scriptUsed3DSize)
        a.has3DSize = false;
    if (!need3DRotation && !state.scriptUsed3DRotation)
        a.has3DRotation = false;
}

void ParticleSystem::SetStartColor(float r, float g, float b, float a)
{
    m_Modules->initialModule.startColor.maxColor = ColorRGBAf(r, g, b, a);
}

Transform* ParticleSystem::GetCustomSimulationSpace() const
{
    // The reference resolves only to an object of its declared class.
    return m_Settings->moveWithCustomTransform.Dereference();
}

// The climb stops at the first parent without a system. With A > B > C > D, where B carries none,
// D's root is C, even if A has a system.
ParticleSystem* ParticleSystem::FindRootSystem()
{
    ParticleSystem* root = this;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        ParticleSystem* above = parent->GetGameObject().QueryComponent<ParticleSystem>();
        if (above == nullptr)
            break;
        root = above;
    }
    return root;
}

void ParticleSystem::SetPlayOnAwakeRecursive(bool value)
{
    // Down through the children that carry a system; an explicit stack, as hierarchies can be
    // deeper than recursion survives.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    m_Settings->playOnAwake = value;
    if (GetGameObjectPtr() != nullptr)
        if (Transform* transform = GetGameObject().QueryTransform())
            pending.push_back(transform);
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        // A child without a system is not pushed, so systems further below it keep their old
        // value.
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
        {
            Transform& child = t->GetChild(i);
            if (ParticleSystem* system = child.GetGameObject().QueryComponent<ParticleSystem>())
            {
                system->m_Settings->playOnAwake = value;
                pending.push_back(&child);
            }
        }
    }
}

// Keeps the rule that a listed system sits at list[updateListIndex]; the early return prevents
// duplicates.
void ParticleSystem::AddToUpdateList()
{
    if (updateListIndex >= 0 || g_ParticleGlobals == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = g_ParticleGlobals->updateList;
    // The size before the push is the new slot: with 5 systems listed, this one gets index 5.
    updateListIndex = static_cast<int32_t>(list.size());
    list.push_back(this);
}

// Removes in constant time by moving the last entry into the gap, so list order is not kept. From
// [A, B, C, D], removing B puts D in slot 1 with index 1 and leaves [A, D, C]. Code that walks the
// list by index while systems may leave it has to allow for this.
void ParticleSystem::RemoveFromUpdateList()
{
    if (updateListIndex < 0 || g_ParticleGlobals == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = g_ParticleGlobals->updateList;
    ParticleSystem* last = list.back();
    list[static_cast<size_t>(updateListIndex)] = last;
    last->updateListIndex = updateListIndex;
    list.pop_back();
    // Must come after the index of the moved entry is written: when this system is itself the last
    // one, that write sets its own index again.
    updateListIndex = -1;
}

namespace
{
// The mesh's messages arrive on the main thread while this system's update may read the cache.
void OnShapeMeshModified(void* receiver, int, MessageData&)
{
    ParticleSystem* system = static_cast<ParticleSystem*>(receiver);
    system->SyncJobs(false);
    system->GetModules().shapeModule.BuildTriangleCache();
}

void OnShapeMeshDeleted(void* receiver, int, MessageData&)
{
    ParticleSystem* system = static_cast<ParticleSystem*>(receiver);
    // Wait first: a running update could still be reading the mesh data that ForgetMesh lets go.
    system->SyncJobs(false);
    system->GetModules().shapeModule.ForgetMesh();
}
} // namespace

void ParticleSystem::InitializeClass()
{
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    RegisterShapeModuleConstants();
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMesh, &OnShapeMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMeshDelete, &OnShapeMeshDeleted, nullptr);
    // A repeated call keeps the existing globals; a new object would lose the list that the
    // systems' indices refer to.
    if (g_ParticleGlobals != nullptr)
        return;
    g_ParticleGlobals = TARVO_NEW(ParticleSystemGlobals, kMemParticles)();
    // Room for 32 systems up front, not a limit; the list grows beyond that.
    g_ParticleGlobals->updateList.reserve(32);
    g_ParticleGlobals->seedGenerator.Seed(GetParticleSeedGeneratorStart());
    RegisterParticleSystemPropertyBinding();
}

void ParticleSystem::CleanupClass()
{
    UnregisterParticleSystemPropertyBinding();
    if (g_ParticleGlobals == nullptr)
        return;
    TARVO_DELETE(g_ParticleGlobals, kMemParticles);
    // With the pointer null, adding to or removing from the update list does nothing, and a reset
    // draws no seed.
    g_ParticleGlobals = nullptr;
}

namespace particle_system_detail
{
void ClassInit()
{
    ParticleSystem::InitializeClass();
}
void ClassCleanup()
{
    ParticleSystem::CleanupClass();
}
} // namespace particle_system_detail

void RegisterParticleSystemClass()
{
    // InitializeClass and CleanupClass are reached through the two function pointers in this
    // record.
    CompleteNativeClass({&TypeContainer<ParticleSystem>::rtti, TypeOf<Component>(), "ParticleSystem", "", 198,
                         sizeof(ParticleSystem), &ProduceObjectOfClass<ParticleSystem>, false, true,
                         &particle_system_detail::ClassInit, nullptr, &particle_system_detail::ClassCleanup});
}

void RegisterParticleSystemModule()
{
    RegisterParticleSystemModuleCallbacks(GetModuleRegistry());
    RegisterParticleSystemClass();
    // The legacy emitter's record: its settings are what scripts write so far.
    RegisterParticleEmitterClass();
    // ResetWithContext looks this type up by its class ID; without the record it finds null and
    // adds no renderer.
    RegisterParticleSystemRendererClass();
}
