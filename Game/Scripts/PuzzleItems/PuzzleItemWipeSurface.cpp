/*
 * Wears away the alpha of a mask texture where a finger rubs a box collider, and adds up the
 * rubbed length until the puzzle solves. Start works out the mapping from box to mask and takes a
 * mask copy; m_Usable turns true only if both succeed, and Brush and EraseStroke do nothing
 * without it. Each touch step runs through Brush, which converts the current and previous finger
 * points to mask pixels with MaskPixel, hands them to EraseStroke and then applies the texture.
 * The alpha removed drives the particles, while the length of the stroke drives the solve.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemWipeSurfaceState, Game::PuzzleItemWipeSurface, "State") {}
// The three touch handlers carry the private attribute here although the C++ class declares them
// public.
QV_DEFINE_TYPE(Game::PuzzleItemWipeSurface, "", Game::Names::kPuzzleItemWipeSurfaceClass)
{
    t.Method<&PuzzleItemWipeSurface::Start>("Start");
    t.Method<&PuzzleItemWipeSurface::Update>("Update");
    t.Method<&PuzzleItemWipeSurface::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemWipeSurface::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemWipeSurface::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemWipeSurface::Brush>("Brush");
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
constexpr int32_t kWipeSurfaceRenderQueue = 2001;

qv::Ref<System::String> WipeMaskProperty()
{
    return System::String::FromUtf8(Names::kWipeSurfaceMaskProperty);
}
} // namespace

void PuzzleItemWipeSurface::Start()
{
    PuzzleItem::Start();
    // Cleared first and set on the last line, so the item stays inert until both the box and the
    // mask have been checked.
    m_Usable = false;
    bool box = false;
    m_Box = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    if (qv::Ref<TarvoEngine::BoxCollider> b = qv::As<TarvoEngine::BoxCollider>(m_Box); qv::IsLive(b.get()))
    {
        const Vector3 size = b->get_size(), centre = b->get_center();
        // A flat or broken box has no mask coordinates (the scale would not be finite).
        box = std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(centre.x) && std::isfinite(centre.y) &&
              size.x != 0.0f && size.y != 0.0f;
        if (box)
        {
            // The offset moves the origin to the box's upper x and y corner, and the negative
            // scale turns distances back from that corner into 0 to 1. A box of size 2 by 4
            // centred on 0 gets offset (-1, -2) and scale (-0.5, -0.25).
            uvOffset = Vector2{-size.x / 2.0f - centre.x, -size.y / 2.0f - centre.y};
            uvScale = Vector2{-1.0f / size.x, -1.0f / size.y};
        }
    }
    if (!box)
        GameDebug::AssertAndWarn(Names::kWipeSurfaceNoBox, get_gameObject());
    // Runs even when the box was rejected, so one Start reports both problems.
    const bool masked = TakeMask();
    if (qv::IsLive(particles.get()))
    {
        particleTransform = particles->get_transform();
        particleSystem = particles->GetComponent<TarvoEngine::ParticleSystem>();
    }
    m_Usable = box && masked;
}

// Replaces the material's mask only after every check has passed; on failure the material keeps
// its texture and mask is not assigned. surfaceRenderer is set before the checks, so Update can
// still use it when this returns false.
bool PuzzleItemWipeSurface::TakeMask()
{
    surfaceRenderer = qv::IsLive(surface.get()) ? surface->GetComponent<TarvoEngine::Renderer>() : nullptr;
    qv::Ref<TarvoEngine::Material> material =
        qv::IsLive(surfaceRenderer.get()) ? surfaceRenderer->get_material() : nullptr;
    qv::Ref<TarvoEngine::Texture2D> shared =
        qv::IsLive(material.get()) ? qv::As<TarvoEngine::Texture2D>(material->GetTexture(WipeMaskProperty())) : nullptr;
    if (!qv::IsLive(shared.get()) || shared->get_width() < 1 || shared->get_height() < 1)
    {
        GameDebug::AssertAndWarn(Names::kWipeSurfaceNoMask, get_gameObject());
        return false;
    }
    // Scripts cannot reach the pixels of an unreadable texture: one probe rather than a throw per step.
    auto readable = [](const qv::Ref<TarvoEngine::Texture2D>& t)
    {
        try
        {
            return !t->GetPixels(0, 0, 1, 1, 0).IsNull();
        }
        catch (System::Exception*)
        {
            return false;
        }
    };
    qv::Ref<TarvoEngine::Texture2D> copy =
        readable(shared) ? TarvoEngine::Object::Instantiate<TarvoEngine::Texture2D>(shared) : nullptr;
    // The copy is probed as well, because EraseStroke reads and writes the copy, not the original.
    if (!qv::IsLive(copy.get()) || !readable(copy))
    {
        GameDebug::AssertAndWarn(Names::kWipeSurfaceUnreadableMask, get_gameObject());
        return false;
    }
    mask = copy;
    material->SetTexture(WipeMaskProperty(), mask);
    return true;
}

// Sets the queue again on each call, on whatever material the renderer holds by then, and does not
// depend on m_Usable.
void PuzzleItemWipeSurface::Update()
{
    if (qv::IsLive(surfaceRenderer.get()))
        if (qv::Ref<TarvoEngine::Material> material = surfaceRenderer->get_material(); qv::IsLive(material.get()))
            material->set_renderQueue(kWipeSurfaceRenderQueue);
}

// The axes are swapped on purpose of the mapping: local y gives the first coordinate and local x
// the second. For the 2 by 4 box, (1, 2) gives (0, 0), (1, 0) gives (0.5, 0) and (-1, -2) gives
// (1, 1). Nothing is clamped here, so a point outside the box lands outside that range.
Vector2 PuzzleItemWipeSurface::ToMaskUV(float localX, float localY) const
{
    const Vector2 v{localX + uvOffset.x, localY + uvOffset.y};
    return Vector2{v.y * uvScale.y, v.x * uvScale.x};
}

// Needs a live mask, which m_Usable stands for in Brush. The result is fractional and may equal
// the width or height at the far edge; EraseStroke does the clamping. pixel is written even when
// the return is false, so a caller must not keep it then.
bool PuzzleItemWipeSurface::MaskPixel(const Vector3& world, Vector2& pixel)
{
    const Vector3 local = get_transform()->InverseTransformPoint(world);
    const Vector2 uv = ToMaskUV(local.x, local.y);
    pixel = Vector2{uv.x * float(mask->get_width()), uv.y * float(mask->get_height())};
    return std::isfinite(pixel.x) && std::isfinite(pixel.y);
}

// Treats the stroke as a line segment with a round brush: each pixel's new alpha depends on its
// distance to the nearest point of the segment. The caller has to apply the mask afterwards.
float PuzzleItemWipeSurface::EraseStroke(Vector2 c, Vector2 p)
{
    if (!m_Usable || !qv::IsLive(mask.get()))
        return 0.0f;
    const float r = brushRadius;
    // Kept squared because the projection below divides by it. The negated comparisons that follow
    // also reject NaN, which a plain "<= 0" would let through.
    const float l2 = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
    // A stroke of no length has no closest points, so it erases nothing (nor does a broken one).
    if (!(l2 > 0.0f) || !std::isfinite(l2) || !(r > 0.0f) || !std::isfinite(r))
        return 0.0f;
    // The block runs from the pixel under its lower corner through the one under its upper corner,
    // so the last row and column of the mask can be wiped too.
    const int32_t width = mask->get_width(), height = mask->get_height();
    // Clamping comes before the integer casts, since converting a float outside the int range is
    // undefined. With width 256, x from 10 to 14 and radius 20, the bounds -10 and 34 become 0 and
    // 34, so x0 is 0 and w is 35. A stroke wholly off the mask shrinks to an edge strip, whose
    // pixels the distance test then rejects.
    const float loX = std::clamp(std::min(c.x, p.x) - r, 0.0f, float(width - 1));
    const float loY = std::clamp(std::min(c.y, p.y) - r, 0.0f, float(height - 1));
    const float hiX = std::clamp(std::max(c.x, p.x) + r, 0.0f, float(width - 1));
    const float hiY = std::clamp(std::max(c.y, p.y) + r, 0.0f, float(height - 1));
    const int32_t x0 = int32_t(loX), y0 = int32_t(loY);
    const int32_t w = int32_t(hiX) + 1 - x0, h = int32_t(hiY) + 1 - y0;
    if (w <= 0 || h <= 0)
        return 0.0f;
    qv::Ref<qv::Array<Color>> block = mask->GetPixels(x0, y0, w, h, 0);
    // The loop walks a raw pointer, so a short block must be refused here.
    if (block.IsNull() || block->Length() < w * h)
        return 0.0f;
    // Distances from the pixels the block holds: the stroke relative to the block's whole corner.
    const float ax = c.x - float(x0), ay = c.y - float(y0);
    const float abx = p.x - c.x, aby = p.y - c.y;
    const float invL2 = 1.0f / l2, r2 = r * r;
    // A hard radius at or beyond the brush is a hard edge: every pixel inside goes to 0.
    const float hard = std::max(hardRadius, 0.0f), hard2 = hard * hard;
    const float span = r - hard;
    Color* pixels = block->Data();
    float removed = 0.0f;
    for (int32_t j = 0; j < h; ++j)
    {
        const float py = float(j) - ay;
        Color* row = pixels + j * w;
        for (int32_t i = 0; i < w; ++i)
        {
            const float px = float(i) - ax;
            // Position of the closest point along the segment, 0 at the current end and 1 at the
            // previous one. The clamp gives the stroke round ends; without it the brush would
            // follow the endless line.
            const float t = std::clamp((px * abx + py * aby) * invL2, 0.0f, 1.0f);
            const float dx = px - abx * t, dy = py - aby * t;
            const float d2 = dx * dx + dy * dy;
            // Comparing squares saves the root for pixels outside the brush.
            if (!(d2 < r2))
                continue;
            const float old = row[i].a;
            // With radii 20 and 15, a pixel at distance 10 goes to 0 and one at 17.5 is limited to
            // 2.5 / 5 = 0.5. The minimum with the old alpha means the soft edge never restores
            // what an earlier stroke removed: 0.3 stays 0.3. Testing span first avoids a division
            // by zero.
            const float fresh = d2 < hard2 || !(span > 0.0f) ? 0.0f : std::min((std::sqrt(d2) - hard) / span, old);
            row[i].a = fresh;
            removed += old - fresh;
        }
    }
    mask->SetPixels(x0, y0, w, h, block, 0);
    return removed;
}

void PuzzleItemWipeSurface::StopParticles()
{
    if (qv::IsLive(particleSystem.get()))
        particleSystem->Stop();
}

void PuzzleItemWipeSurface::Brush(qv::Ref<TouchInfo> touch)
{
    // A paused (or broken) clock gives no speed: nothing is rubbed.
    float speed = 0.0f;
    // The order matters: TouchScreenSpeed fills speed before it is compared, and the negated test
    // also turns away NaN.
    if (!m_Usable || !TouchScreenSpeed(touch, speed) || !(speed >= minSpeed))
        return;
    TarvoEngine::RaycastHit hit{};
    if (!TouchHitsCollider(touch, m_Box, hit))
    {
        StopParticles();
        return;
    }
    const Vector3 currentWorld = hit.get_point();
    Vector2 c{}, p{};
    if (!MaskPixel(currentWorld, c))
        return;
    // The previous point off the box counts as the current one: a stroke of no length.
    Vector3 previousWorld = currentWorld;
    p = c;
    TarvoEngine::RaycastHit before{};
    if (qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main(); qv::IsLive(camera.get()))
    {
        // The previous point is found again from its screen position, using the camera as it
        // stands now.
        const TarvoEngine::Ray ray =
            camera->ScreenPointToRay(Vector3{touch->previousPixelPosition.x, touch->previousPixelPosition.y, 0.0f});
        // MaskPixel may leave an unusable value in p when it fails, which is why the else branch
        // sets p back to c.
        if (m_Box->Raycast(ray, before, TarvoEngine::Mathf::Infinity) && MaskPixel(before.get_point(), p))
            previousWorld = before.get_point();
        else
            p = c;
    }
    const float removed = EraseStroke(c, p);
    // Rubbing an area already at alpha 0 removes nothing, so the texture is not applied again.
    if (removed > 0.0f)
        mask->Apply(true, false);

    if (qv::IsLive(particleSystem.get()) && qv::IsLive(particleTransform.get()))
    {
        // Both points are raised by the same amount, so the emitter sits at the start of the
        // stroke and faces along it.
        const Vector3 lift = Vector3::get_up() * particleHeight;
        particleTransform->set_position(previousWorld + lift);
        particleTransform->LookAt(currentWorld + lift);
        if (removed > particleThreshold)
            particleSystem->Play();
        else
            particleSystem->Stop();
    }
    if (qv::IsLive(rubSound.get()) && !rubSound->get_isPlaying())
    {
        // Volume is chosen only when the sound starts, not while it plays. With fullVolumeSpeed 2,
        // a speed of 0.5 gives 0.25.
        rubSound->set_volume(TarvoEngine::Mathf::Clamp01(speed / fullVolumeSpeed));
        rubSound->Play();
    }
    // Measured in mask pixels, so solveDistance is too: a stroke from (13, 14) to (10, 10) adds 5.
    // It counts even where the mask was already wiped.
    wipedDistance += (c - p).get_magnitude();
    if (wipedDistance > solveDistance)
        Solve();
}

void PuzzleItemWipeSurface::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (qv::IsLive(rubSound.get()))
        rubSound->Stop();
    StopParticles();
}

qv::Ref<SavedState> PuzzleItemWipeSurface::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemWipeSurface::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    // A record of another type still gets the base part and just lacks the distance.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->wipedDistance = wipedDistance;
}

void PuzzleItemWipeSurface::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    // The base goes first because solved is read below. The final clearing also needs the mask and
    // m_Usable, so Start must have run by then.
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    float distance = s->wipedDistance;
    if (!std::isfinite(distance) || distance < 0.0f)
    {
        GameDebug::AssertAndWarn(Names::kWipeSurfaceBadRecord, get_gameObject());
        distance = 0.0f;
    }
    wipedDistance = distance;
    // Erasures are not saved: a solved surface comes back entirely clear, an unsolved one as it is.
    if (!solved || !m_Usable || !qv::IsLive(mask.get()))
        return;
    // Replaces the whole mask, colour as well as alpha.
    mask->SetPixels(qv::Array<Color>::New(mask->get_width() * mask->get_height()));
    mask->Apply(true, false);
}
} // namespace Game
