/*
 * Draws two effects that share their helpers: Blur replaces the image with a blurred copy, and
 * Glow lays a blurred copy over the unchanged image. In both, OnRenderImage gets two quarter-size
 * buffers from QuarterPair, fills the first from the source, lets PingPong run FourTapCone back
 * and forth between them, and draws the last buffer written to the destination. Each component
 * keeps one tap array that every multi-tap draw overwrites. Materials are built on first use and
 * destroyed in OnDisable; Blur's is shared by all its components.
 */
#include "Game/Camera/ImageEffects/BlurEffects.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::Blur, "", "Blur")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Blur");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Method<&Blur::get_material>("get_material");
    // Registered as private, although the C++ class declares Start, OnDisable and OnRenderImage
    // public.
    t.Method<&Blur::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Blur::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&Blur::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
    t.Method<&Blur::FourTapCone>("FourTapCone");
    t.Method<&Blur::DownSample4x>("DownSample4x");
}
QV_DEFINE_TYPE(Game::Glow, "", "Glow")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Image Effects/Glow");
    t.Attr(&TarvoEngine::EditModeAttribute::s_Type);
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, "TarvoEngine.Camera, TarvoEngine");
    t.Method<&Glow::get_compositeMaterial>("get_compositeMaterial");
    t.Method<&Glow::get_blurMaterial>("get_blurMaterial");
    t.Method<&Glow::get_downsampleMaterial>("get_downsampleMaterial");
    t.Method<&Glow::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Glow::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&Glow::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
    t.Method<&Glow::FourTapCone>("FourTapCone");
    t.Method<&Glow::DownSample>("DownSample");
    t.Method<&Glow::BlitGlow>("BlitGlow");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Graphics;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector2;

