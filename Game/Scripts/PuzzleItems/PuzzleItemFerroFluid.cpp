/*
 * Moves the heights of a mesh towards patterns picked by two magnet positions, with noise on top.
 * Start reads each shape set's atlas once, keeps the mesh arrays and disables the component until
 * its face gets focus. In each Update, StepSurface turns the magnets into one pattern or two,
 * ApplyPatterns eases the vertices towards them and RebuildMesh uploads the result. The setters
 * only store positions or a set index for the next Update and, for a magnet, start the sound. The
 * item is solved when the resulting position stays at solutionPosition for longer than
 * solveHoldTime.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

// The two plain records are serializable, so scenes carry them.
QV_DEFINE_TYPE_FULL(Game::PuzzleItemFerroFluidCombination, "", "Combination", &Game::PuzzleItemFerroFluid::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE_FULL(Game::PuzzleItemFerroFluidShapeSet, "", "ShapeSet", &Game::PuzzleItemFerroFluid::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemFerroFluidState, Game::PuzzleItemFerroFluid, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemFerroFluid, "", Game::Names::kPuzzleItemFerroFluidClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Ferro Fluid");
    t.Method<&PuzzleItemFerroFluid::Start>("Start");
    t.Method<&PuzzleItemFerroFluid::Update>("Update");
    t.Method<&PuzzleItemFerroFluid::SetMagnetA>("SetMagnetA");
    t.Method<&PuzzleItemFerroFluid::SetMagnetB>("SetMagnetB");
    t.Method<&PuzzleItemFerroFluid::SetShapeSet>("SetShapeSet");
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// The table is indexed by the position itself, so position 16 needs 17 entries. A position the
// table does not cover gets 1, which leaves the pattern's height as it is.
float PuzzleItemFerroFluidShapeSet::StrengthOf(int32_t position) const
{
    if (positionStrengths.IsNull() || position < 0 || position >= positionStrengths->Length())
        return 1.0f;
    return positionStrengths->Data()[position];
}

namespace
{
void WarnFerroFluid(PuzzleItemFerroFluid& fluid, const char* text)
{
    GameDebug::AssertAndWarn(text, fluid.get_gameObject());
}

// A uv of 1 in the right half of the atlas lands exactly on size, one past the last texel; for 512
// it is held at 511. Without the limit the lookup would run into the next row or off the array.
int32_t ChannelTexel(float size, float at)
{
    // fmax/fmin also take a NaN uv to the first texel.
    return int32_t(std::fmin(std::fmax(at, 0.0f), size - 1.0f));
}
} // namespace

// Null stands for no usable set, and the slot itself may hold null as well. Callers then use
// strength 1 and draw no pattern.
qv::Ref<PuzzleItemFerroFluidShapeSet> PuzzleItemFerroFluid::CurrentSet() const
{
    if (shapeSets.IsNull() || shapeSetIndex < 0 || shapeSetIndex >= shapeSets->Length())
        return nullptr;
    return shapeSets->Data()[shapeSetIndex];
}

// With three sets, 5 becomes 2 and -1 becomes 0, each with a warning. With no sets the result is
// 0, for which CurrentSet still returns null.
int32_t PuzzleItemFerroFluid::ClampedSetIndex(int32_t index, const char* what)
{
    const int32_t count = shapeSets.IsNull() ? 0 : shapeSets->Length();
    if (count == 0)
        return 0; // reported once at Start
    if (index >= 0 && index < count)
        return index;
    WarnFerroFluid(*this, what);
    return index < 0 ? 0 : count - 1;
}

void PuzzleItemFerroFluid::MagnetChanged()
{
    // A changed magnet may bring a new bad position, so Decode may warn once more.
    badPositionReported = false;
    if (!qv::IsLive(audioSource.get()))
        return;
    audioSource->set_volume(1.0f);
    // Play is skipped while the loop is running, so a quick second move raises the volume without
    // restarting the clip.
    if (!audioSource->get_isPlaying())
        audioSource->Play();
}

void PuzzleItemFerroFluid::SetMagnetA(int32_t position)
{
    // An unchanged position returns early, so setting it again makes no sound.
    if (position == magnetA)
        return;
    magnetA = position;
    MagnetChanged();
}

void PuzzleItemFerroFluid::SetMagnetB(int32_t position)
{
    if (position == magnetB)
        return;
    magnetB = position;
    MagnetChanged();
}

void PuzzleItemFerroFluid::SetShapeSet(int32_t index)
{
    shapeSetIndex = ClampedSetIndex(index, Names::kFerroFluidBadShapeSet);
    badPositionReported = false;
}

void PuzzleItemFerroFluid::Start()
{
    PuzzleItem::Start();
    if (shapeSets.IsNull() || shapeSets->Length() == 0)
        WarnFerroFluid(*this, Names::kFerroFluidNoShapeSets);
    for (int32_t i = 0; !shapeSets.IsNull() && i < shapeSets->Length(); ++i)
    {
        const qv::Ref<ShapeSet>& set = shapeSets->Data()[i];
        if (set.IsNull())
            continue;
        // Stays null unless the read below succeeds. ApplyPatterns takes null as no texels and
        // leaves such a set with noise alone.
        set->pixels = nullptr;
        if (!qv::IsLive(set->atlas.get()))
        {
            WarnFerroFluid(*this, Names::kFerroFluidNoAtlas);
            continue;
        }
        // A read that throws and one that returns too few texels both leave pixels null, so the
        // single check below reports either. The length matters because ApplyPatterns indexes up
        // to width times height minus 1.
        try
        {
            qv::Ref<qv::Array<TarvoEngine::Color>> read =
                set->atlas->GetPixels(0, 0, set->atlas->get_width(), set->atlas->get_height(), 0);
            if (!read.IsNull() && read->Length() >= set->atlas->get_width() * set->atlas->get_height())
                set->pixels = read;
        }
        catch (System::Exception*)
        {
        }
        if (set->pixels.IsNull())
            WarnFerroFluid(*this, Names::kFerroFluidUnreadableAtlas);
    }
    shapeSetIndex = ClampedSetIndex(shapeSetIndex, Names::kFerroFluidBadShapeSet);
    if (qv::Ref<TarvoEngine::MeshFilter> filter = get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
        qv::IsLive(filter.get()))
    {
        qv::Ref<TarvoEngine::Mesh> instance = filter->get_mesh();
        if (qv::IsLive(instance.get()))
        {
            mesh = instance;
            vertices = mesh->get_vertices();
            uvs = mesh->get_uv();
            triangles = mesh->get_triangles();
            tangents = mesh->get_tangents();
            // One height serves for the whole mesh, so the surface is taken to be flat in z at the
            // start.
            restHeight = vertices->Length() > 0 ? vertices->Data()[0].z : 0.0f;
        }
    }
    audioSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    audioSource->set_clip(moveSound);
    audioSource->set_playOnAwake(false);
    audioSource->set_loop(true);
    // Update waits until OnFaceFocusChanged enables the component.
    set_enabled(false);
}

// Sixteen positions share one atlas: four quadrants in each of four colour channels. Position 7
// gives k = 6, so the quadrant is 6 % 4 = 2, at offset (0, 0), and the channel is 6 / 4 = 1,
// green.
bool PuzzleItemFerroFluid::Decode(int32_t position, Vector4& mask, float& u0, float& v0)
{
    mask = Vector4{0, 0, 0, 0};
    u0 = v0 = 0.0f;
    if (position < 1 || position > 16)
    {
        // This runs on each frame while the position is bad, so the flag limits it to one warning
        // until a magnet, the set or a loaded state clears it.
        if (!badPositionReported)
            WarnFerroFluid(*this, Names::kFerroFluidBadPosition);
        badPositionReported = true;
        return false;
    }
    const int32_t k = position - 1;
    static constexpr float kU[4] = {0.0f, 0.5f, 0.0f, 0.5f};
    static constexpr float kV[4] = {0.5f, 0.5f, 0.0f, 0.0f};
    u0 = kU[k % 4];
    v0 = kV[k % 4];
    (&mask.x)[k / 4] = 1.0f;
    return true;
}

// Position -1 means no pattern. Each vertex goes to the rest height plus noise plus the sum of the
// patterns, and covers only part of the way per call.
void PuzzleItemFerroFluid::ApplyPatterns(float dt, int32_t first, float firstScale, int32_t second, float secondScale)
{
    struct Pattern
    {
        Vector4 mask;
        float u0, v0, scale;
    } patterns[2];
    int32_t count = 0;
    qv::Ref<ShapeSet> set = CurrentSet();
    qv::Ref<qv::Array<TarvoEngine::Color>> texels;
    float width = 0.0f, height = 0.0f;
    int32_t stride = 0;
    if (!set.IsNull() && !set->pixels.IsNull() && qv::IsLive(set->atlas.get()))
    {
        texels = set->pixels;
        stride = set->atlas->get_width();
        width = float(stride);
        height = float(set->atlas->get_height());
    }
    for (const auto& [position, scale] : {std::pair{first, firstScale}, std::pair{second, secondScale}})
    {
        if (position == -1)
            continue;
        Pattern& p = patterns[count];
        // Decode comes first, so a bad position is reported even when the set has no texels. count
        // grows only on success, so a failed slot is filled again by the next position.
        if (Decode(position, p.mask, p.u0, p.v0) && !texels.IsNull())
        {
            p.scale = scale;
            ++count;
        }
    }
    Vector3* v = vertices->Data();
    const int32_t n = vertices->Length();
    // Without one uv per vertex there is nothing to look up, and the surface moves by noise alone.
    const TarvoEngine::Vector2* uv = uvs->Length() == n ? uvs->Data() : nullptr;
    const float amountX = noiseAmountX * noiseAmountX;
    const float amountY = noiseAmountY * noiseAmountY;
    // The share of the remaining distance covered in this step: a flowSpeed of 2 and a dt of 0.1
    // give 0.2, taking a height from 0 to 0.2 when the target is 1. Above 1 it would overshoot
    // after a long frame.
    const float flow = Mathf::Clamp01(flowSpeed * dt);
    for (int32_t i = 0; i < n; ++i)
    {
        float d = 0.0f;
        for (int32_t j = 0; j < count && uv != nullptr; ++j)
        {
            const Pattern& p = patterns[j];
            // Halving the uv fits the whole mesh into one quadrant and u0 shifts it there: 0.5
            // with an offset of 0.5 gives 0.75, or texel 384 of 512.
            const int32_t x = ChannelTexel(width, width * (uv[i].x * 0.5f + p.u0));
            const int32_t y = ChannelTexel(height, height * (uv[i].y * 0.5f + p.v0));
            const TarvoEngine::Color& c = texels->Data()[y * stride + x];
            // The mask has a single 1, so one channel counts. A negative scale turns a bump into a
            // dip.
            d += (c.r * p.mask.x + c.g * p.mask.y + c.b * p.mask.z + c.a * p.mask.w) * p.scale;
        }
        noiseTime += dt;
        const float n1 = Mathf::PerlinNoise(v[i].x + noiseTime * noiseSpeedX, 0.0f);
        const float n2 = Mathf::PerlinNoise(0.0f, v[i].y + noiseTime * noiseSpeedY);
        const float target = n1 * amountX + n2 * amountY + restHeight + d * heightScale;
        v[i].z = v[i].z + (target - v[i].z) * flow;
    }
}

// Position 0 means the magnet is absent. One magnet alone gives its own pattern; for two, the
// dominant positions are tried first, then the combinations, then the case of both at one place,
// and the first match wins.
void PuzzleItemFerroFluid::StepSurface(float dt)
{
    qv::Ref<ShapeSet> set = CurrentSet();
    int32_t target = -1;
    float s = 1.0f;
    if (magnetA == 0 && magnetB != 0)
        target = magnetB;
    else if (magnetA != 0 && magnetB == 0)
        target = magnetA;
    else if (magnetA != 0 && magnetB != 0)
    {
        bool chosen = false;
        if (!set.IsNull() && !set->dominantPositions.IsNull())
            for (int32_t i = 0; i < set->dominantPositions->Length() && !chosen; ++i)
            {
                // The order of the list is the priority: with 5 before 3, magnets at 3 and 5 give
                // 5.
                const int32_t p = set->dominantPositions->Data()[i];
                if (p == magnetA || p == magnetB)
                {
                    target = p;
                    chosen = true;
                }
            }
        if (!chosen && !set.IsNull() && !set->combinations.IsNull())
            for (int32_t i = 0; i < set->combinations->Length() && !chosen; ++i)
            {
                const qv::Ref<Combination>& c = set->combinations->Data()[i];
                if (!c.IsNull() && ((c->positionA == magnetA && c->positionB == magnetB) ||
                                    (c->positionA == magnetB && c->positionB == magnetA)))
                {
                    target = c->result;
                    chosen = true;
                }
            }
        // Two magnets at one place give that place's pattern upside down, unless a list above has
        // already chosen a result.
        if (!chosen && magnetA == magnetB)
        {
            target = magnetA;
            s = -1.0f;
            chosen = true;
        }
        if (!chosen)
        {
            // Two patterns shown together have no single position to compare with the solution, so
            // the hold time starts again.
            solveTimer = 0.0f;
            const float strengthA = set.IsNull() ? 1.0f : set->StrengthOf(magnetA);
            const float strengthB = set.IsNull() ? 1.0f : set->StrengthOf(magnetB);
            ApplyPatterns(dt, magnetA, strengthA, magnetB, strengthB);
            return;
        }
    }
    if (target == solutionPosition)
    {
        // Once solved, the solution pattern is no longer drawn and the surface sinks back to rest
        // and noise, even with the magnets still in place.
        if (solved)
            target = -1;
        else
        {
            solveTimer += dt;
            // The time has to be unbroken, since a step with another target sets the timer back to
            // 0.
            if (solveTimer > solveHoldTime)
                Solve();
        }
    }
    else
        solveTimer = 0.0f;
    if (target != -1)
        s *= set.IsNull() ? 1.0f : set->StrengthOf(target);
    ApplyPatterns(dt, target, s, -1, 0.0f);
}

// Clear drops the old data, so everything is set again. Vertices go before the triangles that
// index them, and the normals come last because they follow from the new heights.
void PuzzleItemFerroFluid::RebuildMesh()
{
    mesh->Clear();
    mesh->set_vertices(vertices);
    const int32_t n = vertices->Length();
    if (uvs->Length() == n)
        mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    if (tangents->Length() == n)
        mesh->set_tangents(tangents);
    mesh->RecalculateNormals();
}

void PuzzleItemFerroFluid::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (qv::IsLive(mesh.get()))
    {
        StepSurface(dt);
        RebuildMesh();
    }
    if (qv::IsLive(audioSource.get()) && audioSource->get_isPlaying())
    {
        // The volume falls by 1 per second, so the sound lasts about a second after the last
        // magnet change and then stops.
        const float volume = audioSource->get_volume() - dt;
        if (volume <= 0.0f)
        {
            audioSource->set_volume(0.0f);
            audioSource->Stop();
        }
        else
            audioSource->set_volume(volume);
    }
}

void PuzzleItemFerroFluid::OnFaceFocusChanged(bool focused)
{
    set_enabled(focused);
    // Update no longer runs to fade the sound, so it is cut here.
    if (!focused && qv::IsLive(audioSource.get()))
        audioSource->Stop();
}

qv::Ref<SavedState> PuzzleItemFerroFluid::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemFerroFluid::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->shapeSetIndex = shapeSetIndex;
        s->magnetA = magnetA;
        s->magnetB = magnetB;
    }
}

void PuzzleItemFerroFluid::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        // The saved index is clamped because the item may now have fewer sets than when it was
        // saved.
        shapeSetIndex = ClampedSetIndex(s->shapeSetIndex, Names::kFerroFluidBadShapeSet);
        // Stored directly rather than through the setters, so loading makes no sound. That also
        // skips MagnetChanged, which is why the warning flag is cleared by hand.
        magnetA = s->magnetA;
        magnetB = s->magnetB;
        badPositionReported = false;
    }
}
} // namespace Game
