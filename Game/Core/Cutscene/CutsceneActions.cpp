/*
 * Lets cutscene tracks change one property of an object at a time: sound, particles, animation
 * pose, spin, screen fade, material values, position or rotation. The type definitions register
 * the setters by name, and the bodies below carry them out. Pose setters pass their value through
 * AcceptFiniteCutsceneValue before storing or writing it. Material setters go through
 * LookUpCutsceneMaterial, which leaves the property ID in the action's cache for the write that
 * follows. Rotator and ScreenFade only store their values and use them later, in Update and OnGUI.
 */
#include "Game/Core/Cutscene/CutsceneActions.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

// Channels are registered in the order the actions list them, each with its display text.
#define GAME_CHANNEL(Cls, Name, Text)                                                                                  \
    t.Method<&Cls::Name>(#Name);                                                                                       \
    t.Attr(&CutsceneChannelAttribute::s_Type, Text)

QV_DEFINE_TYPE(Game::CutsceneMaterialCache, "", "CutsceneMaterialCache") {}
QV_DEFINE_TYPE(Game::AudioProperties, "", "AudioProperties")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Audio Properties", "Audio Properties");
    // The macro registers the C++ identifier itself as the name, so renaming one of these methods
    // also changes the name a track has to send.
    GAME_CHANNEL(AudioProperties, SetVolume, "Set Volume");
    GAME_CHANNEL(AudioProperties, SetPitch, "Set Pitch");
    GAME_CHANNEL(AudioProperties, SetTime, "Set Time");
}
QV_DEFINE_TYPE(Game::ParticleProperties, "", "ParticleProperties")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Particle Properties", "Particle Properties");
    GAME_CHANNEL(ParticleProperties, SetSizeRangeMin, "Set Size Range Min");
    GAME_CHANNEL(ParticleProperties, SetSizeRangeMax, "Set Size Range Max");
    GAME_CHANNEL(ParticleProperties, SetEnergyRangeMin, "Set Energy Range Min");
    GAME_CHANNEL(ParticleProperties, SetEnergyRangeMax, "Set Energy Range Max");
    GAME_CHANNEL(ParticleProperties, SetEmissionRangeMin, "Set Emission Range Min");
    GAME_CHANNEL(ParticleProperties, SetEmissionRangeMax, "Set Emission Range Max");
}
QV_DEFINE_TYPE(Game::PlayAnimation, "", "PlayAnimation")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Play Animation", "Play Animation");
    // Registered without channel text, like the other methods here that do not take a single
    // float.
    t.Method<&PlayAnimation::SetClip>("SetClip");
    t.Method<&PlayAnimation::Play>("Play");
    t.Method<&PlayAnimation::PlayClip>("PlayClip");
    t.Method<&PlayAnimation::SetClipByName>("SetClipByName");
    GAME_CHANNEL(PlayAnimation, SetAnimTime, "Set Anim Time");
    t.Method<&PlayAnimation::ClearOverride>("ClearOverride");
}
QV_DEFINE_TYPE(Game::Rotator, "", "Rotator")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Rotator", "Rotator");
    GAME_CHANNEL(Rotator, SetRotatorScaler, "Set Rotator Scaler");
    GAME_CHANNEL(Rotator, SetRotatorAxisX, "Set Rotator Axis X");
    GAME_CHANNEL(Rotator, SetRotatorAxisY, "Set Rotator Axis Y");
    GAME_CHANNEL(Rotator, SetRotatorAxisZ, "Set Rotator Axis Z");
}
QV_DEFINE_TYPE(Game::ScreenFade, "", "ScreenFade")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Screen Fade", "Screen Fade");
    GAME_CHANNEL(ScreenFade, SetFadeValue, "Set Fade Value");
    t.Method<&ScreenFade::GetTexture>("GetTexture");
}
QV_DEFINE_TYPE(Game::SetMaterialColor, "", "SetMaterialColor")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Set Material Color", "Set Material Color");
    GAME_CHANNEL(SetMaterialColor, SetChannelR, "Set Channel R");
    GAME_CHANNEL(SetMaterialColor, SetChannelG, "Set Channel G");
    GAME_CHANNEL(SetMaterialColor, SetChannelB, "Set Channel B");
    GAME_CHANNEL(SetMaterialColor, SetChannelA, "Set Channel A");
    t.Method<&SetMaterialColor::SetColor>("SetColor");
}
QV_DEFINE_TYPE(Game::SetMaterialFloat, "", "SetMaterialFloat")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Set Material Float", "Set Material Float");
    GAME_CHANNEL(SetMaterialFloat, SetFloat, "Set Float");
}
QV_DEFINE_TYPE(Game::SetMaterialVector, "", "SetMaterialVector")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Set Material Vector", "Set Material Vector");
    GAME_CHANNEL(SetMaterialVector, SetChannelX, "Set Channel X");
    GAME_CHANNEL(SetMaterialVector, SetChannelY, "Set Channel Y");
    GAME_CHANNEL(SetMaterialVector, SetChannelZ, "Set Channel Z");
    GAME_CHANNEL(SetMaterialVector, SetChannelW, "Set Channel W");
    t.Method<&SetMaterialVector::SetVector>("SetVector");
}
QV_DEFINE_TYPE(Game::SetPosition, "", "SetPosition")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Set Position", "Set Position");
    GAME_CHANNEL(SetPosition, SetPositionX, "Set Position X");
    GAME_CHANNEL(SetPosition, SetPositionY, "Set Position Y");
    GAME_CHANNEL(SetPosition, SetPositionZ, "Set Position Z");
    // Written out without GAME_CHANNEL, which would have registered the C++ name
    // SetPositionVector.
    t.Method<&SetPosition::SetPositionVector>("SetPosition");
    t.Method<&SetPosition::SetPositionToTransform>("SetPositionToTransform");
}
QV_DEFINE_TYPE(Game::SetRotation, "", "SetRotation")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Set Rotation", "Set Rotation");
    GAME_CHANNEL(SetRotation, SetRotationX, "Set Rotation X");
    GAME_CHANNEL(SetRotation, SetRotationY, "Set Rotation Y");
    GAME_CHANNEL(SetRotation, SetRotationZ, "Set Rotation Z");
    t.Method<&SetRotation::SetRotationVector>("SetRotation");
}
#undef GAME_CHANNEL

