/*
 * Connects the audio engine and the scripts in both directions. One side is a table of hooks,
 * installed by a single call, through which the audio module makes and reads managed float arrays,
 * runs script filters and clip callbacks, and reports a configuration change. The other side is
 * the natives, which turn managed receivers into engine objects, sift the values scripts pass and
 * call the engine. Managed arrays and objects cross the hook table as integers carrying strong GC
 * handles, so whoever asks for one must give it back through the freeing hook, or its target stays
 * in memory.
 */
#include "Runtime/Bindings/AudioBindings.h"

#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Audio.raisers.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cmath>

namespace
{
// Array and object handles are GC handles plus one, so that 0 means none.
ScriptingArrayPtr ArrayOf(uintptr_t array)
{
    // Takes the one off again: a stored 5 looks up GC handle 4. A stored 0 means none and would
    // look up -1, so callers must test for it first.
    return reinterpret_cast<ScriptingArrayPtr>(ScriptingGCHandleGetTarget(static_cast<int64_t>(array) - 1));
}

FMOD::DSP* ComponentFilterDSP(Component& component, bool create)
{
    // Only script behaviours can own a script filter; for any other component the answer is null,
    // and the test also guards the cast below.
    if (!component.IsDerivedFrom<GameBehaviour>())
        return nullptr;
    GameBehaviour& behaviour = static_cast<GameBehaviour&>(component);
    // Without `create` this is a plain lookup and makes no DSP.
    return create ? behaviour.GetOrCreateAudioFilterDSP() : behaviour.GetAudioFilterDSP();
}

void ForEachScriptFilterOwner(void (*visit)(Component&, void*), void* context)
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameBehaviour>(), behaviours, false);
    // The list holds plain pointers collected before the first visit, so a visitor must not
    // destroy a behaviour that is still to come.
    for (Object* object : behaviours)
        visit(*static_cast<GameBehaviour*>(object), context);
}

uintptr_t NewFloatArray(uint32_t length)
{
    // A float[] of its own C++ type: the scripts' handlers take it as one.
    qv::Ref<qv::Array<float>> array = qv::Array<float>::New(static_cast<int32_t>(length));
    if (array.IsNull())
        return 0;
    // The strong handle keeps the array alive after the local reference ends, until FreeHandle is
    // called with this value.
    return static_cast<uintptr_t>(ScriptingGCHandleNew(array.get(), kScriptingGCHandleStrong) + 1);
}

// Arrays and objects alike.
void FreeHandle(uintptr_t handle)
{
    ScriptingGCHandleFree(static_cast<int64_t>(handle) - 1);
}

float* FloatArrayData(uintptr_t handle, uint32_t* length)
{
    ScriptingArrayPtr array = ArrayOf(handle);
    // `length` is left unwritten on this path, so the caller must test the returned pointer before
    // it uses the length.
    if (array == nullptr)
        return nullptr;
    *length = static_cast<uint32_t>(GetScriptingArrayLength(array));
    // Points into the managed array itself: samples written here are what the script handler sees,
    // and its changes are read back from the same place.
    return static_cast<float*>(GetScriptingArrayElementAddress(array, 0, sizeof(float)));
}

bool InvokeFilterRead(Behaviour& behaviour, uintptr_t array, int channels)
{
    // The cast is unchecked, so the behaviour must be a GameBehaviour, the type ComponentFilterDSP
    // tests for before it hands out a DSP.
    return static_cast<GameBehaviour&>(behaviour).CallAudioFilterRead(
        reinterpret_cast<ScriptingObjectPtr>(ArrayOf(array)), channels);
}

void AttachKitThread()
{
    // Attaches the calling thread, so it has to run on the very thread that is about to enter
    // managed code.
    AttachCurrentThreadIfNeeded(GetScriptingRootDomain());
}

