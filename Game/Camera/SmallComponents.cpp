/*
 * Independent components, graph nodes and helpers that share no state with one another. Those that
 * need a sibling component look it up on their own game object, test it with qv::IsLive and do
 * nothing, or warn, when it is absent. Where there is a Start, it caches references or sets flags
 * the later callbacks rely on, so it comes before Update or a press. The nodes differ in that
 * their work begins with a call from outside: an event, an input or a list of targets.
 */
#include "Game/Camera/SmallComponents.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

QV_DEFINE_NESTED_DELEGATE(Game::GameLoadedEvent::Handler, "", "Handler", Game::GameLoadedEvent)
QV_DEFINE_TYPE(Game::GameLoadedEvent, "", "GameLoadedEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Game Loaded");
    t.FieldAttr("Loaded", &MetaFriendlyName::s_Type, "On Loaded");
    t.Method<&GameLoadedEvent::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&GameLoadedEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GameLoadedEvent::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&GameLoadedEvent::add_Loaded>("add_Loaded");
    t.Method<&GameLoadedEvent::remove_Loaded>("remove_Loaded");
}
QV_DEFINE_TYPE(Game::MaterialToggleButton, "", "MaterialToggleButton")
{
    t.Method<&MaterialToggleButton::Start>("Start");
    t.Method<&MaterialToggleButton::get_IsOn>("get_IsOn");
    t.Method<&MaterialToggleButton::set_IsOn>("set_IsOn");
}
QV_DEFINE_NESTED_DELEGATE(Game::CooldownNode::Handler, "", "Handler", Game::CooldownNode)
QV_DEFINE_TYPE(Game::CooldownNode, "", "CooldownNode")
{
    t.Method<&CooldownNode::In>("In");
    t.Method<&CooldownNode::get_Blocked>("get_Blocked");
    t.Method<&CooldownNode::add_Fired>("add_Fired");
    t.Method<&CooldownNode::remove_Fired>("remove_Fired");
}
QV_DEFINE_TYPE(Game::TextureScroller, "", "TextureScroller")
{
    t.Method<&TextureScroller::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TextureScroller::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SimpleImageEffect, "", "SimpleImageEffect")
{
    t.Method<&SimpleImageEffect::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SimpleImageEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::GameUtil, "", "GameUtil") {}
