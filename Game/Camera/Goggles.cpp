/*
 * Runs a wearable lens with an on/off state, a selected symbol index where -1 means none, and a
 * short frame animation, all of which decide how the picture is drawn. Awake picks the overlay and
 * Start gathers scene objects and builds materials, so a switch made before Start is completed
 * there by ApplyLens. Switch and SetSymbol change the state with events and sounds, while
 * LoadState writes the fields directly. PlayLastFrames starts the animation, Update advances it
 * and RenderLens draws it. Touch positions are bent by MapScreenPoint with the amount the first
 * lens effect reports.
 */
#include "Game/Camera/Goggles.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::GogglesEventArgs, "", "GogglesEventArgs") {}
QV_DEFINE_TYPE(Game::GogglesSymbol, "", "GogglesSymbol") {}
QV_DEFINE_TYPE(Game::GogglesState, "", "GogglesState") {}
QV_DEFINE_NESTED_DELEGATE(Game::Goggles::Handler, "", "Handler", Game::Goggles)
QV_DEFINE_NESTED_DELEGATE(Game::Goggles::EventHandler, "", "EventHandler", Game::Goggles)
QV_DEFINE_NESTED_DELEGATE(Game::Goggles::CompletionCallback, "", "CompletionCallback", Game::Goggles)
QV_DEFINE_TYPE(Game::Goggles, "", "Goggles")
{
    // The registered name is a string separate from the method pointer, so renaming a method in
    // C++ leaves its registered name as it was.
    t.Method<&Goggles::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&Goggles::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Goggles::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&Goggles::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&Goggles::TurnOn>("TurnOn");
    t.Method<&Goggles::TurnOff>("TurnOff");
    t.Method<&Goggles::Toggle>("Toggle");
    t.Method<&Goggles::SetSymbol>("SetSymbol");
    t.Method<&Goggles::ToggleFirstSymbol>("ToggleFirstSymbol");
    t.Method<&Goggles::IsOn>("IsOn");
    t.Method<&Goggles::SymbolIndex>("SymbolIndex");
    t.Method<&Goggles::MakeAvailable>("MakeAvailable");
    t.Method<&Goggles::UnlockSymbol>("UnlockSymbol");
    t.Method<&Goggles::LockSymbol>("LockSymbol");
    t.Method<&Goggles::SetButtonHidden>("SetButtonHidden");
    t.Method<&Goggles::SetOverlayShown>("SetOverlayShown");
    t.Method<&Goggles::PlayLastFrames>("PlayLastFrames");
    t.Method<&Goggles::SetLensStrength>("SetLensStrength");
    t.Method<&Goggles::SetFaceValue>("SetFaceValue");
    t.Method<&Goggles::add_TurnedOn>("add_TurnedOn");
    t.Method<&Goggles::remove_TurnedOn>("remove_TurnedOn");
    t.Method<&Goggles::add_TurnedOff>("add_TurnedOff");
    t.Method<&Goggles::remove_TurnedOff>("remove_TurnedOff");
    t.Method<&Goggles::add_SymbolShown>("add_SymbolShown");
    t.Method<&Goggles::remove_SymbolShown>("remove_SymbolShown");
    t.Method<&Goggles::add_SymbolHidden>("add_SymbolHidden");
    t.Method<&Goggles::remove_SymbolHidden>("remove_SymbolHidden");
    t.Method<&Goggles::add_FramesFinished>("add_FramesFinished");
    t.Method<&Goggles::remove_FramesFinished>("remove_FramesFinished");
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Vector2;

namespace GogglesDetail
{
qv::Ref<System::String> Property(const char* name)
{
    return System::String::FromUtf8(name);
}

// Falls back to 1.5 without a live main camera, which makes Awake choose the 3:2 overlay.
float MainAspect()
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    return qv::IsLive(camera.get()) ? camera->get_aspect() : 1.5f;
}

Color Scaled(Color c, float f)
{
    return Color{c.r * f, c.g * f, c.b * f, c.a * f};
}
} // namespace GogglesDetail

