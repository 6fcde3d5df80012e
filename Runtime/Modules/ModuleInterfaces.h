#pragma once
// Optional engine modules are reached only through one interface object each, held in a
// process-wide slot: the module installs it while it registers (single-threaded start-up), and
// everyone else asks the getter and skips the work when it answers null. The core thereby never
// links the modules.

class IAnimation;
class IAnimationStateNetworkProvider;
class IAudio;
class IEnlighten;
class IIMGUI;
class IParticleSystem;
class IPhysics;
class IRaycast;
class IPhysics2D;
class IVRModule;
namespace TextRendering
{
class ITextRendering;
}

IAnimation* GetAnimationModule();
IAnimation* SetAnimationModule(IAnimation* module);
IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
IAnimationStateNetworkProvider* SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAudio* GetAudioModule();
IAudio* SetAudioModule(IAudio* module);
IEnlighten* GetGlobalIlluminationInterface();
IEnlighten* SetGlobalIlluminationInterface(IEnlighten* module);
IIMGUI* GetIMGUIModule();
IIMGUI* SetIMGUIModule(IIMGUI* module);
IParticleSystem* GetParticleSystemModule();
IParticleSystem* SetParticleSystemModule(IParticleSystem* module);
IPhysics* GetPhysicsModule();
IPhysics* SetPhysicsModule(IPhysics* module);
IRaycast* GetRaycastInterface();
IRaycast* SetRaycastInterface(IRaycast* module);
IPhysics2D* GetPhysics2DModule();
IPhysics2D* SetPhysics2DModule(IPhysics2D* module);
TextRendering::ITextRendering* GetTextRenderingModule();
TextRendering::ITextRendering* SetTextRenderingModule(TextRendering::ITextRendering* module);
// Cleared by the networking shutdown; nothing reads it.
void SetNetworkTransportInterface(void* transport);
// Nothing installs a VR module in this program (tests do): its readers skip the work.
IVRModule* GetVRModule();
IVRModule* SetVRModule(IVRModule* module);
