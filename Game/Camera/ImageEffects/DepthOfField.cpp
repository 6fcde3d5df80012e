/*
 * Blurs what lies outside a focal range of camera depth, in one pass over each rendered frame.
 * OnRenderImage drives it all: it refreshes the materials, derives the focus values, allocates
 * working textures, composes the background, then optionally the foreground, and hands the
 * textures back at the end. The blur helpers and Downsample communicate with the shaders through
 * material properties set just before each blit, so setters and blits must keep their order.
 * DrawBokeh adds sprites on top, using meshes cached in static state that every instance shares
 * and that OnDisable empties for all of them.
 */
#include "Game/Camera/ImageEffects/DepthOfField.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"

#include <algorithm>
#include <cstdint>
#include <limits>

QV_DEFINE_TYPE(Game::BokehQuadMeshes, "", "BokehQuadMeshes")
{
    using Self = Game::BokehQuadMeshes;
    t.template Method<&Self::HasMeshes>("HasMeshes");
    t.template Method<&Self::Cleanup>("Cleanup");
    t.template Method<&Self::GetMeshes>("GetMeshes");
    t.template Method<&Self::GetMesh>("GetMesh");
}
// Its own operations follow the base's slots in this order.
QV_DEFINE_TYPE(Game::DepthOfField, "", "DepthOfField")
{
    using Self = Game::DepthOfField;
    Game::PostEffectClass(t, "Image Effects/Depth of Field (3.4)");
    t.template Method<&Self::CreateMaterials>("CreateMaterials", Game::kPostEffectVirtual);
    t.template Method<&Self::Start>("Start", Game::kPostEffectVirtual);
    t.template Method<&Self::OnDisable>("OnDisable", Game::kPostEffectVirtual);
    t.template Method<&Self::OnEnable>("OnEnable", Game::kPostEffectVirtual);
    t.template Method<&Self::FocalDistanceNormalized>("FocalDistanceNormalized", Game::kPostEffectVirtual);
    t.template Method<&Self::BaseDivider>("BaseDivider", Game::kPostEffectVirtual);
    t.template Method<&Self::LowResolutionDivider>("LowResolutionDivider", Game::kPostEffectVirtual);
    t.template Method<&Self::OnRenderImage>("OnRenderImage", Game::kPostEffectVirtual);
    t.template Method<&Self::Blur>("Blur", Game::kPostEffectVirtual);
    t.template Method<&Self::BlurForeground>("BlurForeground", Game::kPostEffectVirtual);
    t.template Method<&Self::BlurFourDirections>("BlurFourDirections", Game::kPostEffectVirtual);
    t.template Method<&Self::Downsample>("Downsample", Game::kPostEffectVirtual);
    t.template Method<&Self::DrawBokeh>("DrawBokeh", Game::kPostEffectVirtual);
    t.template Method<&Self::ReleaseTextures>("ReleaseTextures", Game::kPostEffectVirtual);
    t.template Method<&Self::AllocateTextures>("AllocateTextures", Game::kPostEffectVirtual);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Color;
using TarvoEngine::FilterMode;
using TarvoEngine::GL;
using TarvoEngine::Graphics;
using TarvoEngine::Mesh;
using TarvoEngine::RenderTexture;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;
using MeshArray = qv::Array<qv::Ref<Mesh>>;

// An empty array counts as present, because the loop finds no null in it. A grid of zero quads is
// therefore cached like any other instead of being rebuilt on each call.
bool BokehQuadMeshes::HasMeshes()
{
    const qv::Ref<MeshArray>& meshes = S().meshes;
    if (meshes == nullptr)
        return false;
    for (int32_t i = 0; i < meshes->Length(); ++i)
        if ((*meshes)[i] == nullptr)
            return false;
    return true;
}

void BokehQuadMeshes::Cleanup()
{
    // The local reference keeps the array alive while its meshes are destroyed one by one. The
    // stored quad count is left as it is, which does no harm: with the array gone HasMeshes is
    // false, and GetMeshes does not consult the count.
    qv::Ref<MeshArray> meshes = S().meshes;
    if (meshes == nullptr)
        return;
    for (int32_t i = 0; i < meshes->Length(); ++i)
    {
        if ((*meshes)[i] != nullptr)
            TarvoEngine::Object::DestroyImmediate((*meshes)[i]);
        (*meshes)[i] = nullptr;
    }
    S().meshes = nullptr;
}

namespace
{
qv::Ref<Mesh> BuildQuadMesh(int32_t quadCount, int32_t quadOffset, int32_t totalWidth, int32_t totalHeight)
{
    // A negative count is treated as zero and ends in the empty-mesh path below, without raising.
    const int32_t n = std::max(quadCount, 0);
    // Each quad's texel divides by the width (the managed division's exceptions, never the trap).
    if (n > 0 && totalWidth == 0)
        qv::New<System::DivideByZeroException>()->Throw();
    // INT32_MIN / -1 overflows (the managed division raises); a quad count past what six indices a
    // quad can count too.
    const bool minimumOverMinusOne = totalWidth == -1 && static_cast<uint32_t>(std::numeric_limits<int32_t>::min()) -
                                                                 static_cast<uint32_t>(quadOffset) <
                                                             static_cast<uint32_t>(n);
    // The unsigned subtraction asks whether the minimum integer lies among the n texel indices
    // that start at quadOffset, wrapping included. With offset 2147483640 and n 10 the difference
    // is 8, which is below 10, so the ninth index wraps to the minimum and the division by -1
    // would overflow.
    if (n > std::numeric_limits<int32_t>::max() / 6 || minimumOverMinusOne)
        qv::New<System::OverflowException>()->Throw();
    qv::Ref<Mesh> mesh = Mesh::Create();
    mesh->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
    if (n > 0 && n <= Mesh::kMaxTexelQuadGridQuads)
    {
        // The engine writes the quads straight into the new mesh: the mesh the grid's arrays give set in
        // the order vertices, triangles, first and second texture coordinates, without the arrays.
        mesh->SetTexelQuadGrid(n, quadOffset, totalWidth, totalHeight);
        return mesh;
    }
    // No quads, or more than a mesh's vertices can hold: the vertices are refused by their count, so the
    // new mesh keeps none and every index is out of range whatever its value, and the texture
    // coordinates are refused by theirs. Only the arrays' lengths count; the setters log in their order.
    mesh->set_vertices(qv::Array<Vector3>::New(4 * n));
    mesh->set_triangles(qv::Array<int32_t>::New(6 * n));
    mesh->set_uv(qv::Array<Vector2>::New(4 * n));
    mesh->set_uv2(qv::Array<Vector2>::New(4 * n));
    return mesh;
}
} // namespace

qv::Ref<MeshArray> BokehQuadMeshes::GetMeshes(int32_t totalWidth, int32_t totalHeight)
{
    // The product is the cache key and also the number of quads, one for each texel of the target.
    const int32_t quads = totalWidth * totalHeight;
    if (HasMeshes() && S().currentQuads == quads)
        return S().meshes;
    // The grid of the old size goes first: dropping its array alone would leave its meshes behind.
    Cleanup();
    // The count and the array are stored before the meshes are built. Should a build throw
    // halfway, the entries still null make HasMeshes false, and the next call starts afresh.
    S().currentQuads = quads;
    // Rounds up so that a partly filled last mesh gets a slot. For 512 x 256 there are 131072
    // quads, and (131072 + 10832) / 10833 gives 13 meshes; the last one starts at quad 129996 and
    // holds the remaining 1076.
    qv::Ref<MeshArray> meshes = MeshArray::New((std::max(quads, 0) + kQuadsPerMesh - 1) / kQuadsPerMesh);
    S().meshes = meshes;
    for (int32_t i = 0; i * kQuadsPerMesh < quads; ++i)
        (*meshes)[i] = BuildQuadMesh(std::min(kQuadsPerMesh, quads - i * kQuadsPerMesh), i * kQuadsPerMesh, totalWidth,
                                     totalHeight);
    return meshes;
}

// Builds a new mesh on each call and bypasses the shared cache, so Cleanup will not destroy the
// result.
qv::Ref<Mesh> BokehQuadMeshes::GetMesh(int32_t quadCount, int32_t quadOffset, int32_t totalWidth, int32_t totalHeight)
{
    return BuildQuadMesh(quadCount, quadOffset, totalWidth, totalHeight);
}

// Runs at Start and again at the top of every OnRenderImage, so a shader assigned or bokeh
// switched on later is picked up by the next frame. bokehSupported has to be settled before the
// bokeh material is requested.
void DepthOfField::CreateMaterials()
{
    dofBlurMaterial = CheckShaderAndCreateMaterial(dofBlurShader, dofBlurMaterial);
    dofMaterial = CheckShaderAndCreateMaterial(dofShader, dofMaterial);
    // Without a bokeh shader there is nothing to draw bokeh with: unsupported, never a null draw.
    bokehSupported = bokehShader != nullptr && bokehShader->get_isSupported();
    if (bokehEnabled && bokehSupported)
        bokehMaterial = CheckShaderAndCreateMaterial(bokehShader, bokehMaterial);
}

void DepthOfField::Start()
{
    CreateMaterials();
    CheckSupport(true);
}

void DepthOfField::OnDisable()
{
    // The grids are shared, so another instance still drawing bokeh loses them too; its next
    // DrawBokeh finds none and GetMeshes builds them again.
    BokehQuadMeshes::Cleanup();
}

void DepthOfField::OnEnable()
{
    AskForDepth(this);
}

// Measures from the near plane: the near distance is taken off before the point is placed. With
// near 1, far 101 and worldDistance 11, the point lies 10 ahead of the camera, and a viewport
// depth of 10 divided by 100 gives 0.1. The object must have a camera whose planes differ, which
// OnRenderImage checks before it calls here.
float DepthOfField::FocalDistanceNormalized(float worldDistance)
{
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    const float n = camera->get_nearClipPlane(), f = camera->get_farClipPlane();
    const Vector3 point = t->get_position() + t->get_forward() * (worldDistance - n);
    return camera->WorldToViewportPoint(point).z / (f - n);
}

// Together with LowResolutionDivider this turns the setting into the medium and low divisors: 2
// gives 1 and 2, 3 gives 2 and 2, 4 gives 2 and 4, and other values give 1 and 1. A source 1024
// wide at the default 4 gets a medium texture of 512 and a low one of 256.
int32_t DepthOfField::BaseDivider()
{
    return resolution == 3 || resolution == 4 ? 2 : 1;
}

int32_t DepthOfField::LowResolutionDivider(int32_t baseDivider)
{
    return resolution == 2 || resolution == 4 ? baseDivider * 2 : baseDivider;
}

// Ping-pongs between temp and to, so an even number of blits leaves the result in to. Only the
// first step reads from, which is why from and to may be the same texture, while temp must differ
// from both.
void DepthOfField::BlurFourDirections(qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to, int32_t pass,
                                      float spread, qv::Ref<RenderTexture> temp)
{
    // The horizontal offset is divided by the aspect ratio so that it covers the same distance on
    // screen as the vertical one. With spread 1.75, base size 1/512 and aspect 2, up is about
    // 0.0034 and across about 0.0017.
    const float o = oneOverBaseSize, across = spread / widthOverHeight * o, up = o * spread;
    const auto step = [&](float x, float y, const qv::Ref<RenderTexture>& a, const qv::Ref<RenderTexture>& b)
    {
        dofBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{x, y, 0.0f, 0.0f});
        Graphics::Blit(a, b, dofBlurMaterial, pass);
    };
    step(0.0f, up, from, temp);
    step(across, 0.0f, temp, to);
    step(across, up, to, temp);
    step(across, -up, temp, to);
}