// Start and RenderLens read the overlay aspect and texture chosen here. The choice is made once,
// so a later change of the camera's aspect does not swap the overlay.
void Goggles::Awake()
{
    GameDebug::AssertWithContext(S().s_Instance.IsNull(), QV_STR(u"Goggles: a second eyepiece"), this);
    S().s_Instance = this;
    const float aspect = GogglesDetail::MainAspect();
    // The tolerance keeps an aspect that rounds to just under 3:2 on the wide overlay: 1.495
    // counts as wide, as does 1.78, while 1.33 takes the 4:3 one.
    const bool wide = aspect > 1.5f || std::fabs(aspect - 1.5f) <= 0.01f;
    qv::Ref<System::String> path = wide ? overlayPath3x2 : overlayPath4x3;
    m_OverlayAspect = wide ? 1.5f : 4.0f / 3.0f;
    m_OverlayTexture = nullptr;
    // A null or empty path leaves the texture null, and RenderLens then hands the material a null
    // overlay.
    if (!path.IsNull() && path->Length() > 0)
        m_OverlayTexture = TarvoEngine::Resources::Load<TarvoEngine::Texture2D>(path);
}

// The references found here are kept for the object's life, so a lens effect created later is not
// switched by Switch or ApplyLens.
void Goggles::Start()
{
    m_LensEffects = TarvoEngine::Object::FindObjectsOfType<GogglesFX>();
    GameDebug::AssertWithContext(!m_LensEffects.IsNull() && m_LensEffects->Length() > 0,
                                 QV_STR(u"Goggles: no lens effect in the scene"), this);
    const int32_t count = symbols.IsNull() ? 0 : symbols->get_Count();
    GameDebug::AssertWithContext(count < kMaxSymbols, QV_STR(u"Goggles: four or more symbols"), this);
    // Written as a negated comparison so that NaN is replaced as well as 0 and negative values.
    if (!(ambientFactor > 0))
    {
        TarvoEngine::Debug::LogWarning(System::String::Concat(
            QV_STR(u"Goggles: the ambient factor is not above 0 and 1 is used on "), get_name()));
        ambientFactor = 1.0f;
    }
    constexpr int32_t kRuntimeMaterialFlags = 52;
    if (qv::IsLive(lensShader.get()))
    {
        m_MainMaterial = TarvoEngine::Material::Create(lensShader);
        m_MainMaterial->set_hideFlags(TarvoEngine::HideFlags(kRuntimeMaterialFlags));
    }
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<GogglesSymbol> symbol = symbols->get_Item(i);
        // A symbol without a live shader keeps a null material. While it is selected, RenderLens
        // copies the picture unchanged instead of using the main material.
        if (symbol.IsNull() || !qv::IsLive(symbol->shader.get()))
            continue;
        qv::Ref<TarvoEngine::Material> material = TarvoEngine::Material::Create(symbol->shader);
        material->set_hideFlags(TarvoEngine::HideFlags(kRuntimeMaterialFlags));
        symbol->set_Material(material);
    }
    // From here on the touch interface holds a delegate to this object. The filter stays installed
    // while the eyepiece is off, when the mapping returns positions as they came.
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->SetPositionFilter(
            qv::MakeDelegate<TouchInterface::PositionFilter, &Goggles::MapNormalisedPoint>(this));
    if (qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main(); qv::IsLive(camera.get()))
        m_DepthOfField = camera->GetComponent<DepthBlurEffect>();
    qv::Ref<HUD> hud = HUD::get_Instance();
    m_NullSymbol = hud.IsNull() ? nullptr : hud->get_gameObject()->GetComponentInChildren<GogglesNullSymbol>(true);
    GameDebug::AssertWithContext(qv::IsLive(m_NullSymbol.get()), QV_STR(u"Goggles: the HUD has no null symbol"), this);
    // The exact float comparison holds because Awake assigns this same 1.5f literal for the wide
    // case.
    if (m_OverlayAspect == 1.5f && qv::IsLive(m_NullSymbol.get()))
        m_NullSymbol->ApplyWidePose();
    // Put on before Start: the lens effects and the depth of field just found.
    if (m_On)
        ApplyLens();
}

