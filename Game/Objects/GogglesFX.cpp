/*
 * Drives a camera's goggles effect and a separate animated symbol. For each render, GogglesFX
 * scales its listed lights before drawing and restores them afterwards, with m_Recorded carrying
 * the intensities from OnPreRender to OnPostRender, and the eyepiece filters the finished image.
 * Its Update eases the lens strength towards a target. GogglesNullSymbol stays inactive until
 * Show, then feeds noise into a material value, and once ApplyWidePose has been called it copies
 * its target's pose in LateUpdate.
 */
#include "Game/Objects/GogglesFX.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::GogglesFX, "", "GogglesFX")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/PostFX/Goggles FX");
    t.Method<&GogglesFX::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GogglesFX::OnPreRender>("OnPreRender", qv::kMethodAttrPrivate);
    t.Method<&GogglesFX::OnPostRender>("OnPostRender", qv::kMethodAttrPrivate);
    t.Method<&GogglesFX::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
    t.Method<&GogglesFX::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&GogglesFX::get_EffectAmount>("get_EffectAmount");
}
QV_DEFINE_TYPE(Game::GogglesNullSymbol, "", "GogglesNullSymbol")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/GogglesNullSymbol");
    t.Method<&GogglesNullSymbol::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GogglesNullSymbol::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&GogglesNullSymbol::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&GogglesNullSymbol::Show>("Show");
    t.Method<&GogglesNullSymbol::Hide>("Hide");
    t.Method<&GogglesNullSymbol::ApplyWidePose>("ApplyWidePose");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;

// A failed check only reports and the component keeps running, which is why the other methods test
// Eyepiece and Lights again.
void GogglesFX::Start()
{
    // Broken set-up of the scene: asserted, and warned about naming the camera's object.
    auto check = [this](bool ok, qv::Ref<System::String> text)
    {
        GameDebug::Assert(ok, text);
        if (!ok)
            GameDebug::Warn(System::String::Concat(text, QV_STR(u": "), get_gameObject()->get_name()), this);
    };
    check(qv::IsLive(Eyepiece.get()), L::GogglesFXNoEyepiece());
    CameraController = get_gameObject()->GetComponent<Game::CameraController>();
    check(qv::IsLive(CameraController.get()), L::GogglesFXNoCameraController());
    EffectAmount = 0.0f;
    check(!Lights.IsNull() && Lights->get_Count() > 0, L::GogglesFXNoLights());
}

// Each present light's intensity is recorded, then scaled; a missing one is warned about and
// holds its place with a value the restore skips.
void GogglesFX::OnPreRender()
{
    // Created once and then reused, so later renders only clear the list.
    if (m_Recorded.IsNull())
        m_Recorded = qv::New<IntensityList>();
    m_Recorded->Clear();
    const int32_t count = Lights.IsNull() ? 0 : Lights->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::Light> light = Lights->get_Item(i);
        if (!qv::IsLive(light.get()))
        {
            TarvoEngine::Debug::LogWarning(System::String::Concat(L::GogglesFXMissingLight(), get_name()));
            // The placeholder keeps index i meaning the same light in both lists. NaN serves
            // because no usable intensity equals it.
            m_Recorded->Add(NAN);
            continue;
        }
        const float intensity = light->get_intensity();
        m_Recorded->Add(intensity);
        light->set_intensity(intensity * LightScale);
    }
}

void GogglesFX::OnPostRender()
{
    // Taking the shorter count keeps both lookups in range if Lights changed length since
    // OnPreRender.
    const int32_t count =
        Lights.IsNull() || m_Recorded.IsNull() ? 0 : std::min(Lights->get_Count(), m_Recorded->get_Count());
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::Light> light = Lights->get_Item(i);
        const float recorded = m_Recorded->get_Item(i);
        if (!qv::IsLive(light.get()))
        {
            TarvoEngine::Debug::LogWarning(System::String::Concat(L::GogglesFXMissingLight(), get_name()));
            continue;
        }
        // A light that was missing before the render but is present now keeps its own intensity,
        // as none was recorded for it.
        if (!std::isnan(recorded))
            light->set_intensity(recorded);
    }
    // With the records gone, another call without a new OnPreRender restores nothing, so it cannot
    // overwrite intensities set in between.
    if (!m_Recorded.IsNull())
        m_Recorded->Clear();
}

void GogglesFX::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                              qv::Ref<TarvoEngine::RenderTexture> destination)
{
    if (qv::IsLive(Eyepiece.get()))
        Eyepiece->RenderLens(source, destination);
}

void GogglesFX::Update()
{
    // Each call covers half of the remaining distance: from 0 towards 1 the amount goes 0.5, 0.75,
    // 0.875. A new EffectTarget is therefore approached smoothly from wherever the amount stands.
    EffectAmount = TarvoEngine::Mathf::Lerp(EffectAmount, EffectTarget, 0.5f);
    if (qv::IsLive(Eyepiece.get()))
        Eyepiece->SetLensStrength(EffectAmount);
}

void GogglesNullSymbol::Awake()
{
    get_gameObject()->SetActive(false);
}

// Calling this while the symbol is already shown restarts the noise from its beginning, since
// Elapsed returns to 0.
void GogglesNullSymbol::Show()
{
    get_gameObject()->SetActive(true);
    Running = true;
    Elapsed = 0.0f;
}

void GogglesNullSymbol::Hide()
{
    get_gameObject()->SetActive(false);
    Running = false;
    Elapsed = 0.0f;
}

void GogglesNullSymbol::Update()
{
    // Being active is not enough: an object activated by other means than Show does not animate.
    if (!Running)
        return;
    Elapsed += TarvoEngine::Time::get_deltaTime();
    // Moves along a single row of the noise, so the value drifts smoothly instead of jumping, and
    // a larger Speed makes it change faster.
    const float n = TarvoEngine::Mathf::PerlinNoise(Elapsed * Speed, 0.0f);
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
        qv::ThrowNullReference();
    // Maps noise 0 to MinValue and 1 to MaxValue: with 0.2 and 0.8, a noise of 0.5 gives 0.5.
    renderer->get_material()->SetFloat(L::GogglesNullSymbolProperty(), MinValue + n * (MaxValue - MinValue));
}

void GogglesNullSymbol::LateUpdate()
{
    // Copying here, after the frame's Update calls, picks up a target that moved in one of them
    // without a frame's delay.
    if (m_Following && qv::IsLive(FollowTarget.get()))
        ApplyWidePose();
}

void GogglesNullSymbol::ApplyWidePose()
{
    // Set before the target is tested, so a call made without a live target still starts the
    // following once there is one. Hide does not end it.
    m_Following = true;
    if (!qv::IsLive(FollowTarget.get()))
        return;
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    // These are values relative to each parent, so the two objects coincide in the world only when
    // their parents have the same pose.
    own->set_localPosition(FollowTarget->get_localPosition());
    own->set_localRotation(FollowTarget->get_localRotation());
    own->set_localScale(FollowTarget->get_localScale());
}
} // namespace Game