void DepthOfField::Blur(qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to, int32_t iterations, int32_t pass,
                        float spread)
{
    // The scratch texture takes the size of the destination, not of the source, and is given back
    // before returning.
    qv::Ref<RenderTexture> temp = RenderTexture::GetTemporary(to->get_width(), to->get_height());
    const float o = oneOverBaseSize;
    const auto step = [&](float x, float y, const qv::Ref<RenderTexture>& a, const qv::Ref<RenderTexture>& b)
    {
        dofBlurMaterial->SetVector(L::EffectBlurOffsetsProperty(), Vector4{x, y, 0.0f, 0.0f});
        Graphics::Blit(a, b, dofBlurMaterial, pass);
    };
    if (iterations >= 2)
    {
        BlurFourDirections(from, to, pass, spread, temp);
        // Any count above 2 adds just this one vertical and horizontal pair, so 3 and 10
        // iterations cost the same six blits. The pair reads to, since the four directions have
        // already left their result there.
        if (iterations > 2)
        {
            step(0.0f, o * spread, to, temp);
            step(spread / widthOverHeight * o, 0.0f, temp, to);
        }
    }
    else
    {
        step(0.0f, o * spread, from, temp);
        step(spread / widthOverHeight * o, 0.0f, temp, to);
    }
    RenderTexture::ReleaseTemporary(temp);
}