namespace
{
// The four corners of a square around the sampled point. All three tables hold the same corners;
// only the glow's order differs.
constexpr float kDownsampleTaps[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
constexpr float kBlurConeTaps[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
constexpr float kGlowConeTaps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Four taps scaled by `scale`, in one array the component keeps (a frame allocates nothing).
void BlitFourTaps(qv::Ref<qv::Array<Vector2>>& cache, const qv::Ref<RenderTexture>& source,
                  const qv::Ref<RenderTexture>& destination, const qv::Ref<Material>& material,
                  const float (&taps)[4][2], float scale)
{
    // Made once and then refilled in full on every call, so the array's contents belong to the
    // current draw only.
    if (cache.IsNull())
        cache = qv::Array<Vector2>::New(4);
    // A scale of 1.1 puts the taps at (±1.1, ±1.1).
    for (int32_t i = 0; i < 4; ++i)
        (*cache)[i] = Vector2{taps[i][0] * scale, taps[i][1] * scale};
    Graphics::BlitMultiTap(source, destination, material, cache);
}

// Two temporaries of a quarter of the source's size; when the materials, the source or a temporary are
// missing, the source is copied to the destination instead and the answer is false.
bool QuarterPair(bool materials, EffectTemporaries& temporaries, const qv::Ref<RenderTexture>& source,
                 const qv::Ref<RenderTexture>& destination, qv::Ref<RenderTexture>& a, qv::Ref<RenderTexture>& b)
{
    if (materials && source != nullptr)
    {
        a = temporaries.Take(source->get_width() / 4, source->get_height() / 4);
        b = temporaries.Take(source->get_width() / 4, source->get_height() / 4);
    }
    // Both stay null when the block above is skipped, so a missing material or source ends in the
    // plain copy too.
    if (a != nullptr && b != nullptr)
        return true;
    Graphics::Blit(source, destination);
    // Tells the caller that the destination is already written and that it should just return.
    return false;
}

// Pass i reads what the one before wrote and writes the other buffer (pass 0 writes b from a); the
// last buffer written (a without passes).
template <class Pass>
qv::Ref<RenderTexture> PingPong(const qv::Ref<RenderTexture>& a, const qv::Ref<RenderTexture>& b, int32_t passes,
                                Pass pass)
{
    // Three passes go a to b, b to a, a to b and return b; two passes return a. A count of zero or
    // less runs nothing and returns a, so the caller must have filled a beforehand.
    qv::Ref<RenderTexture> from = a, to = b;
    for (int32_t i = 0; i < passes; ++i)
    {
        pass(from, to, i);
        // After the swap `from` names the buffer just written, which is both the next pass's input
        // and the result if the loop ends here.
        std::swap(from, to);
    }
    return from;
}
} // namespace

qv::Ref<Material> Blur::SharedMaterial()
{
    // Whichever component asks first supplies the shader; while that material exists, the others
    // use it even if their own blurShader differs. The result can still be null, which Start and
    // OnRenderImage test for.
    if (S().s_Material == nullptr)
        S().s_Material = CreateHiddenMaterial(blurShader);
    return S().s_Material;
}

void Blur::Start()
{
    if (!TarvoEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // Asking for the material here builds it early, and its shader decides whether the component
    // stays enabled.
    qv::Ref<Material> m = SharedMaterial();
    if (m == nullptr || m->get_shader() == nullptr || !m->get_shader()->get_isSupported())
        set_enabled(false);
}

void Blur::OnDisable()
{
    // The material belongs to all Blur components, so others still running build a new one from
    // their own shader when they next draw.
    DestroyHiddenMaterial(S().s_Material);
}

void Blur::DownSample4x(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    BlitFourTaps(m_Taps, source, destination, SharedMaterial(), kDownsampleTaps, 1.0f);
}

void Blur::FourTapCone(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination, int32_t iteration)
{
    const float spread = FiniteSetting(blurSpread, 0.6f, m_WarnedNonFinite, this);
    // The taps move outwards with each pass: at the default spread of 0.6, three passes use scales
    // of 0.5, 1.1 and 1.7. The 0.5 keeps pass 0 from putting all four taps on one point.
    BlitFourTaps(m_Taps, source, destination, SharedMaterial(), kBlurConeTaps,
                 0.5f + static_cast<float>(iteration) * spread);
}

void Blur::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> a, b;
    if (!QuarterPair(SharedMaterial() != nullptr, temporaries, source, destination, a, b))
        return;
    // Must come before the passes, because pass 0 reads a, and a is also the result when
    // `iterations` is zero.
    DownSample4x(source, a);
    Graphics::Blit(PingPong(a, b, iterations,
                            [this](const qv::Ref<RenderTexture>& from, const qv::Ref<RenderTexture>& to, int32_t i)
                            { FourTapCone(from, to, i); }),
                   destination);
}

qv::Ref<Material> Glow::get_compositeMaterial()
{
    // While no material could be built the field stays null, so each call tries again. The other
    // two getters work the same way.
    if (m_CompositeMaterial == nullptr)
        m_CompositeMaterial = CreateHiddenMaterial(compositeShader);
    return m_CompositeMaterial;
}

qv::Ref<Material> Glow::get_blurMaterial()
{
    if (m_BlurMaterial == nullptr)
        m_BlurMaterial = CreateHiddenMaterial(blurShader);
    return m_BlurMaterial;
}

qv::Ref<Material> Glow::get_downsampleMaterial()
{
    if (m_DownsampleMaterial == nullptr)
        m_DownsampleMaterial = CreateHiddenMaterial(downsampleShader);
    return m_DownsampleMaterial;
}

void Glow::Start()
{
    if (!TarvoEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // Only a missing downsample shader is logged; the other two are covered by the support test
    // below, which disables the component without a message.
    if (downsampleShader == nullptr)
    {
        TarvoEngine::Debug::Log(System::String::Concat(L::EffectGlowNoDownsampleShader(), ToString()));
        set_enabled(false);
        return;
    }
    get_blurMaterial();
    get_compositeMaterial();
    get_downsampleMaterial();
    // Every test runs, also after a failure (which destroys the materials); a missing shader counts as
    // unsupported.
    bool supported = true;
    for (const qv::Ref<TarvoEngine::Shader>& s : {blurShader, compositeShader, downsampleShader})
        supported = s != nullptr && s->get_isSupported() && supported;
    if (!supported)
        set_enabled(false);
}

void Glow::OnDisable()
{
    DestroyHiddenMaterial(m_CompositeMaterial);
    DestroyHiddenMaterial(m_BlurMaterial);
    DestroyHiddenMaterial(m_DownsampleMaterial);
}

void Glow::DownSample(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    qv::Ref<Material> m = get_downsampleMaterial();
    // Only alpha is quartered, so a tint alpha of 1 is sent as 0.25 and the default of 0 stays 0.
    m->set_color(TarvoEngine::Color{glowTint.r, glowTint.g, glowTint.b, glowTint.a * 0.25f});
    Graphics::Blit(source, destination, m);
}

void Glow::FourTapCone(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination, int32_t iteration)
{
    // Default settings give scales of 0.5, 1.2 and 1.9. blurSpread is used directly because
    // OnRenderImage has already brought it into 0.5 to 1.
    BlitFourTaps(m_Taps, source, destination, get_blurMaterial(), kGlowConeTaps,
                 0.5f + static_cast<float>(iteration) * blurSpread);
}

void Glow::BlitGlow(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    qv::Ref<Material> m = get_compositeMaterial();
    // Alpha stops at 1, so an intensity above 1 shows no further here; OnRenderImage puts the
    // excess into the blur material's alpha instead.
    m->set_color(TarvoEngine::Color{1.0f, 1.0f, 1.0f, std::clamp(glowIntensity, 0.0f, 1.0f)});
    Graphics::Blit(source, destination, m);
}

void Glow::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    // These three lines store the limited values back into the public settings, so the methods
    // called below read values already in range.
    glowIntensity = std::clamp(FiniteSetting(glowIntensity, 1.5f, m_WarnedNonFinite, this), 0.0f, 10.0f);
    blurIterations = std::clamp(blurIterations, 0, 30);
    blurSpread = std::clamp(FiniteSetting(blurSpread, 0.7f, m_WarnedNonFinite, this), 0.5f, 1.0f);
    EffectTemporaries temporaries;
    qv::Ref<RenderTexture> a, b;
    const bool materials =
        get_blurMaterial() != nullptr && get_compositeMaterial() != nullptr && get_downsampleMaterial() != nullptr;
    if (!QuarterPair(materials, temporaries, source, destination, a, b))
        return;
    DownSample(source, a);
    // Turns intensity from 1 to 5 into an alpha from 0.25 to 1.25: the default 1.5 gives 0.25 +
    // 0.5 / 4 = 0.375. At 1 or less it stays 0.25, and above 5 it stays 1.25.
    get_blurMaterial()->set_color(
        TarvoEngine::Color{1.0f, 1.0f, 1.0f, 0.25f + std::clamp((glowIntensity - 1.0f) / 4.0f, 0.0f, 1.0f)});
    qv::Ref<RenderTexture> glow = PingPong(a, b, blurIterations,
                                           [this](const qv::Ref<RenderTexture>& from, const qv::Ref<RenderTexture>& to,
                                                  int32_t i) { FourTapCone(from, to, i); });
    // The unchanged image has to go first, since this copy would otherwise overwrite the glow.
    Graphics::Blit(source, destination);
    BlitGlow(glow, destination);
}
} // namespace Game