namespace Game
{
using TarvoEngine::Animation;
using TarvoEngine::AnimationClip;
using TarvoEngine::AnimationState;
using TarvoEngine::Application;
using TarvoEngine::Color;
using TarvoEngine::Material;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

int32_t CutsceneMaterialCache::IdOf(const qv::Ref<System::String>& propertyName)
{
    // Names are compared by reference, not by text. An equal name in another string object only
    // costs one more PropertyToID call, while a track sending values every frame with the same
    // string costs none.
    if (idName.get() != propertyName.get())
    {
        idName = propertyName;
        propertyId = propertyName.IsNull() ? -1 : TarvoEngine::Shader::PropertyToID(propertyName);
    }
    return propertyId;
}

// The material found is stored in the caller's `material`, so it outlasts the call: if the
// renderer later goes away or the index falls outside the array, the last one found is used again.
// Callers must test the result before reading cache.propertyId, because a null answer can leave
// the ID of an earlier name there.
qv::Ref<Material> LookUpCutsceneMaterial(TarvoEngine::Component& self, bool useRenderer, int32_t index,
                                         qv::Ref<Material>& material, const qv::Ref<System::String>& propertyName,
                                         CutsceneMaterialCache& cache)
{
    if (useRenderer)
    {
        // A destroyed renderer counts as not live, so the component is asked for again; while it
        // lives, the search is skipped.
        if (!qv::IsLive(cache.renderer.get()))
            cache.renderer = self.GetComponent<TarvoEngine::Renderer>();
        if (qv::Ref<TarvoEngine::Renderer> renderer = cache.renderer; qv::IsLive(renderer.get()))
        {
            // Play mode works on the renderer's own materials, so a cutscene does not change the
            // shared ones; outside play mode the shared ones are edited directly.
            const bool playing = Application::get_isPlaying();
            // The first element without the copy of the whole array.
            if (index == 0)
            {
                if (qv::Ref<Material> first = playing ? renderer->get_material() : renderer->get_sharedMaterial();
                    !first.IsNull())
                    material = first;
            }
            else if (qv::Ref<qv::Array<qv::Ref<Material>>> list =
                         playing ? renderer->get_materials() : renderer->get_sharedMaterials();
                     !list.IsNull() && index > 0 && index < list->get_Length())
                material = list->Data()[index];
        }
    }
    // The order matters: HasProperty needs a live material and IdOf a name, and it is this IdOf
    // call that brings cache.propertyId up to date for the caller.
    if (!qv::IsLive(material.get()) || propertyName.IsNull() || !material->HasProperty(cache.IdOf(propertyName)))
        return nullptr;
    return material;
}

// The flag belongs to the action, not to the channel: after a NaN in Rotator's X axis, a NaN in
// its Y axis is refused without a second warning. Refusal itself does not depend on the flag, so
// each bad value still returns false.
bool AcceptFiniteCutsceneValue(TarvoEngine::Component& self, bool& warned, float value)
{
    if (std::isfinite(value))
        return true;
    if (!warned)
    {
        warned = true;
        qv::Ref<TarvoEngine::GameObject> go = self.get_gameObject();
        GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kCutsceneNotFinite), go->get_name()),
                        go);
    }
    return false;
}