void Goggles::OnDestroy()
{
    // Clears the static only if it still refers to this object, so destroying an older eyepiece
    // does not unregister a newer one.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

// Steps the animation by at most one frame per call. With a frameDuration of 0.25 and updates of
// 0.1 s, the timer reaches 0.1, 0.2, then 0.3, and the frame advances on the third update.
void Goggles::Update()
{
    if (!m_FramesPlaying || frameTextures.IsNull())
        return;
    m_FrameTimer += TarvoEngine::Time::get_deltaTime();
    if (m_FrameTimer < frameDuration)
        return;
    // The surplus (0.05 s in that case) is dropped rather than carried over, so a long hitch
    // delays the animation instead of skipping frames.
    m_FrameTimer = 0;
    if (++m_FrameIndex >= frameTextures->Length())
    {
        m_FrameIndex = 0;
        m_FrameTimer = 0;
        // The playing flag and index are reset before the event, so a listener may call
        // PlayLastFrames from its handler without having the new run overwritten.
        m_FramesPlaying = false;
        RaiseEvent(FramesFinished, this);
    }
}

// Gives an empty string, not null, for an index outside the list, a null symbol or a null name, so
// event listeners receive a usable value even for a saved index past the symbols.
qv::Ref<System::String> Goggles::SymbolName(int32_t index)
{
    if (symbols.IsNull() || index < 0 || index >= symbols->get_Count() || symbols->get_Item(index).IsNull())
        return System::String::Empty();
    qv::Ref<System::String> name = symbols->get_Item(index)->name;
    return name.IsNull() ? System::String::Empty() : name;
}

void Goggles::Raise(qv::Ref<EventHandler>& list, qv::Ref<System::String> value)
{
    // The lambda captures the value by reference, so it is valid only while this call runs and
    // must not be stored.
    RaiseEvent(list, this,
               [&]
               {
                   qv::Ref<GogglesEventArgs> args = qv::New<GogglesEventArgs>();
                   args->Value = value;
                   return args;
               });
}

void Goggles::Play(qv::Ref<TarvoEngine::AudioClip> clip)
{
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

void Goggles::TurnOn()
{
    Switch(true);
}

void Goggles::TurnOff()
{
    Switch(false);
}

void Goggles::Switch(bool on)
{
    // Besides sparing listeners duplicate events, this keeps the ambient light from being scaled
    // twice in the same direction.
    if (m_On == on)
        return;
    // Set before the events are raised, so a listener asking IsOn sees the new state and a
    // repeated TurnOn from a handler returns at once.
    m_On = on;
    if (!m_LensEffects.IsNull())
        for (const qv::Ref<GogglesFX>& fx : *m_LensEffects)
            if (qv::IsLive(fx.get()))
                fx->set_enabled(on);
    // Repeats Start's guard because the eyepiece can be switched before Start has corrected the
    // factor.
    const float factor = ambientFactor > 0 ? ambientFactor : 1;
    // Turning off multiplies by the reciprocal instead of restoring a stored colour: with 0.2, on
    // scales by 0.2 and off by 5. Ambient changes made by others in between therefore survive, but
    // ambientFactor must not change while the eyepiece is on, or the light will not return to its
    // former level.
    TarvoEngine::RenderSettings::set_ambientLight(
        GogglesDetail::Scaled(TarvoEngine::RenderSettings::get_ambientLight(), on ? factor : 1.0f / factor));
    Raise(on ? TurnedOn : TurnedOff, System::String::Empty());
    // The selection outlives being switched off, so a selected symbol is announced as hidden and
    // then as shown again when the eyepiece goes back on.
    if (m_SymbolIndex != -1)
        Raise(on ? SymbolShown : SymbolHidden, SymbolName(m_SymbolIndex));
    Play(on ? turnOnSound : turnOffSound);
    // The eyepiece worn forbids the depth blur; taken off, it allows it again.
    if (qv::IsLive(m_DepthOfField.get()))
        m_DepthOfField->SetGogglesOff(!on);
    if (qv::IsLive(m_NullSymbol.get()))
    {
        if (!on)
            m_NullSymbol->Hide();
        else if (m_OverlayMode)
            m_NullSymbol->Show();
    }
}

// Brings objects found in Start into line with a state Switch has already set. It leaves out the
// ambient light, events and sounds, since Switch did those even before Start; scaling again would
// turn a factor of 0.2 into 0.04.
void Goggles::ApplyLens()
{
    if (!m_LensEffects.IsNull())
        for (const qv::Ref<GogglesFX>& fx : *m_LensEffects)
            if (qv::IsLive(fx.get()))
                fx->set_enabled(m_On);
    if (qv::IsLive(m_DepthOfField.get()))
        m_DepthOfField->SetGogglesOff(!m_On);
    if (m_On && m_OverlayMode && qv::IsLive(m_NullSymbol.get()))
        m_NullSymbol->Show();
}

// Selects a symbol, or none with -1. The unlocked flag is not consulted, so a caller that cares
// must check it first. While off, the choice changes without events but the sound still plays.
void Goggles::SetSymbol(int32_t index)
{
    if (index == m_SymbolIndex)
        return;
    if (m_On)
    {
        // The old symbol is announced as hidden before the new one is shown. The index is stored
        // after both events, so handlers calling SymbolIndex still read the old one.
        if (m_SymbolIndex != -1)
            Raise(SymbolHidden, SymbolName(m_SymbolIndex));
        if (index != -1)
            Raise(SymbolShown, SymbolName(index));
    }
    m_SymbolIndex = index;
    Play(symbolSound);
}

// Has three outcomes: false with a null name while off, true with a null name while on with no
// symbol, and true with a name while one is selected.
bool Goggles::TryGetSymbolName(qv::Ref<System::String>& name)
{
    name = nullptr;
    if (!m_On)
        return false;
    if (m_SymbolIndex != -1)
        name = SymbolName(m_SymbolIndex);
    return true;
}

void Goggles::ShowHudButton(bool shown)
{
    if (qv::Ref<HUD> hud = HUD::get_Instance(); !hud.IsNull())
        hud->ShowGogglesButton(shown);
}

void Goggles::MakeAvailable(qv::Ref<CompletionCallback>)
{
    m_Available = true;
    ShowHudButton(true);
}

// Returns the first match, so with duplicate names the later symbols cannot be reached by name. No
// match trips the assertion and gives -1, which callers test before indexing.
int32_t Goggles::FindSymbol(qv::Ref<System::String> name)
{
    const int32_t count = symbols.IsNull() ? 0 : symbols->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (!symbols->get_Item(i).IsNull() && qv::StringEquals(symbols->get_Item(i)->name, name))
            return i;
    GameDebug::Assert(false, System::String::Concat(QV_STR(u"Goggles: no symbol named "), name));
    return -1;
}

void Goggles::UnlockSymbol(qv::Ref<System::String> name, qv::Ref<CompletionCallback>)
{
    const int32_t index = FindSymbol(name);
    if (index < 0)
        return;
    symbols->get_Item(index)->unlocked = true;
    // Unlocking also selects the symbol, with the sound and, while on, the events that brings.
    SetSymbol(index);
}

void Goggles::LockSymbol(qv::Ref<System::String> name)
{
    const int32_t index = FindSymbol(name);
    if (index < 0)
        return;
    symbols->get_Item(index)->unlocked = false;
    // A locked symbol must not stay selected; going through SetSymbol also tells listeners that it
    // is gone.
    if (index == m_SymbolIndex)
        SetSymbol(-1);
}

void Goggles::SetButtonHidden(bool hidden)
{
    // Hiding is unconditional, but showing again requires availability, so closing the overlay
    // cannot reveal a button the player has not earned.
    if (hidden)
        ShowHudButton(false);
    else if (m_Available)
        ShowHudButton(true);
}

void Goggles::SetOverlayShown(bool shown)
{
    // Remembered even while the eyepiece is off, so that Switch can show the null symbol when it
    // is next turned on.
    m_OverlayMode = shown;
    SetButtonHidden(shown);
    if (m_On && qv::IsLive(m_NullSymbol.get()))
        shown ? m_NullSymbol->Show() : m_NullSymbol->Hide();
}

void Goggles::PlayLastFrames(int32_t count)
{
    if (count < 1)
        return;
    const int32_t length = frameTextures.IsNull() ? 0 : frameTextures->Length();
    // Scene data at fault: asserted, and warned about so that the player's log shows it.
    if (count > length)
        GameDebug::AssertAndWarnNaming(this, u"Goggles: more frames asked for than there are, on ");
    if (length == 0)
        return;
    const int32_t k = count < 0 ? 0 : count > length - 1 ? length - 1 : count;
    // Starts that many frames before the end: with 8 frames and a count of 3, playback begins at
    // index 5 and shows 5, 6 and 7. Calling this during playback restarts it.
    m_FrameIndex = length - k;
    m_FrameTimer = 0;
    m_FramesPlaying = true;
}

void Goggles::RenderLens(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination)
{
    using GogglesDetail::Property;
    qv::Ref<TarvoEngine::Material> material = m_MainMaterial;
    // An index beyond the list, which LoadState can bring back, keeps the main material instead of
    // reading past the end.
    if (m_SymbolIndex != -1 && !symbols.IsNull() && m_SymbolIndex < symbols->get_Count())
        material = symbols->get_Item(m_SymbolIndex)->get_Material();
    if (!qv::IsLive(material.get()))
    {
        // Nothing to draw the lens with: the picture passes unchanged.
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    material->SetFloat(Property(Names::kGogglesAspectProperty), GogglesDetail::MainAspect());
    material->SetTexture(Property(Names::kGogglesOverlayProperty), m_OverlayTexture);
    material->SetFloat(Property(Names::kGogglesOverlayAspectProperty), m_OverlayAspect);
    material->SetTexture(Property(Names::kGogglesLensProperty), lensTexture);
    // The index is checked again because it is tested against the array's current length. Pass 1
    // draws with the animation frame and pass 0 without it.
    if (m_FramesPlaying && !frameTextures.IsNull() && m_FrameIndex < frameTextures->Length())
    {
        material->SetTexture(Property(Names::kGogglesFrameProperty), (*frameTextures)[m_FrameIndex]);
        TarvoEngine::Graphics::Blit(source, destination, material, 1);
    }
    else
        TarvoEngine::Graphics::Blit(source, destination, material, 0);
}

// Writes only to materials that already exist, so a value set before Start is not carried over to
// those Start creates.
void Goggles::SetLensStrength(float value)
{
    qv::Ref<System::String> property = GogglesDetail::Property(Names::kGogglesStrengthProperty);
    if (qv::IsLive(m_MainMaterial.get()))
        m_MainMaterial->SetFloat(property, value);
    const int32_t count = symbols.IsNull() ? 0 : symbols->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (qv::Ref<TarvoEngine::Material> m = symbols->get_Item(i)->get_Material(); qv::IsLive(m.get()))
            m->SetFloat(property, value);
}

void Goggles::SetFaceValue(float value)
{
    if (!qv::IsLive(m_MainMaterial.get()))
        return;
    qv::Ref<System::String> property = GogglesDetail::Property(Names::kGogglesFaceProperty);
    m_MainMaterial->SetFloat(property, value);
    const int32_t count = symbols.IsNull() ? 0 : symbols->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (qv::Ref<TarvoEngine::Material> m = symbols->get_Item(i)->get_Material(); qv::IsLive(m.get()))
            m->SetFloat(property, value);
}

// Pushes a point away from the screen centre by a scale that grows with its squared distance. On a
// 960 by 640 screen of aspect 1.5 with an effect amount of 0.5, the point (576, 320) gives d.x =
// 0.2, s = 3 * 0.3 * 0.3 = 0.27 and a scale of 1.135, so x becomes about 589.
Vector2 Goggles::MapScreenPoint(Vector2 p)
{
    if (!m_On)
        return p;
    const float w = float(TarvoEngine::Screen::get_width());
    const float h = float(TarvoEngine::Screen::get_height());
    // A screen without size would divide by zero below, so the point is returned as it came.
    if (!(w > 0) || !(h > 0))
        return p;
    const Vector2 u{p.x / w, p.y / h};
    const Vector2 d{(u.x - 0.5f) * 2, (u.y - 0.5f) * 2};
    const float a = GogglesDetail::MainAspect();
    // Multiplying x by the aspect measures both axes in the same unit, so the distortion is round
    // rather than stretched with the screen.
    float s = 3 * ((d.x * a) * (d.x * a) + d.y * d.y);
    // The cap bounds the scale towards the edges: a corner at aspect 1.5 gives 9.75 and is cut to
    // 1.6, so an amount of 0.5 scales by 1.8. The result can therefore lie outside the screen.
    s = s < 0 ? 0 : s > 1.6f ? 1.6f : s;
    // Without a live first effect the amount stays 0 and the scale 1, leaving the point where it
    // was.
    float k = 0;
    if (!m_LensEffects.IsNull() && m_LensEffects->Length() > 0 && qv::IsLive((*m_LensEffects)[0].get()))
        k = (*m_LensEffects)[0]->get_EffectAmount();
    const float scale = 1 + s * k;
    return Vector2{(0.5f + (u.x - 0.5f) * scale) * w, (0.5f + (u.y - 0.5f) * scale) * h};
}

Vector2 Goggles::MapNormalisedPoint(Vector2 n)
{
    const float w = float(TarvoEngine::Screen::get_width());
    const float h = float(TarvoEngine::Screen::get_height());
    // Tested here as well as in MapScreenPoint, because the mapped pixels are divided by the size
    // again on the way back.
    if (!(w > 0) || !(h > 0))
        return n;
    const Vector2 mapped = MapScreenPoint(Vector2{n.x * w, n.y * h});
    return Vector2{mapped.x / w, mapped.y / h};
}

void Goggles::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<GogglesState> record = qv::As<GogglesState>(state);
    if (record.IsNull())
        return;
    record->Available = m_Available;
    record->SymbolIndex = m_SymbolIndex;
    // A new list each time keeps names from an earlier save out of a reused record. Symbols are
    // stored by name, so reordering them does not change which are unlocked.
    record->UnlockedSymbols = qv::New<GogglesNameList>();
    const int32_t count = symbols.IsNull() ? 0 : symbols->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (qv::Ref<GogglesSymbol> s = symbols->get_Item(i); !s.IsNull() && s->unlocked)
            record->UnlockedSymbols->Add(s->name);
}

void Goggles::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<GogglesState> record = qv::As<GogglesState>(state);
    if (record.IsNull())
        return;
    const int32_t count = symbols.IsNull() ? 0 : symbols->get_Count();
    m_Available = record->Available;
    // An index past the symbols comes back as saved: SetSymbol holds one (a graph's on an eyepiece
    // without that many) and the lens draws it as none. One below none is no index: none then.
    m_SymbolIndex = record->SymbolIndex >= -1 ? record->SymbolIndex : -1;
    if (m_SymbolIndex != record->SymbolIndex)
        GameDebug::Warn(QV_STR(u"Goggles: the saved symbol index is outside the symbols"), this);
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<GogglesSymbol> s = symbols->get_Item(i);
        if (s.IsNull())
            continue;
        // A symbol missing from the record is locked, even if the scene set it unlocked; a null
        // list locks them all.
        bool unlocked = false;
        if (!record->UnlockedSymbols.IsNull())
            for (int32_t j = 0; j < record->UnlockedSymbols->get_Count() && !unlocked; ++j)
                unlocked = qv::StringEquals(record->UnlockedSymbols->get_Item(j), s->name);
        s->unlocked = unlocked;
    }
    // The on state is never saved: a resumed game starts with the eyepiece off and its button
    // shown once the eyepiece is available.
    ShowHudButton(m_Available);
}
} // namespace Game