void DepthOfField::BlurForeground(qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to, int32_t iterations,
                                  int32_t pass, float spread)
{
    // Besides being the blur's input, the unblurred texture is bound as a property of the blur
    // material, so it has to be set before Blur issues its blits.
    dofBlurMaterial->SetTexture(L::EffectHighResolutionProperty(), from);
    Blur(from, to, iterations, pass, spread);
}

void DepthOfField::Downsample(qv::Ref<RenderTexture> from, qv::Ref<RenderTexture> to)
{
    // The shader receives the size of one target texel, so this must be set anew for each target:
    // a 512 x 256 target gives about 0.00195 and 0.0039.
    dofMaterial->SetVector(
        L::EffectInverseTargetSizeProperty(),
        Vector4{1.0f / static_cast<float>(to->get_width()), 1.0f / static_cast<float>(to->get_height()), 0.0f, 0.0f});
    Graphics::Blit(from, to, dofMaterial, smoothDownsamplePass);
}

void DepthOfField::DrawBokeh(qv::Ref<RenderTexture> bokehInfo, qv::Ref<RenderTexture> accum,
                             qv::Ref<RenderTexture> target)
{
    if (bokehMaterial == nullptr)
        return;
    // The grid is sized by the accumulation texture. AllocateTextures gives the points texture the
    // same size, so there is one quad for each point texel.
    qv::Ref<MeshArray> meshes = BokehQuadMeshes::GetMeshes(accum->get_width(), accum->get_height());
    RenderTexture::set_active(accum);
    // Clearing the colour matters because one frame may draw twice into this texture, for the
    // background and then for the foreground; without it the first set of sprites would show up
    // again in the second.
    GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    GL::PushMatrix();
    // The quads' vertices are already in clip space, so the current matrix must not move them; the
    // pop further down restores it.
    GL::LoadIdentity();
    // Point filtering makes each quad read its own texel alone, not a blend with its neighbours.
    // Bilinear filtering is restored at the end.
    bokehInfo->set_filterMode(FilterMode::Point);
    const float w = static_cast<float>(bokehInfo->get_width()), h = static_cast<float>(bokehInfo->get_height());
    // Clip space is two units wide, so 2 / w is one texel, and the rest enlarges the sprite with
    // the blur. At the default settings and a width of 256 this is 0.0078 + 0.0164, about 0.0242;
    // the vertical scale is multiplied by the aspect ratio to keep the sprite's proportions.
    const float s = 2.0f / w + bokehScale * maxBlurSpread * bokehExtraBlur * oneOverBaseSize;
    const float a = w / h;
    bokehMaterial->SetTexture(L::EffectBokehPointsProperty(), bokehInfo);
    bokehMaterial->set_mainTexture(bokehTexture);
    bokehMaterial->SetVector(L::EffectAspectScaleProperty(), Vector4{s, s * a, 0.5f, 0.5f * a});
    bokehMaterial->SetFloat(L::EffectIntensityProperty(), bokehIntensity);
    // Activates the pass with the properties set above, so it has to follow them and come before
    // the immediate mesh draws.
    bokehMaterial->SetPass(0);
    for (int32_t i = 0; i < meshes->Length(); ++i)
        if ((*meshes)[i] != nullptr)
            Graphics::DrawMeshNow((*meshes)[i], TarvoEngine::Matrix4x4::get_identity());
    GL::PopMatrix();
    Graphics::Blit(accum, target, dofMaterial, 8);
    bokehInfo->set_filterMode(FilterMode::Bilinear);
}

