/*
 * Feeds the audio kit's listener 0 from the transform of its game object and puts the object's
 * script filters on a channel group. Joining the manager records the position, enters the
 * manager's list, installs the filters and pushes the attributes once. After that either Update or
 * FixedUpdate pushes them, as the update mode decides. The velocity is the difference between two
 * pushes, so each push has to store its position for the next one.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

class Rigidbody;

namespace
{
const char* const kAudioListenerSource = "Runtime/Audio/AudioListener";

// The direction divided by its length, or zero for a degenerate one.
Vector3f UnitOrZero(const Vector3f& v)
{
    // The limit keeps a division by a near-zero length from sending infinities or NaN to the kit.
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

void OnListenerDidAddComponent(void* receiver, int, MessageData&)
{
    // A new component may bring a script filter. Walking the whole object again is fine, because
    // ApplyFilters takes a filter off before it adds it.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void AudioListenerClassInit()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioListener>(), kOnDidAddComponent, &OnListenerDidAddComponent,
                                                nullptr);
}
} // namespace

// Decides once and keeps the answer in the caller's field: 0 is undecided, 1 the fixed step, 2 the
// frame update. A Rigidbody on the object or on any ancestor gives 1. A decided mode is returned
// without another look, so a body added later does not change it here.
int AudioBehaviour::DecideUpdateMode(int& mode) const
{
    if (mode != 0)
        return mode;
    mode = 2;
    if (GetGameObjectPtr() == nullptr)
        return mode;
    for (Transform* t = GetGameObject().QueryTransform(); t != nullptr; t = t->GetParent())
        if (t->GetGameObjectPtr() != nullptr && t->GetGameObject().QueryComponentByType(TypeOf<Rigidbody>()) != nullptr)
        {
            mode = 1;
            break;
        }
    return mode;
}

AudioListener::AudioListener(MemLabel label) : AudioBehaviour(label)
{
    m_LastWorldMatrix.SetIdentity();
}

template <typename TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

TARVO_IMPLEMENT_TRANSFERS(AudioListener)

void AudioListener::Update()
{
    if (GetUpdateMode() == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    if (GetUpdateMode() == 1)
        UpdateAttributes();
}

void AudioListener::AddToManager()
{
    // Set before the first UpdateAttributes, so that the first velocity comes out as zero and not
    // as a jump from the origin.
    if (Transform* transform = GetGameObject().QueryTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(*this);
    ApplyFilters();
    UpdateAttributes();
}

void AudioListener::RemoveFromManager()
{
    m_ListenerNode.RemoveFromList();
}

// Runs again after a kit restart and after each added component, so repeating it has to leave the
// same filters on the group.
void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerIfEnabled();
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr ||
        hooks.getComponentFilterDSP == nullptr || GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        FMOD::DSP* dsp = hooks.getComponentFilterDSP(go.GetComponentAtIndex(i), true);
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* filter = nullptr;
        dsp->getUserData(reinterpret_cast<void**>(&filter));
        if (filter != nullptr)
        {
            // A filter that is tied to an audio source stays with that source and is not moved to
            // the listener's group.
            if (filter->m_AudioSource != nullptr)
                continue;
            filter->m_AudioListener = this;
        }
        TARVO_AUDIO_KIT_CALL(kAudioListenerSource, dsp->remove());
        TARVO_AUDIO_KIT_CALL(kAudioListenerSource, GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void AudioListener::ReleaseFilters()
{
    ReleaseScriptFilters(GetGameObjectPtr());
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    transform->GetLocalToWorldMatrix(m_LastWorldMatrix);
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Moving 0.5 units in 0.02 seconds gives a factor of 50 and a velocity of 25 units per second.
    // For a near-zero frame time the factor is 1, which avoids a huge or infinite velocity.
    const float inverse = delta > 0.00001f ? 1.0f / delta : 1.0f;
    m_Velocity = (position - m_LastPosition) * inverse;
    const Vector3f forward = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    if (AudioManager* manager = GetAudioManagerIfEnabled())
        if (FMOD::System* system = manager->GetFMODSystem())
        {
            const FMOD_VECTOR kitPosition = {position.x, position.y, position.z};
            const FMOD_VECTOR kitVelocity = {m_Velocity.x, m_Velocity.y, m_Velocity.z};
            const FMOD_VECTOR kitForward = {forward.x, forward.y, forward.z};
            const FMOD_VECTOR kitUp = {up.x, up.y, up.z};
            TARVO_AUDIO_KIT_CALL(kAudioListenerSource,
                                 system->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp));
        }
    // Stored even when no kit system took the values, so that the next velocity covers one update
    // and not the whole gap.
    m_LastPosition = position;
}

void RegisterAudioListenerClasses()
{
    CompleteNativeClass({&TypeContainer<AudioBehaviour>::rtti, TypeOf<Behaviour>(), "AudioBehaviour", "", 180,
                         sizeof(AudioBehaviour), nullptr, true, false, nullptr, nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<AudioListener>::rtti, TypeOf<AudioBehaviour>(), "AudioListener", "", 81,
                         sizeof(AudioListener), &ProduceObjectOfClass<AudioListener>, false, false,
                         &AudioListenerClassInit, nullptr, nullptr});
}