namespace
{
// 0 for a vector of finite components, else NaN: one value for the finite check.
float FiniteProbe(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? 0.0f : std::nanf("");
}
} // namespace

// ---- audio and particles --------------------------------------------------------------------------

void AudioProperties::SetVolume(float v)
{
    // The source is fetched on each call, so one added or removed during the cutscene is noticed
    // at the next value.
    if (auto source = GetComponent<TarvoEngine::AudioSource>(); qv::IsLive(source.get()))
        source->set_volume(v);
}
void AudioProperties::SetPitch(float v)
{
    if (auto source = GetComponent<TarvoEngine::AudioSource>(); qv::IsLive(source.get()))
        source->set_pitch(v);
}
void AudioProperties::SetTime(float v)
{
    if (auto source = GetComponent<TarvoEngine::AudioSource>(); qv::IsLive(source.get()))
        source->set_time(v);
}

// Each use defines one channel method that passes v to the named setter of the object's emitter,
// or does nothing when there is no live emitter.
#define GAME_PARTICLE_CHANNEL(Name, Setter)                                                                            \
    void ParticleProperties::Name(float v)                                                                             \
    {                                                                                                                  \
        if (auto emitter = GetComponent<TarvoEngine::ParticleEmitter>(); qv::IsLive(emitter.get()))                    \
            emitter->Setter(v);                                                                                        \
    }
GAME_PARTICLE_CHANNEL(SetSizeRangeMin, set_minSize)
GAME_PARTICLE_CHANNEL(SetSizeRangeMax, set_maxSize)
GAME_PARTICLE_CHANNEL(SetEnergyRangeMin, set_minEnergy)
GAME_PARTICLE_CHANNEL(SetEnergyRangeMax, set_maxEnergy)
GAME_PARTICLE_CHANNEL(SetEmissionRangeMin, set_minEmission)
GAME_PARTICLE_CHANNEL(SetEmissionRangeMax, set_maxEmission)
#undef GAME_PARTICLE_CHANNEL

// ---- animation ------------------------------------------------------------------------------------