void DepthOfField::ReleaseTextures()
{
    // Walks over the addresses of the fields so that each one is nulled as well as released. A
    // second call then finds nothing to do, and textures that were not allocated for the frame are
    // skipped.
    for (qv::Ref<RenderTexture>* t :
         {&foregroundTexture, &mediumTexture, &defocusTexture, &lowTexture, &bokehAccumTexture, &bokehPointsTexture})
    {
        if (*t != nullptr)
            RenderTexture::ReleaseTemporary(*t);
        *t = nullptr;
    }
}

// Overwrites the texture fields without releasing what they held, so a call must be paired with
// ReleaseTextures, as OnRenderImage does at its end.
void DepthOfField::AllocateTextures(bool blurForeground, qv::Ref<RenderTexture> source, int32_t divider,
                                    int32_t lowDivider)
{
    const int32_t w = source->get_width(), h = source->get_height();
    // Integer division can reach zero for a tiny source, such as 3 / 4, so each side is kept at 1
    // or more.
    const auto take = [](int32_t tw, int32_t th)
    { return RenderTexture::GetTemporary(std::max(tw, 1), std::max(th, 1)); };
    foregroundTexture = blurForeground ? take(w, h) : nullptr;
    mediumTexture = take(w / divider, h / divider);
    defocusTexture = take(w / divider, h / divider);
    lowTexture = take(w / lowDivider, h / lowDivider);
    bokehAccumTexture = bokehPointsTexture = nullptr;
    if (bokehEnabled)
    {
        // The bokeh divisor builds on the low one: with a low divisor of 4 and bokehDownsample 2,
        // a 1024 x 512 source gets 128 x 64 bokeh textures. A downsample of zero or less counts as
        // 1.
        const int32_t bokehDivider = lowDivider * std::max(bokehDownsample, 1);
        bokehAccumTexture = take(w / bokehDivider, h / bokehDivider);
        bokehPointsTexture = take(w / bokehDivider, h / bokehDivider);
        RenderTexture::set_active(bokehPointsTexture);
        GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    }
    for (const qv::Ref<RenderTexture>& t :
         {source, foregroundTexture, mediumTexture, defocusTexture, lowTexture, bokehAccumTexture, bokehPointsTexture})
        if (t != nullptr)
            t->set_filterMode(FilterMode::Bilinear);
}