void InvokeConfigurationChanged(bool deviceWasChanged)
{
    TarvoEngine::ManagedRaise::AudioSettings_InvokeOnAudioConfigurationChanged(deviceWasChanged);
}
uintptr_t NewObjectHandle(Object& object)
{
    ScriptingObjectPtr managed = GetOrCreateScriptingWrapper(&object);
    // Without a managed wrapper there is nothing to hold, and 0 tells the caller so.
    if (managed == nullptr)
        return 0;
    return static_cast<uintptr_t>(ScriptingGCHandleNew(managed, kScriptingGCHandleStrong) + 1);
}

// The clip behind a handle of NewObjectHandle (null once the object is gone or is no clip).
qv::Ref<TarvoEngine::AudioClip> ClipOf(uintptr_t handle)
{
    return qv::AsObject<TarvoEngine::AudioClip>(ScriptingGCHandleGetTarget(static_cast<int64_t>(handle) - 1));
}

// The clip's callbacks, called as typed calls at the boundary: false when there is no clip or one
// threw (logged).
bool InvokePCMReader(uintptr_t clip, uintptr_t array)
{
    qv::Ref<TarvoEngine::AudioClip> managed = ClipOf(clip);
    qv::Ref<qv::Array<float>> data = qv::FromObject<qv::Array<float>>(ArrayOf(array));
    // The null test comes first, so without a clip no script is entered. The callback gets the
    // array behind the handle, not a copy, so the caller finds the samples through that same
    // handle.
    return !managed.IsNull() && RaiseInScripts(0, [&] { managed->InvokePCMReaderCallback_Internal(data); });
}

bool InvokePCMSetPosition(uintptr_t clip, int position)
{
    qv::Ref<TarvoEngine::AudioClip> managed = ClipOf(clip);
    return !managed.IsNull() && RaiseInScripts(0, [&] { managed->InvokePCMSetPositionCallback_Internal(position); });
}
} // namespace

void InstallAudioScriptingHooks()
{
    AudioScriptHooks hooks;
    hooks.getComponentFilterDSP = &ComponentFilterDSP;
    hooks.forEachScriptFilterOwner = &ForEachScriptFilterOwner;
    hooks.newFloatArray = &NewFloatArray;
    // Float arrays and objects share one freeing function, because both kinds of handle are a
    // strong GC handle plus one.
    hooks.freeFloatArray = &FreeHandle;
    hooks.floatArrayData = &FloatArrayData;
    hooks.invokeFilterRead = &InvokeFilterRead;
    hooks.attachCurrentThread = &AttachKitThread;
    hooks.invokeConfigurationChanged = &InvokeConfigurationChanged;
    hooks.newObjectHandle = &NewObjectHandle;
    hooks.freeObjectHandle = &FreeHandle;
    hooks.invokePCMReader = &InvokePCMReader;
    hooks.invokePCMSetPosition = &InvokePCMSetPosition;
    SetAudioScriptHooks(hooks);
}

// ---- natives of Audio.api ---------------------------------------------------------------------------------

// A clip fed by a download or by scripts reads as loaded once its sound exists, else unloaded;
// any other maps its sound's state (opening and sub-sound opening both read as loading).
TarvoEngine::AudioClipLoadState AudioClip_get_loadState(qv::Ref<TarvoEngine::AudioClip> self)
{
    ::AudioClip& clip = NativeReceiverOf<::AudioClip>(self);
    // Tested before the sound state, which is not consulted for such a clip.
    if (clip.HasLegacyData())
        return clip.IsLegacyReady() ? TarvoEngine::AudioClipLoadState::Loaded
                                    : TarvoEngine::AudioClipLoadState::Unloaded;
    // Indexed by the numbers of SoundHandle::LoadState, from 0 for none to 4 for failed, so the
    // order must follow that enum. A new state needs an entry here and a higher bound below.
    static const TarvoEngine::AudioClipLoadState kStates[] = {
        TarvoEngine::AudioClipLoadState::Unloaded, TarvoEngine::AudioClipLoadState::Loading,
        TarvoEngine::AudioClipLoadState::Loading, TarvoEngine::AudioClipLoadState::Loaded,
        TarvoEngine::AudioClipLoadState::Failed};
    const int state = clip.GetLoadState();
    // A number outside the table, such as -1 or 5, reads as unloaded rather than indexing past its
    // ends.
    return state >= 0 && state < 5 ? kStates[state] : TarvoEngine::AudioClipLoadState::Unloaded;
}