QV_DEFINE_TYPE(Game::CameraCullingMaskSaver, "", "CameraCullingMaskSaver") {}
// The record is a class of its own beside the saver in C++, but is registered as the saver's
// nested type SavedState.
QV_DEFINE_NESTED_TYPE(Game::CameraCullingMaskSaverSavedState, Game::CameraCullingMaskSaver, "SavedState") {}
QV_DEFINE_TYPE(Game::SetSliderPositionNode, "", "SetSliderPositionNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Set Slider Position");
    t.Method<&SetSliderPositionNode::SetPosition>("SetPosition");
}
QV_DEFINE_TYPE(Game::TextListInput, "", "TextListInput")
{
    t.Method<&TextListInput::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TextListInput::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TextListInput::OnSubmit>("OnSubmit", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// "<text><object name>", asserted with the object as context and warned about.
void ReportWithContext(const qv::Ref<TarvoEngine::Component>& c, const char16_t* text)
{
    qv::Ref<System::String> message =
        System::String::Concat(System::String::FromUtf16(std::u16string_view(text)), c->get_gameObject()->get_name());
    GameDebug::AssertAndWarnWithContext(message, c->get_gameObject());
}
} // namespace

// Subscribes to the current save manager and may be called repeatedly: with the same manager it
// returns at once, so Loaded is not raised twice for one load.
void GameLoadedEvent::Hook()
{
    qv::Ref<SaveManager> manager = SaveManager::get_Instance();
    if (!qv::IsLive(manager.get()) || manager.get() == hookedManager.get())
        return;
    // The manager has changed, so the old subscription is dropped before the new one is made.
    OnDisable();
    // The delegate is made once and kept, so that the object later removed is the one that was
    // added.
    if (hook.IsNull())
        hook = qv::MakeDelegate<SaveManager::Handler, &GameLoadedEvent::OnLevelStateLoaded>(this);
    manager->add_levelStateLoaded(hook);
    hookedManager = manager;
}

void GameLoadedEvent::OnDisable()
{
    // The manager may have been destroyed before this component, hence the test on the remembered
    // one rather than on the current instance.
    if (qv::IsLive(hookedManager.get()) && !hook.IsNull())
        hookedManager->remove_levelStateLoaded(hook);
    // Forgetting the manager lets Hook subscribe to the same one again after a disable, and makes
    // a second OnDisable do nothing.
    hookedManager = nullptr;
}

void GameLoadedEvent::OnLevelStateLoaded()
{
    RaiseEvent(Loaded, this);
}

void MaterialToggleButton::Start()
{
    PuzzleItemButton::Start();
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials =
        qv::IsLive(renderer.get()) ? renderer->get_materials() : nullptr;
    // Decides whether Apply may touch the renderer at all. After a failure set_IsOn still records
    // its value, but no material changes and no press is listened for.
    usable = !materials.IsNull() && materialIndex >= 0 && materialIndex < materials->Length();
    if (!usable)
    {
        ReportWithContext(this, u"MaterialToggleButton: no material slot to toggle on ");
        return;
    }
    add_Pressed(qv::MakeDelegate<Handler, &MaterialToggleButton::OnPressed>(this));
    // The material found in the slot at Start is the one shown whenever the button is off.
    baseMaterial = materials->Data()[materialIndex];
}

void MaterialToggleButton::set_IsOn(bool value)
{
    on = value;
    Apply();
}

void MaterialToggleButton::OnPressed(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    on = !on;
    Apply();
}

void MaterialToggleButton::Apply()
{
    if (!usable)
        return;
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
        return;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = renderer->get_materials();
    // Start ruled out a negative index; the length is tested again because the renderer may have
    // fewer slots by now.
    if (materials.IsNull() || materialIndex >= materials->Length())
        return;
    // Only this slot is replaced, and the whole array then goes back to the renderer with the
    // other slots as they were read.
    materials->Data()[materialIndex] = on ? onMaterial : baseMaterial;
    renderer->set_materials(materials);
}

// Lets one call through and blocks the following ones until the cooldown has run out. With
// startReady true and a cooldown of 2, the first call fires, calls in the next 2 s set `blocked`,
// and the first one after that fires again. A blocked call does not restart the timer.
void CooldownNode::In(bool startReady, float cooldown)
{
    // startReady counts on the first call only. If it is false, that call starts the timer and is
    // itself blocked.
    if (!initialised)
    {
        ready = startReady;
        initialised = true;
        if (!ready)
            timer = cooldown;
    }
    blocked = false;
    if (ready)
    {
        // The state changes before the event is raised, so a handler that calls In again is
        // blocked instead of firing recursively.
        ready = false;
        timer = cooldown;
        RaiseEvent(Fired, this);
    }
    else
        blocked = true;
}

// Runs the timer down and returns whether cooldown time is left. The call that brings it to 0 or
// below makes the node ready and returns false.
bool CooldownNode::Update()
{
    if (!(timer > 0.0f))
        return false;
    timer -= TarvoEngine::Time::get_deltaTime();
    if (timer <= 0.0f)
        ready = true;
    return timer > 0.0f;
}

void TextureScroller::Start()
{
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
    {
        ReportWithContext(this, u"TextureScroller: no renderer on ");
        return;
    }
    material = renderer->get_material();
    if (!qv::IsLive(material.get()))
    {
        // Dropping the reference leaves Update with nothing to scroll, so the warning comes once
        // and not per frame.
        material = nullptr;
        ReportWithContext(this, u"TextureScroller: no material on ");
    }
}

void TextureScroller::Update()
{
    if (!qv::IsLive(material.get()))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    offsetU += speedU * dt;
    offsetV += speedV * dt;
    // Keeps a growing offset small, where floats are precise, and looks the same on a repeating
    // texture: 0.98 plus 0.04 becomes 1.02 and then 0.02. One unit at most is taken off per frame.
    if (offsetU > 1.0f)
        offsetU -= 1.0f;
    if (offsetV > 1.0f)
        offsetV -= 1.0f;
    material->SetTextureOffset(textureProperty, TarvoEngine::Vector2{offsetU, offsetV});
}

void SimpleImageEffect::EnsureMaterial()
{
    // The material is created once; later calls keep it, even if the shader field has changed
    // since.
    if (!qv::IsLive(shader.get()) || !material.IsNull())
        return;
    material = TarvoEngine::Material::Create(shader);
    // Made at run time, never saved with the scene.
    material->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
}

void SimpleImageEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                      qv::Ref<TarvoEngine::RenderTexture> destination)
{
    // Without a material the picture is still copied unchanged, because the destination has to be
    // filled either way.
    if (qv::IsLive(material.get()))
    {
        // Set on each render, so a change of `value` shows in the next picture.
        material->SetFloat(System::String::FromUtf8(Names::kImageEffectValueProperty), value);
        TarvoEngine::Graphics::Blit(source, destination, material);
    }
    else
        TarvoEngine::Graphics::Blit(source, destination);
}