void DepthOfField::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    CreateMaterials();
    // The clamp is written back to the field itself, so a negative setting does not come back in
    // the next frame.
    if (smoothness < 0.0f)
        smoothness = 0.0f;
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    // No depth range to focus in: the frame as it is.
    if (dofMaterial == nullptr || dofBlurMaterial == nullptr || camera == nullptr || source == nullptr ||
        !(camera->get_farClipPlane() > camera->get_nearClipPlane()))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Also written back: once bokeh proves unsupported the setting stays off until something turns
    // it on again.
    if (bokehEnabled)
        bokehEnabled = bokehSupported;
    const bool bokeh = bokehEnabled && bokehMaterial != nullptr;
    const float amplifier = bokeh ? bokehExtraBlur : 1.0f;
    const float n = camera->get_nearClipPlane(), f = camera->get_farClipPlane();
    float d;
    if (focusObject != nullptr)
        d = camera->WorldToViewportPoint(focusObject->get_position()).z / f;
    else
        d = FocalDistanceNormalized(simpleMode ? focalPoint : focalDistance);
    // The focus depth and both curves are stored in fields. In simple mode the curves scale with
    // the depth: a depth of 0.1 and smoothness 0.5 give 0.05, and the shader receives the inverse,
    // 20. Otherwise the configured curves go through unchanged.
    focalDistance01 = d;
    nearCurve = simpleMode ? d * smoothness : focalNearCurve;
    farCurve = simpleMode ? d * smoothness : focalFarCurve;
    const bool blurForeground = quality > 1 && focalPoint > n + TarvoEngine::Mathf::S().Epsilon;
    const float w = static_cast<float>(source->get_width()), h = static_cast<float>(source->get_height());
    widthOverHeight = w / h;
    oneOverBaseSize = 0.001953125f;
    dofMaterial->SetFloat(L::EffectForegroundOverlapProperty(), foregroundOverlap);
    // Half the focal range as a fraction of the depth range: focalSize 10 over a range of 100
    // gives 0.05.
    const float halfSize = focalSize / (f - n) * 0.5f;
    dofMaterial->SetVector(L::EffectCurveParamsProperty(),
                           simpleMode ? Vector4{1.0f / nearCurve, 1.0f / farCurve, halfSize, focalDistance01}
                                      : Vector4{nearCurve, farCurve, halfSize, focalDistance01});
    dofMaterial->SetVector(L::EffectInverseRenderSizeProperty(), Vector4{1.0f / w, 1.0f / h, 0.0f, 0.0f});
    const int32_t divider = BaseDivider();
    const int32_t low = LowResolutionDivider(divider);
    AllocateTextures(blurForeground, source, divider, low);
    // bokehTargets is a bit set: 1 draws sprites for the background, 2 for the foreground and 3
    // for both.
    const bool background = bokeh && (bokehTargets & 1) != 0;
    const bool foreground = bokeh && (bokehTargets & 2) != 0;
    // Fills the points texture that DrawBokeh reads and, from the same medium texture, the low
    // texture. The medium texture must therefore be up to date before each call.
    const auto bokehPoints = [&](float contrast, float edge)
    {
        dofMaterial->SetVector(L::EffectFlareThresholdProperty(),
                               Vector4{contrast, bokehLuminanceThreshold, edge, 0.0f});
        Graphics::Blit(mediumTexture, bokehPointsTexture, dofMaterial, 11);
        Graphics::Blit(mediumTexture, lowTexture, dofMaterial, 10);
    };
    // The source is rewritten in place first, because the downsampling and the composition below
    // read the rewritten image.
    Graphics::Blit(source, source, dofMaterial, 3);
    Downsample(source, mediumTexture);
    if (background)
    {
        bokehPoints(bokehContrastThreshold, 0.95f);
        Blur(lowTexture, lowTexture, blurIterations, 0, amplifier * maxBlurSpread);
    }
    else
        Downsample(mediumTexture, lowTexture);
    dofBlurMaterial->SetTexture(L::EffectLowBackgroundProperty(), lowTexture);
    dofBlurMaterial->SetTexture(L::EffectMediumProperty(), mediumTexture);
    // There is no source texture here: the pass takes its input from the low and medium textures
    // bound just above.
    Graphics::Blit(nullptr, defocusTexture, dofBlurMaterial, 3);
    // The sprites go into the defocused image before it is composed with the source, so they are
    // blended in along with the blur.
    if (background)
        DrawBokeh(bokehPointsTexture, bokehAccumTexture, defocusTexture);
    dofMaterial->SetTexture(L::EffectDefocusProperty(), defocusTexture);
    dofMaterial->SetTexture(L::EffectMediumProperty(), mediumTexture);
    // With a foreground still to come, the composed background goes to an intermediate texture,
    // since the destination is written only by the final composition.
    Graphics::Blit(source, blurForeground ? foregroundTexture : destination, dofMaterial, visualize ? 2 : 0);
    if (blurForeground)
    {
        // The background result returns to the source, and the medium, low and defocus textures
        // are then filled again for the foreground. Nothing after this point can count on their
        // background contents.
        Graphics::Blit(foregroundTexture, source, dofMaterial, 5);
        Downsample(source, mediumTexture);
        BlurForeground(mediumTexture, mediumTexture, 1, 2, maxBlurSpread);
        if (foreground)
        {
            // The foreground uses half the contrast threshold, 0.05 at the default.
            bokehPoints(bokehContrastThreshold * 0.5f, 0.0f);
            BlurForeground(lowTexture, lowTexture, blurIterations, 1, amplifier * maxBlurSpread);
        }
        else
            BlurForeground(mediumTexture, lowTexture, blurIterations, 1, maxBlurSpread);
        Graphics::Blit(lowTexture, defocusTexture);
        dofMaterial->SetTexture(L::EffectLowForegroundProperty(), defocusTexture);
        Graphics::Blit(source, destination, dofMaterial, visualize ? 1 : 4);
        // Here the sprites are drawn straight onto the destination, so this must follow the final
        // composition, which would otherwise cover them.
        if (foreground)
            DrawBokeh(bokehPointsTexture, bokehAccumTexture, destination);
    }
    ReleaseTextures();
}
} // namespace Game