void PlayAnimation::SetClip(qv::Ref<AnimationClip> value)
{
    qv::Ref<Animation> animation = GetComponent<Animation>();
    if (!qv::IsLive(animation.get()))
        return;
    clip = value;
    if (!qv::IsLive(value.get()))
        return;
    // A clip whose name already has a state is removed and added again, so settings made on the
    // old state should not be counted on afterwards. Play therefore sets speed, time and wrap mode
    // after calling this.
    if (!animation->GetState(value->get_name()).IsNull())
        animation->RemoveClip(value);
    animation->AddClip(value, value->get_name());
}

void PlayAnimation::Play()
{
    qv::Ref<Animation> animation = GetComponent<Animation>();
    if (!qv::IsLive(animation.get()))
        return;
    // Registers the clip again before the state is fetched; a state fetched earlier could belong
    // to the registration that SetClip has just removed.
    SetClip(clip);
    if (!qv::IsLive(clip.get()))
        return;
    qv::Ref<AnimationState> state = animation->GetState(clip->get_name());
    if (state.IsNull())
        return;
    state->set_speed(speed);
    // Starts from the beginning even if the same clip was already part way through.
    state->set_time(0.0f);
    state->set_wrapMode(static_cast<TarvoEngine::WrapMode>(wrapMode));
    animation->CrossFade(clip->get_name(), fadeLength);
}

void PlayAnimation::PlayClip(qv::Ref<AnimationClip> value)
{
    // A null or destroyed value does not stop playback: Play then runs with the clip chosen
    // before.
    if (qv::IsLive(value.get()))
        SetClip(value);
    Play();
}

void PlayAnimation::SetClipByName(qv::Ref<System::String> name)
{
    qv::Ref<Animation> animation = GetComponent<Animation>();
    if (!qv::IsLive(animation.get()) || name.IsNull())
        return;
    // An unknown name leaves the current clip alone. A known one goes through SetClip, which
    // registers the clip under its own name, whatever name the state was found by.
    if (qv::Ref<AnimationState> state = animation->GetState(name); !state.IsNull())
        SetClip(state->get_clip());
}

void PlayAnimation::SetAnimTime(float v)
{
    // Tested before the finite check, so a value sent outside an active call is dropped without
    // using up the one warning. Clearing onlyWhenActive lets such calls through.
    if (!CutsceneCallQueue::IsActiveCall() && onlyWhenActive)
        return;
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        return;
    qv::Ref<Animation> animation = GetComponent<Animation>();
    if (!qv::IsLive(animation.get()) || (!qv::IsLive(clip.get()) && !qv::IsLive(clipOverride.get())))
        return;
    // Makes sure the action's own clip is registered, even when the override below is the one
    // sampled.
    if (qv::IsLive(clip.get()) && animation->GetState(clip->get_name()).IsNull())
        SetClip(clip);
    // The override from the track wins while it is alive; once it is cleared or destroyed, the
    // action's own clip is used again.
    qv::Ref<AnimationClip> d = qv::IsLive(clipOverride.get()) ? clipOverride : clip;
    if (!Application::get_isPlaying())
    {
        // Outside play mode the pose is written straight from the clip, with no AnimationState.
        // The time is in seconds and is not wrapped here: a 4 second clip with v = 0.25 is sampled
        // at 1 second.
        d->SampleAnimation(get_gameObject(), d->get_length() * v);
        return;
    }
    // Adds the override directly and not through SetClip, which would overwrite the `clip` field.
    if (qv::IsLive(clipOverride.get()) && animation->GetState(clipOverride->get_name()).IsNull())
        animation->AddClip(clipOverride, clipOverride->get_name());
    qv::Ref<AnimationState> state = animation->GetState(d->get_name());
    if (state.IsNull())
        return;
    // Sample poses the object from enabled states with weight, so the state is switched on at full
    // weight just for this call and off again after it. Left enabled, it would go on playing by
    // itself between track values.
    state->set_enabled(true);
    state->set_weight(1.0f);
    // Wraps whole turns away: 1.25 samples at 0.25, and exactly 1 samples the start of the clip,
    // not its end.
    state->set_normalizedTime(TarvoEngine::Mathf::Repeat(v, 1.0f));
    animation->Sample();
    state->set_enabled(false);
}