float AudioListener_get_volume()
{
    AudioManager* manager = GetAudioManagerPtr();
    // While audio is off the volume reads as 0, and the setter below drops its value, so a volume
    // set in that time is not remembered here.
    return manager != nullptr ? manager->GetListenerVolume() : 0.0f;
}

void AudioListener_set_volume(float value)
{
    // A NaN or infinite volume would reach every mixed sample.
    if (!std::isfinite(value))
        return;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerVolume(value);
}

void AudioSource_set_pitch(qv::Ref<TarvoEngine::AudioSource> self, float value)
{
    ::AudioSource& source = NativeReceiverOf<::AudioSource>(self);
    // NaN and infinity are told apart only for the wording of the warning; either way the source
    // keeps the pitch it had.
    if (std::isnan(value))
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", source.GetInstanceID());
    else if (std::isinf(value))
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", source.GetInstanceID());
    else
        source.SetPitch(value);
}

// A null or destroyed clip sets none.
void AudioSource_set_clip(qv::Ref<TarvoEngine::AudioSource> self, qv::Ref<TarvoEngine::AudioClip> clip)
{
    ::AudioSource& source = NativeReceiverOf<::AudioSource>(self);
    // The reference is tested before its native pointer is read, and the type before the cast.
    Object* native = clip.IsNull() ? nullptr : GetCachedNativePointer(clip.get());
    source.SetClip(native != nullptr && native->IsDerivedFrom<::AudioClip>() ? static_cast<::AudioClip*>(native)
                                                                             : nullptr);
}

void AudioSource_set_outputAudioMixerGroup(qv::Ref<TarvoEngine::AudioSource> self,
                                           qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group)
{
    ::AudioSource& source = NativeReceiverOf<::AudioSource>(self);
    // Follows the same steps as the clip setter: a null or destroyed group, or an object of
    // another type, is passed on as null and so clears the group.
    Object* native = group.IsNull() ? nullptr : GetCachedNativePointer(group.get());
    source.SetOutputAudioMixerGroup(native != nullptr && native->IsDerivedFrom<::AudioMixerGroup>()
                                        ? static_cast<::AudioMixerGroup*>(native)
                                        : nullptr);
}

// The delay counts samples at 44100 Hz, whatever the output rate.
void AudioSource_Play(qv::Ref<TarvoEngine::AudioSource> self, uint64_t delay)
{
    ::AudioSource& source = NativeReceiverOf<::AudioSource>(self);
    if (delay != 0)
        WarningStringObject(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
            source.GetInstanceID());
    // The delay goes to the source as a negative number of seconds: 22050 samples become -0.5. A
    // delay of 0 gives negative zero, which compares equal to 0.
    source.Play(-(static_cast<double>(delay) / 44100.0));
}

void AudioSource_Stop(qv::Ref<TarvoEngine::AudioSource> self)
{
    NativeReceiverOf<::AudioSource>(self).Stop(true);
}

// A null or destroyed clip returns before the receiver is looked at.
void AudioSource_PlayOneShot(qv::Ref<TarvoEngine::AudioSource> self, qv::Ref<TarvoEngine::AudioClip> clip,
                             float volumeScale)
{
    Object* native = clip.IsNull() ? nullptr : GetCachedNativePointer(clip.get());
    // An object that is not a clip is ignored in the same way, without a warning; the test also
    // guards the cast below.
    if (native == nullptr || !native->IsDerivedFrom<::AudioClip>())
        return;
    NativeReceiverOf<::AudioSource>(self).PlayOneShot(*static_cast<::AudioClip*>(native), volumeScale);
}

// The tables generated from Audio.api.
#include "Managed/TarvoEngine/Audio.natives.inc"