// Works on a copy, so the caller's array keeps its order. The array must not be null; an empty one
// gives an empty list. Hits at equal distances stay in the order they came in.
qv::Ref<RaycastHitList> GameUtil::SortHitsByDistance(qv::Ref<qv::Array<TarvoEngine::RaycastHit>> hits)
{
    std::vector<TarvoEngine::RaycastHit> sorted(hits->Data(), hits->Data() + hits->Length());
    // The float comparison's order: NaN below every number.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TarvoEngine::RaycastHit& a, const TarvoEngine::RaycastHit& b)
                     {
                         // A bare x < y would make NaN equal to every number, which is no valid
                         // ordering for a sort. With NaN ranked lowest, distances of 5, NaN and 2
                         // come out as NaN, 2, 5.
                         const float x = a.get_distance(), y = b.get_distance();
                         if (std::isnan(x))
                             return !std::isnan(y);
                         return !std::isnan(y) && x < y;
                     });
    qv::Ref<RaycastHitList> list = qv::New<RaycastHitList>();
    for (const TarvoEngine::RaycastHit& hit : sorted)
        list->Add(hit);
    return list;
}

// Rises from 0 to 1 and falls back over a cycle of 0.8 times `period`. A period of 5 gives a cycle
// of 4 s with its peak at 2 s: time 1 returns 0.5, time 2 returns 1 and time 3 returns 0.5 again.
float GameUtil::TriangleWave(float period)
{
    const float p = period * 0.8f;
    // A cycle of 0 would turn fmod and the divisions below into NaN; negative, NaN and infinite
    // ones also end here.
    if (!(p > 0.0f) || !std::isfinite(p))
        return 0.0f;
    const float t = std::fmod(TarvoEngine::Time::get_time(), p);
    const float h = p / 2.0f;
    return t < h ? t / h : 1.0f - (t - h) / h;
}

qv::Ref<TarvoEngine::AnimationState> GameUtil::FirstAnimationState(qv::Ref<TarvoEngine::Animation> animation)
{
    qv::Ref<System::Collections::IEnumerator> e = animation->GetEnumerator();
    qv::Ref<TarvoEngine::AnimationState> first;
    // The result stays null when the animation has no states or the first item is of another type.
    if (e->MoveNext())
        first = qv::As<TarvoEngine::AnimationState>(e->get_Current());
    // The plain IEnumerator has no Dispose of its own, so the enumerator is asked at run time
    // whether it needs one.
    if (auto* d = dynamic_cast<System::IDisposable*>(e.get()))
        d->Dispose();
    return first;
}