// A null track keeps the override already held. A track whose parameter is missing or is not an
// AnimationClip clears it, because the cast then gives null.
void PlayAnimation::Setup(qv::Ref<CutsceneTrack> track)
{
    if (track.IsNull())
        return;
    clipOverride =
        qv::As<AnimationClip>(track->GetObjectParameter(System::String::FromUtf8(Names::kCutsceneClipParameter)));
}

// ---- spin and fade --------------------------------------------------------------------------------

void Rotator::SetRotatorScaler(float v)
{
    if (AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        scaler = v;
}
void Rotator::SetRotatorAxisX(float v)
{
    if (AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        axis.x = v;
}
void Rotator::SetRotatorAxisY(float v)
{
    if (AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        axis.y = v;
}
void Rotator::SetRotatorAxisZ(float v)
{
    if (AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        axis.z = v;
}

void Rotator::Update()
{
    if (!Application::get_isPlaying())
        return;
    // The axis is not normalised, so its length is part of the speed. With axis (0, 90, 0), scaler
    // 2 and a frame of 0.02 seconds the call is Rotate((0, 3.6, 0)). Multiplying by the frame time
    // keeps the spin the same at any frame rate.
    get_transform()->Rotate(axis * scaler * TarvoEngine::Time::get_deltaTime());
}

void ScreenFade::SetFadeValue(float v)
{
    // Only stored here; OnGUI reads it when it next draws.
    fadeValue = v;
    if (!Application::get_isPlaying())
    {
        qv::Ref<TarvoEngine::Transform> t = get_transform();
        // Writes the local position back unchanged, so the object does not move.
        t->set_localPosition(t->get_localPosition());
    }
}

qv::Ref<TarvoEngine::Texture2D> ScreenFade::GetTexture()
{
    // A destroyed texture fails this test and is made again.
    if (qv::IsLive(texture.get()))
        return texture;
    texture = TarvoEngine::Texture2D::Create(1, 1);
    // White leaves the tint passed to DrawCover as the only source of colour; Apply is needed for
    // the pixel to reach the texture that is drawn.
    texture->SetPixel(0, 0, TarvoEngine::Color::get_white());
    texture->Apply();
    texture->set_hideFlags(TarvoEngine::HideFlags(61));
    return texture;
}

void ScreenFade::OnGUI()
{
    // Written as a negated comparison so that NaN, which SetFadeValue does not filter, also draws
    // nothing.
    if (!(fadeValue > 0.0f))
        return;
    // The fader's cover material, looked for once (data without its shader keeps the GUI's texture).
    if (!coverMaterialMade)
    {
        coverMaterialMade = true;
        coverMaterial = ScreenFader::MakeCoverMaterial();
    }
    const float w = float(TarvoEngine::Screen::get_width());
    const float h = float(TarvoEngine::Screen::get_height());
    // The alpha comes from fadeValue alone and colour.a is ignored: black with fadeValue 0.25
    // covers the screen at a quarter opacity.
    ScreenFader::DrawCover(TarvoEngine::Rect{0.0f, 0.0f, w, h}, GetTexture(),
                           Color{colour.r, colour.g, colour.b, fadeValue}, coverMaterial);
    // The GUI colour is shared state, so it is put back to white for whatever draws next.
    TarvoEngine::GUI::set_color(Color::get_white());
}

// The cover material was made at this action's request and is destroyed with it. coverMaterialMade
// stays true, so OnGUI would not ask for another.
void ScreenFade::OnDestroy()
{
    if (qv::IsLive(coverMaterial.get()))
        TarvoEngine::Object::Destroy(coverMaterial);
    coverMaterial = nullptr;
}

// ---- materials ------------------------------------------------------------------------------------

void SetMaterialColor::SetChannel(int32_t channel, float v)
{
    qv::Ref<Material> m = LookUpCutsceneMaterial(*this, useRenderer, materialIndex, material, propertyName, *lookup);
    if (m.IsNull())
        return;
    const int32_t id = lookup->propertyId;
    Color c = m->GetColor(id);
    (&c.r)[channel] = v;
    m->SetColor(id, c);
}

void SetMaterialColor::SetColor(Color value)
{
    if (qv::Ref<Material> m =
            LookUpCutsceneMaterial(*this, useRenderer, materialIndex, material, propertyName, *lookup);
        !m.IsNull())
        m->SetColor(lookup->propertyId, value);
}

void SetMaterialFloat::SetFloat(float v)
{
    if (qv::Ref<Material> m =
            LookUpCutsceneMaterial(*this, useRenderer, materialIndex, material, propertyName, *lookup);
        !m.IsNull())
        m->SetFloat(lookup->propertyId, v);
}

// Works like the colour version, with 0 to 3 standing for x, y, z and w; the components not named
// keep what the material holds now.
void SetMaterialVector::SetChannel(int32_t channel, float v)
{
    qv::Ref<Material> m = LookUpCutsceneMaterial(*this, useRenderer, materialIndex, material, propertyName, *lookup);
    if (m.IsNull())
        return;
    const int32_t id = lookup->propertyId;
    Vector4 value = m->GetVector(id);
    (&value.x)[channel] = v;
    m->SetVector(id, value);
}

void SetMaterialVector::SetVector(Vector4 value)
{
    if (qv::Ref<Material> m =
            LookUpCutsceneMaterial(*this, useRenderer, materialIndex, material, propertyName, *lookup);
        !m.IsNull())
        m->SetColor(lookup->propertyId, Color::FromVector4(value));
}

// ---- transforms -----------------------------------------------------------------------------------

void SetPosition::SetComponent(int32_t axis, float v)
{
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        return;
    // Works on the world position, read afresh each time, so the two other axes follow whatever
    // else moves the object. At (1, 2, 3), axis 1 with v = 5 writes (1, 5, 3).
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    Vector3 p = t->get_position();
    float& c = (&p.x)[axis];
    // An unchanged value skips the write to the transform.
    if (c == v)
        return;
    c = v;
    t->set_position(p);
}

void SetPosition::SetPositionVector(Vector3 value)
{
    // FiniteProbe folds the three components into one float, so a single bad component refuses the
    // whole vector and shares the one warning with the axis channels.
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, FiniteProbe(value)))
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    if (!(t->get_position() == value))
        t->set_position(value);
}

void SetPosition::SetPositionToTransform(qv::Ref<TarvoEngine::Transform> value)
{
    // Copies the position once, at the time of the call; the object does not follow the other
    // transform afterwards.
    if (qv::IsLive(value.get()))
        SetPositionVector(value->get_position());
}

void SetRotation::SetRotationX(float v)
{
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        return;
    // The three angles live in the action and are applied together. With eulerY at 90 and eulerZ
    // at 0, SetRotationX(30) writes (30, 90, 0), replacing any rotation that something else gave
    // the transform.
    eulerX = v;
    Apply();
}
void SetRotation::SetRotationY(float v)
{
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        return;
    eulerY = v;
    Apply();
}
void SetRotation::SetRotationZ(float v)
{
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        return;
    eulerZ = v;
    Apply();
}

void SetRotation::SetRotationVector(Vector3 value)
{
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, FiniteProbe(value)))
        return;
    eulerX = value.x;
    eulerY = value.y;
    eulerZ = value.z;
    Apply();
}

// Sets the rotation relative to the parent, whereas SetPosition works in world space. Angles that
// already match are not written again.
void SetRotation::Apply()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const Vector3 wanted{eulerX, eulerY, eulerZ};
    if (!(t->get_localEulerAngles() == wanted))
        t->set_localEulerAngles(wanted);
}
} // namespace Game
