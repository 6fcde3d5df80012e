/*
 * Moves a bead along a straight track by integrating the device's tilt into a velocity. Awake
 * switches the component off and OnFaceFocusChanged switches it on, so Update works only between
 * gaining and losing focus. Start sets m_TrackBad for an unusable track, and both later methods
 * respect that flag. Update then accelerates, damps, moves, tests for the solution and plays the
 * rolling sound, in that order.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTiltSlider.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemTiltSlider, "", Game::Names::kPuzzleItemTiltSliderClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Tilt Slider");
    t.Method<&PuzzleItemTiltSlider::Awake>("Awake");
    t.Method<&PuzzleItemTiltSlider::Start>("Start");
    t.Method<&PuzzleItemTiltSlider::Update>("Update");
    t.Method<&PuzzleItemTiltSlider::OnMouseDown>("OnMouseDown", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemTiltSlider::Awake()
{
    set_enabled(false);
    velocity = 0.0f;
}

void PuzzleItemTiltSlider::Start()
{
    PuzzleItem::Start();
    // The ends are tested for life before their positions are read. The squared limit of 1e-10
    // rejects tracks shorter than 0.00001 units.
    if (!qv::IsLive(trackStart.get()) || !qv::IsLive(trackEnd.get()) || !qv::IsLive(target.get()))
        m_TrackBad = true, GameDebug::AssertAndWarn(Names::kTiltSliderMissingTrack, get_gameObject());
    else if ((trackEnd->get_position() - trackStart->get_position()).get_sqrMagnitude() < 1e-10f)
        m_TrackBad = true, GameDebug::AssertAndWarn(Names::kTiltSliderZeroTrack, get_gameObject());
    if (m_TrackBad)
        set_enabled(false);
}

void PuzzleItemTiltSlider::OnFaceFocusChanged(bool focused)
{
    if (!focused || get_IsSolved() || state != 2 || m_TrackBad)
    {
        set_enabled(false);
        return;
    }
    set_enabled(true);
    velocity = 0.0f;
    // Measures the first rattle from where the bead rests now, not from where it last sounded
    // before focus was lost.
    lastSoundPosition = get_transform()->get_position();
}

void PuzzleItemTiltSlider::Update()
{
    if (get_IsSolved() || m_TrackBad)
        return;
    // Start may not have run yet when the face is focused before the first frame.
    if (!qv::IsLive(trackStart.get()) || !qv::IsLive(trackEnd.get()) || !qv::IsLive(target.get()))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (qv::IsLive(touches.get()))
    {
        float tilt = touches->GetAcceleration().y;
        if (touches->get_DeviceOrientation() == 4)
            tilt = -tilt;
        // Positive velocity runs towards trackEnd, so a positive tilt pushes towards trackStart:
        // tilt 0.5, acceleration 1 and dt 0.02 change the velocity by -0.01.
        velocity -= tilt * tiltAcceleration * dt;
    }
    // Raising to dt makes the damping independent of frame rate: 0.7 leaves 0.3 of the velocity
    // after one second, however many frames it took. The clamp keeps the base from going negative,
    // where a fractional power is NaN.
    velocity *= std::pow(1.0f - TarvoEngine::Mathf::Clamp01(damping), dt);

    const Vector3 start = trackStart->get_position();
    const Vector3 d = trackEnd->get_position() - start;
    const float length = d.get_magnitude();
    // The ends are read afresh each frame and may have met since Start; this also guards the
    // division below.
    if (!(length > 0.0f))
        return;
    const Vector3 u = d * (1.0f / length);
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    Vector3 position = own->get_position() + u * (velocity * dt);
    // Projects the bead back onto the track and clamps it to the ends. On a track of length 2, a
    // projection of 2.5 gives 1.25, clamped to 1, which is trackEnd.
    position = start + d * TarvoEngine::Mathf::Clamp01(Vector3::Dot(position - start, u) / length);
    own->set_position(position);

    if ((position - target->get_position()).get_magnitude() < length * solveFraction)
        Solve();
    // This is the straight distance from the last sounding place, so rocking within soundStep
    // stays silent. The mark moves even when there are no clips.
    if ((position - lastSoundPosition).get_magnitude() > soundStep)
    {
        lastSoundPosition = position;
        if (!rollSounds.IsNull() && rollSounds->get_Count() > 0)
            SoundPool::PlayClip(rollSounds->get_Item(TarvoEngine::Random::Range(0, rollSounds->get_Count())), nullptr,
                                1.0f);
    }
}

void PuzzleItemTiltSlider::OnMouseDown()
{
    if (TarvoEngine::Application::get_platform() != kPhonePlatform)
        Solve();
}
} // namespace Game
