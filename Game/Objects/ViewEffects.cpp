/*
 * Holds three independent view components. The portal follower mirrors a viewer's pose from one
 * portal end to the other. The blur capture renders a camera once and then spreads the blur passes
 * over later frames. The ripple surface keeps two generations of a height grid: splashes from rain
 * and touches add to the current one, and each Update steps the wave, turns the slopes into
 * normals and uploads them as a texture. The blur material and the normal map are created at run
 * time and destroyed in OnDestroy.
 */
#include "Game/Objects/ViewEffects.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <numbers>

QV_DEFINE_TYPE(Game::PortalPair, "", "PortalPair") {}
QV_DEFINE_TYPE(Game::PortalViewFollower, "", "PortalViewFollower")
{
    t.Method<&PortalViewFollower::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ProgressiveBlurCapture, "", "ProgressiveBlurCapture")
{
    t.Method<&ProgressiveBlurCapture::EnsureMaterial>("EnsureMaterial");
    t.Method<&ProgressiveBlurCapture::Capture>("Capture");
    t.Method<&ProgressiveBlurCapture::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ProgressiveBlurCapture::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::RippleSurface, "", "RippleSurface")
{
    t.Method<&RippleSurface::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RippleSurface::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&RippleSurface::Splash>("Splash");
    t.Method<&RippleSurface::SplashAtScreenPoint>("SplashAtScreenPoint");
    t.Method<&RippleSurface::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&RippleSurface::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&RippleSurface::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

void PortalViewFollower::LateUpdate()
{
    if (!qv::IsLive(Viewer.get()) || !qv::IsLive(Portal.get()))
        return;
    qv::Ref<TarvoEngine::Transform> entrance = Portal->Entrance;
    qv::Ref<TarvoEngine::Transform> exit = Portal->Exit;
    if (!qv::IsLive(entrance.get()) || !qv::IsLive(exit.get()))
        return;
    // The viewer's pose is expressed relative to the entrance and replayed relative to the exit: a
    // viewer at (0, 0, -2) in the entrance's space puts this object at (0, 0, -2) in the exit's.
    const Vector3 local = entrance->InverseTransformPoint(Viewer->get_position());
    // Quaternion products depend on order. With yaws of 30 for the entrance and 50 for the viewer,
    // relative is 20, and an exit at 90 gives 110.
    const Quaternion relative = Quaternion::Inverse(entrance->get_rotation()) * Viewer->get_rotation();
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    own->set_position(exit->TransformPoint(local));
    own->set_rotation(exit->get_rotation() * relative);
}

// Creates the material on first need and reuses it afterwards; false means there is neither a
// material nor a shader to make one from.
bool ProgressiveBlurCapture::EnsureMaterial()
{
    if (qv::IsLive(BlurShader.get()) && !qv::IsLive(blurMaterial.get()))
    {
        blurMaterial = TarvoEngine::Material::Create(BlurShader);
        blurMaterial->set_hideFlags(TarvoEngine::HideFlags(kMaterialHideFlags));
    }
    return qv::IsLive(blurMaterial.get());
}

void ProgressiveBlurCapture::OnDestroy()
{
    if (qv::IsLive(blurMaterial.get()))
        TarvoEngine::Object::Destroy(blurMaterial);
    blurMaterial = nullptr;
}

// Only renders the picture; the blurring starts in the next Update. A capture made while an
// earlier blur is still running restarts it, because Update tests capturePending first.
void ProgressiveBlurCapture::Capture()
{
    if (!EnsureMaterial() || !qv::IsLive(SourceCamera.get()))
        return;
    SourceCamera->set_targetTexture(CaptureTarget);
    SourceCamera->Render();
    capturePending = true;
}

void ProgressiveBlurCapture::Update()
{
    if (!qv::IsLive(blurMaterial.get()))
        return;
    if (capturePending)
    {
        // The first iteration reads the fresh capture, later ones read Result again, so the blur
        // deepens by one iteration a frame. Scratch sits between the two passes so that neither
        // reads the texture it writes. With Iterations 4 this frame leaves stepsLeft at 3, and
        // Result is final after four updates; 1 or less still gives one iteration.
        TarvoEngine::Graphics::Blit(CaptureTarget, Scratch, blurMaterial, kFirstHalfPass);
        TarvoEngine::Graphics::Blit(Scratch, Result, blurMaterial, kSecondHalfPass);
        stepsLeft = Iterations - 1;
        capturePending = false;
    }
    else if (stepsLeft > 0)
    {
        TarvoEngine::Graphics::Blit(Result, Scratch, blurMaterial, kFirstHalfPass);
        TarvoEngine::Graphics::Blit(Scratch, Result, blurMaterial, kSecondHalfPass);
        --stepsLeft;
    }
}

int32_t RippleSurface::GetHeight(int32_t x, int32_t y, int32_t k) const
{
    return heights->Data()[Index(x, y, k)];
}

void RippleSurface::SetHeight(int32_t x, int32_t y, int32_t k, int32_t value)
{
    heights->Data()[Index(x, y, k)] = value;
}

void RippleSurface::Start()
{
    // Step works only on cells with a neighbour on every side, and 3 x 3 is the smallest grid that
    // has one. Returning here leaves heights unset, which Splash, Step and Update test for.
    if (Resolution < 3)
    {
        GameDebug::Warn(
            System::String::Concat(GraphRuntimeLiterals::RippleResolutionTooSmall(), get_gameObject()->get_name()),
            this);
        return;
    }
    normalMap = TarvoEngine::Texture2D::Create(Resolution, Resolution, TarvoEngine::TextureFormat::RGBA32, false);
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (qv::IsLive(renderer.get()))
        if (qv::Ref<TarvoEngine::Material> m = renderer->get_material(); qv::IsLive(m.get()))
            m->SetTexture(GraphRuntimeLiterals::RippleNormalProperty(), normalMap);
    CreateGrid(normalMap->get_width(), normalMap->get_height());
    // Rain picks its cells from width and height, so the grid has to exist first.
    StartCoroutine(Rain());
}

void RippleSurface::OnDestroy()
{
    if (qv::IsLive(normalMap.get()))
        TarvoEngine::Object::Destroy(normalMap);
    normalMap = nullptr;
}

void RippleSurface::CreateGrid(int32_t gridWidth, int32_t gridHeight)
{
    width = gridWidth;
    height = gridHeight;
    // Both generations of a cell lie side by side, hence the factor 2: a 128 x 128 grid takes
    // 32768 heights but 16384 pixels. The product is formed in size_t so that it does not overflow
    // int32_t.
    heights = HeightArray::New(size_t(width) * size_t(height) * 2);
    pixels = ColorArray::New(size_t(width) * size_t(height));
    current = 0;
    previous = 1;
}

qv::Ref<System::Collections::IEnumerator> RippleSurface::Rain()
{
    for (;;)
    {
        const int32_t x = TarvoEngine::Random::Range(1, width - 1);
        const int32_t y = TarvoEngine::Random::Range(1, height - 1);
        Splash(x, y, kRainRadius, kSplashStrength);
        qv::Ref<System::Object> wait = qv::New<TarvoEngine::WaitForSeconds>(TarvoEngine::Random::Range(0.1f, 0.5f));
        co_yield wait;
    }
}

// Adds a ring, half a sine wave from the centre to the radius, to the current heights, which the
// next Step reads. With radius 4 and strength 100, distances 0 to 4 add 0, 70, 100, 70 and 0.
void RippleSurface::Splash(int32_t x, int32_t y, int32_t radius, int32_t strength)
{
    // The wave's period divides by the radius.
    if (radius <= 0 || !heights)
        return;
    const double k = std::numbers::pi / double(radius);
    for (int64_t i = -int64_t(radius); i <= radius; ++i)
        for (int64_t j = -int64_t(radius); j <= radius; ++j)
        {
            // Cells off the grid are skipped one by one, so the centre may lie on or past an edge.
            // The 64-bit sum cannot overflow whatever int32_t centre is passed.
            const int64_t cx = x + i, cy = y + j;
            if (cx < 0 || cy < 0 || cx > width - 1 || cy > height - 1)
                continue;
            // The distance is cut to a whole number before the test, so the diagonal neighbour at
            // 1.41 counts as 1.
            const int64_t d = int64_t(std::sqrt(double(i * i + j * j)));
            if (d > radius)
                continue;
            const int32_t add = NodeMath::TruncateToInt(double(strength) * std::sin(k * double(d)));
            const int32_t idx = Index(int32_t(cx), int32_t(cy), current);
            heights->Data()[idx] = NodeMath::WrapAdd(heights->Data()[idx], add);
        }
}

void RippleSurface::SplashAtScreenPoint(float screenX, float screenY)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!heights || !qv::IsLive(camera.get()) || !qv::IsLive(collider.get()) || !qv::IsLive(renderer.get()))
        return;
    TarvoEngine::RaycastHit hit{};
    // The ray is tested against this object's collider alone, so other colliders in front do not
    // block the splash.
    if (!collider->Raycast(camera->ScreenPointToRay(Vector3{screenX, screenY, 0.0f}), hit,
                           std::numeric_limits<float>::infinity()))
        return;
    const TarvoEngine::Bounds bounds = renderer->get_bounds();
    const Vector3 min = bounds.get_min(), max = bounds.get_max();
    const double span = double((max - min).get_magnitude());
    const double spanY = double(max.y) - double(min.y);
    // Bounds of zero extent give no place on the surface.
    if (!(span > 0.0) || !(spanY != 0.0))
        return;
    // u is the hit's distance from the minimum corner as a share of the bounds' diagonal, v its
    // share of their height. For bounds (0, 0, 0) to (6, 8, 0) and a hit at (3, 4, 0) both are
    // 0.5, which is cell (64, 64) of a 128 grid. A u of 0 or a v of 1 lands one past the last
    // cell, which Splash clips.
    const double u = double((hit.get_point() - min).get_magnitude()) / span;
    const double v = (double(hit.get_point().y) - double(min.y)) / spanY;
    if (!std::isfinite(u) || !std::isfinite(v))
        return;
    Splash(NodeMath::TruncateToInt((1.0 - u) * double(width)), NodeMath::TruncateToInt(v * double(height)), TouchRadius,
           kSplashStrength);
}

