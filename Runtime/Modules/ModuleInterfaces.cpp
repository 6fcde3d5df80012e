/*
 * Keeps one global pointer per optional module and generates nearly all getter and setter pairs
 * from a single macro. A setter overwrites its slot and reports whether the slot is now filled; a
 * getter returns the slot as it stands, null until something is set. Nothing here owns or deletes
 * a module, so a slot has to be cleared before its object goes away. The audio and skinning hooks
 * at the end are stored the same way, without locks.
 */
#include "Runtime/Modules/ModuleInterfaces.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Modules/AnimationInterfaces.h"
#include "Runtime/Modules/AudioInterfaces.h"

namespace module_interfaces_detail
{
// These start as constant nulls, so a setter that runs during another file's static initialisation
// is not overwritten later.
IAnimation* g_Animation = nullptr;
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
IAudio* g_Audio = nullptr;
IEnlighten* g_GlobalIllumination = nullptr;
IIMGUI* g_IMGUI = nullptr;
IParticleSystem* g_ParticleSystem = nullptr;
IPhysics* g_Physics = nullptr;
IRaycast* g_Raycast = nullptr;
IPhysics2D* g_Physics2D = nullptr;
TextRendering::ITextRendering* g_TextRendering = nullptr;
IVRModule* g_VR = nullptr;
void* g_NetworkTransport = nullptr;
} // namespace module_interfaces_detail

using namespace module_interfaces_detail;

// The setter returns the new value, not the previous one. Its own name is turned into the reported
// string: SetAudioModule(nullptr) empties g_Audio, reports "SetAudioModule" with false and returns
// null.
#define TARVO_MODULE_SLOT(Type, Getter, Setter, Slot)                                                                  \
    Type* Getter()                                                                                                     \
    {                                                                                                                  \
        return Slot;                                                                                                   \
    }                                                                                                                  \
    Type* Setter(Type* module)                                                                                         \
    {                                                                                                                  \
        Slot = module;                                                                                                 \
        NoteSeamInstalled(#Setter, module != nullptr);                                                                 \
        return Slot;                                                                                                   \
    }

TARVO_MODULE_SLOT(IAnimation, GetAnimationModule, SetAnimationModule, g_Animation)
TARVO_MODULE_SLOT(IAnimationStateNetworkProvider, GetAnimationStateNetworkProvider, SetAnimationStateNetworkProvider,
                  g_AnimationStateNetworkProvider)
TARVO_MODULE_SLOT(IAudio, GetAudioModule, SetAudioModule, g_Audio)
TARVO_MODULE_SLOT(IEnlighten, GetGlobalIlluminationInterface, SetGlobalIlluminationInterface, g_GlobalIllumination)
TARVO_MODULE_SLOT(IIMGUI, GetIMGUIModule, SetIMGUIModule, g_IMGUI)
TARVO_MODULE_SLOT(IParticleSystem, GetParticleSystemModule, SetParticleSystemModule, g_ParticleSystem)
TARVO_MODULE_SLOT(IPhysics, GetPhysicsModule, SetPhysicsModule, g_Physics)
TARVO_MODULE_SLOT(IRaycast, GetRaycastInterface, SetRaycastInterface, g_Raycast)
TARVO_MODULE_SLOT(IPhysics2D, GetPhysics2DModule, SetPhysics2DModule, g_Physics2D)
TARVO_MODULE_SLOT(TextRendering::ITextRendering, GetTextRenderingModule, SetTextRenderingModule, g_TextRendering)
TARVO_MODULE_SLOT(IVRModule, GetVRModule, SetVRModule, g_VR)
#undef TARVO_MODULE_SLOT

void SetNetworkTransportInterface(void* transport)
{
    // Stored without a report, unlike the slots above.
    g_NetworkTransport = transport;
}

namespace
{
// Installed during start-up on the main thread; read afterwards (the mixer thread reads the
// invocation entries, which never change while audio runs).
AudioScriptHooks g_AudioScriptHooks;
} // namespace

void SetAudioScriptHooks(const AudioScriptHooks& hooks)
{
    // Copies the whole table: the caller's struct may go away afterwards, but entries it left null
    // also replace those set earlier.
    g_AudioScriptHooks = hooks;
    // invokeFilterRead stands for the whole table in the report; the other entries are not looked
    // at.
    NoteSeamInstalled("SetAudioScriptHooks", hooks.invokeFilterRead != nullptr);
}

const AudioScriptHooks& GetAudioScriptHooks()
{
    // A reference to the live table, so a later SetAudioScriptHooks shows through it.
    return g_AudioScriptHooks;
}

namespace
{
AnimatorSkinningFunction g_AnimatorSkinningHook = nullptr;
}

AnimatorSkinningFunction GetAnimatorSkinningHook()
{
    return g_AnimatorSkinningHook;
}

void SetAnimatorSkinningHook(AnimatorSkinningFunction hook)
{
    g_AnimatorSkinningHook = hook;
}