qv::Ref<SavedState> CameraCullingMaskSaver::CreateState()
{
    return qv::New<State>();
}

void CameraCullingMaskSaver::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<State> s = qv::As<State>(record);
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    // With no camera or a record of another type, the record is left as it was created.
    if (!s.IsNull() && qv::IsLive(camera.get()))
        s->cullingMask = camera->get_cullingMask();
}

void CameraCullingMaskSaver::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (!s.IsNull() && qv::IsLive(camera.get()))
        camera->set_cullingMask(s->cullingMask);
}

void SetSliderPositionNode::SetPosition(qv::Ref<TarvoEngine::GameObjectArray> targets, float position)
{
    if (targets.IsNull())
        return;
    // Tested before the loop, so a bad value gives one warning rather than one per target and
    // moves no slider. Clamping is no substitute, since NaN passes through ordinary comparisons.
    if (!std::isfinite(position))
    {
        GameDebug::Warn(System::String::FromUtf8(Names::kSliderPositionNotFinite), nullptr);
        return;
    }
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> target = targets->Data()[i];
        // Dead entries are passed over silently, while a live target without a slider is reported;
        // in both cases the remaining targets are still handled.
        if (!qv::IsLive(target.get()))
            continue;
        qv::Ref<PuzzleItemSlider> slider = target->GetComponent<PuzzleItemSlider>();
        if (!qv::IsLive(slider.get()))
        {
            GameDebug::AssertAndWarn(Names::kSliderPositionNoSlider, target);
            continue;
        }
        // Out-of-range positions are pulled to the nearer end: 1.4 becomes 1 and -0.2 becomes 0.
        slider->ChangeSolvedPosition(TarvoEngine::Mathf::Clamp01(position));
    }
}

void TextListInput::Start()
{
    // Fetched before the early return, because Update and OnSubmit need the widget even when no
    // sample lines are wanted.
    input = get_gameObject()->GetComponent<TextInputWidget>();
    if (!sampleLines || !qv::IsLive(textList.get()))
        return;
    for (int32_t i = 0; i < kSampleLineCount; ++i)
    {
        const std::string line = std::string(i % 2 == 0 ? Names::kTextListSampleEven : Names::kTextListSampleOdd) +
                                 Names::kTextListSampleSentence + std::to_string(i) + Names::kTextListSampleClose;
        textList->Add(System::String::FromUtf8(line.c_str()));
    }
}

// Releasing Return selects the input field, unless OnSubmit has asked for that release to be
// ignored. Otherwise the Return that sends a line would select the field again on its way up.
void TextListInput::Update()
{
    if (!TarvoEngine::Input::GetKeyUp(TarvoEngine::KeyCode::Return))
        return;
    if (!ignoreNextReturn && qv::IsLive(input.get()) &&
        WidgetEventCamera::get_Selected().get() != get_gameObject().get())
        WidgetEventCamera::SetSelection(input, true);
    // Cleared by any release of Return, so one submit suppresses one release at most.
    ignoreNextReturn = false;
}

// The argument is unused; the text is read from the widget itself. Every path sets
// ignoreNextReturn, including those that add nothing.
void TextListInput::OnSubmit(qv::Ref<System::String>)
{
    if (!qv::IsLive(textList.get()) || !qv::IsLive(input.get()))
    {
        ignoreNextReturn = true;
        return;
    }
    qv::Ref<System::String> line = SceneUtil::RemoveColorTags(input->GetText());
    // Tested after the tags are removed, so a text made of nothing but colour tags counts as
    // empty. It is then neither added nor cleared, and the selection is left alone.
    if (System::String::IsNullOrEmpty(line))
    {
        ignoreNextReturn = true;
        return;
    }
    textList->Add(line);
    input->SetText(System::String::Empty());
    // Gives up the selection after sending, so the next full press of Return brings the field back
    // through Update.
    WidgetEventCamera::SetSelection(input, false);
    ignoreNextReturn = true;
}
} // namespace Game