void RippleSurface::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (touch)
        SplashAtScreenPoint(touch->pixelPosition.x, touch->pixelPosition.y);
}

// Adds a further splash on each update of a touch, so a moving finger leaves a trail.
void RippleSurface::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (touch)
        SplashAtScreenPoint(touch->pixelPosition.x, touch->pixelPosition.y);
}

namespace
{
uint8_t Channel(float n)
{
    // (n x 0.5 + 0.5) x 255 of a unit normal lies in [0, 255]; truncated toward zero.
    const float c = (n * 0.5f + 0.5f) * 255.0f;
    // 1 gives 255, -1 gives 0 and 0 gives 127, as 127.5 is cut. A NaN fails both comparisons and
    // becomes 0, so the cast only sees values that fit a byte.
    return c >= 255.0f ? 255 : c > 0.0f ? uint8_t(c) : 0;
}

} // namespace

// Advances the wave by one generation: a cell becomes a quarter of its eight neighbours' sum less
// its own height one generation back, and then loses a 64th. Beside a lone splash of 6400 on a
// still surface, a cell gets 1600 - 25 = 1575.
void RippleSurface::Step(int32_t platform)
{
    if (!heights)
        return;
    // The older generation is overwritten with the new one. Neighbours are read only from the
    // current generation, so the order of the cells does not matter.
    previous = (current + 1) % 2;
    // Locals: the buffers' writes could otherwise alias the fields, which would be read again each cell.
    int32_t* const h = heights->Data();
    Color* const out = pixels->Data();
    const bool iphone = platform == kPlatformIPhone;
    const int32_t w = width, hgt = height, cur = current, prev = previous;
    // Moving by row changes x by one and moving by 2 changes y by one, both within the same
    // generation.
    const int32_t row = hgt * 2;
    const float scale = NormalScale;
    constexpr float kByte = 1.0f / 255.0f;
    // Border cells are left out, since their neighbours would lie outside the grid; Step changes
    // neither their heights nor their pixels.
    for (int32_t x = 1; x <= w - 2; ++x)
        for (int32_t y = 1; y <= hgt - 2; ++y)
        {
            const int32_t i = (x * hgt + y) * 2;
            const int32_t* const c = h + i + cur;
            // Summed unsigned because signed overflow is undefined in C++; the cast back to
            // int32_t lets the shift keep the sign.
            const uint32_t sum = uint32_t(c[-row - 2]) + uint32_t(c[-row]) + uint32_t(c[-row + 2]) + uint32_t(c[-2]) +
                                 uint32_t(c[2]) + uint32_t(c[row - 2]) + uint32_t(c[row]) + uint32_t(c[row + 2]);
            int32_t& cell = h[i + prev];
            cell = int32_t(uint32_t(int32_t(sum) >> 2) - uint32_t(cell)); // wraps as managed code does
            // The shift gives 0 for heights from 0 to 63, so this damping does not reduce them.
            cell = int32_t(uint32_t(cell) - uint32_t(cell >> 6));
            // The slopes come from the current generation, so the picture shows the heights before
            // this step.
            const float a = float(c[-2]) * scale;   // (x, y - 1)
            const float b = float(c[-row]) * scale; // (x - 1, y)
            const float cc = float(c[row]) * scale; // (x + 1, y)
            // The cross products of the two slopes in closed form; neither is ever of length 0.
            uint8_t r, g, bl, al;
            // On iPhone the normal's x, y and z go into red, green and blue, and a flat surface
            // gives 127, 127, 255. Elsewhere only two components are stored, z in green and x in
            // alpha, with red and blue fixed at 127, the value Channel gives for 0.
            if (iphone)
            {
                // cross((2, 0, cc - b), (1, 1, cc - a))
                const float nx = b - cc, ny = (cc - b) - 2.0f * (cc - a), nz = 2.0f;
                const float k = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
                r = Channel(nx * k);
                g = Channel(ny * k);
                bl = Channel(nz * k);
                al = 0;
            }
            else
            {
                // cross((1, cc - a, 2), (2, cc - b, 1))
                const float nx = (cc - a) - 2.0f * (cc - b), ny = 3.0f, nz = (cc - b) - 2.0f * (cc - a);
                const float k = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
                r = 127;
                g = Channel(nz * k);
                bl = 127;
                al = Channel(nx * k);
            }
            out[x * hgt + y] = Color{float(r) * kByte, float(g) * kByte, float(bl) * kByte, float(al) * kByte};
        }
    // The generation just written becomes current, so later splashes add to it.
    current = previous;
}

void RippleSurface::Update()
{
    if (!heights || !normalMap)
        return;
    // One step a frame, so the ripples travel faster at a higher frame rate.
    Step(TarvoEngine::Application::get_platform());
    normalMap->SetPixels(0, 0, width, height, pixels, 0);
    // No mipmaps are rebuilt, and the texture stays readable so that the next frame can write it
    // again.
    normalMap->Apply(false, false);
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (qv::IsLive(renderer.get()))
    {
        const TarvoEngine::Bounds bounds = renderer->get_bounds();
        // Draws the diagonal that SplashAtScreenPoint measures u against.
        TarvoEngine::Debug::DrawLine(bounds.get_min(), bounds.get_max());
    }
}
} // namespace Game
